#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's own failures carry their text as a QString, so it reaches an error box as written;
// what() gives the same text in UTF-8 for anything that only knows std::exception.
class ProgramError : public std::exception
{
public:
    explicit ProgramError(QString message)
        : message_(std::move(message))
        , utf8_(message_.toUtf8())
    {
    }
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The text of any exception for an error box: ours as they carry it, any other what() read as UTF-8.
inline QString ExceptionText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const ProgramError*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// Work that was told to end (the program is being ended) and gave up; not a failure to report.
class OperationCancelled : public ProgramError
{
public:
    OperationCancelled()
        : ProgramError(QStringLiteral("Работа прервана"))
    {
    }
};
