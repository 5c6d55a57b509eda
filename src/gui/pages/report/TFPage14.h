#pragma once

#include "gui/TWizardPage.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace Ui {
class TFPage14;
}
class QCheckBox;
class QPrinter;
class QPushButton;
class ReportBrowser;

// Wizard page 14: the terminal's own status page after the configuration; BtnClose ("Обновить
// состояние") fetches it again.
class TFPage14 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage14(PageContext& context, QWidget* parent);
    ~TFPage14() override;
    void Enter(bool back) override;

    // Fetches the report and shows it; a failure leaves the last report and a disabled BtnClose as they were.
    void ShowReport();
    void BtnCloseClick();
    ReportBrowser* Browser() const;
    // Where a clicked web link goes: the system's browser unless a test puts another opener in its place.
    void SetLinkOpener(std::function<void(const QUrl&)> opener);
    // The address the report page is fetched from, against which its relative links resolve.
    QUrl ReportAddress() const;

    // The next terminal of a batch: the report of the terminal before goes.
    void NewTerminal();

    // The report a technician keeps: the terminal, its firmware and the choices written, passwords masked
    // unless the subscriber's card is asked for (CardBox).
    QString SavedReportHtml() const;
    // Writes the report to `path`: PDF when the name ends in ".pdf", else HTML, and says where it went. False
    // with a box that says why.
    bool SaveReport(const QString& path);
    // Where saving and printing to a file start: the folder of the last report kept, else the documents
    // folder (the home folder when there is none).
    QString ReportFolder() const;
    // "Сохранить отчёт": asks where (the chooser), then saves.
    void BtnSaveReportClick();
    // "Печать": the print dialog, then the report to the printer chosen.
    void BtnPrintReportClick();
    // Where a save goes: a file dialog unless a test puts another chooser in its place (empty: cancelled).
    void SetFileChooser(std::function<QString(const QString& suggested)> chooser) { chooser_ = std::move(chooser); }
    // The print dialog: Qt's unless a test puts another in its place; false: cancelled.
    void SetPrintDialog(std::function<bool(QPrinter&)> dialog) { printDialog_ = std::move(dialog); }

private:
    bool WriteReport(const QString& path, const QString& caption);
    void SavedTo(const QString& caption, const QString& path);

    std::unique_ptr<Ui::TFPage14> ui;
    QString folder_;
    std::function<void(const QUrl&)> opener_;
    QCheckBox* CardBox;
    QPushButton* BtnSaveReport;
    QPushButton* BtnPrintReport;
    std::function<QString(const QString&)> chooser_;
    std::function<bool(QPrinter&)> printDialog_;
};
