#pragma once

#include <QString>
#include <stdexcept>

// Every failure the program reports to the user is one of these: the
// message is the text the user reads.
class PelError : public std::runtime_error
{
public:
    explicit PelError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A file could not be read or written; carries the system's text.
class PelIoError : public PelError
{
public:
    using PelError::PelError;
};

// A file is not in the format the program expects.
class PelFormatError : public PelError
{
public:
    using PelError::PelError;
};

// A text could not be read as a date, number or amount.
class PelConvertError : public PelError
{
public:
    using PelError::PelError;
};

// A wait was ended before its work was done (the program quits, the user
// cancelled): never an answer.
class PelCancelledError : public PelError
{
public:
    PelCancelledError() : PelError(QStringLiteral("The request was cancelled.")) {}
    using PelError::PelError;
};
