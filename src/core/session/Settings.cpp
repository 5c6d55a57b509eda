#include "core/session/Settings.h"

#include "core/session/StartPageLogic.h"
#include "core/session/MakerSite.h"
#include "core/session/TerminalType.h"

#include <QStringList>
#include <array>

QString Settings::AddressVariable(const QString& type)
{
    // Each character that is no letter or digit becomes its own underscore; runs are not merged,
    // so types differing only in case or punctuation would share one variable.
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
    take("KM_PROVISION_RECORD", s.recordFile);
    flag("KM_USE_ADMIN_ACCOUNT", s.UseAdminAccount);
    flag("KM_USE_USER_ACCOUNT", s.UseUserAccount);
    bool ok = false;
    const int port = env.value(QStringLiteral("KM_HTTP_PORT")).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        s.httpPort = port;
    const int telnetPort = env.value(QStringLiteral("KM_TELNET_PORT")).toInt(&ok);
    if (ok && telnetPort > 0 && telnetPort < 65536)
        s.telnetPort = telnetPort;
    const double budget = env.value(QStringLiteral("KM_IDENTIFY_BUDGET")).toDouble(&ok);
    if (ok && budget > 0 && budget <= 24 * 3600)
        s.identifyBudgetMs = int(budget * 1000);
    const double writerBudget = env.value(QStringLiteral("KM_CONFIGURE_BUDGET")).toDouble(&ok);
    if (ok && writerBudget > 0 && writerBudget <= 24 * 3600)
        s.configureBudgetMs = int(writerBudget * 1000);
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
    const QStringList parts = typeAddress.value(type).split(QLatin1Char('.'));
    if (parts.size() == 4) {
        std::array<int32_t, 4> octets{};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            octets[i] = parts[i].toInt(&ok);
            all = all && ok;
        }
        if (all && octets[3] < 255) {
            const auto pc = StartPageLogic::PcOctetsFor(octets);
            return QStringLiteral("%1.%2.%3.%4").arg(pc[0]).arg(pc[1]).arg(pc[2]).arg(pc[3]);
        }
    }
    return t->pcAddr;
}
