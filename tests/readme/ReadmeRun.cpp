// Pictures of the wizard at work for the README: a real firmware update of a simulated KMA-RG:rev.B
// caught while its package crosses the wire, and the report page of a simulated KMB-RG:rev.C after its
// configuration was written. The terminals are simulated on loopback and their waits shortened, so
// nothing reaches an adapter or another host.
//   readme_run OUTPUT_DIR FIRMWARE_DIR
// Writes update.png and report.png (palette images, for a small repository); exit 1 when a run did not
// reach the moment to show.
#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "SimRunner.h"
#include "gui/TApplication.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <memory>

namespace {

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

// Runs the event loop until `done` holds or `ms` pass; true when it held.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The window as a palette image: the wizard's flat colours survive 128 entries, and the file stays small.
bool Save(QWidget& window, const QString& path)
{
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage small = shot.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (small.isNull() || !small.save(path, "PNG", 9)) {
        Err() << "cannot write " << path << Qt::endl;
        return false;
    }
    Err() << path << Qt::endl;
    return true;
}

struct Run
{
    explicit Run(const Settings& settings, const QString& firmwareDir)
    {
        session = std::make_unique<Session>(settings);
        session->FirmwareDir = firmwareDir;
        window = std::make_unique<TMDialog>(*session, &dialogs);
        ok = window->FormCreate();
        window->show();
        session->WorkDir = work.path();
    }
    ~Run()
    {
        // The report page's reboot wait and the update are over: nothing to ask at the close.
        dialogs.answer = true;
        window.reset();
        session.reset();
    }
    void Pick(const QString& type)
    {
        auto* combo = window->Page(Pages::Start)->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(type));
        Q_EMIT combo->activated(combo->currentIndex());
    }
    void Next() { window->BtnNextClick(); }
    QString Boxes() const { return dialogs.boxes.join(QLatin1Char('\n')); }

    QTemporaryDir work;
    RecordingDialogs dialogs;
    std::unique_ptr<Session> session;
    std::unique_ptr<TMDialog> window;
    bool ok = false;
};

// "Обновление ПО терминала" for a KMA-RG:rev.B with old firmware: the picture is taken once the bar
// shows between a third and two thirds of the package sent.
bool UpdatePicture(const QString& path, const QString& firmwareDir)
{
    SimOptions o;
    o.type = DevTypes::KmaRgRevB;
    o.firmware = QStringLiteral("3.13.5.0");
    o.address = QStringLiteral("127.0.0.71");
    auto sim = SimRunner::Start(o);
    Settings settings;
    settings.httpPort = sim->Port();
    settings.telnetPort = sim->TelnetPort();
    settings.typeAddress.insert(DevTypes::KmaRgRevB, sim->Address());
    Run run(settings, firmwareDir);
    if (!run.ok)
        return false;
    run.Pick(DevTypes::KmaRgRevB);
    run.window->FMainPage1BtnUpdateClick();
    if (run.session->CurPage != Pages::Identification || !run.session->Device) {
        Err() << "the terminal was not identified: " << run.Boxes() << Qt::endl;
        return false;
    }
    auto* update = run.window->Page(Pages::Identification)->findChild<QPushButton*>(QStringLiteral("BtnUpdate"));
    if (!update || !update->isEnabled()) {
        Err() << "no update offered: " << run.Boxes() << Qt::endl;
        return false;
    }
    update->click();
    if (run.session->CurPage != Pages::Update) {
        Err() << "no update offered: page " << run.session->CurPage << " " << run.Boxes() << Qt::endl;
        return false;
    }
    QWidget* page = run.window->Page(Pages::Update);
    auto* bar = page->findChild<QProgressBar*>(QStringLiteral("ProgressSend"));
    auto* status = page->findChild<QLabel*>(QStringLiteral("LBild"));
    const bool caught = WaitFor(
        [&] {
            const int max = bar->maximum();
            return bar->isVisible() && status->text().startsWith(QStringLiteral("Загру")) && max > 0 &&
                   bar->value() * 3 >= max && bar->value() * 3 <= 2 * max;
        },
        60000);
    if (!caught) {
        Err() << "no transfer in progress seen; status \"" << status->text() << "\" " << run.Boxes() << Qt::endl;
        return false;
    }
    const bool saved = Save(*run.window, path);
    // The update runs to its end, so that the terminal is left whole and nothing asks at the close.
    WaitFor([&] { return status->text() == QStringLiteral("Устройство перезагружено"); }, 60000);
    return saved;
}

// "Настройка терминала" for a KMB-RG:rev.C on loopback (the adapter pages have nothing to move), with the
// Internet login filled in; the picture is of the report page the terminal shows after the writing.
bool ReportPicture(const QString& path, const QString& firmwareDir)
{
    SimOptions o;
    o.type = DevTypes::KmbRgRevC;
    o.address = QStringLiteral("127.0.0.72");
    auto sim = SimRunner::Start(o);
    Settings settings;
    settings.httpPort = sim->Port();
    settings.typeAddress.insert(DevTypes::KmbRgRevC, sim->Address());
    Run run(settings, firmwareDir);
    if (!run.ok)
        return false;
    run.dialogs.answer = false; // no firmware update on the way
    run.Pick(DevTypes::KmbRgRevC);
    run.window->FMainPage1BtnConfigClick();
    run.window->GoToPage(Pages::Identification, false);
    if (!run.session->Device) {
        Err() << "the terminal was not identified: " << run.Boxes() << Qt::endl;
        return false;
    }
    for (int guard = 0; run.session->CurPage < Pages::Upload && guard < 10; ++guard) {
        if (run.session->CurPage == Pages::Internet) {
            for (auto* edit : run.window->Page(Pages::Internet)->findChildren<QLineEdit*>()) {
                if (edit->objectName() == QStringLiteral("LoginEdit"))
                    edit->setText(QStringLiteral("ivanov"));
                if (edit->objectName() == QStringLiteral("PassEdit"))
                    edit->setText(QStringLiteral("password"));
            }
        }
        run.Next();
    }
    if (!WaitFor([&] { return run.session->CurPage == Pages::Report; }, 60000)) {
        Err() << "the report page was not reached: page " << run.session->CurPage << " " << run.Boxes() << Qt::endl;
        return false;
    }
    // The terminal's page is fetched on entry; a moment for its layout, then its top in view.
    WaitFor([] { return false; }, 300);
    for (auto* area : run.window->Page(Pages::Report)->findChildren<QAbstractScrollArea*>())
        area->verticalScrollBar()->setValue(0);
    return Save(*run.window, path);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        Err() << "usage: readme_run OUTPUT_DIR FIRMWARE_DIR" << Qt::endl;
        return 2;
    }
    SetProgramTimeScale(0.02);
    qputenv("KM_TIME_SCALE", "0.02"); // the simulated terminals' reboots as well
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    bool ok = UpdatePicture(out.filePath(QStringLiteral("update.png")), args.at(2));
    ok &= ReportPicture(out.filePath(QStringLiteral("report.png")), args.at(2));
    return ok ? 0 : 1;
}
