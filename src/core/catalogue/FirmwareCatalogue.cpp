#include "core/catalogue/FirmwareCatalogue.h"

#include "core/diag/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

QString CatalogueEntry::VersionText() const
{
    QStringList parts;
    for (int v : Version)
        parts << QString::number(v);
    return parts.join(QLatin1Char('.'));
}

QByteArray BuiltInCatalogue()
{
    return QByteArrayLiteral("kma_rg_77xxWiFi_6.1.1.tgz\r\n6\r\n1\r\n1\r\n"
                             "kmb_rg_77xx.bin\r\n2\r\n2\r\n1339\r\n"
                             "kma-rg-revb-r3.14.2.22.fw.bin\r\n3\r\n14\r\n2\r\n22\r\n");
}

namespace {

QStringList SplitCatalogueLines(const QByteArray& data)
{
    // Line ends CR LF, LF or CR; a final line end does not start another line.
    QString text = QString::fromLatin1(data);
    // CR LF goes first: with lone CRs replaced before it, "a\r\nb" would become "a\n\nb" and gain
    // an empty line. Empty data ends as no lines at all.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

void ParseFirmwareCatalogue(const QByteArray& data, FirmwareCatalogue& out)
{
    const QStringList lines = SplitCatalogueLines(data);
    int index = 0;
    auto line = [&]() -> QString {
        if (index >= lines.size())
            throw CatalogueError(QStringLiteral("Каталог прошивок: не хватает строки %1").arg(index + 1));
        return lines.at(index++);
    };
    auto number = [&]() -> int32_t {
        const QString text = line();
        bool ok = false;
        const int32_t value = text.trimmed().toInt(&ok);
        if (!ok)
            throw CatalogueError(QStringLiteral("Каталог прошивок: \"%1\" — не целое число").arg(text));
        return value;
    };
    for (CatalogueEntry* entry : {&out.KmaRgEntry, &out.KmbEntry, &out.KmaRevBEntry}) {
        entry->FileName = line();
        for (auto& v : entry->Version)
            v = number();
    }
}

namespace {
constexpr qint64 MaxCatalogueBytes = 64 * 1024;
}

void ReadFirmwareCatalogue(const QString& firmwareDir, FirmwareCatalogue& out)
{
    QFile file(QDir(firmwareDir).filePath(QStringLiteral("VersionIni")));
    // The empty name is tested separately because QDir takes it as the current folder, where a
    // stray VersionIni could be picked up.
    if (firmwareDir.isEmpty() || !file.exists()) {
        ParseFirmwareCatalogue(BuiltInCatalogue(), out);
        return;
    }
    // Only a regular file of catalogue size: a FIFO or a device in its place would hang the start.
    QByteArray data;
    QString error;
    if (!SafeFile::Read(file.fileName(), MaxCatalogueBytes, data, &error))
        throw CatalogueError(
            QStringLiteral("Каталог прошивок: не удалось прочитать %1 (%2)").arg(file.fileName(), error));
    ParseFirmwareCatalogue(data, out);
}
