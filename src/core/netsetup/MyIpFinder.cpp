#include "core/netsetup/MyIpFinder.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"

#include <QRegularExpression>
#include <boost/regex.hpp>
#include <string>

QString MyIpFinder::Pattern(const QString& devAddr)
{
    // Fifteen characters are the longest dotted IPv4 text, as in 255.255.255.255.
    QString rest = devAddr.left(15);
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        // Missing numbers become empty texts, so numbers always holds three entries: "10.0" gives
        // "10[.]0[.][.].+", which no normal address matches.
        const int dot = rest.indexOf(QLatin1Char('.'));
        numbers << (dot < 0 ? rest : rest.left(dot));
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    // The numbers are taken as text; characters special to the pattern cannot widen the match.
    for (QString& n : numbers)
        n = QRegularExpression::escape(n);
    return QStringLiteral("%1[.]%2[.]%3[.].+").arg(numbers[0], numbers[1], numbers[2]);
}

std::optional<QString> MyIpFinder::Find(const QString& devAddr, const QStringList& addresses)
{
    const boost::wregex pattern(Pattern(devAddr).toStdWString());
    for (const QString& address : addresses) {
        WriteLog(QStringLiteral("RefreshMyIp: Check IP ") + address);
        if (boost::regex_match(address.toStdWString(), pattern)) {
            WriteLog(QStringLiteral("RefreshMyIp: valid IP ") + address);
            return address;
        }
    }
    return std::nullopt;
}

void MyIpFinder::RefreshMyIp(TerminalAddresses& session, const QStringList& addresses, bool queried, quint32 error)
{
    WriteLog(QStringLiteral("RefreshMyIp: started"));
    WriteLog(QStringLiteral("ONT IP %1").arg(session.DevAddr));
    WriteLog(Pattern(session.DevAddr));
    if (!queried) {
        // The code is logged as eight hexadecimal digits, so 5 reads 00000005.
        WriteLog(
            QStringLiteral("Call to GetAdaptersInfo failed. Return Value: %1").arg(error, 8, 16, QLatin1Char('0')));
    } else if (const auto found = Find(session.DevAddr, addresses)) {
        session.my_ip_addr = *found;
    }
    WriteLog(QStringLiteral("RefreshMyIp: Finish with IP ") + session.my_ip_addr);
}
