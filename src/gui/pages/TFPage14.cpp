#include "TFPage14.h"

#include "PageStyle.h"
#include "ReportBrowser.h"
#include "PageContext.h"
#include "session/Session.h"
#include "terminal/CompletionReport.h"
#include "terminal/TerminalUrl.h"
#include "ui_TFPage14.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

TFPage14::TFPage14(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage14>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Panel1, 16, true);
    ui->Panel2->hide();
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(ui->CppWebBrowser1, &ReportBrowser::LinkOpened, this, [this](const QUrl& link) {
        // Links of the terminal's page are relative to the page as it was fetched (address and port),
        // not to our report file. Only web links leave the program: no javascript:, file: or others.
        const QUrl url = link.isRelative() ? ReportAddress().resolved(link) : link;
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            opener_(url);
    });
    connect(ctx.CloseButton(), &QPushButton::clicked, this, [this] {
        if (isVisible())
            BtnCloseClick();
    });
}

TFPage14::~TFPage14() = default;

ReportBrowser* TFPage14::Browser() const
{
    return ui->CppWebBrowser1;
}

void TFPage14::SetLinkOpener(std::function<void(const QUrl&)> opener)
{
    opener_ = std::move(opener);
}

QUrl TFPage14::ReportAddress() const
{
    const Session& session = ctx.session();
    // Without a matching report for this type and firmware, the path is empty and the address is
    // built from that.
    const auto choice = CompletionReport::ChooseReport(session.DevType, session.KmbFwMajor, session.KmbFwMinor);
    return QUrl(DevUrl(session, choice ? choice->path : QString()));
}

void TFPage14::Enter(bool)
{
    ShowReport();
}

void TFPage14::BtnCloseClick()
{
    // Off while the fetch runs, so that a second click cannot start another one; ShowReport turns
    // it on again once there is something to show.
    ctx.CloseButton()->setEnabled(false);
    ShowReport();
}

void TFPage14::ShowReport()
{
    const QColor face = palette().color(QPalette::Button);
    std::optional<QString> unwritten;
    const auto file = CompletionReport::Show(ctx.session(), ctx.DevConnect(), ctx.dialogs(), ctx,
                                             CompletionReport::HexColour(face.red(), face.green(), face.blue()),
                                             &unwritten);
    // A written file comes first, and the HTML in memory is used only without one. With neither,
    // the return comes before the panel and the button are touched.
    if (file)
        ui->CppWebBrowser1->ShowFile(*file);
    else if (unwritten) // fetched but the file could not be written (the box said why): shown all the same
        ui->CppWebBrowser1->setHtml(*unwritten);
    else
        return;
    ui->Panel2->show();
    ctx.CloseButton()->show();
    ctx.CloseButton()->setEnabled(true);
}
