/*
 * Plays the terminal's side of a telnet session: bytes from the socket are cut into lines, and
 * each line is handled according to the stage the session is in. Commands that take time run as
 * chains of callbacks on the Qt event loop, with the stage set to Busy so that further input is
 * dropped until Prompt() opens the shell again. Downloads land in a temporary directory owned by
 * the session, which takes the place of the terminal's /tmp. The results of an upgrade go to the
 * server's terminal object as pending firmware, and the scenario's upgradeFault decides where an
 * upgrade breaks off.
 */
#include "SimConsole.h"

#include "SimTftpClient.h"

#include "SimServer.h"
#include "SimUstar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QByteArray kOpenWrtPrompt = "root@OpenWrt:~# ";
// Begins with its own line break, so after output ending in "\r\n" the reader sees an empty line
// first.
const QByteArray kRevBPrompt = "\r\n > ";
// Output the terminal prints apart from what came before is never closer than this in real time, so the
// reader gets it as a chunk of its own, as from the real terminal.
constexpr int kGapMs = 150;

// Strips one pair of matching quotes, so "$2" in double quotes becomes a bare $2. A lone quote
// character is shorter than two and stays as it is.
QString Unquote(QString word)
{
    if (word.size() >= 2 && (word.startsWith(u'"') || word.startsWith(u'\'')) && word.endsWith(word.front()))
        word = word.mid(1, word.size() - 2);
    return word;
}

} // namespace

// The kind of console is read from the scenario once, here, and holds for the whole session: it
// selects the login text, the prompt and the command set.
SimConsole::SimConsole(QTcpSocket* socket, SimServer* server)
    : QObject(server)
    , socket_(socket)
    , server_(server)
    , openWrt_(server->Terminal().Scenario().IsKmaRg())
    , tmp_(std::make_unique<QTemporaryDir>())
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &SimConsole::OnReadyRead);
    // Deletion waits for the event loop, because the signal can be emitted from inside one of this
    // object's own handlers, for example when "exit" closes the connection.
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    Write(openWrt_ ? QByteArray("OpenWrt login: ") : QByteArray("Login: "));
}

SimConsole::~SimConsole()
{
    // The signals are cut before the kill; otherwise finished would call back into a console that
    // is being destroyed. The wait lets the process end before tmp_ goes, since members are
    // destroyed after this body. fetch_ is a QPointer, so it is null once an earlier process has
    // been deleted.
    if (fetch_) {
        fetch_->disconnect(this);
        fetch_->kill();
        fetch_->waitForFinished(1000);
    }
}

// An empty KM_BUSYBOX counts as unset.
QString SimConsole::BusyboxPath()
{
    const QString path = qEnvironmentVariable("KM_BUSYBOX");
    return path.isEmpty() ? QStringLiteral("busybox") : path;
}

// Turns simulated seconds into real milliseconds, but not below kGapMs. At a time scale of 0.1, 5
// s gives 500 ms; at 0.01 the product is 50, so 150 is returned.
int SimConsole::Scaled(double seconds) const
{
    return qMax(kGapMs, int(seconds * 1000.0 * server_->TimeScale()));
}

// The timer is bound to this object, so a step still waiting when the session ends is dropped and
// does not run on a deleted console.
void SimConsole::Later(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, this, std::move(step));
}

// Output for a closed connection is discarded, so callbacks need not check the socket first. The
// flush pushes the text out at once, which keeps it apart from what a later step writes.
void SimConsole::Write(const QByteArray& text)
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(text);
        socket_->flush();
    }
}

// Also the way out of Busy: a chain of callbacks that should accept commands again has to end
// here.
void SimConsole::Prompt()
{
    stage_ = Stage::Shell;
    Write(openWrt_ ? kOpenWrtPrompt : kRevBPrompt);
}

// One read may hold half a line or several. An unfinished line stays in buffer_ for the next read,
// and further complete lines go through OnLine at once, where those following a command that set
// Busy are lost.
void SimConsole::OnReadyRead()
{
    buffer_ += socket_->readAll();
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        OnLine(QString::fromLatin1(line));
        // Handling the line may have cost the session its socket, and the QPointer shows that.
        if (!socket_)
            return;
    }
}

