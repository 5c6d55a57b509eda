#include "UploadRig.h"
#include "gui/Art.h"
#include "gui/GuiDialogs.h"
#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "gui/TAboutBox.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "WindowRig.h"
#include "core/session/Session.h"
#include "core/session/Navigation.h"
#include "core/session/SessionGuard.h"
#include "core/session/TerminalType.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

namespace {

// Every terminal address points at loopback, so a page that talks to the terminal reaches nothing outside.
Settings LoopbackSettings()
{
    Settings s;
    // The addresses are keyed by type name, so each type in the program's own list gets an entry
    // and a type added there later is covered without a change here.
    for (const auto& t : TerminalTypes())
        s.typeAddress.insert(t.type, QStringLiteral("127.0.0.1"));
    return s;
}

// The page shown, looked up among the pages built so far (asking for the others would build them).
int VisiblePage(TMDialog& w)
{
    int shown = -1;
    for (int i = 0; i < PageCount; ++i)
        if (auto* page = w.findChild<TWizardPage*>(i == 0 ? QStringLiteral("FMainPage1")
                                                          : QStringLiteral("FPage%1").arg(i, 2, 10, QLatin1Char('0')));
            page && page->isVisibleTo(&w)) {
            if (shown >= 0)
                return -2;  // more than one page visible
            shown = i;
        }
    return shown;
}

// The terminal's web server as the writer sees it, with a hook that runs while a request waits: what
// the user can do meanwhile (the window keeps serving events).
class WaitingWeb : public UploadWeb
{
public:
    // Runs once, inside the first request made after it is set; later requests go straight to
    // their answer.
    std::function<void()> whileWaiting;
    // True from the start of a request until its hook has returned. The restore hook of the
    // closing test reads it to learn whether the writer was still inside a request.
    bool waiting = false;
    QString FetchPage(const QString& url) override
    {
        // The base class call is wrapped in a lambda so that it happens after the hook, not
        // before: whatever the hook does takes place while the request is still unanswered.
        return Wait([&] { return UploadWeb::FetchPage(url); });
    }
    QString PostMultipartForm(const QString& url, const FormFields& fields) override
    {
        return Wait([&] { return UploadWeb::PostMultipartForm(url, fields); });
    }

private:
    QString Wait(const std::function<QString()>& answer)
    {
        waiting = true;
        // The member is emptied before the hook is called. A request made from within the hook, or
        // any later one, therefore finds no hook and cannot run it a second time.
        if (auto hook = std::exchange(whileWaiting, nullptr))
            hook();
        waiting = false;
        return answer();
    }
};

} // namespace

// Takes the URLs the program asks the desktop to open, instead of a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Keeps a reference to the caller's list, so that list has to outlive the recorder.
    explicit UrlRecorder(QList<QUrl>& opened)
        : opened_(opened)
    {
    }
public Q_SLOTS:
    // QDesktopServices calls this by its name as a string, so it must remain a slot named Open
    // that takes one QUrl; the compiler would not notice a rename.
    void Open(const QUrl& url) { opened_ << url; }

private:
    QList<QUrl>& opened_;
};

class MainWindowTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    // These lookups go by object name through the whole window, not one page, and give null for an
    // unknown name. The tests use the result directly, so renaming a control in the program means
    // renaming it here.
    QComboBox* Combo() { return window->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice")); }
    QLineEdit* Edit(const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The user's pick: the index moves and the box reports the activation.
    void Pick(const QString& type)
    {
        const int index = Combo()->findText(type);
        Combo()->setCurrentIndex(index);
        // QComboBox reports activated only for a user's action, so setting the index alone would
        // not count as a pick. Emitting it by hand also works when the index did not change, which
        // the test that picks the same type twice depends on.
        Q_EMIT Combo()->activated(index);
    }

private Q_SLOTS:
    void init() { QVERIFY(OpenWindow()); }
    void cleanup() { CloseWindow(); }

    // The first window holds the start page and the adapter page (its left-over restore check) only; a page
    // is built when first shown, hidden until then, and built once.
    void pagesAreBuiltWhenFirstShown()
    {
        const auto built = [this] {
            QStringList names;
            for (auto* page : window->findChildren<TWizardPage*>())
                names << page->objectName();
            names.sort();
            return names;
        };
        QCOMPARE(built(), (QStringList{QStringLiteral("FMainPage1"), QStringLiteral("FPage04")}));
        QVERIFY(!window->findChild<TWizardPage*>(QStringLiteral("FPage04"))->isVisible());
        Pick(DevTypes::KmbRg);
        QTest::mouseClick(Button("BtnConfig"), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 1);
        QCOMPARE(built(), (QStringList{QStringLiteral("FMainPage1"), QStringLiteral("FPage01"), QStringLiteral("FPage04")}));
        TWizardPage* summary = window->Page(Pages::Summary);
        QVERIFY(!summary->isVisible());
        QCOMPARE(window->Page(Pages::Summary), summary);
        QCOMPARE(window->findChildren<TWizardPage*>().size(), 4);
        QCOMPARE(VisiblePage(*window), 1);
    }

    // A picture is drawn from its vector file once per size: the same pixmap comes back.
    void picturesAreDrawnOnce()
    {
        const QPixmap first = Art::Pixmap(QStringLiteral("logo"), QSize(602, 64));
        QVERIFY(!first.isNull());
        QCOMPARE(Art::Pixmap(QStringLiteral("logo"), QSize(602, 64)).cacheKey(), first.cacheKey());
        const QPixmap other = Art::Pixmap(QStringLiteral("logo"), QSize(560, 90));
        QCOMPARE(other.size(), QSize(560, 90));
        QVERIFY(other.cacheKey() != first.cacheKey());
    }

    void startsOnTheStartPage()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Обновление и настройка KMA/KMB"));
        QCOMPARE(VisiblePage(*window), 0);
        QVERIFY(!window->ButtonPanel()->isVisible());
        QCOMPARE(window->OuterHeight(), 350);
        QCOMPARE(window->width(), 602);
        QCOMPARE(Combo()->count(), 6);
        QCOMPARE(Combo()->itemText(1), QStringLiteral("KMA-RG:rev.B"));
        // Index -1 means no type is picked yet, which is why both mode buttons and the terminal
        // address are disabled in the checks below.
        QCOMPARE(Combo()->currentIndex(), -1);
        QVERIFY(!Button("BtnConfig")->isEnabled());
        QVERIFY(!Button("BtnUpdate")->isEnabled());
        QVERIFY(!Edit("DevAddr")->isEnabled());
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ImageInfo"))->isVisible());
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(session->Catalogue.KmaRgEntry.VersionText(), QStringLiteral("6.1.1"));
    }

    // The update column differs by type: the KMA-RG can be updated from the start page, while for
    // the KMB-2 only the configuration button becomes enabled.
    void pickingTypesFillsTheEdits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("dev");
        QTest::addColumn<QString>("pc");
        QTest::addColumn<bool>("update");
        QTest::newRow("KMA-RG") << "KMA-RG" << "192.168.0.1" << "192.168.0.2" << true;
        QTest::newRow("KMB-2") << "KMB-2" << "192.168.1.1" << "192.168.1.2" << false;
    }
    void pickingTypesFillsTheEdits()
    {
        QFETCH(QString, type);
        QFETCH(QString, dev);
        QFETCH(QString, pc);
        QFETCH(bool, update);
        Pick(type);
        QCOMPARE(Edit("DevAddr")->text(), dev);
        QCOMPARE(Edit("NetMask")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(Edit("CompAddr")->text(), pc);
        QVERIFY(Button("BtnConfig")->isEnabled());
        QCOMPARE(Button("BtnUpdate")->isEnabled(), update);
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ImageOk"))->isVisible());
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("ImageInfo"))->isVisible());
    }

    void typingAnAddressRunsTheChecks()
    {
        Pick(DevTypes::KmaRg);
        QTest::mouseClick(Button("ChangeBut"), Qt::LeftButton);
        QVERIFY(Edit("DevAddr")->isEnabled());
        Edit("DevAddr")->selectAll();
        QTest::keyClicks(Edit("DevAddr"), QStringLiteral("10.0.0.7"));
        QCOMPARE(Edit("CompAddr")->text(), QStringLiteral("10.0.0.8"));
        QCOMPARE(session->DevAddr, QStringLiteral("10.0.0.7"));
        Edit("CompAddr")->setText(QStringLiteral("10.0.0.x"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes[0].contains(QStringLiteral("\"x\"")));
        QVERIFY(!Button("BtnConfig")->isEnabled());
        // A part that is no number: its box, and the attention picture keeps the reason.
        auto* att = window->findChild<QLabel*>(QStringLiteral("ImageAtt"));
        for (const char* name : {"ImageInfo", "ImageOk"})
            QVERIFY(!window->findChild<QLabel*>(QString::fromLatin1(name))->isVisible());
        QVERIFY(att->isVisible());
        QVERIFY(att->toolTip().contains(QStringLiteral("\"x\"")));
        // The reason stands in words beside the fields as well, as the user typed it (no markup).
        auto* reason = window->findChild<QLabel*>(QStringLiteral("RefusalText"));
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), att->toolTip());
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        // A refused address: the picture and the words say which field and why.
        Edit("CompAddr")->setText(QStringLiteral("10.0.1.8"));
        QVERIFY(att->isVisible());
        const QString refusal = QStringLiteral("Сетевой карте будет назначен IP-адрес: не в подсети терминала при этой маске");
        QCOMPARE(att->toolTip(), refusal);
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), refusal);
        Edit("CompAddr")->setText(QStringLiteral("10.0.0.9"));
        QVERIFY(!att->isVisible());
        QVERIFY(att->toolTip().isEmpty());
        QVERIFY(!reason->isVisible());
    }

    void pickingTheShownTypeAgainBringsBackItsAddresses()
    {
        Pick(DevTypes::KmbRg);
        QTest::mouseClick(Button("ChangeBut"), Qt::LeftButton);
        Edit("DevAddr")->selectAll();
        QTest::keyClicks(Edit("DevAddr"), QStringLiteral("10.0.0.7"));
        QCOMPARE(Edit("CompAddr")->text(), QStringLiteral("10.0.0.8"));
        // The index does not move here, so only the activation tells the window of the pick. It
        // must bring back the type's own addresses in the edits and in the session alike.
        Pick(DevTypes::KmbRg);
        QCOMPARE(Edit("DevAddr")->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(Edit("CompAddr")->text(), QStringLiteral("192.168.1.2"));
        QCOMPARE(session->DevAddr, QStringLiteral("192.168.1.1"));
        QVERIFY(Button("BtnConfig")->isEnabled());
    }

    // What the edits show and what the buttons allow: a refused address anywhere disables both modes.
    void refusedAddressesDisableBothModes_data()
    {
        // Each row is one refused entry and, optionally, a valid entry in another field
        // afterwards. The second one checks that a good field does not re-enable the buttons while
        // the bad one still stands. Empty names mean there is no second step.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("thenEdit");
        QTest::addColumn<QString>("thenText");
        QTest::newRow("refused terminal, good mask after")
            << "DevAddr" << "192.168.0.300" << "NetMask" << "255.255.0.0";
        QTest::newRow("terminal .255, good pc after") << "DevAddr" << "192.168.0.255" << "CompAddr" << "192.168.0.3";
        // The terminal address is acceptable by itself, but the PC address derived from it is 254
        // + 1 = 255, the broadcast address under 255.255.255.0.
        QTest::newRow("terminal .254 gives the broadcast pc") << "DevAddr" << "192.168.0.254" << "" << "";
        QTest::newRow("pc is the network address") << "CompAddr" << "192.168.0.0" << "" << "";
    }
    void refusedAddressesDisableBothModes()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, thenEdit);
        QFETCH(QString, thenText);
        // This type allows both modes after a pick, so a disabled update button at the end is the
        // work of the address checks. With a KMB-2 it would be disabled anyway.
        Pick(DevTypes::KmaRg);
        QTest::mouseClick(Button("ChangeBut"), Qt::LeftButton);
        for (const auto& [name, value] : {std::pair{edit, text}, std::pair{thenEdit, thenText}}) {
            if (name.isEmpty())
                continue;
            auto* e = window->findChild<QLineEdit*>(name);
            e->selectAll();
            QTest::keyClicks(e, value);
        }
        QVERIFY(!Button("BtnConfig")->isEnabled());
        QVERIFY(!Button("BtnUpdate")->isEnabled());
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ImageAtt"))->isVisible());
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("ImageOk"))->isVisible());
    }

    // Only the page background and the logo open the maker's site.
    void onlyTheBackgroundAndTheLogoOpenTheMakerSite()
    {
        QList<QUrl> opened;
        UrlRecorder recorder(opened);
        // The handler catches the http scheme only, so the maker's site must be an http address
        // for its opening to be seen here.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
        QWidget* page = window->Page(0);
        // Counts the openings caused by this one click, since the list is emptied before it.
        const auto press = [&](QWidget* w, QPoint at) {
            opened.clear();
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
            return opened.size();
        };
        // Qt passes a mouse event that a widget does not accept on to its parent, so a click on a
        // label can arrive at the page. None of these may count as a click on the background.
        for (const char* name : {"Label1", "Label2", "Label3", "DevAddr", "CompAddr", "ImageInfo"}) {
            auto* w = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(w && w->isVisible(), name);
            QCOMPARE(press(w, w->rect().center()), 0);
        }
        auto* logo = page->findChild<QWidget*>(QStringLiteral("MainImage"));
        // Exactly one opening: a click handled by the logo and then passed on to the page as well
        // would open the site twice.
        QCOMPARE(press(logo, logo->rect().center()), 1);
        // A point close to the left edge at the height of Label2; the childAt check proves that no
        // control lies there, so the click lands on the page itself.
        const QPoint background(4, page->findChild<QWidget*>(QStringLiteral("Label2"))->geometry().center().y());
        QVERIFY(!page->childAt(background));
        QCOMPARE(press(page, background), 1);
        QCOMPARE(opened, QList<QUrl>{QUrl(TMDialog::MakerSite())});
        // The registration holds for the whole process, so it is withdrawn before the other tests
        // run.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void warningQuestionIsAWarningBoxWithYesAndNo_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("click");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void warningQuestionIsAWarningBoxWithYesAndNo()
    {
        QFETCH(QMessageBox::StandardButton, click);
        // The real dialogs are used here, not the recording ones, so an actual message box appears
        // and has to be answered.
        GuiDialogs boxes(window.get());
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString caption;
        // WarningQuestion blocks until the box is answered. The timer is therefore set beforehand
        // and fires inside the box's own event loop, where the lambda finds the box, notes its
        // properties and clicks.
        QTimer::singleShot(0, this, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            QVERIFY(box);
            // Everything is copied out before the click, because the box may no longer exist once
            // the question has returned.
            icon = box->icon();
            buttons = box->standardButtons();
            caption = box->windowTitle();
            box->button(click)->click();
        });
        QCOMPARE(boxes.WarningQuestion(QStringLiteral("Обновление ПО"), QStringLiteral("Продолжить?")),
                 click == QMessageBox::Yes);
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(caption, QStringLiteral("Обновление ПО"));
    }

    // Run by the test below as a child: a real box that nobody answers.
    void unansweredBoxChild()
    {
        if (qgetenv("KM_UNANSWERED_CHILD") != "1")
            QSKIP("runs only as the child of unansweredBoxFailsTheTestAtOnce");
        GuiDialogs boxes(window.get());
        const bool answer = boxes.Question(QStringLiteral("Обновление ПО"), QStringLiteral("Продолжить?"), false);
        std::printf("went on: %d\n", int(answer));
        std::fflush(stdout);
    }

    // Offscreen nobody can click a box: the test that shows one unanswered fails at once, naming the box,
    // and goes on to its end with the box cancelled, instead of waiting for the runner's time-out.
    void unansweredBoxFailsTheTestAtOnce()
    {
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_UNANSWERED_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("unansweredBoxChild")});
        QVERIFY(child.waitForStarted(5000));
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished(5000);
            QFAIL("the unanswered box held the test");
        }
        const QString said = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(said)); // one failed test function
        QVERIFY2(said.contains(QStringLiteral("FAIL!  : MainWindowTest::unansweredBoxChild() a modal window nobody "
                                              "answers: Обновление ПО: Продолжить?")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("went on: 0")), qPrintable(said));
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    }

    void configurationModeWalksForwardAndBack()
    {
        Pick(DevTypes::KmbRg);
        QTest::mouseClick(Button("BtnConfig"), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 1);
        QCOMPARE(window->OuterHeight(), 405);
        QVERIFY(window->ButtonPanel()->isVisible());
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ImageKmaRevA"))->isVisible());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 2);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 1);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 0);
        QCOMPARE(window->OuterHeight(), 350);
        QVERIFY(!window->ButtonPanel()->isVisible());
        // Going back to the start page shows page 0 but leaves CurPage at 1, so CurPage alone does
        // not tell whether the start page is on view.
        QCOMPARE(session->CurPage, 1);
    }

    void page1ShowsThePictureOfTheType()
    {
        Pick(DevTypes::KmbRgRevC);
        QTest::mouseClick(Button("BtnConfig"), Qt::LeftButton);
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ImageKmbRevC"))->isVisible());
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("ImageKmaRevA"))->isVisible());
        // Page 0 has a Label2 too, so the search starts from page 1.
        QCOMPARE(window->Page(1)->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Компьютер должен быть подключен к порту LAN 1."));
    }

    void updateModeLinks()
    {
        // Set before the pick, which takes the address from here; entering page 5 then contacts
        // loopback instead of a terminal on the network.
        session->settings.typeAddress.insert(DevTypes::KmaRg, QStringLiteral("127.0.0.1"));
        Pick(DevTypes::KmaRg);
        QTest::mouseClick(Button("BtnUpdate"), Qt::LeftButton);
        QCOMPARE(VisiblePage(*window), 5);
        QVERIFY(session->UpdateMode);
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        // In update mode page 6 has a single open link, to page 0; the other is closed and carries
        // -1 as its target.
        QCOMPARE(session->NavLinks[6], (NavEntry{{true, 0}, {false, -1}}));
    }

    void updatePageForKmbTypeSaysNotSupported()
    {
        session->settings = LoopbackSettings();
        Pick(DevTypes::KmbRg);
        QTest::mouseClick(Button("BtnConfig"), Qt::LeftButton);
        // Drops the boxes raised on the way, so the refusal found below comes from entering page
        // 6.
        dialogs.boxes.clear();
        window->GoToPage(6, false);
        QVERIFY(dialogs.boxes.contains(QStringLiteral("AutoUpdateKmaKmb: Обновление ПО устройств данного типа не поддерживается")));
        QVERIFY(window->BackButton()->isVisible());
        QVERIFY(!window->BackButton()->isEnabled());
        QCOMPARE(window->NextButton()->isVisible(), true);
    }

    void aboutBoxShowsCatalogueVersions()
    {
        TAboutBox box(session->Catalogue, window.get());
        QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("LKma"))->text(),
                 QStringLiteral("KMA-RG-77****(-W) до версии 6.1.1"));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("LKmaW"))->text(),
                 QStringLiteral("KMA-RG-77****(-W) rev.B до версии 3.14.2.22"));
        // Only the prefix is compared, so the test does not need changing with each program
        // version.
        QVERIFY(box.findChild<QLabel*>(QStringLiteral("Version"))->text().startsWith(QStringLiteral("Версия программы: ")));
        QCOMPARE(box.size(), QSize(279, 265));
    }

    void menuHasExitAndAbout()
    {
        const auto menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("Файл"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Справка"));
        QVERIFY(window->findChild<QAction*>(QStringLiteral("N6")));
        QCOMPARE(window->findChild<QAction*>(QStringLiteral("N3"))->text(), QStringLiteral("О программе"));
    }

    void closeRestoresTheAdapterOnce()
    {
        int restores = 0;
        // Page 4 must already be on view when the restore starts, so the user sees it during the
        // work.
        window->SetAdapterRestore([&](const std::shared_ptr<SIfcInfo>&) {
            ++restores;
            QCOMPARE(VisiblePage(*window), 4);
        });
        // An empty list is enough here: the restore is due because the list exists and the adapter
        // is marked as changed.
        session->AdapterList = std::make_unique<AdapterListType>();
        session->AdapterChanged = true;
        window->close();
        QCOMPARE(restores, 1);
        QVERIFY(session->Closing);
        window->findChild<QAction*>(QStringLiteral("N6"))->trigger();  // nothing happens once closing began
        window.reset();  // the destroy runs the steps again and finds nothing to do
        QCOMPARE(restores, 1);
    }

    // Closing the window while page 13 writes the configuration asks first. No: the writer goes on to its
    // end. Yes: the writer stops (nothing more is sent), and only then is the adapter put back.
    void closingWhileTheConfigurationIsWrittenAsksThenStopsTheWriterBeforeTheRestore_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void closingWhileTheConfigurationIsWrittenAsksThenStopsTheWriterBeforeTheRestore()
    {
        QFETCH(bool, stop);
        SetProgramTimeScale(0.001);
        auto owned = std::make_unique<WaitingWeb>();
        WaitingWeb* web = owned.get();
        // The window opened by init() has the default web client, so it is replaced by one that
        // owns the waiting client. The raw pointer taken above stays usable as long as that window
        // lives.
        CloseWindow();
        QVERIFY(OpenWindow(Settings(), std::move(owned)));
        dialogs.warnings = 0;
        QTemporaryDir work;
        WriterRequests::FillFullChoices(*session, QStringLiteral("KMB-2"), 2, 2);
        session->DevAddr = QStringLiteral("127.0.0.1");
        session->WorkDir = work.path();
        session->CurPage = 12;
        session->AdapterList = std::make_unique<AdapterListType>();
        session->AdapterChanged = true;
        int restores = 0;
        // Both start with values the checks below reject, -1 and true, so a restore that never ran
        // cannot pass as one that ran at the right moment.
        qsizetype sentAtRestore = -1;
        bool writerWaitingAtRestore = true;
        window->SetAdapterRestore([&](const std::shared_ptr<SIfcInfo>&) {
            ++restores;
            sentAtRestore = web->requests.size();
            writerWaitingAtRestore = web->waiting;
        });
        dialogs.answers = {stop};
        // The close arrives in the middle of the first request, when the writer is still on the
        // call stack below it.
        web->whileWaiting = [&] { window->close(); };
        // The checks follow without any event processing in between, so the writing, the question
        // and the restore all have to happen within this call.
        window->GoToPage(13, false);

        QCOMPARE(dialogs.warnings, 1);
        QVERIFY2(dialogs.boxes.value(0).contains(QStringLiteral("терминал может остаться неработоспособным")),
                 qPrintable(dialogs.boxes.join(u'\n')));
        if (!stop) {
            QVERIFY(window->isVisible());
            QVERIFY(!session->Closing);
            QCOMPARE(restores, 0);
            QVERIFY(session->ConfigSaved);
            // More than the first request was sent, so the refused close did not cut the writing
            // short.
            QVERIFY(web->requests.size() > 1);
            // Done writing: a close now asks nothing.
            window->close();
            QCOMPARE(dialogs.warnings, 1);
            return;
        }
        QVERIFY(session->Closing);
        QCOMPARE(restores, 1);
        // The close was called while the flag was true. Finding it false here proves that the
        // restore was put off until the request had ended, not done from within the close.
        QVERIFY(!writerWaitingAtRestore);
        // The request under way when the close came is the last one.
        QCOMPARE(web->requests.size(), 1);
        // One request at the restore and one at the end: the writer sent nothing before the
        // adapter was put back beyond the request under way, and nothing after it.
        QCOMPARE(sentAtRestore, 1);
        QVERIFY(!session->ConfigSaved);
        // The question is the only box, so stopping at the user's wish is not reported as a write
        // error.
        QVERIFY2(dialogs.boxes.size() == 1, qPrintable(dialogs.boxes.join(u'\n')));
    }

    void savedConfigurationKeepsTheAdapter()
    {
        int restores = 0;
        window->SetAdapterRestore([&](const std::shared_ptr<SIfcInfo>&) { ++restores; });
        session->AdapterList = std::make_unique<AdapterListType>();
        session->AdapterChanged = true;
        // The adapter is marked as changed just as in the restore test; the saved configuration
        // alone decides that the close leaves it as it is.
        session->ConfigSaved = true;
        window->close();
        QCOMPARE(restores, 0);
    }
};

// The moc output has to be included below because both Q_OBJECT classes are defined in this source
// file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
