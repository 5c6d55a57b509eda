#include "core/session/Settings.h"
#include "core/update/telnet/OpenWrtTelnetDialogue.h"
#include "core/update/telnet/RevBTelnetDialogue.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

using Kind = TelnetAction::Kind;

const QString kHost = QStringLiteral("192.168.1.2");
const quint16 kPort = 50110;
const QString kRevBFile = QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin");

// One token per action apart from log lines, so a table row reads like the conversation.
QString Token(const TelnetAction& a)
{
    const QString delay = a.delayMs ? QStringLiteral("@%1 ").arg(a.delayMs) : QString();
    switch (a.kind) {
    case Kind::Send:
        return delay + QStringLiteral("send ") + (a.secret ? QStringLiteral("<secret>") : QString::fromLatin1(a.bytes));
    case Kind::Log:
        return QString();
    case Kind::Status:
        return delay + QStringLiteral("status ") + a.text;
    case Kind::LoggedIn:
        return delay + QStringLiteral("logged-in");
    case Kind::CommandSent:
        return delay + QStringLiteral("command-sent");
    case Kind::FlashStarted:
        return delay + QStringLiteral("flash-started");
    case Kind::StartUpgradeTimer:
        return delay + QStringLiteral("watchdog-on");
    case Kind::StopUpgradeTimer:
        return delay + QStringLiteral("watchdog-off");
    case Kind::RebootSent:
        return delay + QStringLiteral("reboot-sent") +
               (a.text.isEmpty() ? QString() : u' ' + a.caption + u'|' + a.text);
    case Kind::StartRestartWait:
        return delay + QStringLiteral("restart-wait");
    case Kind::StopSendBlock:
        return delay + QStringLiteral("sendblock-off");
    case Kind::StopTftpServer:
        return delay + QStringLiteral("tftp-off");
    case Kind::CloseTelnet:
        return delay + QStringLiteral("close");
    case Kind::DeletePackages:
        return delay + QStringLiteral("delete");
    case Kind::Failed:
        return delay + QStringLiteral("failed ") + a.caption + u'|' + a.text;
    }
    return QStringLiteral("?");
}

