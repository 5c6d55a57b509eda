#include "core/netsetup/ResolvConf.h"

#include <QStringList>

namespace {
bool IsNameserverLine(const QString& line)
{
    const QString t = line.trimmed();
    // The keyword has ten characters, so index 10 must be white space: "nameservers" is not taken,
    // and the size test guards the access.
    return t.startsWith(QStringLiteral("nameserver")) && t.size() > 10 && t.at(10).isSpace();
}
} // namespace

QString ResolvConf::WithNameserver(const QString& text, const QString& dns)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final newline yields an empty last element; it is dropped because the join adds one
    // newline back.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList out;
    bool placed = false;
    for (const QString& line : lines) {
        if (!IsNameserverLine(line)) {
            out << line;
            continue;
        }
        if (!placed && !dns.isEmpty())
            out << QStringLiteral("nameserver ") + dns;
        // Later server lines are dropped: two servers and a new one leave a single line at the
        // first position.
        placed = true;
    }
    if (!placed && !dns.isEmpty())
        out << QStringLiteral("nameserver ") + dns;
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ResolvConf::FirstNameserver(const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!IsNameserverLine(line))
            continue;
        const QString address = line.trimmed().mid(10).trimmed().section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const auto parts = address.split(QLatin1Char('.'));
        // An IPv6 server does not split into four parts at the dots, so the search goes on to the
        // next line.
        if (parts.size() == 4) {
            ok = true;
            for (const QString& p : parts) {
                bool n = false;
                const int v = p.toInt(&n);
                ok = ok && n && v >= 0 && v <= 255;
            }
        }
        if (ok)
            return address;
    }
    return QString();
}
