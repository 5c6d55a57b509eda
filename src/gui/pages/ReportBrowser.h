#pragma once

#include <QTextBrowser>

// Shows the terminal's status page as plain rich text: no script runs, nothing is loaded from the
// network or from files the page names; a link goes to the system's browser.
class ReportBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit ReportBrowser(QWidget* parent = nullptr);
    // Shows a report file written by the program.
    void ShowFile(const QString& path);
    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    // A link the user clicked, resolved against the terminal's address.
    void LinkOpened(const QUrl& url);
};