QStringList Tokens(const TelnetReaction& r)
{
    QStringList out;
    for (const TelnetAction& a : r) {
        const QString t = Token(a);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QStringList Logs(const TelnetReaction& r)
{
    QStringList out;
    for (const TelnetAction& a : r)
        if (a.kind == Kind::Log)
            out << a.text;
    return out;
}

struct Step
{
    QByteArray chunk;
    QStringList expected;
};

struct Script
{
    const char* name;
    QList<Step> steps;
    bool finished;
};

const QStringList kLoginOk{QStringLiteral("@300 send root\r\n")};
const QStringList kPasswordOk{QStringLiteral("@300 send <secret>"), QStringLiteral("logged-in")};
const QString kCmd = QString::fromLatin1(OpenWrtTelnetDialogue::CommandLine(kHost, kPort));
const QStringList kCommandOk{QStringLiteral("@300 send ") + kCmd, QStringLiteral("command-sent"),
                             QStringLiteral("watchdog-on")};
const QStringList kUpgrading{QStringLiteral("status Обновление ПО на устройстве. Ожидайте ..."),
                             QStringLiteral("watchdog-on"), QStringLiteral("flash-started")};
QStringList RebootTokens(const QString& command, const QString& failure = QString())
{
    return {QStringLiteral("watchdog-off"),
            QStringLiteral("@300 send ") + command,
            QStringLiteral("status Устройство перезагружается. Ожидайте ..."),
            QStringLiteral("restart-wait"),
            failure.isEmpty() ? QStringLiteral("reboot-sent")
                              : QStringLiteral("reboot-sent Ошибка обновления|") + failure,
            QStringLiteral("@1000 tftp-off"),
            QStringLiteral("close"),
            QStringLiteral("delete")};
}
QStringList FailTokens(const QString& caption, const QString& text)
{
    return {QStringLiteral("failed ") + caption + u'|' + text,
            QStringLiteral("watchdog-off"),
            QStringLiteral("close"),
            QStringLiteral("sendblock-off"),
            QStringLiteral("tftp-off"),
            QStringLiteral("delete")};
}
const QStringList kUnpackFail =
    FailTokens(QStringLiteral("Ошибка загрузки по TFTP"),
               QStringLiteral("Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и попробовать снова"));
QStringList UpdateFail(const QString& line)
{
    return FailTokens(QStringLiteral("Ошибка обновления"), line);
}

const QByteArray kPrompt = "root@OpenWrt:~# ";

void RunScript(TelnetDialogue& d, const Script& s)
{
    for (qsizetype i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        EXPECT_EQ(Tokens(d.Feed(step.chunk)), step.expected)
            << s.name << " step " << i << ": " << step.chunk.constData();
    }
    EXPECT_EQ(d.Finished(), s.finished) << s.name;
}

TEST(OpenWrtTelnetDialogue, ChunkTable)
{
    const QList<Step> toCommand{{"OpenWrt login: ", kLoginOk}, {"Password: ", kPasswordOk}, {kPrompt, kCommandOk}};
    const auto from = [&](QList<Step> tail) { return toCommand + tail; };
    const Script scripts[] = {
        {"whole update",
         from({{"Upgrading firmware\r\n", kUpgrading},
               {"Update successfull\r\n", {}},
               {kPrompt, RebootTokens(QStringLiteral("/tmp/busybox reboot\r\n"))}}),
         true},
        {"prompt and result in one chunk",
         from({{"Upgrading firmware\r\n", kUpgrading},
               {"Update successfull\r\n" + kPrompt, RebootTokens(QStringLiteral("/tmp/busybox reboot\r\n"))}}),
         true},
        {"login prompt after a banner, cut anywhere, is answered",
         {{"BusyBox v1.11\r\nOpenWrt lo", {}}, {"gin: ", kLoginOk}, {"Passwo", {}}, {"rd: ", kPasswordOk}},
         false},
        {"password and shell prompt in one chunk: password step only",
         {{"OpenWrt login: ", kLoginOk}, {"Password: \r\n" + kPrompt, kPasswordOk}, {kPrompt, kCommandOk}},
         false},
        {"second prompt before the flash changes nothing",
         from({{"\r\n" + kPrompt, {}}, {kPrompt, {}}, {"Upgrading firmware", kUpgrading}}), false},
        {"unpack error", from({{"Error unpacking firmware, upgrade aborted\r\n", kUnpackFail}, {kPrompt, {}}}), true},
        {"unpack error together with the prompt",
         from({{"Error unpacking firmware, upgrade aborted\r\n" + kPrompt, kUnpackFail}}), true},
        {"incorrect CRC", from({{"Checking image\r\nIncorrect CRC\r\n", UpdateFail(QStringLiteral("Incorrect CRC"))}}),
         true},
        {"incorrect CRC with the prompt",
         from({{"Incorrect CRC\r\n" + kPrompt, UpdateFail(QStringLiteral("Incorrect CRC"))}}), true},
        {"kernel missing",
         from({{"Kernel not found in firmware archive! Aborted\r\n",
                UpdateFail(QStringLiteral("Kernel not found in firmware archive! Aborted"))}}),
         true},
        {"filesystem missing",
         from({{"x\nFilesystem image not found in firmware archive! Aborted\n" + kPrompt,
                UpdateFail(QStringLiteral("Filesystem image not found in firmware archive! Aborted"))}}),
         true},
        {"version refusal",
         from({{"Error: firmware version 6.1.1 is not newer than 6.1.1\r\n",
                UpdateFail(QStringLiteral("Error: firmware version 6.1.1 is not newer than 6.1.1"))}}),
         true},
        {"version refusal cut in three", from({{"Error: firmware ver", {}}, {"sion 6.1.1 is not newer th", {}},
                                                 {"an 6.1.1\r\n", UpdateFail(QStringLiteral(
                                                                     "Error: firmware version 6.1.1 is not newer "
                                                                     "than 6.1.1"))}}),
         true},
        {"other lines about errors and versions are only logged",
         from({{"Firmware version 6.1.1\r\n", {}},
               {"tftp: Error reading version.txt\r\n", {}},
               {"Error: version\r\n", {}},
               {"  Error: firmware version 6.1.1 is not newer than 6.1.1 (retrying)\r\n", {}},
               {"Warning: Error: firmware version 1 is not newer than 2\r\n", {}},
               {"Upgrading firmware\r\n", kUpgrading}}),
         false},
        {"stage 1 error: reboot still sent, update failed",
         from({{"Upgrading firmware\r\n", kUpgrading},
               {"stage 1: Error upgrading firmware\r\n", {}},
               {kPrompt, RebootTokens(QStringLiteral("/tmp/busybox reboot\r\n"),
                                      QStringLiteral("stage 1: Error upgrading firmware"))}}),
         true},
        {"stage 2 error in the prompt's chunk",
         from({{"Upgrading firmware\r\n", kUpgrading},
               {"stage 2: Error upgrading firmware\r\n" + kPrompt,
                RebootTokens(QStringLiteral("/tmp/busybox reboot\r\n"),
                             QStringLiteral("stage 2: Error upgrading firmware"))}}),
         true},
        {"refused login ends the update instead of looping",
         {{"OpenWrt login: ", kLoginOk},
          {"Password: ", kPasswordOk},
          {"Login incorrect\r\nOpenWrt login: ",
           {QStringLiteral("failed Ошибка подключения по Telnet|Терминал не принял пароль telnet.\nПроверьте пароль в "
                           "настройках программы."),
            QStringLiteral("close"), QStringLiteral("sendblock-off"), QStringLiteral("tftp-off"),
            QStringLiteral("delete")}},
          {"OpenWrt login: ", {}}},
         true},
    };
    for (const Script& s : scripts) {
        OpenWrtTelnetDialogue d(QStringLiteral("zebrafountain"));
        d.SetTftpEndpoint(kHost, kPort);
        RunScript(d, s);
    }
}

TEST(RevBTelnetDialogue, ChunkTable)
{
    const QString cmd = QStringLiteral("tftp -g -t i -f kma-rg-revb-r3.14.2.22.fw.bin 192.168.1.2 50110\r\n");
    const QList<Step> toCommand{
        {"\r\nLogin: ", {QStringLiteral("@300 send admin\r\n")}},
        {"Password: ", kPasswordOk},
        {"\r\n > ",
         {QStringLiteral("@300 send ") + cmd, QStringLiteral("status Загрузка ПО на устройство..."),
          QStringLiteral("watchdog-on"), QStringLiteral("command-sent")}}};
    const auto from = [&](QList<Step> tail) { return toCommand + tail; };
    const QStringList loaded{QStringLiteral("status ПО загружено."), QStringLiteral("flash-started")};
    const QStringList tftpFail =
        QStringList{QStringLiteral("status Ошибка: Не удалось загрузить файлы по TFTP")} +
        FailTokens(QStringLiteral("Ошибка загрузки по TFTP"), QStringLiteral("Не удалось загрузить файлы по TFTP."));
    const Script scripts[] = {
        {"whole update",
         from({{"Writing image\r\n", {}},
               {"Firmware successfully written", loaded},
               {"\r\n", {}},
               {"\r\n", RebootTokens(QStringLiteral("reboot\r\n"))}}),
         true},
        {"image written and the prompt in one chunk: reboot",
         from({{"Firmware successfully written\r\n > ", loaded + RebootTokens(QStringLiteral("reboot\r\n"))},
               {"\r\n > ", {}}}),
         true},
        {"prompts and markers cut anywhere",
         {{"Lo", {}},
          {"gin", {}},
          {": ", {QStringLiteral("@300 send admin\r\n")}},
          {"Passw", {}},
          {"ord: ", kPasswordOk},
          {"\r\n >", {}},
          {" ", {QStringLiteral("@300 send ") + cmd, QStringLiteral("status Загрузка ПО на устройство..."),
                 QStringLiteral("watchdog-on"), QStringLiteral("command-sent")}},
          {"Firmware succ", {}},
          {"essfully written\r", loaded},
          {"\n", {}},
          {" >", {}},
          {" ", RebootTokens(QStringLiteral("reboot\r\n"))}},
         true},
        {"after the image is written, a chunk without a line break waits",
         from({{"Firmware successfully written", loaded},
               {"...", {}},
               {" > ", RebootTokens(QStringLiteral("reboot\r\n"))}}),
         true},
        {"a prompt before the image is written changes nothing", from({{"\r\n > ", {}}, {"\r\n", {}}}), false},
        {"tftp timeout", from({{"tftp: timeout\r\n > ", tftpFail}, {" > ", {}}}), true},
        {"password prompt needs its space",
         {{"Login: ", {QStringLiteral("@300 send admin\r\n")}}, {"Password:", {}}},
         false},
        {"refused login",
         {{"Login: ", {QStringLiteral("@300 send admin\r\n")}},
          {"Password: ", kPasswordOk},
          {"Login incorrect\r\nLogin: ",
           {QStringLiteral("failed Ошибка подключения по Telnet|Терминал не принял пароль telnet.\nПроверьте пароль в "
                           "настройках программы."),
            QStringLiteral("close"), QStringLiteral("sendblock-off"), QStringLiteral("tftp-off"),
            QStringLiteral("delete")}}},
         true},
    };
    for (const Script& s : scripts) {
        RevBTelnetDialogue d(QStringLiteral("lemonpie"), kRevBFile);
        d.SetTftpEndpoint(kHost, kPort);
        RunScript(d, s);
    }
}

TEST(TelnetDialogue, PasswordGoesOnlyIntoTheSecretSend)
{
    struct Case
    {
        QString type;
        QList<QByteArray> chunks;
    };
    Settings settings;
    settings.telnetRootPassword = QStringLiteral("s3cret-root");
    settings.telnetAdminPassword = QStringLiteral("s3cret-admin");
    const Case cases[] = {
        {QStringLiteral("KMA-RG"),
         {"OpenWrt login: ", "Password: ", "s3cret-root\r\n" + kPrompt, "Upgrading firmware"}},
        {QStringLiteral("KMA-RG:rev.B"), {"Login: ", "Password: ", "s3cret-admin\r\n > ", "tftp: timeout"}},
    };
    for (const Case& c : cases) {
        auto d = TelnetDialogue::ForType(c.type, settings, kRevBFile);
        ASSERT_TRUE(d);
        const QString password =
            c.type == QLatin1String("KMA-RG") ? settings.telnetRootPassword : settings.telnetAdminPassword;
        int secretSends = 0;
        for (const QByteArray& chunk : c.chunks) {
            for (const TelnetAction& a : d->Feed(chunk)) {
                if (a.kind == Kind::Send && a.secret) {
                    ++secretSends;
                    EXPECT_EQ(a.bytes, password.toLatin1() + '\n'); // LF alone after the password
                    continue;
                }
                EXPECT_FALSE(a.text.contains(password)) << c.type.toStdString() << ": " << a.text.toStdString();
                EXPECT_FALSE(a.bytes.contains(password.toLatin1())) << c.type.toStdString();
            }
        }
        EXPECT_EQ(secretSends, 1) << c.type.toStdString();
    }
}

TEST(TelnetDialogue, LogLines)
{
    OpenWrtTelnetDialogue d(QStringLiteral("zebrafountain"));
    d.SetTftpEndpoint(kHost, kPort);
    EXPECT_EQ(Logs(d.Feed("OpenWrt login: ")), (QStringList{QStringLiteral("TelnetClientRead read OpenWrt login: "),
                                                            QStringLiteral("Telnet Send: root\n")}));
    EXPECT_EQ(Logs(d.Feed("Password: ")).value(1), QStringLiteral("Telnet Send: ********\n"));
    EXPECT_EQ(Logs(d.Feed(kPrompt)).value(1), QStringLiteral("Telnet Send: ") + kCmd);
    EXPECT_EQ(Logs(d.Feed("Error unpacking firmware, upgrade aborted")).value(1),
              QStringLiteral("Ошибка разархивирования файла"));

    RevBTelnetDialogue b(QStringLiteral("lemonpie"), kRevBFile);
    // Control characters from the console reach the log only as visible escapes.
    EXPECT_EQ(Logs(b.Feed("\r\nLogin: ")),
              (QStringList{QStringLiteral("\\r\\nLogin: "), QStringLiteral("Telnet Send: admin\n")}));
    EXPECT_EQ(Logs(b.Feed("\x1b[2J\x1b]0;x\x07")), QStringList{QStringLiteral("\\x1b[2J\\x1b]0;x\\x07")});
}

TEST(TelnetDialogue, CommandLinesNameTheBoundServer)
{
    EXPECT_EQ(
        OpenWrtTelnetDialogue::CommandLine(QStringLiteral("10.0.0.7"), 50190),
        QByteArray("uci set system.telnet.lan=0 && uci commit && save && tftp -g -r upgrader.tgz -l "
                   "/tmp/upgrader.tgz 10.0.0.7 50190 > /dev/null 2>&1 && cd /tmp && tar -xf /tmp/upgrader.tgz "
                   "> /dev/null 2>&1 && /tmp/run.sh '10.0.0.7 50190' firmware.tgz && md5sum /tmp/firmware.tgz\r\n"));
    // The endpoint reported after binding is the one the next prompt's command names.
    OpenWrtTelnetDialogue d(QStringLiteral("p"));
    d.Feed("Password: ");
    d.SetTftpEndpoint(QStringLiteral("10.0.0.7"), 50120);
    const TelnetReaction r = d.Feed(kPrompt);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(r[1].bytes.contains("10.0.0.7 50120 >")) << r[1].bytes.constData();
}

TEST(TelnetDialogue, StartOverSendsTheCommandAgain)
{
    OpenWrtTelnetDialogue d(QStringLiteral("p"));
    d.SetTftpEndpoint(kHost, kPort);
    for (const QByteArray chunk : {"OpenWrt login: ", "Password: "})
        d.Feed(chunk);
    EXPECT_EQ(Tokens(d.Feed(kPrompt)), kCommandOk);
    EXPECT_TRUE(d.CommandSent());
    d.StartOver();
    EXPECT_FALSE(d.CommandSent());
    d.Feed("Password: ");
    d.SetTftpEndpoint(kHost, 50130);
    EXPECT_EQ(Tokens(d.Feed(kPrompt)).value(0),
              QStringLiteral("@300 send ") + QString::fromLatin1(OpenWrtTelnetDialogue::CommandLine(kHost, 50130)));
}

TEST(TelnetDialogue, OnlyTheTwoUpdatableTypesHaveADialogue)
{
    const Settings settings;
    EXPECT_TRUE(
        dynamic_cast<OpenWrtTelnetDialogue*>(TelnetDialogue::ForType(QStringLiteral("KMA-RG"), settings).get()));
    EXPECT_TRUE(dynamic_cast<RevBTelnetDialogue*>(
        TelnetDialogue::ForType(QStringLiteral("KMA-RG:rev.B"), settings, kRevBFile).get()));
    for (const char* type : {"KMB-RG", "KMB-RG:rev.B", "KMB-RG:rev.C", "KMB-2", "kma-rg", ""})
        EXPECT_EQ(TelnetDialogue::ForType(QString::fromLatin1(type), settings), nullptr) << type;
}

} // namespace

namespace {

// Every piece of the console's words that reaches the log, in order, without the read prefix.
QString LoggedConsole(const TelnetReaction& r)
{
    QString all;
    for (const TelnetAction& a : r)
        if (a.kind == Kind::Log && !a.text.startsWith(QLatin1String("Telnet Send")))
            all += a.text.startsWith(QLatin1String("TelnetClientRead read "))
                       ? a.text.mid(QStringLiteral("TelnetClientRead read ").size())
                       : a.text;
    return all;
}

// The terminal echoes the password as it likes: in two segments, byte by byte, with the prompt glued on.
// No log line holds it or any three characters of it, and the rest of the console's words are logged.
TEST(TelnetDialogue, PasswordEchoedInPiecesNeverReachesTheLog)
{
    const QByteArray password = "QxAdmPW-Kp58";
    struct Case
    {
        const char* name;
        QList<QByteArray> echo;
    };
    QList<QByteArray> bytes;
    for (char c : password + "\r\n > ")
        bytes << QByteArray(1, c);
    // Echoes that dress each character: the character then a backspace and a star, a NUL after it, and others.
    const auto dressed = [&password](const QByteArray& after) {
        QByteArray out;
        for (char c : password)
            out += c + after;
        return out + "\r\n > ";
    };
    QList<QByteArray> starsTrickled;
    for (char c : dressed("\b*"))
        starsTrickled << QByteArray(1, c);
    const QByteArray nulEach = dressed(QByteArray(1, '\0'));
    const Case cases[] = {
        {"two segments", {"QxAdm", "PW-Kp58\r\n > "}},
        {"byte by byte", bytes},
        {"cut inside, prompt glued on", {"\r\nQx", "AdmPW-K", "p58\r\n > "}},
        {"backspace and star after each", {dressed("\b*")}},
        {"backspace and star, byte by byte", starsTrickled},
        {"NUL after each", {nulEach}},
        {"NUL after each, cut inside", {nulEach.first(7), nulEach.sliced(7)}},
        {"CR NUL and DEL after each", {dressed(QByteArray("\r\0\x7f", 3))}},
        {"backspace, space, backspace after each", {dressed("\b \b")}},
        {"bell and C1 after each", {dressed("\x07\x9b")}},
    };
    for (const Case& c : cases) {
        for (const QString& type : {QStringLiteral("KMA-RG:rev.B"), QStringLiteral("KMA-RG")}) {
            SCOPED_TRACE(std::string(c.name) + " " + type.toStdString());
            Settings settings;
            settings.telnetAdminPassword = settings.telnetRootPassword = QString::fromLatin1(password);
            auto d = TelnetDialogue::ForType(type, settings, kRevBFile);
            d->SetTftpEndpoint(kHost, kPort);
            TelnetReaction all = d->Feed(type.endsWith(QLatin1String("rev.B")) ? "Login: " : "OpenWrt login: ");
            all += d->Feed("Password: ");
            for (const QByteArray& piece : c.echo)
                all += d->Feed(piece);
            if (!type.endsWith(QLatin1String("rev.B")))
                all += d->Feed(kPrompt); // the command goes out: a failure line is shown in a box
            all += d->Feed("Incorrect CRC " + password + "\r\n");
            // What a reader of the log sees once the escaped controls (and the star or space a backspace
            // types over the echo) are taken away, line by line and in the console's log as a whole.
            static const QRegularExpression dress(
                QStringLiteral("\\\\x08[* ]?|\\\\x[0-9a-f]{2}|\\\\u00[89][0-9a-f]|\\\\[rnt]"));
            QStringList texts{LoggedConsole(all)};
            for (const TelnetAction& a : all)
                texts << a.text + a.caption;
            for (QString& text : texts) {
                text.remove(dress);
                for (qsizetype i = 0; i + 3 <= password.size(); ++i)
                    EXPECT_FALSE(text.contains(QString::fromLatin1(password.mid(i, 3)))) << text.toStdString();
            }
            EXPECT_TRUE(LoggedConsole(all).contains(QStringLiteral("********"))) << "the echo is logged, blotted out";
            if (!type.endsWith(QLatin1String("rev.B"))) {
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const TelnetAction& a) {
                    return a.kind == Kind::Failed && a.text == QLatin1String("Incorrect CRC ********");
                }));
            }
        }
    }
}

// What is held while the dialogue is not asked (its reaction is being carried out) stays bounded however
// much arrives; an overlong line loses its middle and the log says so; a prompt after it is still found.
TEST(TelnetDialogue, FloodWhileWaitingIsHeldWithinItsBound)
{
    RevBTelnetDialogue d(QStringLiteral("lemonpie"), kRevBFile);
    d.SetTftpEndpoint(kHost, kPort);
    d.Feed("Login: ");
    TelnetReaction logs;
    const QByteArray piece(64 * 1024, 'y');
    for (int i = 0; i < 400; ++i) // 25 MB of one line, never read by Next
        logs += d.Receive(piece);
    logs += d.Receive("\r\nPassword: ");
    EXPECT_LE(d.HeldBytes(), TelnetDialogue::kMaxHeldBytes + 16);
    const QStringList lines = Logs(logs);
    EXPECT_EQ(lines.filter(QStringLiteral("пропущено")).filter(QStringLiteral("из середины")).size(), 1)
        << "said once";
    for (const QString& line : lines)
        EXPECT_LE(line.size(), TelnetDialogue::kMaxLoggedBytes + 100);
    EXPECT_EQ(Tokens(d.Next()), kPasswordOk);
}

} // namespace