void SimConsole::OnLine(const QString& line)
{
    const SimScenario& sc = server_->Terminal().Scenario();
    switch (stage_) {
    case Stage::User:
        user_ = line;
        stage_ = Stage::Password;
        Write("Password: ");
        return;
    case Stage::Password:
        // The name is checked only together with the password, so an unknown user also gets the
        // password prompt.
        if (user_ == sc.telnetUser && line == sc.telnetPassword) {
            if (openWrt_) {
                stage_ = Stage::Shell;
                // The prompt is part of this one write, so the banner and the first prompt leave
                // together; Prompt() would send them apart.
                Write(
                    "\r\n\r\nBusyBox v1.15.3 built-in shell (ash)\r\nEnter 'help' for a list of built-in commands.\r\n"
                    "\r\n" +
                    kOpenWrtPrompt);
            } else {
                Prompt();
            }
        } else {
            // Busy covers the pause, so a name sent before the new login prompt appears is
            // dropped, not taken as the user.
            stage_ = Stage::Busy;
            Write("Login incorrect\r\n");
            Later(kGapMs, [this] {
                stage_ = Stage::User;
                Write(openWrt_ ? QByteArray("OpenWrt login: ") : QByteArray("Login: "));
            });
        }
        return;
    case Stage::Shell:
        if (openWrt_)
            OnShellLine(line);
        else
            OnRevBLine(line);
        return;
    case Stage::Busy:
        return; // the terminal is running something; what is typed meanwhile is lost
    }
}

void SimConsole::OnShellLine(const QString& line)
{
    // Anchored at both ends, so the line must match in full. It captures the host and port of the
    // first download, then the quoted argument for run.sh, which carries the endpoint for the
    // script's own downloads.
    static const QRegularExpression upgrade(QStringLiteral(
        "^uci set system\\.telnet\\.lan=0 && uci commit && save && tftp -g -r upgrader\\.tgz -l /tmp/upgrader\\.tgz "
        "(\\S+) (\\d+) > /dev/null 2>&1 && cd /tmp && tar -xf /tmp/upgrader\\.tgz > /dev/null 2>&1 && "
        "/tmp/run\\.sh '([^']*)' firmware\\.tgz && md5sum /tmp/firmware\\.tgz$"));
    const QString command = line.trimmed();
    if (command.isEmpty()) {
        Prompt();
        return;
    }
    const auto m = upgrade.match(command);
    if (m.hasMatch()) {
        RunUpgrade(m.captured(1), m.captured(2), m.captured(3));
        return;
    }
    // Works only after this session has unpacked the upgrader; before that the line falls through
    // to "not found". No prompt follows either reboot command, and the stage stays Busy.
    if (command == QLatin1String("/tmp/busybox reboot") && upgraderUnpacked_) {
        stage_ = Stage::Busy;
        server_->RebootFromConsole();
        return;
    }
    if (command == QLatin1String("reboot")) {
        stage_ = Stage::Busy;
        server_->RebootFromConsole();
        return;
    }
    if (command == QLatin1String("exit")) {
        socket_->disconnectFromHost();
        return;
    }
    // Only the first word is reported: "ls -l" gives "-ash: ls: not found".
    Write("-ash: " + command.section(u' ', 0, 0).toLatin1() + ": not found\r\n");
    Prompt();
}

// Downloads a file by one of two routes and reports through done, which receives success and an
// error text. It returns before the process route has finished, so callers put everything that
// depends on the file into done.
void SimConsole::Fetch(const QString& name, const QString& file, const QString& host, const QString& port,
                       std::function<void(bool, const QString&)> done)
{
    // The terminal fetches from its own address; busybox only where the system would send from it.
    const QHostAddress own = socket_ ? socket_->localAddress() : QHostAddress();
    if (!own.isNull() && !SimTftpClient::SystemSendsFrom(own, host, port.toUShort())) {
        (new SimTftpClient(this))->Fetch(own, name, file, host, port.toUShort(), std::move(done));
        return;
    }
    auto* p = new QProcess(this);
    fetch_ = p;
    // The error output must be read before the process is released.
    connect(p, &QProcess::finished, this, [p, done](int code, QProcess::ExitStatus status) {
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        p->deleteLater();
        done(status == QProcess::NormalExit && code == 0, err);
    });
    // A process that fails to start emits no finished signal, so it is reported here. Other
    // errors, such as a crash, are left to the finished handler; handling them here too would call
    // done twice.
    connect(p, &QProcess::errorOccurred, this, [p, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        p->deleteLater();
        done(false, QStringLiteral("tftp: cannot run busybox"));
    });
    p->start(BusyboxPath(), {QStringLiteral("tftp"), QStringLiteral("-g"), QStringLiteral("-r"), name,
                             QStringLiteral("-l"), file, host, port});
}

