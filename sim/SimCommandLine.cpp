#include "SimCommandLine.h"

#include <cmath>

#include "SimScenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonValue ParseValue(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8());
    if (doc.isArray() && doc.array().size() == 1)
        return doc.array().at(0);
    return QJsonValue(text);
}

} // namespace

QString SimCommandLine::Parse(const QStringList& args, quint16 defaultPort)
{
    QList<SimTerminalArgs> groups;
    QList<bool> portGiven;
    auto current = [&]() -> SimTerminalArgs* {
        if (groups.isEmpty()) {
            groups.append(SimTerminalArgs());
            portGiven.append(false);
        }
        return &groups.last();
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* out) -> bool {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (a == QLatin1String("--version")) {
            version = true;
            continue;
        }
        if (a == QLatin1String("--journal-raw")) {
            current()->options.journalRaw = true;
            continue;
        }
        if (a == QLatin1String("--same-serial")) {
            current()->batch.sameSerial = true;
            continue;
        }
        if (!value(&v))
            return QStringLiteral("unknown option or missing value: %1").arg(a);
        if (a == QLatin1String("--type")) {
            // Every --type opens the options of one more terminal.
            if (groups.isEmpty() || !groups.last().options.type.isEmpty()) {
                groups.append(SimTerminalArgs());
                portGiven.append(false);
            }
            current()->options.type = v;
        } else if (a == QLatin1String("--address")) {
            current()->options.address = v;
        } else if (a == QLatin1String("--port")) {
            bool ok = false;
            const uint port = v.toUInt(&ok);
            if (!ok || port > 65535)
                return QStringLiteral("--port needs a port number");
            current()->options.port = quint16(port);
            current();
            portGiven.last() = true;
        } else if (a == QLatin1String("--telnet-port")) {
            bool ok = false;
            const uint port = v.toUInt(&ok);
            if (!ok || port > 65535)
                return QStringLiteral("--telnet-port needs a port number");
            current()->options.telnetPort = quint16(port);
            current()->telnetPortGiven = true;
        } else if (a == QLatin1String("--firmware")) {
            current()->options.firmware = v;
        } else if (a == QLatin1String("--scenario")) {
            current()->options.scenarioFile = v;
        } else if (a == QLatin1String("--scenario-json")) {
            const QJsonDocument doc = QJsonDocument::fromJson(v.toUtf8());
            if (!doc.isObject())
                return QStringLiteral("--scenario-json needs a JSON object");
            const QJsonObject o = doc.object();
            for (auto it = o.begin(); it != o.end(); ++it)
                current()->options.scenario.insert(it.key(), it.value());
        } else if (a == QLatin1String("--set")) {
            const int eq = v.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return QStringLiteral("--set needs KEY=VALUE");
            current()->options.scenario.insert(v.left(eq), ParseValue(v.mid(eq + 1)));
        } else if (a == QLatin1String("--fault")) {
            const int eq = v.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return QStringLiteral("--fault needs PAGE=KIND");
            QJsonObject faults = current()->options.scenario.value(QStringLiteral("faults")).toObject();
            faults.insert(v.left(eq), ParseValue(v.mid(eq + 1)));
            current()->options.scenario.insert(QStringLiteral("faults"), faults);
        } else if (a == QLatin1String("--model")) {
            current()->options.scenario.insert(QStringLiteral("model"), v);
        } else if (a == QLatin1String("--reboot-seconds")) {
            current()->options.scenario.insert(QStringLiteral("reboot_seconds"), v.toDouble());
        } else if (a == QLatin1String("--batch")) {
            bool ok = false;
            current()->batch.count = v.toInt(&ok);
            if (!ok || current()->batch.count < 1 || current()->batch.count > 100000)
                return QStringLiteral("--batch needs a number of terminals from 1");
        } else if (a == QLatin1String("--link")) {
            if (v.isEmpty() || v.size() > 15 || v.contains(QLatin1Char('/')) || v.startsWith(QLatin1Char('-')))
                return QStringLiteral("--link needs an interface name");
            current()->batch.link = v;
        } else if (a == QLatin1String("--swap-idle") || a == QLatin1String("--swap-pause")) {
            bool ok = false;
            const double seconds = v.toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
                return QStringLiteral("%1 needs a number of seconds").arg(a);
            (a == QLatin1String("--swap-idle") ? current()->batch.idleSeconds : current()->batch.pauseSeconds) =
                seconds;
        } else if (a == QLatin1String("--firmwares")) {
            current()->batch.firmwares = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--journal")) {
            current()->options.journalFile = v;
        } else if (a == QLatin1String("--state-file")) {
            current()->stateFile = v;
        } else if (a == QLatin1String("--time-scale")) {
            bool ok = false;
            timeScale = v.toDouble(&ok);
            if (!ok || !std::isfinite(timeScale) || timeScale <= 0)
                return QStringLiteral("--time-scale needs a positive number");
        } else {
            return QStringLiteral("unknown option: %1").arg(a);
        }
    }
    if (help || version)
        return QString();

    // A scenario file may list several terminals; each becomes a group of its own.
    for (int g = 0; g < groups.size(); ++g) {
        SimTerminalArgs base = groups[g];
        QJsonArray list;
        if (!base.options.scenarioFile.isEmpty()) {
            QFile file(base.options.scenarioFile);
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("cannot read the scenario %1").arg(base.options.scenarioFile);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            if (!doc.isObject())
                return QStringLiteral("scenario %1: %2").arg(base.options.scenarioFile, error.errorString());
            list = doc.object().value(QStringLiteral("terminals")).toArray();
            if (base.options.type.isEmpty() && list.isEmpty())
                base.options.type = doc.object().value(QStringLiteral("type")).toString();
            if (!portGiven[g] && doc.object().contains(QStringLiteral("port"))) {
                base.options.port = quint16(doc.object().value(QStringLiteral("port")).toInt());
                portGiven[g] = true;
            }
            if (doc.object().contains(QStringLiteral("address")) && base.options.address == QLatin1String("127.0.0.1"))
                base.options.address = doc.object().value(QStringLiteral("address")).toString();
        }
        if (list.isEmpty()) {
            if (!portGiven[g])
                base.options.port = defaultPort;
            terminals.append(base);
            continue;
        }
        for (const QJsonValue& item : list) {
            const QJsonObject o = item.toObject();
            SimTerminalArgs t = base;
            t.options.type = o.value(QStringLiteral("type")).toString(base.options.type);
            t.options.address = o.value(QStringLiteral("address")).toString(base.options.address);
            t.options.port =
                quint16(o.value(QStringLiteral("port")).toInt(portGiven[g] ? base.options.port : defaultPort));
            t.options.firmware = o.value(QStringLiteral("firmware")).toString(base.options.firmware);
            t.options.journalFile = o.value(QStringLiteral("journal")).toString(base.options.journalFile);
            QJsonObject keys = o;
            for (auto it = base.options.scenario.begin(); it != base.options.scenario.end(); ++it)
                keys.insert(it.key(), it.value());
            keys.remove(QStringLiteral("type"));
            keys.remove(QStringLiteral("firmware"));
            t.options.scenario = keys;
            terminals.append(t);
        }
    }
    if (terminals.isEmpty())
        return QStringLiteral("no terminal given: use --type TYPE (see --help)");
    // The console sits on the terminal's own telnet port unless told otherwise.
    for (auto& t : terminals)
        if (!t.telnetPortGiven)
            t.options.telnetPort = 23;
    for (const auto& t : terminals)
        if (t.options.type.isEmpty())
            return QStringLiteral("a terminal without --type");
    return QString();
}

