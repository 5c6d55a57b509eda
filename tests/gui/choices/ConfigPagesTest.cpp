#include "RecordingDialogs.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "WindowRig.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/identify/ServicePermissions.h"
#include "core/configure/choices/ChoiceRules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class ConfigPagesTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    template <typename T> T* On(int page, const char* name)
    {
        T* w = window->Page(page)->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s on page %d", name, page);
        return w;
    }
    bool Shown(QWidget* w) { return w->isVisibleTo(window.get()); }
    bool NextShown() { return window->NextButton()->isVisibleTo(window.get()); }
    TDevice& Device() { return *session->Device; }

    // The record as identification and the probes leave it, the chain rewired, and page 7 entered.
    void RoadTo7(const QString& type, bool phone, bool internet, bool wifi, bool p2p, bool portRoles = false)
    {
        auto* combo = window->Page(0)->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(type));
        Q_EMIT combo->activated(combo->currentIndex()); // what the user's pick sends
        window->FMainPage1BtnConfigClick();
        TDevice& d = session->EnsureDevice();
        d.HasPhone = phone;
        d.PhonePorts = phone ? 2 : 0;
        d.UseInternet = internet;
        d.HasWifi = wifi;
        d.UseP2p = p2p;
        d.UsePortRoles = portRoles;
        d.Ssid = ChoiceRules::DefaultSsid(type); // as identification proposes it
        d.WifiSecMode = 3;
        ChaeckUsageAllPages(*session, *window);
        // Straight on to page 7 as page 5's Next does, without page 5's identification run.
        window->GoToPage(7, false);
    }
    void Next()
    {
        QVERIFY(NextShown());
        window->BtnNextClick();
    }
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    static void Leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }
    // The Delete key as X11 sends it: with the text U+007F.
    static void PressDelete(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QCoreApplication::sendEvent(w, &release);
    }
    static void SelectAll(QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); }
    // Keys as a user presses them, one token each: "ctrl+a", "del", "bs", "home", "end", "left",
    // "right", "shift+left", "shift+right", "shift+home", "shift+end", "tab"; anything else is typed.
    static void Press(QWidget* w, const QStringList& keys)
    {
        static const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
            {QStringLiteral("ctrl+a"), {Qt::Key_A, Qt::ControlModifier}},
            {QStringLiteral("bs"), {Qt::Key_Backspace, Qt::NoModifier}},
            {QStringLiteral("home"), {Qt::Key_Home, Qt::NoModifier}},
            {QStringLiteral("end"), {Qt::Key_End, Qt::NoModifier}},
            {QStringLiteral("left"), {Qt::Key_Left, Qt::NoModifier}},
            {QStringLiteral("right"), {Qt::Key_Right, Qt::NoModifier}},
            {QStringLiteral("shift+left"), {Qt::Key_Left, Qt::ShiftModifier}},
            {QStringLiteral("shift+right"), {Qt::Key_Right, Qt::ShiftModifier}},
            {QStringLiteral("shift+home"), {Qt::Key_Home, Qt::ShiftModifier}},
            {QStringLiteral("shift+end"), {Qt::Key_End, Qt::ShiftModifier}},
        };
        for (const QString& k : keys) {
            if (k == QLatin1String("del"))
                PressDelete(w);
            else if (named.contains(k))
                QTest::keyClick(w, named[k].first, named[k].second);
            else
                QTest::keyClicks(w, k);
        }
    }
    // Text put on the clipboard and pasted with Ctrl+V, as a user pastes.
    static void Paste(QWidget* w, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    }