// Carries out the upgrade line in its order. The telnet setting is changed before the download, so
// it stays changed when the download fails, as with commands joined by &&.
void SimConsole::RunUpgrade(const QString& host, const QString& port, const QString& scriptArg)
{
    stage_ = Stage::Busy;
    server_->Terminal().SwitchLanTelnetOffAndSave();
    const QString upgrader = tmp_->filePath(QStringLiteral("upgrader.tgz"));
    Fetch(QStringLiteral("upgrader.tgz"), upgrader, host, port, [this, upgrader, scriptArg](bool ok, const QString&) {
        // Its output goes to /dev/null; a failed step ends the command line at the prompt.
        if (!ok) {
            Prompt();
            return;
        }
        QFile f(upgrader);
        const QByteArray archive = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QList<SimUstar::Member> members;
        const QByteArray script = SimUstar::Read(archive, QStringLiteral("run.sh"));
        if (!SimUstar::List(archive, &members) || script.isEmpty()) {
            Prompt();
            return;
        }
        upgraderUnpacked_ = true; // the script's first act on the terminal is to copy busybox to /tmp
        script_ = QString::fromLatin1(script).split(u'\n');
        scriptLine_ = 0;
        scriptArg1_ = scriptArg;
        scriptArg2_ = QStringLiteral("firmware.tgz");
        RunScriptLine();
    });
}

// Runs the script from scriptLine_ until a step has to wait. It then returns, and the step's
// callback calls it again; the index has already moved on, so the next line follows. Reaching the
// end counts as success, and lines it does not recognise are passed over silently.
void SimConsole::RunScriptLine()
{
    static const QRegularExpression echo(QStringLiteral("^echo\\s+\"([^\"]*)\"\\s*$"));
    // Finds the message in a failure branch such as: || { echo "text"; exit 1
    static const QRegularExpression orEcho(
        QStringLiteral("\\|\\|\\s*\\{\\s*echo\\s+\"([^\"]*)\"\\s*;\\s*exit\\s+\\d+"));
    const SimScenario& sc = server_->Terminal().Scenario();
    while (scriptLine_ < script_.size()) {
        const QString line = script_[scriptLine_++].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (QString& w : words) {
            w = Unquote(w);
            if (w == QLatin1String("$2"))
                w = scriptArg2_;
        }
        const QString tmpDir = QDir(tmp_->path()).absolutePath();
        // Maps the terminal's /tmp into the session's directory. mid(4) drops "/tmp" and keeps the
        // slash, so /tmp/firmware.tgz becomes tmpDir plus "/firmware.tgz".
        const auto local = [&](QString path) {
            return path.startsWith(QLatin1String("/tmp/")) ? tmpDir + path.mid(4) : path;
        };
        if (words.value(0) == QLatin1String("tftp")) {
            const QString name = words.value(words.indexOf(QStringLiteral("-r")) + 1);
            const QString file = local(words.value(words.indexOf(QStringLiteral("-l")) + 1));
            // The endpoint comes from the script's first argument, "HOST PORT", not from the words
            // on this line.
            const QStringList endpoint = scriptArg1_.split(u' ', Qt::SkipEmptyParts);
            Fetch(name, file, endpoint.value(0), endpoint.value(1), [this](bool, const QString& err) {
                // The script goes on either way; busybox's complaint is what the console shows.
                if (!err.isEmpty())
                    Write(err.toLatin1().replace("\n", "\r\n") + "\r\n");
                RunScriptLine();
            });
            return;
        }
        if (words.value(0) == QLatin1String("tar")) {
            QFile f(local(words.value(words.indexOf(QStringLiteral("-xf")) + 1)));
            const QByteArray archive = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            QList<SimUstar::Member> members;
            // A bad archive and the unpack_error fault take the same path: the message of the
            // line's own failure branch is printed and the script ends without a checksum.
            if (!SimUstar::List(archive, &members) || sc.upgradeFault == QLatin1String("unpack_error")) {
                const auto m = orEcho.match(line);
                if (m.hasMatch())
                    Write(m.captured(1).toLatin1() + "\r\n");
                EndScript(false);
                return;
            }
            const QString version = QString::fromLatin1(SimUstar::Read(archive, QStringLiteral("VERSION"))).trimmed();
            server_->Terminal().SetPendingFirmware(version);
            // The version set just above is withdrawn again, so this fault leaves no firmware
            // pending.
            if (sc.upgradeFault == QLatin1String("incorrect_crc")) {
                server_->Terminal().SetPendingFirmware(QString());
                Write("Incorrect CRC\r\n");
                EndScript(false);
                return;
            }
            continue;
        }
        // A bare "exit" counts as "exit 0".
        if (words.value(0) == QLatin1String("exit")) {
            EndScript(words.value(1, QStringLiteral("0")) == QLatin1String("0"));
            return;
        }
        const auto m = echo.match(line);
        if (m.hasMatch()) {
            Write(m.captured(1).toLatin1() + "\r\n");
            // This message marks the start of the flash write. The script pauses here, and the
            // stage1_error fault shows only after the flash time has passed.
            if (m.captured(1) == QLatin1String("Upgrading firmware")) {
                Flash([this] {
                    if (server_->Terminal().Scenario().upgradeFault == QLatin1String("stage1_error")) {
                        server_->Terminal().SetPendingFirmware(QString());
                        Write("stage 1: Error upgrading firmware\r\n");
                        EndScript(false);
                        return;
                    }
                    RunScriptLine();
                });
                return;
            }
        }
    }
    EndScript(true);
}

