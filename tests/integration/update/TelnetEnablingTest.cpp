#include "core/update/TelnetEnabling.h"
#include "platform/CurlWebClient.h"
#include "RecordingDialogs.h"
#include "SimRunner.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/SessionWizardHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace {

class RecordingView : public TelnetEnablingView
{
public:
    void SetStatus(const QString& text) override { statuses << text; }
    void RebootAccepted() override { ++reboots; }
    QStringList statuses;
    int reboots = 0;
};

// A simulated KMA-RG and the enabling pointed at it through the real web client, with logging into a
// folder of its own.
struct EnablingRig
{
    // The order matters: the simulator must be running before its port goes into Settings, and the
    // Session must exist before the client and the host that are built on it.
    EnablingRig(const QString& firmware, const QJsonObject& scenario)
    {
        SimOptions o;
        o.type = QStringLiteral("KMA-RG");
        o.firmware = firmware;
        o.scenario = scenario;
        // Inserted after the scenario is copied, so it replaces any reboot_seconds a caller
        // passed.
        o.scenario.insert(QStringLiteral("reboot_seconds"), 0.2);
        sim = SimRunner::Start(o);
        Settings s;
        s.httpPort = sim->Port();
        session = std::make_unique<Session>(s);
        session->DevType = o.type;
        session->DevAddr = sim->Address();
        session->ApplyWebAccount(o.type);
        // Firmware 4.1999.3 gives major 4 and minor 1999, which decide the form script that is
        // posted; a missing part would read as 0.
        const QStringList v = firmware.split(QLatin1Char('.'));
        session->EnsureDevice().FwMajor = v.value(0).toInt();
        session->EnsureDevice().FwMinor = v.value(1).toInt();
        web = std::make_unique<CurlWebClient>(*session);
        web->totalTimeoutMs = 10000;
        host = std::make_unique<SessionWizardHost>(*session);
        // Page 6 as the wizard enters it: both buttons lead somewhere and show.
        host->next.Apply({true, 7});
        host->back.Apply({true, 5});
        // Diag() is shared by the whole process. It is copied before the change so that the
        // destructor can put it back; otherwise later tests would keep logging into a deleted
        // folder.
        saved = Diag();
        Diag().LogEnabled = true;
        Diag().folder = logDir.path();
    }
    ~EnablingRig() { Diag() = saved; }

    // Use a fresh rig where whole lists are compared: the statuses kept by the view are not
    // cleared between runs.
    TelnetEnabling::Result Run() { return TelnetEnabling::EnableTelnetAndReboot(*session, *web, dialogs, *host, view); }