private Q_SLOTS:
    void init() { QVERIFY(OpenWindow()); }
    void cleanup() { CloseWindow(); }

    void portRolesLayoutsPerType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("portRoles");
        QTest::addColumn<QString>("panel");     // picture shown
        QTest::addColumn<QStringList>("lists"); // lists shown, phone 1, phone 2, LAN 1 to 4
        QTest::addColumn<QList<int>>("shown");  // their selection
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QList<int>>("lanRole"); // copied into the record
        QStringList standard{"PhoneBox0", "PhoneBox1", "LanBox0", "LanBox1", "LanBox2", "LanBox3"};
        QStringList revC{"PhoneBoxC1", "PhoneBoxC2", "LanBoxC1", "LanBoxC2", "LanBoxC3", "LanBoxC4"};
        QTest::newRow("KMA-RG") << DevTypes::KmaRg << false << "ImageKmaRevA" << standard
                                << QList<int>{0, 0, 0, 0, 1, 1} << QList<bool>{true, true, false, true, true, true}
                                << QList<int>{0, 0, 1, 1};
        QTest::newRow("KMA-RG:rev.B") << DevTypes::KmaRgRevB << false << "ImageKmaRevA" << standard
                                      << QList<int>{0, 0, 0, 0, 1, 1}
                                      << QList<bool>{true, true, false, true, true, true} << QList<int>{0, 0, 1, 1};
        QTest::newRow("KMB-RG") << DevTypes::KmbRg << false << "ImageKmaRevA" << standard
                                << QList<int>{0, 0, 0, 0, 0, 0} << QList<bool>{true, true, false, false, false, false}
                                << QList<int>{0, 0, 1, 1};
        QTest::newRow("KMB-RG roles") << DevTypes::KmbRg << true << "ImageKmaRevA" << standard
                                      << QList<int>{0, 0, 0, 0, 1, 1} << QList<bool>{true, true, true, true, true, true}
                                      << QList<int>{0, 0, 1, 1};
        QTest::newRow("KMB-RG:rev.B") << DevTypes::KmbRgRevB << false << "ImageKmaRevA" << standard
                                      << QList<int>{0, 0, 0, 0, 0, 0}
                                      << QList<bool>{true, true, false, false, false, false} << QList<int>{0, 0, 1, 1};
        QTest::newRow("KMB-RG:rev.C") << DevTypes::KmbRgRevC << false << "ImageKmbRevC" << revC
                                      << QList<int>{0, 0, 0, 0, 0, 0}
                                      << QList<bool>{true, true, false, false, false, false} << QList<int>{0, 0, 0, 0};
        QTest::newRow("KMB-2") << DevTypes::Kmb2 << false << "ImageKmb2" << QStringList{"LanBox0", "LanBox2"}
                               << QList<int>{1, 0} << QList<bool>{false, false} << QList<int>{0, 0, 1, 1};
    }
    void portRolesLayoutsPerType()
    {
        QFETCH(QString, type);
        QFETCH(bool, portRoles);
        QFETCH(QString, panel);
        QFETCH(QStringList, lists);
        QFETCH(QList<int>, shown);
        QFETCH(QList<bool>, enabled);
        QFETCH(QList<int>, lanRole);
        RoadTo7(type, type != DevTypes::Kmb2, true, type != DevTypes::Kmb2, true, portRoles);
        QCOMPARE(session->CurPage, 7);
        for (const char* picture : {"ImageKmaRevA", "ImageKmb2", "ImageKmbRevC"})
            QCOMPARE(Shown(On<QLabel>(7, picture)), panel == QLatin1String(picture));
        int visibleLists = 0;
        for (auto* box : window->Page(7)->findChildren<QComboBox*>())
            visibleLists += Shown(box) ? 1 : 0;
        QCOMPARE(visibleLists, lists.size());
        for (qsizetype i = 0; i < lists.size(); ++i) {
            auto* box = On<QComboBox>(7, lists[i].toLatin1().constData());
            QVERIFY2(Shown(box), qPrintable(lists[i]));
            QCOMPARE(box->currentIndex(), shown[i]);
            QCOMPARE(box->isEnabled(), enabled[i]);
        }
        QCOMPARE(QList<int>(Device().LanRole.begin(), Device().LanRole.end()), lanRole);
        QCOMPARE(Device().DcTcpPortMin, QStringLiteral("1234"));
        QCOMPARE(Device().DcUdpPortMin, QStringLiteral("1235"));
        const QString notice = On<QPlainTextEdit>(7, "Memo1")->toPlainText();
        QCOMPARE(notice.contains(QStringLiteral("но можете сделать это самостоятельно")), type.startsWith(u"KMA"));
        if (type == DevTypes::Kmb2) {
            QVERIFY(session->NavLinks[8].Next == (NavLink{true, 11}));
            QVERIFY(session->NavLinks[11].Back == (NavLink{true, 8}));
        }
    }

    void portRoleChangesWriteTheRecordAndBackKeepsThem()
    {
        RoadTo7(DevTypes::KmaRg, true, true, true, true);
        auto* lan4 = On<QComboBox>(7, "LanBox3");
        auto* phone2 = On<QComboBox>(7, "PhoneBox1");
        lan4->setFocus();
        QTest::keyClick(lan4, Qt::Key_Down);   // STB -> VoIP
        QTest::keyClick(phone2, Qt::Key_Down); // X -> Тел
        QCOMPARE(Device().LanRole[3], 2);
        QCOMPARE(Device().PhoneRole[1], 1);
        Next(); // page 8
        Device().DcTcpPortMin = QStringLiteral("7");
        window->BtnReturnClick();
        QCOMPARE(session->CurPage, 7);
        QCOMPARE(lan4->currentIndex(), 2);
        QCOMPARE(Device().DcTcpPortMin, QStringLiteral("7")); // Back copies and resets nothing
        window->GoToPage(7, false);                           // forward again, as after a new identification
        QCOMPARE(Device().DcTcpPortMin, QStringLiteral("1234"));
        QCOMPARE(Device().LanRole[3], 2);
    }

    void withoutTelephonyThePhoneListsAreOff()
    {
        RoadTo7(DevTypes::KmaRg, false, true, true, true);
        Device().PhoneRole = {1, 1};
        window->GoToPage(7, false);
        QVERIFY(!On<QComboBox>(7, "PhoneBox0")->isEnabled());
        QVERIFY(!On<QComboBox>(7, "PhoneBox1")->isEnabled());
        QCOMPARE(Device().PhoneRole[0], 1);
    }

    void loginPlaceholders()
    {
        RoadTo7(DevTypes::KmbRg, false, true, false, false);
        Next();
        QCOMPARE(session->CurPage, 8);
        QCOMPARE(Device().PppoeLogin, QStringLiteral("login"));
        QCOMPARE(Device().PppoePass, QStringLiteral("password"));
        auto* login = On<QLineEdit>(8, "LoginEdit");
        auto* pass = On<QLineEdit>(8, "PassEdit");
        QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(login, &tabIn);
        QCOMPARE(login->text(), QStringLiteral("login")); // Tab leaves the placeholder
        QTest::mouseClick(login, Qt::LeftButton);
        QCOMPARE(login->text(), QString());
        QCOMPARE(Device().PppoeLogin, QString());
        Type(login, QStringLiteral("ivanov"));
        QCOMPARE(Device().PppoeLogin, QStringLiteral("ivanov"));
        QTest::mouseClick(pass, Qt::LeftButton);
        QCOMPARE(Device().PppoePass, QString());
        Leave(pass);
        QCOMPARE(pass->text(), QStringLiteral("password"));
        QCOMPARE(Device().PppoePass, QStringLiteral("password"));
        login->setText(QStringLiteral("login"));
        QTest::mouseClick(login, Qt::LeftButton); // a typed "login" goes like the placeholder
        QCOMPARE(Device().PppoeLogin, QString());
        Leave(login);
        QCOMPARE(Device().PppoeLogin, QStringLiteral("login"));
        On<QCheckBox>(8, "CBHidePass")->setChecked(true);
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
    }

    // A refused character on KMA-RG opens a box, which takes the window's focus; the field keeps what the
    // user had (or stays empty) and typing goes on from there, not after a placeholder put back.
    void refusedCharacterKeepsTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password, first key refused") << "PassEdit" << "" << "abc";
        QTest::newRow("password, after letters") << "PassEdit" << "x1" << "x1abc";
        QTest::newRow("login, first key refused") << "LoginEdit" << "" << "abc";
        QTest::newRow("login, after letters") << "LoginEdit" << "ivanov" << "ivanovabc";
    }
    void refusedCharacterKeepsTheField()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        RoadTo7(DevTypes::KmaRg, false, true, false, false);
        Next();
        QCOMPARE(session->CurPage, 8);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* edit = On<QLineEdit>(8, field.toLatin1().constData());
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->setFocus(Qt::MouseFocusReason);
        QCOMPARE(edit->text(), QString());
        QTest::keyClicks(edit, before);
        QWidget box; // what a real box does: comes up as a window of its own and takes the focus
        dialogs.whileShown = [&] {
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            box.hide();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        };
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QCoreApplication::sendEvent(edit, &cyrillic);
        dialogs.whileShown = nullptr;
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(edit->text(), before);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), expected);
        const TDevice& d = Device();
        QCOMPARE(field == QLatin1String("PassEdit") ? d.PppoePass : d.PppoeLogin, expected);
    }

    void telephonyNextRuleAndResets()
    {
        RoadTo7(DevTypes::KmaRg, true, false, false, false);
        QTest::keyClick(On<QComboBox>(7, "PhoneBox0"), Qt::Key_Down);
        QTest::keyClick(On<QComboBox>(7, "PhoneBox1"), Qt::Key_Down);
        Device().SipDomain = QStringLiteral("old");
        Next();
        QCOMPARE(session->CurPage, 9);
        QCOMPARE(On<QGroupBox>(9, "Phone1")->title(), QStringLiteral("Phone 0"));
        QVERIFY(!NextShown());
        auto* domain = On<QLineEdit>(9, "DomainEdit");
        QCOMPARE(domain->text(), QStringLiteral("old"));
        const char* fields[] = {"NumPhone0Edit", "Pass0Edit", "NumPhone1Edit", "Pass1Edit"};
        for (const char* f : fields) {
            Type(On<QLineEdit>(9, f), QStringLiteral("12"));
            QVERIFY2(NextShown() == (f == fields[3]), f);
        }
        QCOMPARE(Device().PhoneNumber[1], QStringLiteral("12"));
        Type(On<QLineEdit>(9, "NumPhone0Edit"), QStringLiteral("ab3")); // digits only
        QCOMPARE(Device().PhoneNumber[0], QStringLiteral("123"));
        domain->clear();
        QVERIFY(!NextShown());

        // Port 2 unused: its number becomes "101" and the domain is cleared even though port 1 is used.
        window->GoToPage(7, true);
        auto* phone2 = On<QComboBox>(7, "PhoneBox1");
        QTest::keyClick(phone2, Qt::Key_Up);
        Device().SipDomain = QStringLiteral("entered");
        window->GoToPage(9, false);
        QCOMPARE(Device().PhoneNumber[1], QStringLiteral("101"));
        QCOMPARE(Device().PhonePass[1], QString());
        QCOMPARE(Device().SipDomain, QString());
        QVERIFY(domain->isEnabled());
        QCOMPARE(domain->text(), QString());
        QVERIFY(!On<QLineEdit>(9, "NumPhone1Edit")->isEnabled());
        QVERIFY(!NextShown());
    }

    void telephonyCaptionsAndNoPortUsed()
    {
        RoadTo7(DevTypes::KmbRgRevC, true, false, true, false);
        Next();
        QCOMPARE(session->CurPage, 9);
        QCOMPARE(On<QGroupBox>(9, "Phone1")->title(), QStringLiteral("Phone 1"));
        QCOMPARE(On<QGroupBox>(9, "Phone2")->title(), QStringLiteral("Phone 2"));
        QVERIFY(NextShown());
        QVERIFY(!On<QLineEdit>(9, "DomainEdit")->isEnabled());
        QCOMPARE(Device().PhoneNumber[0], QStringLiteral("100"));
    }

    void wifiButtonFiltersAndKeyRules()
    {
        RoadTo7(DevTypes::KmbRg, false, false, true, false);
        Next();
        QCOMPARE(session->CurPage, 10);
        QVERIFY(NextShown());
        auto* name = On<QLineEdit>(10, "NameEdit");
        auto* mode = On<QComboBox>(10, "SecModeBox");
        auto* key = On<QLineEdit>(10, "KeyEdit");
        QVERIFY(!name->isEnabled());
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        QVERIFY(Device().WifiOn);
        QCOMPARE(Device().WifiSecName, QStringLiteral("WPA2"));
        QCOMPARE(name->text(), QStringLiteral("VORNA_KMB-RG"));
        QCOMPARE(mode->currentIndex(), 3);
        QCOMPARE(On<QGroupBox>(10, "GroupBox5")->title(), QStringLiteral("Выключить Wi-Fi"));
        QCOMPARE(On<QLabel>(10, "LabelInfo")->text(), QStringLiteral("Рекомендуемый"));
        QVERIFY(!NextShown());

        // The name filter: nothing but letters and digits first; "{" and Cyrillic nowhere.
        name->clear();
        Type(name, QStringLiteral("#"));
        QCOMPARE(name->text(), QString());
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Ошибка ввода: Недопустимый символ")});
        Type(name, QStringLiteral("a#,_{"));
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QCoreApplication::sendEvent(name, &cyrillic);
        QCOMPARE(name->text(), QStringLiteral("a#,_"));
        QCOMPARE(dialogs.boxes.size(), 3);
        Leave(name);
        QCOMPARE(Device().Ssid, QStringLiteral("a#,_"));

        Type(key, QStringLiteral("1234567"));
        QVERIFY(!NextShown()); // WPA2 takes 8
        Type(key, QStringLiteral("8"));
        QVERIFY(NextShown());
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Up); // WPA
        QTest::keyClick(mode, Qt::Key_Up); // WEP
        QCOMPARE(Device().WifiSecName, QStringLiteral("WEP"));
        key->clear();
        Type(key, QStringLiteral("1234"));
        QVERIFY(!NextShown());
        Type(key, QStringLiteral("5"));
        QVERIFY(NextShown()); // 5 or 13
        Type(key, QStringLiteral("6"));
        QVERIFY(!NextShown());
        QTest::mouseClick(On<QPushButton>(10, "KeyGenButton"), Qt::LeftButton);
        const QString generated = key->text();
        QCOMPARE(generated.size(), 5);
        QCOMPARE(Device().WifiKey, generated);
        QTest::mouseClick(On<QPushButton>(10, "KeyGenButton"), Qt::LeftButton);
        QVERIFY(key->text() != generated);

        QTest::keyClick(mode, Qt::Key_Up); // Выкл
        QCOMPARE(Device().WifiKey, QString());
        QVERIFY(!key->isEnabled());
        QCOMPARE(On<QLabel>(10, "LabelInfo")->text(), QStringLiteral("Отсутствует"));
        name->clear();
        QVERIFY(NextShown()); // no security needs no name

        QTest::keyClick(mode, Qt::Key_Down); // WEP again
        Type(key, QStringLiteral("abcdef"));
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        QVERIFY(!Device().WifiOn);
        QCOMPARE(Device().WifiKey, QString());
        QCOMPARE(Device().Ssid, QStringLiteral("a#,_"));
        QCOMPARE(Device().WifiSecMode, 1);
        QVERIFY(NextShown());
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        QCOMPARE(name->text(), QStringLiteral("a#,_"));
        QCOMPARE(mode->currentIndex(), 1);
        QCOMPARE(key->text(), QString());
        QVERIFY(!NextShown());
    }

    void portsCheckedWhileTyping()
    {
        RoadTo7(DevTypes::KmaRg, false, false, false, true);
        Next();
        QCOMPARE(session->CurPage, 11);
        auto* tcp = On<QLineEdit>(11, "TcpEdit");
        auto* tcpMax = On<QLineEdit>(11, "TcpEditMax");
        QCOMPARE(tcp->text(), QStringLiteral("1234"));
        QCOMPARE(tcpMax->text(), QStringLiteral("1234"));
        QCOMPARE(Device().DcUdpPortMax, QStringLiteral("1235"));
        tcp->clear();
        Type(tcp, QStringLiteral("5"));
        QCOMPARE(Device().DcTcpPortMin, QStringLiteral("5"));
        QCOMPARE(tcpMax->text(), QStringLiteral("5"));
        Type(tcp, QStringLiteral("0"));
        QCOMPARE(Device().DcTcpPortMax, QStringLiteral("50"));
        // Digits only, from either keyboard; the editing keys edit.
        QTest::keyClick(tcp, Qt::Key_7, Qt::KeypadModifier);
        QTest::keyClick(tcp, Qt::Key_A);
        QTest::keyClick(tcp, Qt::Key_Left);
        QTest::keyClick(tcp, Qt::Key_9);
        QCOMPARE(tcp->text(), QStringLiteral("5097"));
        QTest::keyClick(tcp, Qt::Key_Backspace);
        PressDelete(tcp);
        QCOMPARE(tcp->text(), QStringLiteral("50"));

        tcpMax->clear();
        Type(tcpMax, QStringLiteral("4"));
        QVERIFY(tcpMax->styleSheet().contains(QStringLiteral("background")));
        QVERIFY(!NextShown());
        Type(On<QLineEdit>(11, "UdpEditMax"), QStringLiteral("9"));
        QVERIFY(!NextShown()); // another pair in order does not let an inverted one through
        tcpMax->clear();
        Type(tcpMax, QStringLiteral("60"));
        QVERIFY(tcpMax->styleSheet().isEmpty());
        QVERIFY(NextShown());

        auto* torrent = On<QLineEdit>(11, "TcpUdpEdit");
        Type(torrent, QStringLiteral("70000"));
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Ошибочное значение: Неверно задан порт для uTorrent")});
        QCOMPARE(torrent->text(), QString());
        QCOMPARE(Device().TorrentPortMin, QString());
        auto* torrentMax = On<QLineEdit>(11, "TcpUdpEditMax");
        torrentMax->clear();
        Type(torrentMax, QStringLiteral("300")); // no minimum yet: kept, Next waits
        QCOMPARE(Device().TorrentPortMax, QStringLiteral("300"));
        QVERIFY(!NextShown());
        Type(torrentMax, QStringLiteral("000"));
        QCOMPARE(dialogs.boxes.last(), QStringLiteral("Ошибочное значение: Неверно задан MAX порт для uTorrent"));
        QCOMPARE(Device().TorrentPortMax, QString());
    }

    void summaryPerType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("labels"); // phone 1, phone 2, LAN 1 to 4; "-" hidden
        QTest::addColumn<QString>("caption");
        QTest::newRow("KMA-RG") << DevTypes::KmaRg << QStringList{"Тел", "X", "ПК", "ПК", "STB", "STB"} << "Phone 0";
        QTest::newRow("KMA-RG:rev.B") << DevTypes::KmaRgRevB << QStringList{"Тел", "X", "ПК", "ПК", "STB", "STB"}
                                      << "Phone 0";
        QTest::newRow("KMB-RG") << DevTypes::KmbRg << QStringList{"Тел", "X", " ", " ", " ", " "} << "Phone 0";
        QTest::newRow("KMB-RG:rev.B") << DevTypes::KmbRgRevB << QStringList{"Тел", "X", " ", " ", " ", " "}
                                      << "Phone 0";
        QTest::newRow("KMB-RG:rev.C") << DevTypes::KmbRgRevC << QStringList{"Тел", "X", " ", " ", " ", " "}
                                      << "Phone 1";
        QTest::newRow("KMB-2") << DevTypes::Kmb2 << QStringList{"-", "-", " ", "-", " ", "-"} << "Phone 0";
    }
    void summaryPerType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, labels);
        QFETCH(QString, caption);
        const bool kmb2 = type == DevTypes::Kmb2;
        RoadTo7(type, !kmb2, true, !kmb2, true);
        // Walk the chain the way a user does, typing on each page.
        QList<int> pages{7};
        if (!kmb2) {
            auto* phone1 = On<QComboBox>(7, type == DevTypes::KmbRgRevC ? "PhoneBoxC1" : "PhoneBox0");
            QTest::keyClick(phone1, Qt::Key_Down);
        }
        Next();
        pages << session->CurPage;
        Type(On<QLineEdit>(8, "LoginEdit"), QStringLiteral("-x")); // appended to the placeholder
        Next();
        pages << session->CurPage;
        if (!kmb2) {
            Type(On<QLineEdit>(9, "DomainEdit"), QStringLiteral("sip.example"));
            Type(On<QLineEdit>(9, "NumPhone0Edit"), QStringLiteral("5551"));
            Type(On<QLineEdit>(9, "Pass0Edit"), QStringLiteral("pw"));
            Next();
            pages << session->CurPage;
            QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
            Type(On<QLineEdit>(10, "KeyEdit"), QStringLiteral("12345678"));
            Next();
            pages << session->CurPage;
        }
        Type(On<QLineEdit>(11, "TcpUdpEdit"), QStringLiteral("6881"));
        Next();
        pages << session->CurPage;
        QCOMPARE(pages, kmb2 ? QList<int>({7, 8, 11, 12}) : QList<int>({7, 8, 9, 10, 11, 12}));

        const bool revC = type == DevTypes::KmbRgRevC;
        const QStringList names =
            revC ? QStringList{"LabelCPh1", "LabelCPh2", "LabelCLan1", "LabelCLan2", "LabelCLan3", "LabelCLan4"}
                 : QStringList{"Ph0Label", "Ph1Label", "LanP0Label", "LanP1Label", "LanP2Label", "LanP3Label"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto* label = On<QLabel>(12, names[i].toLatin1().constData());
            QCOMPARE(Shown(label), labels[i] != QLatin1String("-"));
            if (labels[i] != QLatin1String("-"))
                QCOMPARE(label->text(), labels[i]);
        }
        QCOMPARE(Shown(On<QWidget>(12, "PanelKmbRevC")), revC);
        QCOMPARE(On<QGroupBox>(12, "GroupPhone0")->title(), caption);
        QCOMPARE(On<QLineEdit>(12, "LoginEdit")->text(), QStringLiteral("login-x"));
        QCOMPARE(On<QLineEdit>(12, "TcpUdpEdit")->text(), QStringLiteral("6881..6881"));
        QCOMPARE(On<QLineEdit>(12, "TcpEdit")->text(), QStringLiteral("1234..1234"));
        QCOMPARE(On<QLineEdit>(12, "PassEdit")->echoMode(), QLineEdit::Password);
        if (!kmb2) {
            QCOMPARE(On<QLineEdit>(12, "NumPhone0Edit")->text(), QStringLiteral("5551"));
            QVERIFY(!On<QLineEdit>(12, "NumPhone1Edit")->isEnabled());
            QCOMPARE(On<QLineEdit>(12, "DomainEdit")->text(), QStringLiteral("sip.example"));
            QCOMPARE(On<QLineEdit>(12, "SecurityName")->text(), QStringLiteral("WPA2"));
            QCOMPARE(On<QLineEdit>(12, "KeyEdit")->text(), QStringLiteral("12345678"));
            QVERIFY(On<QLineEdit>(12, "NameEdit")->isEnabled());
        }
    }

    // The widest port ranges the P2P page takes are shown whole on every type's summary, not elided.
    void summaryShowsTheWidestRangesWhole_data()
    {
        QTest::addColumn<QString>("type");
        for (const auto& info : TerminalTypes())
            QTest::newRow(qPrintable(info.type)) << QString(info.type);
    }
    void summaryShowsTheWidestRangesWhole()
    {
        QFETCH(QString, type);
        const bool kmb2 = type == DevTypes::Kmb2;
        RoadTo7(type, !kmb2, true, !kmb2, true);
        TDevice& d = Device();
        d.TorrentPortMin = d.TorrentPortMax = QStringLiteral("65535");
        d.DcTcpPortMin = d.DcTcpPortMax = QStringLiteral("65535");
        d.DcUdpPortMin = QStringLiteral("60000");
        d.DcUdpPortMax = QStringLiteral("65535");
        window->GoToPage(12, false);
        QCoreApplication::processEvents();
        const std::pair<const char*, QString> fields[] = {{"TcpUdpEdit", QStringLiteral("65535..65535")},
                                                         {"TcpEdit", QStringLiteral("65535..65535")},
                                                         {"UdpEdit", QStringLiteral("60000..65535")}};
        for (const auto& [name, value] : fields) {
            auto* edit = On<QLineEdit>(12, name);
            QVERIFY2(Shown(edit), name);
            QCOMPARE(edit->text(), value);
            QVERIFY2(edit->fontMetrics().horizontalAdvance(value) < edit->contentsRect().width(), name);
        }
    }

    void summaryKeepsWifiTextsGreyedWhenOff()
    {
        RoadTo7(DevTypes::KmaRg, false, false, true, false);
        Next();
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        Type(On<QLineEdit>(10, "KeyEdit"), QStringLiteral("12345678"));
        Next();
        QCOMPARE(session->CurPage, 12);
        auto* name = On<QLineEdit>(12, "NameEdit");
        QCOMPARE(name->text(), QStringLiteral("VORNA_KMA-RG"));
        QVERIFY(!Shown(On<QLabel>(12, "Ph0Label"))); // no telephony: hidden, not "X"
        QCOMPARE(On<QLineEdit>(12, "UdpEdit")->text(), QStringLiteral("1235.."));
        window->BtnReturnClick();
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        Next();
        QVERIFY(!name->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("VORNA_KMA-RG"));
    }

    // Another terminal after a KMB-2: its page 7 starts from its own layout, LAN 1 the PC's and disabled,
    // the other LAN lists open, not from the KMB-2's display selections.
    void aNewTerminalStartsPortRolesFromItsOwnLayout()
    {
        RoadTo7(DevTypes::Kmb2, false, true, false, true);
        QCOMPARE(On<QComboBox>(7, "LanBox0")->currentIndex(), 1); // the KMB-2's display: "STB"
        window->GoToPage(0, true);
        RoadTo7(DevTypes::KmaRg, true, true, true, true);
        QCOMPARE(session->CurPage, 7);
        const char* lists[] = {"LanBox0", "LanBox1", "LanBox2", "LanBox3"};
        const int shown[] = {0, 0, 1, 1};
        const bool enabled[] = {false, true, true, true};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(On<QComboBox>(7, lists[i])->currentIndex(), shown[i]);
            QVERIFY2(On<QComboBox>(7, lists[i])->isEnabled() == enabled[i], lists[i]);
        }
        QVERIFY(On<QComboBox>(7, "PhoneBox0")->isEnabled());
        QCOMPARE(Device().LanRole[0], 0);
        // The user's own choices stay on Back and forward again within the same terminal.
        QTest::keyClick(On<QComboBox>(7, "LanBox1"), Qt::Key_Down);
        window->GoToPage(7, false);
        QCOMPARE(Device().LanRole[1], 1);
    }

    // A KMB-2 that may not forward ports never shows page 11: nothing is taken that would not be written.
    void kmb2WithoutPortForwardingLeadsPastThePortsPage()
    {
        RoadTo7(DevTypes::Kmb2, false, true, false, false);
        Next();
        QCOMPARE(session->CurPage, 8);
        Next();
        QCOMPARE(session->CurPage, 12);
        for (const char* field : {"TcpUdpEdit", "TcpEdit", "UdpEdit"})
            QVERIFY2(!On<QLineEdit>(12, field)->isEnabled(), field);
        window->BtnReturnClick();
        QCOMPARE(session->CurPage, 8);
    }

    // A phone port marked used after the telephony page saw it unused starts with an empty number, not
    // with the "101" kept for an unused port.
    void aPhonePortThatBecomesUsedStartsWithAnEmptyNumber()
    {
        RoadTo7(DevTypes::KmaRg, true, false, false, false);
        QTest::keyClick(On<QComboBox>(7, "PhoneBox0"), Qt::Key_Down);
        Next();
        QCOMPARE(session->CurPage, 9);
        QCOMPARE(Device().PhoneNumber[1], QStringLiteral("101"));
        Type(On<QLineEdit>(9, "DomainEdit"), QStringLiteral("sip.example"));
        Type(On<QLineEdit>(9, "NumPhone0Edit"), QStringLiteral("5551"));
        Type(On<QLineEdit>(9, "Pass0Edit"), QStringLiteral("pw"));
        QVERIFY(NextShown());
        window->BtnReturnClick();
        QCOMPARE(session->CurPage, 7);
        QTest::keyClick(On<QComboBox>(7, "PhoneBox1"), Qt::Key_Down);
        Next();
        QCOMPARE(On<QLineEdit>(9, "NumPhone1Edit")->text(), QString());
        QCOMPARE(Device().PhoneNumber[1], QString());
        QCOMPARE(Device().PhoneNumber[0], QStringLiteral("5551"));
        QVERIFY(!NextShown());
        Type(On<QLineEdit>(9, "NumPhone1Edit"), QStringLiteral("5552"));
        Type(On<QLineEdit>(9, "Pass1Edit"), QStringLiteral("pw2"));
        QVERIFY(NextShown());
        QCOMPARE(Device().PhoneNumber[1], QStringLiteral("5552"));
    }

    // A maximum copied from its minimum is corrected with the keyboard alone.
    void portFieldsTakeEditingKeys_data()
    {
        QTest::addColumn<QStringList>("keys"); // pressed in the maximum field holding "6881"
        QTest::addColumn<QString>("max");
        QTest::newRow("select all, type") << QStringList{"ctrl+a", "6900"} << "6900";
        QTest::newRow("end, backspace") << QStringList{"end", "bs", "5"} << "6885";
        QTest::newRow("home, delete") << QStringList{"home", "del", "7"} << "7881";
        QTest::newRow("shift+arrow selects") << QStringList{"home", "shift+right", "7"} << "7881";
        QTest::newRow("arrows move") << QStringList{"end", "left", "left", "del", "9"} << "6891";
        QTest::newRow("shift+home, letters refused") << QStringList{"end", "shift+home", "x9999"} << "9999";
    }
    void portFieldsTakeEditingKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, max);
        RoadTo7(DevTypes::KmaRg, false, false, false, true);
        Next();
        QCOMPARE(session->CurPage, 11);
        auto* min = On<QLineEdit>(11, "TcpUdpEdit");
        auto* maxEdit = On<QLineEdit>(11, "TcpUdpEditMax");
        QTest::mouseClick(min, Qt::LeftButton);
        QTest::keyClicks(min, QStringLiteral("6881"));
        QCOMPARE(maxEdit->text(), QStringLiteral("6881"));
        QTest::mouseClick(maxEdit, Qt::LeftButton);
        Press(maxEdit, keys);
        QCOMPARE(maxEdit->text(), max);
        QCOMPARE(Device().TorrentPortMax, max);
        QCOMPARE(Device().TorrentPortMin, QStringLiteral("6881"));
        QVERIFY(NextShown());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // Next waits for every pair to be in order; a maximum left red turns back when it is emptied.
    void portsNextFollowsEveryPair()
    {
        RoadTo7(DevTypes::KmaRg, false, false, false, true);
        Next();
        auto* tcpMax = On<QLineEdit>(11, "TcpEditMax");
        auto* udpMax = On<QLineEdit>(11, "UdpEditMax");
        QVERIFY(NextShown());
        QTest::mouseClick(tcpMax, Qt::LeftButton);
        Press(tcpMax, {QStringLiteral("ctrl+a"), QStringLiteral("1000")});
        QVERIFY(!tcpMax->styleSheet().isEmpty());
        QVERIFY(!NextShown());
        QTest::mouseClick(udpMax, Qt::LeftButton);
        Press(udpMax, {QStringLiteral("ctrl+a"), QStringLiteral("2000")});
        QVERIFY(!NextShown()); // the DC++ TCP range is still inverted
        QTest::mouseClick(tcpMax, Qt::LeftButton);
        Press(tcpMax, {QStringLiteral("ctrl+a"), QStringLiteral("del")});
        QCOMPARE(tcpMax->text(), QString());
        QVERIFY(tcpMax->styleSheet().isEmpty());
        QVERIFY(!NextShown()); // a minimum without its maximum
        QTest::keyClicks(tcpMax, QStringLiteral("1300"));
        QVERIFY(NextShown());
        QCOMPARE(Device().DcTcpPortMax, QStringLiteral("1300"));
        // Entered again with an inverted range in the record: Next stays hidden.
        Device().DcUdpPortMax = QStringLiteral("7");
        window->GoToPage(11, false);
        QVERIFY(!NextShown());
        QVERIFY(!udpMax->styleSheet().isEmpty());
    }

    void wifiKeyTakesWhatTheTerminalTakes_data()
    {
        QTest::addColumn<int>("mode"); // list index
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        const QString hex26 = QStringLiteral("0123456789abcdefABCDEF0123");
        const QString hex64 = QString(hex26 + hex26 + QStringLiteral("0123456789ab"));
        QTest::newRow("WEP 5") << 1 << "ab#de" << true;
        QTest::newRow("WEP 6") << 1 << "abcdef" << false;
        QTest::newRow("WEP 13") << 1 << "abcdefghijk;m" << true;
        QTest::newRow("WEP 10 hex") << 1 << "0123456789" << true;
        QTest::newRow("WEP 10 not hex") << 1 << "012345678g" << false;
        QTest::newRow("WEP 26 hex") << 1 << hex26 << true;
        QTest::newRow("WEP 14") << 1 << "abcdefghijklmn" << false;
        QTest::newRow("WPA 7") << 2 << "1234567" << false;
        QTest::newRow("WPA2 8") << 3 << "1234 678" << true;
        QTest::newRow("WPA2 63") << 3 << QString(63, u'k') << true;
        QTest::newRow("WPA2 64 not hex") << 3 << QString(64, u'k') << false;
        QTest::newRow("WPA2 64 hex") << 3 << hex64 << true;
        QTest::newRow("WPA2 70 typed") << 3 << QString(70, u'x') << false;
        QTest::newRow("WPA and WPA2 63") << 4 << QString(63, u'~') << true;
    }
    void wifiKeyTakesWhatTheTerminalTakes()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, valid);
        RoadTo7(DevTypes::KmbRg, false, false, true, false);
        Next();
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        auto* modes = On<QComboBox>(10, "SecModeBox");
        modes->setFocus();
        while (modes->currentIndex() > mode)
            QTest::keyClick(modes, Qt::Key_Up);
        while (modes->currentIndex() < mode)
            QTest::keyClick(modes, Qt::Key_Down);
        QCOMPARE(Device().WifiSecMode, mode);
        auto* keyEdit = On<QLineEdit>(10, "KeyEdit");
        QTest::mouseClick(keyEdit, Qt::LeftButton);
        QTest::keyClicks(keyEdit, key);
        QCOMPARE(NextShown(), valid);
        QCOMPARE(Device().WifiKey, keyEdit->text());
        QVERIFY(Device().WifiKey.size() <= 64);
    }

    // Pasted text passes the name rule as typed text does; Delete deletes.
    void wifiNameTakesPastesAndEditingKeys()
    {
        RoadTo7(DevTypes::KmbRg, false, false, true, false);
        Next();
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        auto* name = On<QLineEdit>(10, "NameEdit");
        Type(On<QLineEdit>(10, "KeyEdit"), QStringLiteral("12345678"));
        QTest::mouseClick(name, Qt::LeftButton);
        SelectAll(name);
        Paste(name, QStringLiteral("Сеть дом"));
        QCOMPARE(name->text(), QStringLiteral("VORNA_KMB-RG"));
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Ошибка ввода: Недопустимый символ")});
        QTest::keyClick(name, Qt::Key_End);
        Paste(name, QStringLiteral(".home"));
        QCOMPARE(name->text(), QStringLiteral("VORNA_KMB-RG.home"));
        // Delete, sent as X11 sends it, deletes and says nothing.
        QTest::keyClick(name, Qt::Key_Home);
        PressDelete(name);
        QCOMPARE(name->text(), QStringLiteral("ORNA_KMB-RG.home"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(NextShown());
        // A paste that leaves a character in front that may not open a name: Next waits for a fix.
        SelectAll(name);
        Paste(name, QStringLiteral("#net"));
        QCOMPARE(name->text(), QStringLiteral("#net"));
        QVERIFY(!NextShown());
        QTest::keyClick(name, Qt::Key_Home);
        QTest::keyClicks(name, QStringLiteral("a"));
        QCOMPARE(name->text(), QStringLiteral("a#net"));
        QVERIFY(NextShown());
        Leave(name);
        QCOMPARE(Device().Ssid, QStringLiteral("a#net"));
        QCOMPARE(dialogs.boxes.size(), 1);
    }

    // Next follows whether the input is valid: on entering the page again and on switching WiFi on.
    void wifiNextFollowsTheInputOnEntryAndSwitch()
    {
        RoadTo7(DevTypes::KmbRg, false, false, true, false);
        Next();
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton);
        auto* modes = On<QComboBox>(10, "SecModeBox");
        modes->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(modes, Qt::Key_Up);
        QCOMPARE(modes->currentText(), QStringLiteral("Выкл"));
        QVERIFY(NextShown());
        Next();
        QCOMPARE(session->CurPage, 12);
        window->BtnReturnClick();
        QCOMPARE(session->CurPage, 10);
        QVERIFY(NextShown());
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton); // off
        QTest::mouseClick(On<QToolButton>(10, "BtnOnOff"), Qt::LeftButton); // on again, still "Выкл"
        QVERIFY(NextShown());
    }

    // A part that is no number at all: after the box, the attention picture stays with the reason.
    void startPageRefusalKeepsItsPictureAndReason()
    {
        auto* combo = On<QComboBox>(0, "ComboBoxDevice");
        combo->setCurrentIndex(combo->findText(DevTypes::KmbRg));
        Q_EMIT combo->activated(combo->currentIndex());
        QTest::mouseClick(On<QPushButton>(0, "ChangeBut"), Qt::LeftButton);
        auto* address = On<QLineEdit>(0, "DevAddr");
        QTest::mouseClick(address, Qt::LeftButton);
        QTest::keyClick(address, Qt::Key_End);
        QTest::keyClick(address, Qt::Key_Backspace);
        QTest::keyClicks(address, QStringLiteral("x"));
        QCOMPARE(dialogs.boxes.size(), 1);
        auto* att = On<QLabel>(0, "ImageAtt");
        QVERIFY(att->isVisibleTo(window.get()));
        QCOMPARE(att->toolTip(), QStringLiteral("IP-адрес терминала: \"x\" — не целое число."));
        QVERIFY(!On<QPushButton>(0, "BtnConfig")->isEnabled());
    }
};

QTEST_MAIN(ConfigPagesTest)
#include "ConfigPagesTest.moc"
