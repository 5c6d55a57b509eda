#include "gui/pages/report/ReportBrowser.h"

#include "core/diag/SafeFile.h"
#include "core/report/BoundedHtml.h"

ReportBrowser::ReportBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ReportBrowser::LinkOpened);
}

void ReportBrowser::ShowFile(const QString& path)
{
    // A FIFO or a device in the file's place is refused, not waited on.
    QByteArray bytes;
    if (!SafeFile::Read(path, kMaxFileBytes, bytes))
        return;
    ShowHtml(QString::fromUtf8(bytes));
}

void ReportBrowser::ShowHtml(const QString& html)
{
    setHtml(BoundedHtml::Bound(html));
}

QVariant ReportBrowser::loadResource(int, const QUrl&)
{
    // Pictures and style sheets of the terminal's page stay out: nothing is fetched for the report.
    return QVariant();
}
