#include "core/netsetup/NetCommand.h"

QString NetCommand::PosixQuote(const QString& argument)
{
    static const QString plain = QStringLiteral("@%+=:,./-_");
    // An empty argument must be quoted, or it would vanish from the line.
    bool safe = !argument.isEmpty();
    for (const QChar c : argument)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !plain.contains(c))
            safe = false;
    if (safe)
        return argument;
    QString quoted = argument;
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString NetCommand::WindowsQuote(const QString& argument)
{
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('\t')) &&
        !argument.contains(QLatin1Char('"')))
        return argument;
    // Backslashes are literal unless they precede a quote: then they are doubled, and the quote escaped.
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // One backslash before a quote becomes three: two for the literal one, one for the
            // quote.
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            out += c;
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
            out += c;
        }
        backslashes = 0;
    }
    // Trailing backslashes are doubled too, otherwise the last would escape the closing quote.
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString NetCommand::ToText() const
{
    QStringList parts;
    const auto quote = quoting == Quoting::Windows ? &NetCommand::WindowsQuote : &NetCommand::PosixQuote;
    parts << quote(program);
    for (const QString& a : arguments)
        parts << quote(a);
    return parts.join(QLatin1Char(' '));
}
