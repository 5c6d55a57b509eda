#include "TFPage14.h"

#include "PageStyle.h"
#include "ReportBrowser.h"
#include "TMDialog.h"
#include "terminal/CompletionReport.h"
#include "ui_TFPage14.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

TFPage14::TFPage14(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , ui(std::make_unique<Ui::TFPage14>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Panel1, 16, true);
    ui->Panel2->hide();
    connect(ui->CppWebBrowser1, &ReportBrowser::LinkOpened, this, [this](const QUrl& link) {
        // Links of the terminal's page are relative to the terminal, not to our report file.
        const QUrl base(QStringLiteral("http://") + dlg.session().DevAddr + QLatin1Char('/'));
        const QUrl url = link.isRelative() ? base.resolved(link) : link;
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    connect(dlg.CloseButton(), &QPushButton::clicked, this, [this] {
        if (isVisible())
            BtnCloseClick();
    });
}

TFPage14::~TFPage14() = default;

ReportBrowser* TFPage14::Browser() const
{
    return ui->CppWebBrowser1;
}

void TFPage14::Enter(bool)
{
    ShowReport();
}

void TFPage14::BtnCloseClick()
{
    dlg.CloseButton()->setEnabled(false);
    ShowReport();
}

void TFPage14::ShowReport()
{
    const QColor face = palette().color(QPalette::Button);
    const auto file = CompletionReport::Show(dlg.session(), dlg.DevConnect(), dlg.dialogs(), dlg,
                                             CompletionReport::HexColour(face.red(), face.green(), face.blue()));
    if (!file)
        return;
    ui->CppWebBrowser1->ShowFile(*file);
    ui->Panel2->show();
    dlg.CloseButton()->show();
    dlg.CloseButton()->setEnabled(true);
}