// With flash_stall the callback is not called, so the stage stays Busy and input is ignored for
// the rest of the session.
void SimConsole::Flash(std::function<void()> after)
{
    if (server_->Terminal().Scenario().upgradeFault == QLatin1String("flash_stall"))
        return; // silent for ever, like a terminal that hung while writing
    Later(Scaled(server_->Terminal().Scenario().flashSeconds), std::move(after));
}

// The checksum line is the "&& md5sum" part of the upgrade command, hence printed only on success.
// The file is the one the script's /tmp/firmware.tgz maps to.
void SimConsole::EndScript(bool ok)
{
    script_.clear();
    if (ok) {
        QFile f(tmp_->filePath(QStringLiteral("firmware.tgz")));
        const QByteArray sum = f.open(QIODevice::ReadOnly)
                                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()
                                   : QByteArray(32, '0');
        Write(sum + "  /tmp/firmware.tgz\r\n");
    }
    Prompt();
}

void SimConsole::OnRevBLine(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        Prompt();
        return;
    }
    // Seven words leave out the port and eight include it; words.value(7) is then empty or the
    // port.
    if ((words.size() == 7 || words.size() == 8) && words[0] == QLatin1String("tftp") &&
        words[1] == QLatin1String("-g") && words[2] == QLatin1String("-t") && words[3] == QLatin1String("i") &&
        words[4] == QLatin1String("-f")) {
        RevBFetch(words[5], words[6], words.value(7));
        return;
    }
    if (words[0] == QLatin1String("reboot")) {
        stage_ = Stage::Busy;
        Write("Rebooting...\r\n");
        server_->RebootFromConsole();
        return;
    }
    Write("Unknown command: " + words[0].toLatin1() + "\r\n");
    Prompt();
}

void SimConsole::RevBFetch(const QString& name, const QString& host, const QString& port)
{
    stage_ = Stage::Busy;
    const SimScenario& sc = server_->Terminal().Scenario();
    // This fault makes no transfer at all; it waits a scaled 5 s and reports the timeout.
    if (sc.upgradeFault == QLatin1String("tftp_timeout")) {
        Later(Scaled(5), [this] {
            Write("tftp: timeout\r\n");
            Prompt();
        });
        return;
    }
    const QString file = tmp_->filePath(QStringLiteral("image.bin"));
    Fetch(name, file, host, port.isEmpty() ? QStringLiteral("69") : port, [this, file](bool ok, const QString&) {
        QFile f(file);
        const QByteArray image = ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (!ok) {
            Write("tftp: timeout\r\n");
            Prompt();
            return;
        }
        // 36 bytes are the 4 of the mark plus the 32 of the version field read below.
        if (!image.startsWith("VRNA") || image.size() < 36) {
            Write("Invalid firmware image\r\n");
            Prompt();
            return;
        }
        Write("Writing firmware image to flash...\r\n");
        // The version ends at the first zero byte, so "1.2" padded with zeros to 32 bytes yields
        // "1.2".
        const QString version = QString::fromLatin1(image.mid(4, 32)).section(QChar(0), 0, 0).trimmed();
        // The version becomes pending only once the flash time is over; a stalled write leaves it
        // unset.
        Flash([this, version] {
            server_->Terminal().SetPendingFirmware(version);
            Write("Firmware successfully written\r\n");
            // The pause gives the prompt a chunk of its own, separate from the success message.
            Later(kGapMs, [this] { Prompt(); });
        });
    });
}
