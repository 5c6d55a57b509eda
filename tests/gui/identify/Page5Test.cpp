#include "FakeWebClient.h"
#include "RecordingDialogs.h"
#include "gui/pages/identify/TFPage5.h"
#include "gui/TMDialog.h"
#include "TerminalPages.h"
#include "WindowRig.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "gui/pages/PageStyle.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TerminalPages;

namespace {

// A FIFO that notices every reader: an open for writing that does not block succeeds only while someone has
// the FIFO open for reading, and it also lets that reader go on (it reads end of file) instead of hanging.
class WatchedFifo
{
public:
    explicit WatchedFifo(const QString& path)
        : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        watcher_ = std::thread([this] {
            while (!stop_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~WatchedFifo()
    {
        stop_ = true;
        watcher_.join();
    }
    bool Made() const { return made_; }
    bool Opened() const { return opened_; }

private:
    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

} // namespace

class Page5Test : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    FakeWebClient* web = nullptr;

    QWidget* Page5() { return window->Page(5); }
    template <typename T> T* On5(const char* name) { return Page5()->findChild<T*>(QString::fromLatin1(name)); }
    QString Text(const char* name) { return On5<QLabel>(name)->text(); }
    bool Shown(const char* name) { return On5<QWidget>(name)->isVisibleTo(window.get()); }
    void Pick(const QString& type)
    {
        auto* combo = window->Page(0)->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(type));
        Q_EMIT combo->activated(combo->currentIndex());
    }
    void ConfigurationRoadTo5(const QString& type)
    {
        Pick(type);
        window->FMainPage1BtnConfigClick();
        window->GoToPage(5, false);
    }

private Q_SLOTS:
    void init()
    {
        Settings s;
        for (const auto& t : TerminalTypes())
            s.typeAddress.insert(t.type, QStringLiteral("127.0.0.1"));
        dialogs.answer = true;
        auto fake = std::make_unique<FakeWebClient>();
        web = fake.get();
        QVERIFY(OpenWindow(s, std::move(fake)));
    }
    void cleanup() { CloseWindow(); }

    void controlsOfTheForm()
    {
        QCOMPARE(On5<QGroupBox>("GBDevInfo")->title(), QStringLiteral("Информация"));
        QCOMPARE(On5<QGroupBox>("GBUpdateInfo")->title(), QStringLiteral("Внимание"));
        QCOMPARE(Text("AttText"), QStringLiteral("Запрос информации ..."));
        QCOMPARE(On5<QPushButton>("BtnUpdate")->text(), QStringLiteral("Обновить"));
        QVERIFY(!On5<QPushButton>("BtnUpdate")->isEnabled());
        for (const char* name : {"DevText", "VersionText", "Image1", "ImageInfo", "ImageOk", "ImageAtt"})
            QVERIFY2(On5<QLabel>(name), name);
    }

    void configurationRoadShowsTheVerdictAndLeadsIntoTheChain()
    {
        web->Page(QStringLiteral("/cgi-bin/webif/user/info.sh"),
                  KmaInfo(QStringLiteral("KMA-RG-7704"), QStringLiteral("6.1.0"), false));
        ConfigurationRoadTo5(DevTypes::KmaRg);
        QCOMPARE(web->targets, QStringList{QStringLiteral("/cgi-bin/webif/user/info.sh")});
        QCOMPARE(Text("DevText"), QStringLiteral("KMA-RG-7704"));
        QCOMPARE(Text("VersionText"), QStringLiteral("6.1.0"));
        QCOMPARE(Text("AttText"), QStringLiteral("Неоходимо обновить ПО"));
        QVERIFY(On5<QPushButton>("BtnUpdate")->isEnabled());
        QVERIFY(Shown("GBUpdateInfo"));
        QVERIFY(Shown("ImageAtt"));
        QVERIFY(!Shown("ImageOk"));
        QVERIFY(!Shown("ImageInfo"));
        QVERIFY(window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QVERIFY(dialogs.boxes.isEmpty());
        // No WiFi and no telephony: 7 -> 8 -> 11.
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 7);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 8);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 11);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 8);
    }

    // A model name is the terminal's text, never markup: an image it names is not loaded (a FIFO would block
    // the window, /dev/zero would be read until memory ends), a tag is shown as written.
    void hostileModelIsShownAsPlainText_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::newRow("img-fifo") << QStringLiteral("<img src=\"FIFO\">");
        QTest::newRow("img-fifo-unquoted") << QStringLiteral("<img src=FIFO>");
        QTest::newRow("img-file-url") << QStringLiteral("<img src=\"file://FIFO\">");
        QTest::newRow("img-dev-zero") << QStringLiteral("<img src=\"/dev/zero\" width=9999 height=9999>");
        QTest::newRow("table-and-bold") << QStringLiteral("<table><tr><td><b>X</b></td></tr></table>");
        QTest::newRow("entity") << QStringLiteral("&lt;&amp;&#x202e;");
    }
    void hostileModelIsShownAsPlainText()
    {
        QFETCH(QString, tail);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifoPath = dir.filePath(QStringLiteral("picture"));
        WatchedFifo fifo(fifoPath);
        QVERIFY(fifo.Made());
        const QString model = QStringLiteral("KMA-RG-7702W") + QString(tail).replace(QStringLiteral("FIFO"), fifoPath);
        web->Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(model, QStringLiteral("6.1.0"), false));
        ConfigurationRoadTo5(DevTypes::KmaRg);
        auto* label = On5<QLabel>("DevText");
        QVERIFY(label->text().startsWith(QStringLiteral("KMA-RG-7702W<")) ||
                label->text().startsWith(QStringLiteral("KMA-RG-7702W&")));
        // Lay the page out and paint it, as the window does.
        window->show();
        (void)label->sizeHint();
        (void)window->grab();
        QTest::qWait(30); // the watcher's polls see a reader that opened the FIFO meanwhile
        QVERIFY2(!fifo.Opened(), "the model's <img> made the window open the file it names");
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A tool tip takes markup whenever its text looks like it: a terminal's or the user's text in one is
    // escaped, shown as written, and the file an <img> in it names is never opened.
    void toolTipsShowHostileTextAsWritten()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifoPath = dir.filePath(QStringLiteral("tip"));
        WatchedFifo fifo(fifoPath);
        QVERIFY(fifo.Made());
        const QStringList texts{QStringLiteral("<img src=\"%1\">").arg(fifoPath),
                                QStringLiteral("SSID <b>bold</b> &amp; <i>"), QStringLiteral("plain \"x\" text"),
                                QStringLiteral("a\n  b")};
        for (const QString& text : texts) {
            const QString tip = PageStyle::PlainToolTip(text);
            if (!Qt::mightBeRichText(text))
                QCOMPARE(tip, text); // as it was
            QLabel shown;            // a tool tip is such a label
            shown.setText(tip);
            shown.show();
            (void)shown.grab();
            QTextDocument document;
            document.setHtml(tip);
            if (Qt::mightBeRichText(tip))
                QCOMPARE(document.toPlainText(), text);
        }
        QTest::qWait(30);
        QVERIFY(!fifo.Opened());
    }

    // Every label of the window shows plain text unless it is one of the few that carry the wizard's own
    // markup (those escape what they put in).
    void onlyOurOwnMarkupLabelsTakeRichText()
    {
        const QStringList ours{QStringLiteral("SiteLabel"), QStringLiteral("LinkTorrent"), QStringLiteral("LinkDc"),
                               QStringLiteral("HelpName"),  QStringLiteral("HelpMode"),    QStringLiteral("HelpKey")};
        // Pages are built when first shown: build them all, so that every label is looked at.
        for (int page = 0; page < Pages::Count; ++page)
            window->Page(page);
        int plain = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (ours.contains(label->objectName())) {
                QCOMPARE(label->textFormat(), Qt::RichText);
                continue;
            }
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
            ++plain;
        }
        QVERIFY(plain > 40);
    }

    void kmbHidesTheUpdateGroup()
    {
        web->Page(QStringLiteral("/devinfo.cmd"),
                  KmbDevinfo(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")));
        web->Page(QStringLiteral("/main.html"), MainHtml(true, false, true, false));
        ConfigurationRoadTo5(DevTypes::KmbRg);
        QCOMPARE(Text("VersionText"), QStringLiteral("2.8.2858"));
        QCOMPARE(Text("DevText"), QStringLiteral("KMB-RG-7704W"));
        QVERIFY(!Shown("GBUpdateInfo"));
        for (const char* name : {"ImageInfo", "ImageOk", "ImageAtt"})
            QVERIFY(!Shown(name));
        QCOMPARE(static_cast<TFPage5*>(Page5())->LastProbe(), QStringLiteral("CheckServiceAllow_KmbRg_2_8"));
        QCOMPARE(static_cast<TFPage5*>(Page5())->LastChain(), (QList<int>{7, 9, 10, 12}));
        QVERIFY(window->NextButton()->isVisible());
    }

    // While the permission probes wait for their pages, neither Next nor Back can be clicked; once the
    // chain is rewired, the verdict's buttons appear.
    void navigationWaitsForTheProbes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("kma-rg, page by page") << QString(DevTypes::KmaRg);
        QTest::newRow("kmb-rg 2.8, main.html flags") << QString(DevTypes::KmbRg);
    }
    void navigationWaitsForTheProbes()
    {
        QFETCH(QString, type);
        web->Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7704W")));
        web->Page(QStringLiteral("/devinfo.cmd"),
                  KmbDevinfo(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")));
        web->Page(QStringLiteral("/main.html"), MainHtml(true, true, true, false));
        QStringList clickable;
        web->onFetch = [&](const QString& target) {
            if (window->NextButton()->isVisible() || window->BackButton()->isVisible())
                clickable << target;
        };
        ConfigurationRoadTo5(type);
        QVERIFY2(clickable.isEmpty(), qPrintable(clickable.join(QLatin1Char(' '))));
        QVERIFY(web->targets.size() >= 1);
        QVERIFY(window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 7);
    }

    // A second entry whose page holds no version line (the once-per-run info.html fallback is spent)
    // still offers Back.
    void noVersionLineStillOffersBack()
    {
        web->Page(QStringLiteral("/devinfo.cmd"), SoftNotFound());
        web->Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMB-RG-7704W"), QStringLiteral("3.0.12")));
        web->Page(QStringLiteral("/main.html"), MainHtml(true, true, false, true));
        ConfigurationRoadTo5(DevTypes::KmbRg);
        QCOMPARE(Text("VersionText"), QStringLiteral("3.0.12"));
        QVERIFY(window->NextButton()->isVisible());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 7);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 5);
        QCOMPARE(Text("VersionText"), QString());
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QVERIFY(session->CurPage < 5);
    }

    // Back from page 7 and Next again: the same chain of pages, the WiFi page included.
    void reenteringPage5KeepsTheChainOfTheSameTerminal()
    {
        web->Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7702W")));
        ConfigurationRoadTo5(DevTypes::KmaRg);
        const QList<int> first = static_cast<TFPage5*>(Page5())->LastChain();
        QVERIFY(first.contains(10));
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 7);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 5);
        QCOMPARE(static_cast<TFPage5*>(Page5())->LastChain(), first);
        QList<int> walked{7};
        while (walked.last() != first.last() && walked.size() < 16)
            walked << session->NavLinks[walked.last()].Next.Target;
        QCOMPARE(walked, first);
        QVERIFY(window->NextButton()->isVisible());
    }

    void unreachableTerminalOffersOnlyBack()
    {
        web->Unreachable();
        ConfigurationRoadTo5(DevTypes::KmaRg);
        QCOMPARE(dialogs.boxes,
                 QStringList{QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться к "
                                            "устройству\nПроверьте правильность подключения и повторите "
                                            "попытку")});
        // The run has ended: the page says so instead of a request under way, and Back leads out.
        QVERIFY(Text("AttText").startsWith(QStringLiteral("Данные терминала не получены.")));
        QVERIFY(Shown("ImageAtt"));
        QVERIFY(!Shown("ImageInfo"));
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QVERIFY(session->CurPage < 5);
    }

    // A type whose first page the terminal does not serve: the refusal's box, then the page says what
    // happened and what the terminal is, Back leads out, and the right type then identifies it.
    void aTypeWhoseFirstPageDoesNotAnswerEndsWithItsFailure()
    {
        web->Page(QStringLiteral("/devinfo.cmd"), KmbDevinfo(QStringLiteral("KMB-2 7700"), QStringLiteral("2.2.2858")));
        ConfigurationRoadTo5(DevTypes::KmaRgRevB);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes[0].startsWith(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException)")));
        QVERIFY2(Text("AttText").contains(QStringLiteral("KMB-2")), qPrintable(Text("AttText")));
        QVERIFY(Text("AttText") != QStringLiteral("Идет запрос данных..."));
        QVERIFY(Shown("ImageAtt"));
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QVERIFY(session->CurPage < 5);

        dialogs.Clear();
        ConfigurationRoadTo5(DevTypes::Kmb2);
        QCOMPARE(session->CurPage, 5);
        QCOMPARE(Text("DevText"), QStringLiteral("KMB-2 7700"));
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.join(u'\n')));
        QVERIFY(window->NextButton()->isVisible());
    }

    // A terminal of another type answers: page 5 names it and asks; only a yes goes on.
    void aTerminalOfAnotherTypeIsAskedAbout_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no: only Back") << false;
        QTest::newRow("yes: goes on") << true;
    }
    void aTerminalOfAnotherTypeIsAskedAbout()
    {
        QFETCH(bool, answer);
        web->Page(QStringLiteral("/devinfo.cmd"), KmbDevinfo(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339")));
        web->Page(QStringLiteral("/main.html"), MainHtml(true, true, true, true));
        dialogs.answer = answer;
        ConfigurationRoadTo5(DevTypes::Kmb2);
        QCOMPARE(session->CurPage, 5);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes[0].startsWith(QStringLiteral("Другой тип терминала: Терминал похож на KMB-RG (модель "
                                                            "«KMB-RG 7702W»), а выбран тип KMB-2.")),
                 qPrintable(dialogs.boxes[0]));
        QCOMPARE(dialogs.icons[0], DialogSink::Icon::Question);
        QCOMPARE(window->NextButton()->isVisible(), answer);
        QVERIFY(window->BackButton()->isVisible());
        if (answer) {
            // Entering the page again for the same terminal does not ask again.
            window->GoToPage(5, false);
            QCOMPARE(dialogs.boxes.size(), 1);
            QVERIFY(window->NextButton()->isVisible());
            return;
        }
        QVERIFY(Shown("ImageAtt") || !Shown("GBUpdateInfo"));
        QVERIFY(Text("AttText").contains(QStringLiteral("KMB-RG")));
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QVERIFY(session->CurPage < 5);
    }

    // The update road moved no adapter: the page says the PC must already be in the terminal's subnet,
    // and names the road that moves it. The configuration road keeps the page's own text.
    void unreachableTerminalOnTheUpdateRoadPointsToTheSubnet()
    {
        web->Unreachable();
        Pick(DevTypes::KmaRg);
        window->FMainPage1BtnUpdateClick();
        QCOMPARE(session->CurPage, 5);
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString note = Text("AttText");
        QVERIFY2(note.contains(QStringLiteral("компьютер уже должен иметь адрес в подсети терминала (%1, маска %2)")
                                   .arg(session->my_ip_addr, session->my_mask)),
                 qPrintable(note));
        QVERIFY(note.contains(QStringLiteral("«Настройка терминала»")));
        QVERIFY(Shown("ImageAtt"));
        QVERIFY(window->BackButton()->isVisible());
    }

    // A terminal that answers, but too slowly for identification as a whole: the run ends with its own
    // box and only Back, and the pages after page 5 run without the budget.
    void slowTerminalEndsIdentificationAtItsBudget()
    {
        web->Page(QStringLiteral("/devinfo.cmd"),
                  KmbDevinfo(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")));
        web->Page(QStringLiteral("/main.html"), MainHtml(true, true, true, false));
        web->budgetRunsOutAt = QStringLiteral("/main.html");
        ConfigurationRoadTo5(DevTypes::KmbRg);
        QCOMPARE(web->targets, (QStringList{QStringLiteral("/devinfo.cmd"), QStringLiteral("/main.html")}));
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Терминал не отвечает: Терминал не ответил полностью за "
                                                           "90 с.\nПроверьте подключение и повторите попытку.")});
        QCOMPARE(web->budgets, (QList<int>{90000, 0}));
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QVERIFY(session->CurPage < 5);
    }

    void updateRoadAsksBeforeCrossingVersionLines_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no stays") << false;
        QTest::newRow("yes goes on") << true;
    }
    void updateRoadAsksBeforeCrossingVersionLines()
    {
        QFETCH(bool, answer);
        web->Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMA-RG-7702"), QStringLiteral("3.9.1.1")));
        Pick(DevTypes::KmaRgRevB);
        window->FMainPage1BtnUpdateClick();
        QCOMPARE(session->CurPage, 5);
        QVERIFY(!window->NextButton()->isVisible());
        QCOMPARE(Text("AttText"), QStringLiteral("Неоходимо обновить ПО до версии 3.14.2.22"));
        QCOMPARE(Text("VersionText"), QStringLiteral("3.9.1.1"));
        dialogs.boxes.clear();
        dialogs.answer = answer;
        QTest::mouseClick(On5<QPushButton>("BtnUpdate"), Qt::LeftButton);
        QCOMPARE(
            dialogs.boxes.value(0),
            QStringLiteral("Обновление ПО: При переходе с версии 3.9 на 3.14 параметры устройства будут установлены "
                           "в значения по умочанию.\nПродолжить?"));
        QCOMPARE(session->CurPage, answer ? 6 : 5);
        QCOMPARE(session->Device->ResetToDefaults, answer);
    }

    void rollBackIsOfferedOnTheUpdateRoad()
    {
        web->Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMA-RG-7702"), QStringLiteral("3.15.0.0")));
        Pick(DevTypes::KmaRgRevB);
        window->FMainPage1BtnUpdateClick();
        QCOMPARE(On5<QPushButton>("BtnUpdate")->text(), QStringLiteral("Откатить"));
        QVERIFY(On5<QPushButton>("BtnUpdate")->isEnabled());
        QVERIFY(Shown("ImageOk"));
        dialogs.boxes.clear();
        QTest::mouseClick(On5<QPushButton>("BtnUpdate"), Qt::LeftButton);
        // No crossing question (page 6 then starts the update, which has no packages here).
        QVERIFY(!dialogs.boxes.join(u'\n').contains(QStringLiteral("При переходе")));
        QCOMPARE(session->CurPage, 6);
    }

    void closingDisconnectsTheWebClient()
    {
        window->FormClose();
        QCOMPARE(web->disconnects, 1);
    }
};

QTEST_MAIN(Page5Test)
#include "Page5Test.moc"