QString SimCommandLine::HelpText()
{
    return QStringLiteral(
               "Usage: kmsim --type TYPE [--address A] [--port N] [--firmware V] [--scenario FILE]\n"
               "             [--journal FILE] [options] [--type TYPE ... ]\n"
               "\n"
               "Simulated KMA/KMB terminals: the web interface of each type over HTTP/1.1 with Basic\n"
               "authentication, session keys, settings that the configuration requests change, reboots\n"
               "and faults on demand, and a journal of every request.\n"
               "\n"
               "Every --type starts the options of one more terminal; the options after it apply to it:\n"
               "  --type TYPE           KMA-RG, KMA-RG:rev.B, KMB-RG, KMB-RG:rev.B, KMB-RG:rev.C or KMB-2\n"
               "  --address A           IPv4 address to serve on (default 127.0.0.1; any 127.x.y.z works\n"
               "                        on loopback without set-up)\n"
               "  --port N              TCP port (default KM_HTTP_PORT, else 80; 0 picks a free port)\n"
               "  --telnet-port N       telnet console of KMA-RG and KMA-RG:rev.B (default 23, or a free port\n"
               "                        when 23 cannot be had; 0 picks a free port). Open while LAN telnet is on: KMA-RG from the first boot after\n"
               "                        the web forms switched it on, rev.B from the start\n"
               "  --firmware V          firmware version (default per type: KMA-RG 5.0.2, KMA-RG:rev.B 3.13.5.0,\n"
               "                        KMB-RG 2.2.1339, KMB-RG:rev.B 2.8.4102, KMB-RG:rev.C 3.0.5120,\n"
               "                        KMB-2 2.2.2858); KMB generations: 2.2.x (x < 2858), 2.2.2858, 2.8.x, 3.0.x\n"
               "  --scenario FILE       JSON scenario (keys below), or {\"terminals\": [...]} for several\n"
               "  --scenario-json JSON  scenario keys given inline (override the file)\n"
               "  --set KEY=VALUE       one scenario key (VALUE as JSON, else as text), e.g. --set wifi=false\n"
               "  --fault PAGE=KIND     a fault on a page, e.g. --fault devinfo.cmd=401, --fault info.html=drop_mid\n"
               "  --model NAME          model name shown on the information pages\n"
               "  --reboot-seconds S    time the terminal is unreachable after a reboot\n"
               "  --journal FILE        append every request to FILE as one JSON line (method, raw target,\n"
               "                        headers with the Authorization reduced to the user name, raw body,\n"
               "                        status); the web account passwords never appear in it, and the\n"
               "                        values of secret fields (PPPoE, SIP, WiFi passwords and keys) are\n"
               "                        written as \"***\"\n"
               "  --journal-raw         keep those values in the journal file as sent (for tests)\n"
               "  --state-file FILE     keep FILE updated with the terminal's settings (JSON)\n"
               "  --batch N             N terminals one after another on this cable: once a terminal's settings\n"
               "                        were changed and it has had no request for --swap-idle seconds (default\n"
               "                        5), the link goes down for --swap-pause seconds (default 1) and the\n"
               "                        next terminal comes up factory-fresh with the serial number and MAC\n"
               "                        address counted up by one and the next of --firmwares V1,V2,...\n"
               "                        (both waits scaled by --time-scale; with an update, whose web forms\n"
               "                        change settings first, give an idle time above the update's waits)\n"
               "  --same-serial         with --batch: every terminal shows the first one's serial number (boxes\n"
               "                        that were given one serial by mistake); only the MAC counts up\n"
               "  --link IF             the interface taken down and up between two terminals (as root)\n"
               "Options of the process:\n"
               "  --time-scale X        scale every wait (reboot time), e.g. 0.01; default KM_TIME_SCALE or 1\n"
               "  --help, --version\n"
               "\n"
               "Once a terminal listens kmsim prints \"kmsim: listening on ADDRESS:PORT (TYPE, firmware V)\", with\n"
               "\", telnet PORT\" for the types with a console.\n"
               "Telnet console: raw TCP without option negotiation. KMA-RG prints \"OpenWrt login: \", \"Password: \",\n"
               "\"root@OpenWrt:~# \" and runs the wizard's upgrade command line: it fetches upgrader.tgz and the\n"
               "firmware archive from the TFTP server the command names with busybox tftp (KM_BUSYBOX: another\n"
               "busybox), runs run.sh from the upgrader and prints its lines; \"/tmp/busybox reboot\" reboots.\n"
               "KMA-RG:rev.B prints \"Login: \", \"Password: \", \" > \" and runs \"tftp -g -t i -f FILE HOST PORT\"\n"
               "(an image starting with \"VRNA\"), then \"reboot\". The version inside the package is what the\n"
               "terminal reports after its reboot. Telnet accounts: root/zebrafountain (KMA-RG), admin/lemonpie\n"
               "(rev.B), or KM_TELNET_ROOT_PASSWORD, KM_TELNET_ADMIN_PASSWORD.\n"
               "Web accounts: user/pear, and admin/gravy except on KMA-RG (KM_WEB_USER_PASSWORD and\n"
               "KM_WEB_ADMIN_PASSWORD override the passwords). SIGINT or SIGTERM stops kmsim.\n"
               "\n") +
           SimScenario::KeysHelp();
}
