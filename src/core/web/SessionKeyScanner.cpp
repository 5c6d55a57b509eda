#include "core/web/SessionKeyScanner.h"

#include "core/StopRequest.h"
#include "core/diag/Diag.h"

#include <QRegularExpression>
#include <boost/regex.hpp>

const QString SessionKeyScanner::Placeholder = QStringLiteral("0000000000");

namespace {

struct KeyPattern
{
    QString marker;
    QString anchor;
    int skip;    // characters after the anchor position where the window starts
    QChar quote; // closing quote of the key
    int limit;   // a quote at or before this position (1-based) gives the placeholder
    int start;   // 1-based position of the key in the window
};

const KeyPattern Patterns[] = {
    {QStringLiteral("&sessionKey="), QStringLiteral("Key="), 0, QLatin1Char('\''), 4, 5},
    {QStringLiteral("?sessionKey="), QStringLiteral("Key="), 0, QLatin1Char('\''), 4, 5},
    {QStringLiteral("'sessionKey="), QStringLiteral("Key="), 0, QLatin1Char('\''), 4, 5},
    {QStringLiteral("var sessionKey = '"), QStringLiteral("Key = '"), 7, QLatin1Char('\''), 1, 1},
    {QStringLiteral("var sessionKey='"), QStringLiteral("Key='"), 5, QLatin1Char('\''), 1, 1},
    {QStringLiteral("' name='sessionKey'>"), QStringLiteral("value='"), 7, QLatin1Char('\''), 1, 1},
    {QStringLiteral("name=\"sessionKey\" value="), QStringLiteral("value="), 7, QLatin1Char('"'), 1, 1},
};

constexpr int Window = 20;

bool HasEightDigits(const QString& key)
{
    static const boost::wregex digits(L"[0-9]{8,}");
    const std::wstring text = key.toStdWString();
    return boost::regex_search(text, digits);
}

void Log(const QString& text)
{
    WriteLog(SessionKeyScanner::Redacted(text));
}

} // namespace

QString SessionKeyScanner::Redacted(const QString& text)
{
    static const QRegularExpression run(QStringLiteral("[0-9]{8,}"));
    QString out = text;
    out.replace(run, QStringLiteral("********"));
    return out;
}

QString SessionKeyScanner::Scan(const QStringList& lines)
{
    QString key;
    for (const QString& line : lines) {
        // A stop ends the scan where it stands: no key, so nothing is sent with it.
        if (StopRequest::Raised())
            return QString();
        QString current = line;
        for (const KeyPattern& p : Patterns) {
            if (!current.contains(p.marker))
                continue;
            Log(current);
            // The window starts at the anchor plus the skip (positions counted from 1; an absent anchor
            // counts as position 0, and a start before the text begins at its first character).
            const int anchorPos = int(current.indexOf(p.anchor)) + 1;
            const int from = qMax(1, anchorPos + p.skip);
            current = current.mid(from - 1, Window);
            Log(current);
            const int t = int(current.indexOf(p.quote)) + 1;
            key = t <= p.limit ? Placeholder : current.mid(p.start - 1, t - p.start);
            Log(key);
            if (HasEightDigits(key)) {
                Log(QStringLiteral("Совпадение '") + key + QStringLiteral("'"));
                return key;
            }
        }
    }
    return key;
}
