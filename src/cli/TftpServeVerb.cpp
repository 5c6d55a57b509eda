#include "cli/TftpServeVerb.h"

#include "core/diag/PrintableText.h"

#include "platform/FileAccess.h"
#include "platform/RealClock.h"
#include "platform/TerminationSignals.h"
#include "platform/TftpServerRunner.h"
#include "core/diag/Diag.h"
#include "core/update/tftp/TftpServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>

QList<QCommandLineOption> TftpServeVerb::Options() const
{
    return {
        {QStringLiteral("address"), QStringLiteral("tftp-serve: IP-адрес этого компьютера, на котором ждать запросы."),
         QStringLiteral("A")},
        {QStringLiteral("port"),
         QStringLiteral("tftp-serve: порт UDP (по умолчанию — первый свободный из 50100, 50110 ... 50190; 0 — "
                        "любой свободный)."),
         QStringLiteral("P")},
        {QStringLiteral("dir"), QStringLiteral("tftp-serve: папка, файлы которой раздаются по их именам без пути."),
         QStringLiteral("D")},
    };
}

int TftpServeVerb::Execute(CliContext& c)
{
    const QString address = c.parser.value(QStringLiteral("address"));
    const QString dir = c.parser.value(QStringLiteral("dir"));
    if (address.isEmpty() || QHostAddress(address).isNull()) {
        c.err << "kmctl tftp-serve: нужен параметр --address с IP-адресом, на котором ждать запросы" << Qt::endl;
        return ExitStatus::Refused;
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        c.err << "kmctl tftp-serve: нужен параметр --dir с существующей папкой" << Qt::endl;
        return ExitStatus::Refused;
    }
    int port = -1;
    if (c.parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = c.parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 0 || port > 65535) {
            c.err << "kmctl tftp-serve: для --port нужно число от 0 до 65535" << Qt::endl;
            return ExitStatus::Refused;
        }
    }

    // Taken before the "serving" line: a caller may stop the server as soon as it has read it.
    QEventLoop loop;
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::Requested, &loop, [&](int) { loop.quit(); });

    const QString folder = QDir(dir).absolutePath();
    const std::unique_ptr<TftpFileSource> files = FileAccess::FolderSource(folder);
    TftpServerRunner runner(*files, TftpServer::Options{true, Diag().LogEnabled}, ProgramClock());
    if (port >= 0) {
        QString error;
        if (!runner.BindPort(address, quint16(port), &error)) {
            c.err << "kmctl tftp-serve: не удалось занять " << address << ':' << port << ": "
                  << Verb::TerminalText(error) << Qt::endl;
            return ExitStatus::Failed;
        }
    } else if (!runner.Bind(address)) {
        c.err << "kmctl tftp-serve: не удалось занять адрес " << address << ": все порты с "
              << TftpServerRunner::kFirstPort << " по " << TftpServerRunner::kPortLimit - TftpServerRunner::kPortStep
              << " заняты" << Qt::endl;
        return ExitStatus::Failed;
    }
    c.err << "kmctl tftp-serve: папка " << PrintableText::Escape(folder) << " раздаётся на " << address << ':'
          << runner.Port() << Qt::endl;

    QObject::connect(&runner, &TftpServerRunner::TransferFinished, [&](const TftpTransfer& t) {
        c.out << Verb::TerminalText(t.name) << ": передано " << t.bytes << " байт за "
              << QString::number(double(t.durationMs) / 1000.0, 'f', 3) << " с, повторов: " << t.retransmissions
              << Qt::endl;
    });
    QObject::connect(&runner, &TftpServerRunner::Failed, [&](const TftpFailure& f) {
        c.err << "kmctl tftp-serve: " << (f.name.isEmpty() ? QStringLiteral("-") : f.name) << ": " << f.caption << ": "
              << QString(f.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!f.path.isEmpty())
            c.err << " (" << f.path << ')';
        c.err << Qt::endl;
    });

    loop.exec();
    runner.Close();
    return ExitStatus::Done;
}
