#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Judges a digits-only card number for one card brand.
class TCustomCreditCardValidator
{
public:
    enum LengthVerdict { ValidLength = 0, InvalidLength = 1, TooShort = 2, TooLong = 3 };
    enum DigitVerdict { ValidDigits = 0, BadNumber = 1, CannotJudge = 2 };

    virtual ~TCustomCreditCardValidator() = default;

    virtual QString GetName() const;
    // Whether the number belongs to this brand.
    virtual bool Matches(const QString &number) const;
    virtual LengthVerdict CheckLength(const QString &number) const;
    // The Luhn check.
    virtual DigitVerdict CheckDigits(const QString &number) const;
};

class TVISACreditCardValidator : public TCustomCreditCardValidator
{
public:
    QString GetName() const override;
    bool Matches(const QString &number) const override;
    LengthVerdict CheckLength(const QString &number) const override;
};

class TMastercardCreditCardValidator : public TCustomCreditCardValidator
{
public:
    QString GetName() const override;
    bool Matches(const QString &number) const override;
    LengthVerdict CheckLength(const QString &number) const override;
};

class TAmericanExpressCreditCardValidator : public TCustomCreditCardValidator
{
public:
    QString GetName() const override;
    bool Matches(const QString &number) const override;
    LengthVerdict CheckLength(const QString &number) const override;
};

class TDiscoverCreditCardValidator : public TCustomCreditCardValidator
{
public:
    QString GetName() const override;
    bool Matches(const QString &number) const override;
    LengthVerdict CheckLength(const QString &number) const override;
};

// Takes any number and can judge none.
class TUnknownCreditCardValidator : public TCustomCreditCardValidator
{
public:
    DigitVerdict CheckDigits(const QString &number) const override;
};

// Checks a card number with the first registered validator that claims it.
class TCustomCreditCardChecker
{
public:
    using ValidatorFactory = std::function<std::unique_ptr<TCustomCreditCardValidator>()>;

    TCustomCreditCardChecker() = default;
    virtual ~TCustomCreditCardChecker() = default;
    TCustomCreditCardChecker(const TCustomCreditCardChecker &) = delete;
    TCustomCreditCardChecker &operator=(const TCustomCreditCardChecker &) = delete;

    // A validator registered under the same name before is replaced.
    void RegisterValidator(const QString &name, const ValidatorFactory &factory);
    template <class Validator>
    void RegisterValidator(const QString &name)
    {
        RegisterValidator(name, [] { return std::make_unique<Validator>(); });
    }

    // True when the number is invalid; `reason` then says why, or is empty
    // when no validator could judge it.
    bool Check(const QString &number, QString &reason) const;
    // The brand of the first validator that claims the number, or "Unknown".
    QString CardType(const QString &number) const;

private:
    const TCustomCreditCardValidator *validatorFor(const QString &number) const;

    struct Entry
    {
        QString name;
        std::unique_ptr<TCustomCreditCardValidator> validator;
    };
    std::vector<Entry> m_validators;
};

// VISA, Mastercard, American Express, Discover and Unknown, in that order.
class TCreditCardChecker : public TCustomCreditCardChecker
{
public:
    TCreditCardChecker();
};
