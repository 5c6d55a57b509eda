#include "update/OpenWrtTelnetDialogue.h"

#include <QRegularExpression>

namespace {

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString())
{
    TelnetAction a{kind};
    a.text = text;
    return a;
}

} // namespace

OpenWrtTelnetDialogue::OpenWrtTelnetDialogue(const QString& password)
    : TelnetDialogue(password)
{
}

QByteArray OpenWrtTelnetDialogue::CommandLine(const QString& host, quint16 port)
{
    // The && chain stops at the first command that fails, so run.sh never starts on a missing or
    // broken archive. The output of tftp and tar is discarded, so such a failure shows only as the
    // shell prompt coming back. %1 and %2 each occur twice: with port 69 both tftp and run.sh
    // receive "HOST 69".
    return QStringLiteral("uci set system.telnet.lan=0 && uci commit && save && tftp -g -r upgrader.tgz -l "
                          "/tmp/upgrader.tgz %1 %2 > /dev/null 2>&1 && cd /tmp && tar -xf /tmp/upgrader.tgz > "
                          "/dev/null 2>&1 && /tmp/run.sh '%1 %2' firmware.tgz && md5sum /tmp/firmware.tgz\r\n")
        .arg(host)
        .arg(port)
        .toLatin1();
}

TelnetReaction OpenWrtTelnetDialogue::Feed(const QByteArray& chunk)
{
    TelnetReaction r;
    r << Act(TelnetAction::Kind::Log, QStringLiteral("TelnetClientRead read ") + LogText(chunk));
    if (finished_ || LoginRefused(r, chunk))
        return r;

    if (chunk == "OpenWrt login: ") {
        Send(r, "root\r\n", QStringLiteral("Telnet Send: root\n"));
    } else if (chunk.contains("Password")) {
        SendPassword(r);
    } else if (chunk.contains("root@OpenWrt:")) {
        if (!commandSent_) {
            commandSent_ = true;
            const QByteArray line = CommandLine(tftpHost_, tftpPort_);
            Send(r, line, QStringLiteral("Telnet Send: ") + QString::fromLatin1(line));
            // From here on the terminal works on its own; a fetch that never starts must not hang us.
            r << Act(TelnetAction::Kind::CommandSent) << Act(TelnetAction::Kind::StartUpgradeTimer);
        } else if (flashStarted_) {
            NoteFlashError(chunk);
            Reboot(r, "/tmp/busybox reboot\r\n", QStringLiteral("Telnet Send: /tmp/busybox reboot\n"));
        } else {
            // The prompt is back without a flash: the script ended early. Its last words may share the
            // chunk with the prompt.
            CheckEarlyEnd(r, chunk);
        }
    } else {
        if (chunk.contains("Upgrading firmware")) {
            r << Act(TelnetAction::Kind::Status, QStringLiteral("Обновление ПО на устройстве. Ожидайте ..."))
              << Act(TelnetAction::Kind::StartUpgradeTimer) << Act(TelnetAction::Kind::FlashStarted);
            flashStarted_ = true;
        }
        if (flashStarted_ && !chunk.contains("Error unpacking firmware, upgrade aborted"))
            NoteFlashError(chunk);
        else
            CheckEarlyEnd(r, chunk);
    }
    return r;
}

void OpenWrtTelnetDialogue::CheckEarlyEnd(TelnetReaction& r, const QByteArray& chunk)
{
    if (chunk.contains("Error unpacking firmware, upgrade aborted")) {
        r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка разархивирования файла"));
        Fail(r, QStringLiteral("Ошибка загрузки по TFTP"),
             QStringLiteral("Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и попробовать снова"),
             true);
        return;
    }
    if (!commandSent_)
        return;
    const QString line = EarlyFailureLine(chunk);
    if (line.isEmpty())
        return;
    r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка обновления: ") + line);
    Fail(r, QStringLiteral("Ошибка обновления"), line, true);
}

QString OpenWrtTelnetDialogue::EarlyFailureLine(const QByteArray& chunk)
{
    for (const char* marker : {"Incorrect CRC", "Kernel not found in firmware archive! Aborted",
                               "Filesystem image not found in firmware archive! Aborted"}) {
        const QString line = LineWith(chunk, marker);
        if (!line.isEmpty())
            return line;
    }
    // A version refusal: a line with "Error" that speaks of the version.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const QStringList lines = QString::fromLatin1(chunk).split(lineBreak, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("Error")) && line.contains(QLatin1String("version"), Qt::CaseInsensitive))
            return line.trimmed();
    }
    return QString();
}

void OpenWrtTelnetDialogue::NoteFlashError(const QByteArray& chunk)
{
    const QString line = LineWith(chunk, "Error upgrading firmware");
    if (!line.isEmpty() && flashError_.isEmpty())
        flashError_ = line;
}
