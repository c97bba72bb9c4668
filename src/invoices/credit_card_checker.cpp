/*
 * Judges digits-only card numbers by brand. Each validator says whether a number's prefix belongs
 * to its brand, whether the length fits, and whether the Luhn digit check passes. The checker
 * keeps validators in registration order and hands a number to the first one that matches. It
 * turns that validator's length and digit verdicts into a result where true means invalid, with a
 * reason text. TCreditCardChecker registers the four brands and then Unknown, which matches every
 * number.
 */
#include "invoices/credit_card_checker.h"

#include <algorithm>

namespace {

using Length = TCustomCreditCardValidator::LengthVerdict;

// The verdict for a brand of one valid length.
Length fixedLength(const QString &number, qsizetype valid)
{
    // Example for American Express (15 digits): 14 digits give TooShort, 15 give ValidLength and
    // 16 give TooLong.
    if (number.size() < valid)
        return TCustomCreditCardValidator::TooShort;
    if (number.size() > valid)
        return TCustomCreditCardValidator::TooLong;
    return TCustomCreditCardValidator::ValidLength;
}

bool startsWithAny(const QString &number, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *p) { return number.startsWith(QLatin1StringView(p)); });
}

} // namespace

QString TCustomCreditCardValidator::GetName() const
{
    return QStringLiteral("Unknown");
}

bool TCustomCreditCardValidator::Matches(const QString &) const
{
    // The base class accepts any number, which is what makes TUnknownCreditCardValidator a
    // catch-all.
    return true;
}

TCustomCreditCardValidator::LengthVerdict TCustomCreditCardValidator::CheckLength(const QString &) const
{
    return ValidLength;
}

TCustomCreditCardValidator::DigitVerdict TCustomCreditCardValidator::CheckDigits(const QString &number) const
{
    // From the right: every second digit, starting with the second, is
    // doubled and its two decimal digits added.
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = number.size() - 1; i >= 0; --i) {
        const QChar c = number[i];
        // A non-digit counts as 0 instead of failing the check. Trace for "79927398713", from the
        // right: 3, 1→2, 7, 8→16→7, 9, 3→6, 7, 2→4, 9, 9→18→9, 7. The sum is 70, so the result is
        // ValidDigits.
        int digit = (c >= u'0' && c <= u'9') ? c.unicode() - '0' : 0;
        if (doubled) {
            digit *= 2;
            digit = digit / 10 + digit % 10;
        }
        sum += digit;
        doubled = !doubled;
    }
    // An empty number sums to 0 and so counts as ValidDigits.
    return sum % 10 == 0 ? ValidDigits : BadNumber;
}

QString TVISACreditCardValidator::GetName() const { return QStringLiteral("VISA"); }

bool TVISACreditCardValidator::Matches(const QString &number) const
{
    // Only the prefix decides the brand; the length is judged separately in CheckLength.
    return number.size() >= 2 && number.startsWith(u'4');
}

TCustomCreditCardValidator::LengthVerdict TVISACreditCardValidator::CheckLength(const QString &number) const
{
    const qsizetype n = number.size();
    if (n == 13 || n == 16)
        return ValidLength;
    if (n < 13)
        return TooShort;
    // Worked cases: 12 digits give TooShort, 14 or 15 give InvalidLength, and 17 give TooLong.
    return n > 16 ? TooLong : InvalidLength;
}

QString TMastercardCreditCardValidator::GetName() const { return QStringLiteral("Mastercard"); }

bool TMastercardCreditCardValidator::Matches(const QString &number) const
{
    // A number must have at least three characters to match, so "51" alone falls through to the
    // next validator.
    return number.size() >= 3 && startsWithAny(number, {"51", "52", "53", "54", "55"});
}

TCustomCreditCardValidator::LengthVerdict TMastercardCreditCardValidator::CheckLength(const QString &number) const
{
    return fixedLength(number, 16);
}

