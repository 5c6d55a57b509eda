// Saves a picture of every page of the wizard and of the About box, for looking at the layout:
//   page_gallery OUTPUT_DIR [TYPE]
// Runs on Qt's offscreen platform unless another is asked for; no page hook runs, so nothing is
// sent to a terminal or an adapter.
#include "PageTour.h"
#include "gui/TAboutBox.h"
#include "gui/TApplication.h"
#include "gui/pages/update/TFPage6.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "core/session/Session.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoiceRules.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A state folder of its own, empty, unless one is given: the machine's restore records are never
    // looked at (a leftover one would put up the start-up question).
    QTemporaryDir ownState;
    if (qEnvironmentVariableIsEmpty("KM_STATE_DIR"))
        qputenv("KM_STATE_DIR", QFile::encodeName(ownState.path()));
    TApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << "usage: page_gallery OUTPUT_DIR [TYPE]" << Qt::endl;
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    const QString type = args.size() > 2 ? args.at(2) : DevTypes::KmaRg;

    Session session;
    TMDialog window(session);
    window.FormCreate();
    window.show();
    auto save = [&](QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = out.filePath(name + QStringLiteral(".png"));
        if (!widget.grab().save(path)) {
            err << "cannot write " << path << Qt::endl;
            return false;
        }
        err << path << Qt::endl;
        return true;
    };

    bool ok = save(window, QStringLiteral("page00-start"));
    PageTour::PickType(window, type);
    PageTour::Show(window, 0);
    ok &= save(window, QStringLiteral("page00-start-picked"));
    for (int page = 1; page < PageCount; ++page) {
        PageTour::Show(window, page);
        ok &= save(window, QStringLiteral("page%1").arg(page, 2, 10, QLatin1Char('0')));
    }
    // The update page at its fixed wait and at its end, as an update of a KMA-RG shows them.
    if (auto* page6 = qobject_cast<TFPage6*>(window.Page(6))) {
        window.PreviewPage(6);
        UpdateView& view = page6->View();
        view.SetStep(2, 5, QStringLiteral("Перезагрузка устройства"));
        view.SetStatus(QStringLiteral("Перезагружаем"));
        view.SetProgressVisible(true);
        view.SetProgress(90, 35);
        view.SetTimeLeft(55);
        ok &= save(window, QStringLiteral("page06-wait"));
        view.SetStep(5, 5, QStringLiteral("Перезапуск устройства"));
        view.SetStatus(QStringLiteral("Устройство перезагружено"));
        view.SetProgress(0, 0);
        view.SetProgressVisible(false);
        view.SetTimeLeft(-1);
        view.SetVersions(QStringLiteral("6.1"), QStringLiteral("6.1.2"));
        ok &= save(window, QStringLiteral("page06-end"));
    }
        // The configuration pages per terminal type, entered as on the road: their entry hooks read and write
    // only the terminal record. Sample choices make the summary show every field.
    for (const auto& info : TerminalTypes()) {
        const QString t = info.type;
        const bool kmb2 = t == DevTypes::Kmb2;
        PageTour::PickType(window, t);
        TDevice& d = session.EnsureDevice();
        d = TDevice();
        d.HasPhone = !kmb2;
        d.UseInternet = true;
        d.HasWifi = !kmb2;
        d.UseP2p = true;
        d.Ssid = ChoiceRules::DefaultSsid(t);
        d.WifiSecMode = 3;
        QString tag = t;
        tag.replace(QLatin1Char(':'), QLatin1Char('-')).remove(QLatin1Char('.'));
        auto shot = [&](int page, const QString& suffix) {
            window.PreviewPage(page);
            window.Page(page)->Enter(false);
            ok &= save(window, QStringLiteral("page%1-%2%3").arg(page, 2, 10, QLatin1Char('0')).arg(tag, suffix));
        };
        shot(7, QString());
        shot(8, QString());
        shot(11, QString());
        d.PhoneRole = {1, 0};
        shot(9, QString());
        shot(10, QStringLiteral("-wifi-off"));
        d.WifiOn = true;
        d.WifiSecName = QStringLiteral("WPA2");
        d.WifiKey = QStringLiteral("Vorna2024key");
        shot(10, QStringLiteral("-wifi-on"));
        d.PhoneNumber[0] = QStringLiteral("4951234567");
        d.PhonePass[0] = QStringLiteral("secret");
        d.SipDomain = QStringLiteral("sip.vorna.example");
        d.PppoeLogin = QStringLiteral("ivanov");
        d.PppoePass = QStringLiteral("password");
        d.TorrentPortMin = d.TorrentPortMax = QStringLiteral("6881");
        d.DcTcpPortMax = QStringLiteral("1240");
        d.DcUdpPortMax = QStringLiteral("1235");
        d.LanRole = {0, 1, 2, 0};
        shot(12, QString());
    }

    TAboutBox about(session.Catalogue, &window);
    about.show();
    ok &= save(about, QStringLiteral("about"));
    return ok ? 0 : 1;
}