    // The log lines without their time, socket error numbers as "N".
    QStringList LogLines() const
    {
        // A log that cannot be opened gives an empty list, which is also what the rows without
        // failures expect.
        QFile log(QDir(logDir.path()).filePath(QStringLiteral("Log.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = log.readAll();
        // The file is read as UTF-16 in the machine's byte order, two bytes to a unit, hence the
        // halved size.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        QStringList out;
        // Socket error numbers differ between platforms. The pattern masks a number after the
        // plain or the EIdSocketError label and leaves others, so "Код ошибки
        // EIdHTTPProtocolException: 500" stays as it is.
        static const QRegularExpression code(QStringLiteral("^(Код ошибки(?: EIdSocketError)?: )\\d+$"));
        for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            line = line.mid(line.indexOf(QStringLiteral(": ")) + 2);
            out << line.replace(code, QStringLiteral("\\1N"));
        }
        return out;
    }

    // Request targets and, for posts, the names of the multipart fields in order.
    QStringList Requests() const
    {
        // A post reads as "POST /cgi-bin/webif/user/system-telnet.sh submit,lan". Names keep their
        // order and their repeats, because a second form can carry the first form's fields again.
        QStringList out;
        static const QRegularExpression field(QStringLiteral("name=\"([^\"]+)\""));
        for (const QJsonObject& e : sim->Journal()) {
            QString r =
                e.value(QStringLiteral("method")).toString() + u' ' + e.value(QStringLiteral("target")).toString();
            if (e.value(QStringLiteral("method")).toString() == QLatin1String("POST")) {
                QStringList names;
                for (auto m = field.globalMatch(e.value(QStringLiteral("body")).toString()); m.hasNext();)
                    names << m.next().captured(1);
                r += u' ' + names.join(u',');
            }
            out << r;
        }
        return out;
    }

    // Members are destroyed from the bottom up, so the host and the web client go before the
    // session they were built on, and the simulator goes last.
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<Session> session;
    std::unique_ptr<CurlWebClient> web;
    std::unique_ptr<SessionWizardHost> host;
    RecordingDialogs dialogs;
    RecordingView view;
    QTemporaryDir logDir;
    DiagState saved;
};

// Get and Post build strings in the form Requests returns, so the table can compare them directly.
const QString U = QStringLiteral("/cgi-bin/webif/user/");
QString Get(const char* script)
{
    return QStringLiteral("GET ") + U + QString::fromLatin1(script);
}
QString Post(const char* script, const char* fields)
{
    return QStringLiteral("POST ") + U + QString::fromLatin1(script) + u' ' + QString::fromLatin1(fields);
}
const QString kSettings = Get("system-settings.sh");
const QString kSave = Get("config.sh?mode=save");
const QString kReboot = Get("reboot.sh?reboot=1");
const QString kNotFound = QStringLiteral("Страница не найдена: Не удалось запросить страницу");
// The box expected when a post, save or reboot is answered with HTTP 500. The space before the
// line break is part of the text compared.
QString Refused(const char* script)
{
    return QStringLiteral("Ошибка подключения: Не удалось загрузить на страницу: cgi-bin/webif/user/") +
           QString::fromLatin1(script) + QStringLiteral(" \nПроверьте правильность подключения и повторите попытку");
}
// A failure leaves three log lines: what failed, the advice to check the connection, and the code.
QStringList LogTriple(const QString& first, const QString& code)
{
    return {first, QStringLiteral("Проверьте правильность подключения"), code};
}
const QString kSocketCode = QStringLiteral("Код ошибки: N");
const QString kHttpCode = QStringLiteral("Код ошибки EIdHTTPProtocolException: 500");

struct Case
{
    const char* name;
    QString firmware;
    QJsonArray markers{};
    QJsonObject faults{};
    TelnetEnabling::Result result;
    QStringList requests{};
    QStringList boxes{};
    QStringList log{};
    int reboots;
    bool nextShown;
};

// The key is the path without its query, so a fault on config.sh also covers config.sh?mode=save.
// With times at 1 the fault hits the first request and spares the next, as the both-forms row
// needs.
QJsonObject Fault(const char* path, const char* kind, int times = -1)
{
    QJsonObject f{{QStringLiteral("kind"), QString::fromLatin1(kind)}, {QStringLiteral("times"), times}};
    return {{QStringLiteral("cgi-bin/webif/user/") + QString::fromLatin1(path), f}};
}

const QJsonArray kNet{QStringLiteral("netservices")};
const QJsonArray kTel{QStringLiteral("telnet")};
const QJsonArray kBoth{QStringLiteral("netservices"), QStringLiteral("telnet")};
using R = TelnetEnabling::Result;

TEST(TelnetEnabling, RequestAndFailureTable)
{
    const QString netLog = QStringLiteral("cgi-bin/webif/user/system-netservices.sh");
    const Case cases[] = {
        {.name = "network services form, newer firmware",
         .firmware = "6.1.1",
         .markers = kNet,
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .reboots = 1,
         .nextShown = false},
        {.name = "network services form at x.2000",
         .firmware = "4.2000.1",
         .markers = kNet,
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .reboots = 1,
         .nextShown = false},
        {.name = "network services form, older firmware",
         .firmware = "4.1999.3",
         .markers = kNet,
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-web.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .reboots = 1,
         .nextShown = false},
        {.name = "telnet form alone",
         .firmware = "6.1.1",
         .markers = kTel,
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave, kReboot},
         .reboots = 1,
         .nextShown = false},
        {.name = "both forms: the second carries six fields",
         .firmware = "5.0.2",
         .markers = kBoth,
         .faults = Fault("reboot.sh", "drop", 1),
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot,
                      Post("system-telnet.sh", "submit,lan_web,lan_ftp,lan_tel,submit,lan"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/reboot.sh?reboot=1"),
                          kSocketCode),
         .reboots = 1,
         .nextShown = false},
        {.name = "neither marker",
         .firmware = "6.1.1",
         .result = R::NothingPosted,
         .requests = {kSettings},
         .reboots = 0,
         .nextShown = false},
        {.name = "settings page unreachable",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("system-settings.sh", "drop"),
         .result = R::Stopped,
         .requests = {kSettings},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/system-settings.sh"),
                          QStringLiteral("Код ошибки EIdSocketError: N")),
         .reboots = 0,
         .nextShown = false},
        {.name = "settings page refused",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("system-settings.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings},
         .boxes = {QStringLiteral(
             "Ошибка подключения: Не удалось загрузить страницу: cgi-bin/webif/user/system-settings.sh \n"
             "Проверьте правильность подключения и повторите попытку")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить страницу: cgi-bin/webif/user/system-settings.sh"),
                          kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "network services post dropped: goes on",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("system-netservices.sh", "drop"),
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить на страницу: ") + netLog, kSocketCode),
         .reboots = 1,
         .nextShown = false},
        {.name = "older network services post refused",
         .firmware = "4.5.1",
         .markers = kNet,
         .faults = Fault("system-web.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-web.sh", "submit,lan_web,lan_ftp,lan_tel")},
         .boxes = {Refused("system-web.sh")},
         .log =
             LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/system-web.sh"), kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "save after network services dropped",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("config.sh", "drop"),
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/config.sh?mode=save"),
                          kSocketCode),
         .reboots = 1,
         .nextShown = false},
        {.name = "save after network services refused",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("config.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave},
         .boxes = {Refused("config.sh")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/config.sh"), kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "reboot after network services dropped: no wait",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("reboot.sh", "drop"),
         .result = R::NoReboot,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/reboot.sh?reboot=1"),
                          kSocketCode),
         .reboots = 0,
         .nextShown = false},
        {.name = "reboot after network services refused",
         .firmware = "6.1.1",
         .markers = kNet,
         .faults = Fault("reboot.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-netservices.sh", "submit,lan_web,lan_ftp,lan_tel"), kSave, kReboot},
         .boxes = {Refused("reboot.sh")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/reboot.sh"), kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "telnet post dropped: goes on",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("system-telnet.sh", "drop"),
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/system-telnet.sh"),
                          kSocketCode),
         .reboots = 1,
         .nextShown = false},
        {.name = "telnet post refused",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("system-telnet.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan")},
         .boxes = {Refused("system-telnet.sh")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/system-telnet.sh"),
                          kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "save after telnet dropped",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("config.sh", "drop"),
         .result = R::RebootAccepted,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/config.sh"), kSocketCode),
         .reboots = 1,
         .nextShown = false},
        {.name = "save after telnet refused",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("config.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave},
         .boxes = {Refused("config.sh")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/config.sh"), kHttpCode),
         .reboots = 0,
         .nextShown = true},
        {.name = "reboot after telnet dropped: no wait",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("reboot.sh", "drop"),
         .result = R::NoReboot,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave, kReboot},
         .boxes = {kNotFound},
         .log = LogTriple(QStringLiteral("Не удалось запросить страницу: cgi-bin/webif/user/reboot.sh"), kSocketCode),
         .reboots = 0,
         .nextShown = false},
        {.name = "reboot after telnet refused",
         .firmware = "6.1.1",
         .markers = kTel,
         .faults = Fault("reboot.sh", "500"),
         .result = R::Stopped,
         .requests = {kSettings, Post("system-telnet.sh", "submit,lan"), kSave, kReboot},
         .boxes = {Refused("reboot.sh")},
         .log = LogTriple(QStringLiteral("Не удалось загрузить на страницу: cgi-bin/webif/user/reboot.sh"), kHttpCode),
         .reboots = 0,
         .nextShown = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject scenario{{QStringLiteral("settings_markers"), c.markers}};
        if (!c.faults.isEmpty())
            scenario.insert(QStringLiteral("faults"), c.faults);
        EnablingRig rig(c.firmware, scenario);
        EXPECT_EQ(rig.Run(), c.result);
        EXPECT_EQ(rig.Requests(), c.requests);
        EXPECT_EQ(rig.dialogs.boxes, c.boxes);
        EXPECT_EQ(rig.LogLines(), c.log);
        EXPECT_EQ(rig.view.reboots, c.reboots);
        EXPECT_EQ(rig.view.statuses.value(0), QStringLiteral("Включаем Telnet"));
        EXPECT_EQ(rig.view.statuses.size(), 1 + c.reboots);
        if (c.reboots) {
            EXPECT_EQ(rig.view.statuses.last(), QStringLiteral("Перезагружаем"));
        }
        EXPECT_EQ(rig.host->next.Visible, c.nextShown);
        EXPECT_FALSE(rig.host->back.Visible);
        // The posts ran in multipart mode; the mode ends with them.
        EXPECT_FALSE(rig.web->MultipartMode());
    }
}

// Tries a real connection for up to one second; the socket closes when it goes out of scope.
bool TelnetOpens(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    return s.waitForConnected(1000);
}

TEST(TelnetEnabling, OpensTheConsoleFromTheNextBoot)
{
    // One firmware from each side of the x.2000 boundary, so both network services scripts'
    // versions are covered.
    for (const QString& firmware : {QStringLiteral("6.1.1"), QStringLiteral("4.1999.3")}) {
        EnablingRig rig(firmware, {}); // the terminal's own markers for its firmware
        // The console must be closed at the start, or finding it open later would prove nothing.
        EXPECT_FALSE(rig.sim->State().value(QStringLiteral("lan_telnet")).toBool());
        EXPECT_FALSE(TelnetOpens(rig.sim->TelnetPort()));
        ASSERT_EQ(rig.Run(), R::RebootAccepted);
        const QJsonObject state = rig.sim->State();
        EXPECT_TRUE(state.value(QStringLiteral("lan_telnet")).toBool());
        EXPECT_EQ(state.value(QStringLiteral("saves")).toInt(), 1);
        QElapsedTimer clock;
        clock.start();
        // RebootAccepted means the request was taken, not that the reboot is done, so the counter
        // is polled for up to 5 s. On a timeout the loop just ends, and the port check below
        // decides.
        while (rig.sim->State().value(QStringLiteral("reboots")).toInt() < 1 && clock.elapsed() < 5000)
            QThread::msleep(20);
        EXPECT_TRUE(TelnetOpens(rig.sim->TelnetPort())) << firmware.toStdString();
    }
}

} // namespace
