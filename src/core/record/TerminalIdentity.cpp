#include "core/record/TerminalIdentity.h"

#include "core/StopRequest.h"

#include <QStringList>

namespace {
// Where the search for a label ends: the cell after it stands right behind it.
constexpr qsizetype Reach = 400;
} // namespace

namespace {
// Where `what` is within `reach` characters from `from`, else -1: a search that never runs past the
// distance it accepts, so a page of many labels is scanned once, not once per label.
qsizetype Near(const QString& page, QStringView what, qsizetype from, qsizetype reach)
{
    if (from < 0 || from >= page.size())
        return -1;
    const QStringView window = QStringView(page).sliced(from, qMin(page.size() - from, reach + what.size()));
    const qsizetype at = window.indexOf(what, 0, Qt::CaseInsensitive);
    return at < 0 ? -1 : from + at;
}
} // namespace

QString TerminalIdentity::CellAfter(const QString& page, const QString& label, QString (*clean)(const QString&))
{
    qsizetype from = 0;
    while (!StopRequest::Raised()) {
        const qsizetype at = page.indexOf(label, from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        from = at + label.size();
        // The label's own cell ends, the next one starts: "</td>" then "<td ...>".
        const qsizetype close = Near(page, u"</td>", from, 8);
        if (close < 0)
            continue; // the word inside other text, not a label cell
        const qsizetype open = Near(page, u"<td", close, Reach);
        if (open < 0)
            continue;
        const qsizetype start = Near(page, u">", open, Reach);
        if (start < 0)
            continue;
        const qsizetype end = Near(page, u"<", start + 1, Reach - 1);
        if (end < 0)
            continue;
        const QString value = clean(page.mid(start + 1, end - start - 1).trimmed());
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString TerminalIdentity::CleanSerial(const QString& text)
{
    if (text.isEmpty() || text.size() > 32)
        return QString();
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            return QString();
    return text;
}

QString TerminalIdentity::CleanMac(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return QString();
    for (const QString& part : parts) {
        bool ok = false;
        part.toUInt(&ok, 16);
        if (part.size() != 2 || !ok)
            return QString();
    }
    return t.toUpper();
}

void TerminalIdentity::Scan(const QString& page, const QString& pagePath)
{
    if (serial.isEmpty()) {
        for (const char* label : {"Serial Number:", "Serial Number", "Серийный номер"}) {
            const QString value = CellAfter(page, QString::fromUtf8(label), &CleanSerial);
            if (!value.isEmpty()) {
                serial = value;
                serialPage = pagePath;
                break;
            }
        }
    }
    if (mac.isEmpty()) {
        for (const char* label : {"MAC Address:", "MAC Address", "MAC-адрес"}) {
            const QString value = CellAfter(page, QString::fromUtf8(label), &CleanMac);
            if (!value.isEmpty()) {
                mac = value;
                macPage = pagePath;
                break;
            }
        }
    }
}