QString TAmericanExpressCreditCardValidator::GetName() const { return QStringLiteral("American Express"); }

bool TAmericanExpressCreditCardValidator::Matches(const QString &number) const
{
    return number.size() >= 3 && startsWithAny(number, {"34", "37"});
}

TCustomCreditCardValidator::LengthVerdict TAmericanExpressCreditCardValidator::CheckLength(const QString &number) const
{
    return fixedLength(number, 15);
}

QString TDiscoverCreditCardValidator::GetName() const { return QStringLiteral("Discover"); }

bool TDiscoverCreditCardValidator::Matches(const QString &number) const
{
    return number.size() >= 5 && number.startsWith(QLatin1StringView("6011"));
}

TCustomCreditCardValidator::LengthVerdict TDiscoverCreditCardValidator::CheckLength(const QString &number) const
{
    return fixedLength(number, 16);
}

TCustomCreditCardValidator::DigitVerdict TUnknownCreditCardValidator::CheckDigits(const QString &) const
{
    return CannotJudge;
}

void TCustomCreditCardChecker::RegisterValidator(const QString &name, const ValidatorFactory &factory)
{
    // Erasing first and then appending moves a re-registered name to the end of the search order.
    // The factory is called only once, here.
    std::erase_if(m_validators, [&](const Entry &e) { return e.name == name; });
    m_validators.push_back({name, factory()});
}

const TCustomCreditCardValidator *TCustomCreditCardChecker::validatorFor(const QString &number) const
{
    // Validators are tried in registration order, so the first one that matches decides the brand.
    for (const Entry &e : m_validators)
        if (e.validator->Matches(number))
            return e.validator.get();
    return nullptr;
}

bool TCustomCreditCardChecker::Check(const QString &number, QString &reason) const
{
    reason.clear();
    const TCustomCreditCardValidator *validator = validatorFor(number);
    // When no validator matches, the number counts as invalid and the reason stays empty.
    if (!validator)
        return true;
    switch (validator->CheckLength(number)) {
    case TCustomCreditCardValidator::InvalidLength:
        reason = QStringLiteral("Invalid credit card number length");
        // Each length failure returns before the digit check runs.
        return true;
    case TCustomCreditCardValidator::TooShort:
        reason = QStringLiteral("Credit card number is to short");
        return true;
    case TCustomCreditCardValidator::TooLong:
        reason = QStringLiteral("Credit card number is to long");
        return true;
    case TCustomCreditCardValidator::ValidLength:
        break;
    }
    switch (validator->CheckDigits(number)) {
    case TCustomCreditCardValidator::ValidDigits:
        return false;
    case TCustomCreditCardValidator::BadNumber:
        reason = QStringLiteral("Bad credit card number");
        return true;
    // TUnknownCreditCardValidator always gives CannotJudge, so a number that only it matches is
    // reported invalid with an empty reason.
    case TCustomCreditCardValidator::CannotJudge:
        return true;
    }
    // This line is reached only for a verdict value outside the enum.
    return true;
}

QString TCustomCreditCardChecker::CardType(const QString &number) const
{
    const TCustomCreditCardValidator *validator = validatorFor(number);
    return validator ? validator->GetName() : QStringLiteral("Unknown");
}

TCreditCardChecker::TCreditCardChecker()
{
    RegisterValidator<TVISACreditCardValidator>(QStringLiteral("VISA"));
    RegisterValidator<TMastercardCreditCardValidator>(QStringLiteral("Mastercard"));
    RegisterValidator<TAmericanExpressCreditCardValidator>(QStringLiteral("American Express"));
    RegisterValidator<TDiscoverCreditCardValidator>(QStringLiteral("Discover"));
    // Unknown is registered last because it matches every number; any validator registered after
    // it would never be consulted.
    RegisterValidator<TUnknownCreditCardValidator>(QStringLiteral("Unknown"));
}
