#pragma once

#include <QTextBrowser>

// Shows the terminal's status page as plain rich text: no script runs, nothing is loaded from the
// network or from files the page names; a link goes to the system's browser. The page is bounded first
// (nesting, elements, size), so however it is built it is laid out within about a second.
class ReportBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit ReportBrowser(QWidget* parent = nullptr);
    // Shows a report file written by the program.
    void ShowFile(const QString& path);
    // Shows a status page the terminal sent.
    void ShowHtml(const QString& html);
    // The most bytes of a report file that are read.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    // A link the user clicked, resolved against the terminal's address.
    void LinkOpened(const QUrl& url);
};
