#include "session/Settings.h"

#include "session/MakerSite.h"
#include "session/TerminalType.h"

#include <QStringList>

QString Settings::AddressVariable(const QString& type)
{
    QString name = type.toUpper();
    for (auto& ch : name)
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char('_');
    return QStringLiteral("KM_ADDRESS_") + name;
}

Settings Settings::FromEnvironment(const QProcessEnvironment& env)
{
    Settings s;
    auto take = [&env](const char* name, QString& target) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key))
            target = env.value(key);
    };
    auto flag = [&env](const char* name, bool& target) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key)) {
            const QString v = env.value(key).trimmed().toLower();
            target = v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
        }
    };
    take("KM_WEB_USER_PASSWORD", s.webUserPassword);
    take("KM_WEB_ADMIN_PASSWORD", s.webAdminPassword);
    take("KM_TELNET_ROOT_PASSWORD", s.telnetRootPassword);
    take("KM_TELNET_ADMIN_PASSWORD", s.telnetAdminPassword);
    // The help articles live under the maker's site unless given one by one.
    const QString site = MakerSiteSetting(env);
    s.helpTorrentUrl = site + QStringLiteral("/help/utorrent-ports.html");
    s.helpDcUrl = site + QStringLiteral("/help/dcpp-setup.html");
    take("KM_HELP_UTORRENT_URL", s.helpTorrentUrl);
    take("KM_HELP_DCPP_URL", s.helpDcUrl);
    flag("KM_USE_ADMIN_ACCOUNT", s.UseAdminAccount);
    flag("KM_USE_USER_ACCOUNT", s.UseUserAccount);
    bool ok = false;
    const int port = env.value(QStringLiteral("KM_HTTP_PORT")).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        s.httpPort = port;
    for (const auto& t : TerminalTypes()) {
        const QString key = AddressVariable(t.type);
        if (env.contains(key) && !env.value(key).trimmed().isEmpty())
            s.typeAddress.insert(t.type, env.value(key).trimmed());
    }
    return s;
}

QString Settings::DevAddr(const QString& type) const
{
    if (typeAddress.contains(type))
        return typeAddress.value(type);
    const auto* t = FindTerminalType(type);
    return t ? t->devAddr : QString();
}

QString Settings::PcAddr(const QString& type) const
{
    const auto* t = FindTerminalType(type);
    if (!t)
        return QString();
    if (!typeAddress.contains(type))
        return t->pcAddr;
    // An overridden terminal address gets the PC address the start page would compute for it.
    QStringList parts = typeAddress.value(type).split(QLatin1Char('.'));
    bool ok = false;
    if (parts.size() == 4) {
        const int last = parts[3].toInt(&ok);
        if (ok && last < 255) {
            parts[3] = QString::number(last + 1);
            return parts.join(QLatin1Char('.'));
        }
    }
    return t->pcAddr;
}
