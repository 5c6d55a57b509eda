#include "gui/pages/report/TFPage14.h"

#include "gui/pages/PageStyle.h"
#include "gui/pages/report/ReportBrowser.h"
#include "gui/PageContext.h"
#include "core/session/Session.h"
#include "core/report/CompletionReport.h"
#include "core/web/TerminalUrl.h"
#include "ui_TFPage14.h"

#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/diag/SafeFile.h"
#include "core/record/WizardRecord.h"
#include "core/report/SavedReport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString SaveCaption = QStringLiteral("Сохранение отчёта");
const QString PrintCaption = QStringLiteral("Печать отчёта");
}

TFPage14::TFPage14(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage14>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Panel1, 16, true);
    ui->Panel2->hide();
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The report to keep: saved or printed, with the subscriber's card on request.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ReportBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 2, 12, 4);
    CardBox = new QCheckBox(QStringLiteral("Карточка абонента (имя и ключ WiFi)"), bar);
    CardBox->setObjectName(QStringLiteral("CardBox"));
    BtnSaveReport = new QPushButton(QStringLiteral("Сохранить отчёт"), bar);
    BtnSaveReport->setObjectName(QStringLiteral("BtnSaveReport"));
    BtnPrintReport = new QPushButton(QStringLiteral("Печать"), bar);
    BtnPrintReport->setObjectName(QStringLiteral("BtnPrintReport"));
    row->addWidget(CardBox);
    row->addStretch(1);
    row->addWidget(BtnSaveReport);
    row->addWidget(BtnPrintReport);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->addWidget(bar);
    connect(BtnSaveReport, &QPushButton::clicked, this, &TFPage14::BtnSaveReportClick);
    connect(BtnPrintReport, &QPushButton::clicked, this, &TFPage14::BtnPrintReportClick);
    chooser_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, SaveCaption, suggested,
                                            QStringLiteral("Отчёт HTML (*.html);;Отчёт PDF (*.pdf)"));
    };
    printDialog_ = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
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
    const auto choice = CompletionReport::ChooseReport(session.DevType, session.KmbFwMajor, session.KmbFwMinor);
    return QUrl(DevUrl(session, choice ? choice->path : QString()));
}

void TFPage14::Enter(bool)
{
    ShowReport();
}

void TFPage14::BtnCloseClick()
{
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
    if (file)
        ui->CppWebBrowser1->ShowFile(*file);
    else if (unwritten) // fetched but the file could not be written (the box said why): shown all the same
        ui->CppWebBrowser1->ShowHtml(*unwritten);
    else
        return;
    ui->Panel2->show();
    ctx.CloseButton()->show();
    ctx.CloseButton()->setEnabled(true);
}

void TFPage14::NewTerminal()
{
    ui->Panel2->hide();
    ui->CppWebBrowser1->clear();
    CardBox->setChecked(false);
}

QString TFPage14::SavedReportHtml() const
{
    Session& session = ctx.session();
    return SavedReport::Html(ctx.Record().Current(), session.DevType, session.EnsureDevice(), CardBox->isChecked());
}

bool TFPage14::SaveReport(const QString& path)
{
    if (!WriteReport(path, SaveCaption))
        return false;
    SavedTo(SaveCaption, path);
    return true;
}

bool TFPage14::WriteReport(const QString& path, const QString& caption)
{
    QString error;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QTextDocument document;
        document.setHtml(SavedReportHtml());
        // Drawn in memory first: a planted link or a FIFO in the file's place is refused by the write below,
        // not followed by the PDF writer.
        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setTitle(QStringLiteral("Отчёт о настройке терминала"));
            writer.setCreator(QStringLiteral("AutoUpdateKmaKmb"));
            document.print(&writer);
        }
        if (SafeFile::Write(path, pdf, SafeFile::Mode::Truncate, &error))
            return true;
    } else if (SafeFile::Write(path, SavedReportHtml().toUtf8(), SafeFile::Mode::Truncate, &error)) {
        return true;
    }
    ctx.dialogs().ErrorBox(caption, QStringLiteral("Не удалось сохранить отчёт:\n") + error);
    return false;
}

void TFPage14::SavedTo(const QString& caption, const QString& path)
{
    const QString whole = QFileInfo(path).absoluteFilePath();
    folder_ = QFileInfo(whole).absolutePath();
    WriteLog(QStringLiteral("Отчёт сохранён в ") + whole);
    ctx.dialogs().Message(caption, QStringLiteral("Отчёт сохранён в файл:\n") + whole, DialogSink::Icon::Information);
}

QString TFPage14::ReportFolder() const
{
    if (!folder_.isEmpty() && QFileInfo(folder_).isDir())
        return folder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void TFPage14::BtnSaveReportClick()
{
    const QString path =
        chooser_(QDir(ReportFolder()).filePath(SavedReport::FileName(ctx.Record().Current(), QStringLiteral("html"))));
    if (!path.isEmpty())
        SaveReport(path);
}

void TFPage14::BtnPrintReportClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Отчёт о настройке терминала"));
    // With no printer installed the dialog can only print to a file: it starts where saving does.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFileName(
            QDir(ReportFolder()).filePath(SavedReport::FileName(ctx.Record().Current(), QStringLiteral("pdf"))));
    if (!printDialog_(printer))
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printed to a file: written as a saved PDF is, so a planted link in its place is refused too.
        if (WriteReport(printer.outputFileName(), PrintCaption))
            SavedTo(PrintCaption, printer.outputFileName());
        return;
    }
    QTextDocument document;
    document.setHtml(SavedReportHtml());
    document.print(&printer);
    const QString name = printer.printerName();
    WriteLog(QStringLiteral("Отчёт отправлен на принтер ") + name);
    ctx.dialogs().Message(PrintCaption,
                          name.isEmpty() ? QStringLiteral("Отчёт отправлен на принтер.")
                                         : QStringLiteral("Отчёт отправлен на принтер «%1».").arg(name),
                          DialogSink::Icon::Information);
}
