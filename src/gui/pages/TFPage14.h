#pragma once

#include "TWizardPage.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace Ui {
class TFPage14;
}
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

private:
    std::unique_ptr<Ui::TFPage14> ui;
    std::function<void(const QUrl&)> opener_;
};
