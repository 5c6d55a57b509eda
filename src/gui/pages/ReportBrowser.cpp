#include "ReportBrowser.h"

#include <QFile>

ReportBrowser::ReportBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ReportBrowser::LinkOpened);
}

void ReportBrowser::ShowFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    setHtml(QString::fromUtf8(file.readAll()));
}

QVariant ReportBrowser::loadResource(int, const QUrl&)
{
    // Pictures and style sheets of the terminal's page stay out: nothing is fetched for the report.
    return QVariant();
}
