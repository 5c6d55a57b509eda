#include "core/diag/Diag.h"
#include "core/Texts.h"

#include "core/diag/SafeFile.h"
#include "core/diag/SecretMask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>

DiagState& Diag()
{
    static DiagState state;
    return state;
}

void ParseCommandLine(const QStringList& arguments, DiagState& state)
{
    for (const QString& arg : arguments) {
        const QString lower = arg.toLower();
        if (lower == QLatin1String("-logl1"))
            state.LogEnabled = true;
        else if (lower == QLatin1String("-logkma"))
            state.DumpPages = true;
    }
}

QString DiagPath(const QString& fileName)
{
    const QString& folder = Diag().folder;
    return folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
}

namespace {

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar ch : text) {
        const char16_t unit = ch.unicode();
        bytes.append(char(unit & 0xff));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

bool AppendBytes(const QString& path, const QByteArray& bytes)
{
    // Never through a link planted in the folder: the program may run as root.
    return SafeFile::Write(path, bytes, SafeFile::Mode::Append);
}

} // namespace

QStringList DiagState::KnownSecrets() const
{
    QStringList all;
    for (const auto& source : secretSources)
        all += source();
    return all;
}

void WriteLog(const QString& given)
{
    DiagState& diag = Diag();
    if (!diag.LogEnabled || diag.logFullSaid)
        return;
    const QString path = DiagPath(QStringLiteral("Log.txt"));
    // Masked before it is cut: a secret cut in two would no longer be found.
    const QString text = diag.secretSources.isEmpty() ? given : SecretMask::MaskLine(given, diag.KnownSecrets());
    QString entry;
    if (text.size() > kMaxLogEntryChars) {
        const qsizetype half = kMaxLogEntryChars / 2;
        entry = text.first(half) + QStringLiteral(" …[запись сокращена: пропущено %1 символов]… ")
                                       .arg(text.size() - 2 * half) +
                text.last(half);
    } else {
        entry = text;
    }
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(": ");
    QByteArray bytes = Utf16Le(stamp + entry + QStringLiteral("\r\n"));
    const QFileInfo file(path);
    const qint64 size = file.exists() ? file.size() : 0;
    if (size + bytes.size() > diag.maxLogBytes) {
        // Said once; nothing more is written in this run.
        diag.logFullSaid = true;
        bytes = Utf16Le(stamp +
                        QStringLiteral("Журнал достиг предельного размера (%1 байт); дальнейшие записи не ведутся")
                            .arg(diag.maxLogBytes) +
                        QStringLiteral("\r\n"));
    }
    AppendBytes(path, bytes);
}

void AppendDump(const QStringList& texts, const QString& fileName)
{
    AppendBytes(DiagPath(fileName), Utf16Le(texts.join(QString())));
}

QStringList ScratchRoundTrip(const QString& page, const QString& fileName)
{
    // The lines are those the page would give back from a file that holds it followed by CR LF. They are
    // split in memory, so two programs working in one folder never read each other's page; the file
    // itself is written only to stay behind as a dump when logging is on.
    QString text = page + QStringLiteral("\r\n");
    if (Diag().LogEnabled)
        SafeFile::Write(DiagPath(fileName), text.toUtf8(), SafeFile::Mode::Truncate);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

QString EstablishWorkDir(const QString& dataFolder)
{
    const QString base =
        dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataFolder;
    if (base.isEmpty())
        return QString();
    const QString workDir = QDir(base).filePath(Texts::ProgramName);
    QDir dir;
    dir.rmdir(workDir);  // only an empty folder goes; files of an earlier run stay
    dir.mkpath(workDir);
    return workDir;
}
