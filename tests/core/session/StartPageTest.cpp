#include "core/AddressText.h"
#include "QtPrinters.h"
#include "RecordingDialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"
#include "core/session/TerminalType.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Log lines of one action, read back from Log.txt in a scratch folder.
class LogCapture
{
public:
    LogCapture()
    {
        // Diag() is shared by the whole process, so these two settings affect all code that logs
        // while this object lives. Create it after the set-up steps of a test, otherwise their
        // lines are captured as well.
        Diag().folder = dir_.path();
        Diag().LogEnabled = true;
    }
    ~LogCapture()
    {
        // The destructor body runs before dir_ is destroyed, so logging is off and the path
        // forgotten by the time the folder is removed.
        Diag().folder.clear();
        Diag().LogEnabled = false;
    }
    QStringList Texts() const
    {
        QFile f(dir_.filePath(QStringLiteral("Log.txt")));
        // A log that cannot be opened, for instance because nothing has been written yet, counts
        // as no lines.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        // The log is UTF-16, so the number of code units is half the number of bytes. A byte order
        // mark at the start is honoured by fromUtf16; without one the host's order applies.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QStringList out;
        // Cuts off what stands before the first separator and keeps later ones: "a: b: c" becomes
        // "b: c". Tests can then compare messages without the changing start of the line.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return out;
    }

private:
    QTemporaryDir dir_;
};

using P = StartPageLogic::Picture;

} // namespace

TEST(StartPage, TypePickFillsAddressesAndButtons)
{
    struct Row
    {
        QString type;
        QString dev, pc;
        // Whether the update button is on after the pick: the KMA types have it, the KMB types do
        // not.
        bool update;
    };
    const Row rows[] = {
        {"KMA-RG", "192.168.0.1", "192.168.0.2", true},       {"KMA-RG:rev.B", "192.168.0.1", "192.168.0.2", true},
        {"KMB-RG", "192.168.1.1", "192.168.1.2", false},      {"KMB-RG:rev.B", "192.168.1.1", "192.168.1.2", false},
        {"KMB-RG:rev.C", "192.168.1.1", "192.168.1.2", false}, {"KMB-2", "192.168.1.1", "192.168.1.2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        Session s;
        StartPageLogic page(s, nullptr);
        EXPECT_EQ(page.ShownPicture(), P::Info);
        // The pick alone is enough to pass the checks: the picture goes from Info to Ok and the
        // config button comes on with nothing typed.
        page.SelectType(row.type);
        EXPECT_EQ(page.DevAddrText(), row.dev);
        EXPECT_EQ(page.NetMaskText(), "255.255.255.0");
        EXPECT_EQ(page.CompAddrText(), row.pc);
        EXPECT_EQ(page.ShownPicture(), P::Ok);
        EXPECT_TRUE(page.ConfigEnabled());
        EXPECT_EQ(page.UpdateEnabled(), row.update);
        EXPECT_EQ(s.DevType, row.type);
        EXPECT_EQ(s.DevAddr, row.dev);
        EXPECT_EQ(s.my_ip_addr, row.pc);
        // The terminal also serves as the DNS server, so my_dns takes its address and not the
        // PC's.
        EXPECT_EQ(s.my_dns, row.dev);
        EXPECT_EQ(s.my_mask, "255.255.255.0");
        // The filled-in addresses stay locked until EnableEditing is called.
        EXPECT_FALSE(page.EditsEnabled());
    }
}

TEST(StartPage, SwitchingBetweenKmaTypesRunsNoCheck)
{
    Session s;
    StartPageLogic page(s, nullptr);
    page.SelectType(DevTypes::KmaRg);
    // Started after the first pick, so the list holds the second pick alone: the handler's name
    // and the new type. A check would have added lines such as "host=" or "card=" and broken the
    // exact comparison.
    LogCapture log;
    page.SelectType(DevTypes::KmaRgRevB);
    EXPECT_EQ(log.Texts(), QStringList({"ComboBoxDeviceChange", "KMA-RG:rev.B"}));
    EXPECT_TRUE(page.UpdateEnabled());
}

TEST(StartPage, AddressChecks)
{
    struct Row
    {
        const char* name;
        QString dev, mask, pc;  // typed in this order; empty: keep the value the type pick wrote
        P picture;
        bool config;
        // What the PC edit shows at the end. Refused text stays there as typed, and an accepted
        // terminal address replaces it.
        QString expectPc;
        QString logPrefix;  // a log line that must appear, by its beginning
        const char* refusal; // the attention picture's tooltip: field and reason
    };
    const Row rows[] = {
        {"terminal moves the pc", "10.0.0.7", "", "", P::Ok, true, "10.0.0.8", "host=10/0/0/7", ""},
        {"pc outside subnet", "", "", "192.168.5.2", P::Att, false, "192.168.5.2", "E2 msk card 192 168 5 2 mask 255 255 255 0 kma 192 168 0 1", "Сетевой карте будет назначен IP-адрес: не в подсети терминала при этой маске"},
        {"pc inside wider mask", "", "255.255.0.0", "192.168.5.2", P::Ok, true, "192.168.5.2", "MDialog->my_ip OK=192.168.5.2", ""},
        {"pc equals terminal", "", "", "192.168.0.1", P::Att, false, "192.168.0.1", "all match ", "Сетевой карте будет назначен IP-адрес: совпадает с адресом терминала"},
        {"two dots", "", "", "192.168.0", P::Att, false, "192.168.0", "Edit2Change", "Сетевой карте будет назначен IP-адрес: нужны четыре числа через точку"},
        {"empty pc part", "", "", "192..0.3", P::Att, false, "192..0.3", "Empty to int 1", "Сетевой карте будет назначен IP-адрес: 2-е число пустое или не от 0 до 255"},
        {"pc part too big", "", "", "192.168.0.300", P::Att, false, "192.168.0.300", "E to int 3", "Сетевой карте будет назначен IP-адрес: 4-е число пустое или не от 0 до 255"},
        {"odd mask accepted", "", "255.0.255.0", "", P::Ok, true, "192.168.0.2", "mask=255/0/255/0", ""},
        {"mask part too big", "", "255.256.0.0", "", P::Att, false, "192.168.0.2", "mask=255/256/0/0", "Маска сети: 2-е число пустое или не от 0 до 255"},
        {"terminal .255 refused", "192.168.0.255", "", "", P::Att, false, "192.168.0.2", "host=192/168/0/255", "IP-адрес терминала: последнее число 255: компьютеру не остаётся адреса"},
        {"terminal .254 gives the broadcast pc", "192.168.0.254", "", "", P::Att, false, "192.168.0.255", "E host bits card 192 168 0 255", "Сетевой карте будет назначен IP-адрес: адрес сети или широковещательный адрес подсети"},
        {"terminal .253 ok", "192.168.0.253", "", "", P::Ok, true, "192.168.0.254", "MDialog->Ping->Host OK=192.168.0.253", ""},
        {"pc is the broadcast address", "", "", "192.168.0.255", P::Att, false, "192.168.0.255", "E host bits ", "Сетевой карте будет назначен IP-адрес: адрес сети или широковещательный адрес подсети"},
        {"pc is the network address", "", "", "192.168.0.0", P::Att, false, "192.168.0.0", "E host bits ", "Сетевой карте будет назначен IP-адрес: адрес сети или широковещательный адрес подсети"},
        {"pc broadcast of a wider mask", "", "255.255.0.0", "192.168.255.255", P::Att, false, "192.168.255.255", "E host bits ", "Сетевой карте будет назначен IP-адрес: адрес сети или широковещательный адрес подсети"},
        {"pc .255 inside a wider mask", "", "255.255.0.0", "192.168.0.255", P::Ok, true, "192.168.0.255", "MDialog->my_ip OK=192.168.0.255", ""},
        {"pc broadcast of a narrow mask", "", "255.255.255.252", "192.168.0.3", P::Att, false, "192.168.0.3", "E host bits ", "Сетевой карте будет назначен IP-адрес: адрес сети или широковещательный адрес подсети"},
        {"pc host of a narrow mask", "", "255.255.255.252", "192.168.0.2", P::Ok, true, "192.168.0.2", "mask=255/255/255/252", ""},
        // A simulated terminal on loopback: the next address would be another simulator's.
        {"loopback terminal", "127.0.0.11", "", "", P::Ok, true, "127.0.0.1", "MDialog->my_ip_addr OK=127.0.0.1", ""},
        {"terminal on 127.0.0.1", "127.0.0.1", "", "", P::Ok, true, "127.0.0.2", "MDialog->my_ip_addr OK=127.0.0.2", ""},
        {"loopback mask change", "127.0.0.13", "255.0.0.0", "", P::Ok, true, "127.0.0.1", "MDialog->my_mask OK=255.0.0.0", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        StartPageLogic page(s, nullptr);
        page.SelectType(DevTypes::KmaRg);
        page.EnableEditing();
        // The capture starts after the pick, so a line the pick itself wrote cannot satisfy
        // logPrefix.
        LogCapture log;
        if (!row.dev.isEmpty())
            page.SetDevAddr(row.dev);
        if (!row.mask.isEmpty())
            page.SetNetMask(row.mask);
        if (!row.pc.isEmpty())
            page.SetCompAddr(row.pc);
        EXPECT_EQ(page.ShownPicture(), row.picture);
        EXPECT_EQ(page.ConfigEnabled(), row.config);
        // The type is a KMA one, so the update button goes on and off together with the config
        // button.
        EXPECT_EQ(page.UpdateEnabled(), row.config);
        EXPECT_EQ(page.CompAddrText(), row.expectPc);
        // Accepted rows expect an empty refusal, which also shows that no reason is left over from
        // an earlier state.
        EXPECT_EQ(page.Refusal().toStdString(), row.refusal);
        const QStringList lines = log.Texts();
        // One matching line anywhere is enough; the exact order is the subject of
        // TerminalCheckLogLinesInOrder.
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(row.logPrefix); });
        EXPECT_TRUE(found) << lines.join(" | ").toStdString();
    }
}

// Typed in order into the edits (D terminal, M mask, C PC address); the buttons are on only while
// all three edits hold accepted values, and then the session holds exactly what they show.
TEST(StartPage, ModeButtonsFollowAllThreeEdits)
{
    struct Row
    {
        const char* name;
        QList<std::pair<char, QString>> typed;
        bool enabled;
    };
    const Row rows[] = {
        {"refused terminal, then a good mask", {{'D', "192.168.0.300"}, {'M', "255.255.0.0"}}, false},
        {"refused terminal, then a good pc", {{'D', "192.168.0.300"}, {'C', "192.168.0.9"}}, false},
        {"terminal .255, then a good pc", {{'D', "192.168.0.255"}, {'C', "192.168.0.3"}}, false},
        {"terminal .255, then a good mask", {{'D', "192.168.0.255"}, {'M', "255.255.0.0"}}, false},
        {"refused mask, then a good pc", {{'M', "255.256.0.0"}, {'C', "192.168.0.9"}}, false},
        {"refused pc, then a good terminal of another subnet", {{'C', "192.168.0.300"}, {'D', "10.0.0.7"}}, true},
        {"mask narrowed under an unchanged broadcast pc", {{'M', "255.255.0.0"}, {'D', "192.168.0.254"},
                                                           {'M', "255.255.255.0"}}, false},
        {"refused terminal mended", {{'D', "192.168.0.300"}, {'M', "255.255.0.0"}, {'D', "192.168.0.7"}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        StartPageLogic page(s, nullptr);
        page.SelectType(DevTypes::KmaRg);
        page.EnableEditing();
        // A letter other than D or M goes to the PC edit.
        for (const auto& [edit, text] : row.typed) {
            if (edit == 'D')
                page.SetDevAddr(text);
            else if (edit == 'M')
                page.SetNetMask(text);
            else
                page.SetCompAddr(text);
        }
        EXPECT_EQ(page.ConfigEnabled(), row.enabled);
        EXPECT_EQ(page.UpdateEnabled(), row.enabled);
        EXPECT_EQ(page.ShownPicture(), row.enabled ? P::Ok : P::Att);
        // In a refused state the edits and the session may differ, because the session keeps
        // earlier values, so they are compared only when the buttons are on.
        if (row.enabled) {
            EXPECT_EQ(s.DevAddr, page.DevAddrText());
            EXPECT_EQ(s.my_dns, page.DevAddrText());
            EXPECT_EQ(s.my_mask, page.NetMaskText());
            EXPECT_EQ(s.my_ip_addr, page.CompAddrText());
        }
    }
}

TEST(StartPage, FailedCheckKeepsLastGoodSessionValues)
{
    Session s;
    StartPageLogic page(s, nullptr);
    page.SelectType(DevTypes::KmaRg);
    page.EnableEditing();
    // With .255 as the last number there is no next address for the PC. The refusal comes before
    // anything is stored, so the session keeps the values of the pick and the PC edit is not
    // moved.
    page.SetDevAddr(QStringLiteral("192.168.0.255"));
    EXPECT_EQ(s.DevAddr, "192.168.0.1");
    EXPECT_EQ(s.my_ip_addr, "192.168.0.2");
    EXPECT_EQ(page.CompAddrText(), "192.168.0.2");
}

TEST(StartPage, TerminalCheckLogLinesInOrder)
{
    Session s;
    StartPageLogic page(s, nullptr);
    page.SelectType(DevTypes::KmaRg);
    page.EnableEditing();
    LogCapture log;
    page.SetDevAddr(QStringLiteral("10.0.0.7"));
    // The PC edit is handled while the terminal's change is still in progress, so Edit2Change and
    // its card line stand between "host=" and the closing Ping line. The whole list is compared:
    // an extra, missing or swapped line fails the test.
    const QStringList expected = {
        "Edit1Change",
        "host=10/0/0/7",
        "Edit2Change",
        "card=10/0/0/8",
        "MDialog->my_ip OK=10.0.0.8",
        "MDialog->my_ip_addr OK=10.0.0.8",
        "MDialog->Ping->Host OK=10.0.0.7",
    };
    EXPECT_EQ(log.Texts(), expected);
    EXPECT_EQ(page.ShownPicture(), P::Ok);
    EXPECT_EQ(s.my_dns, "10.0.0.7");
}

TEST(StartPage, NonNumericPartShowsErrorBoxNamingIt)
{
    struct Row
    {
        QString pc;
        // The part that the box must quote. In 192.168.0.1.5 it is "1.5", since the text after the
        // third dot is kept as one part.
        QString bad;
    };
    const Row rows[] = {{"192.168.0.x", "x"}, {"192.168.0.1.5", "1.5"}, {"a.168.0.1", "a"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pc.toStdString());
        Session s;
        RecordingDialogs dialogs;
        StartPageLogic page(s, &dialogs);
        page.SelectType(DevTypes::KmaRg);
        page.EnableEditing();
        page.SetCompAddr(row.pc);
        // One wrong part gives one box, and the lines below need that box to exist.
        ASSERT_EQ(dialogs.boxes.size(), 1);
        // The quotes are part of the search, otherwise a short part such as "a" could be found
        // inside some other word.
        EXPECT_TRUE(dialogs.boxes[0].contains(QLatin1Char('"') + row.bad + QLatin1Char('"'))) << dialogs.boxes[0].toStdString();
        EXPECT_EQ(dialogs.icons.value(0), DialogSink::Icon::Error);
        // After the box the attention picture stays, naming the field and the reason.
        EXPECT_EQ(page.ShownPicture(), P::Att);
        // section with index 1 drops the box text up to its first ": ", so "A: B" leaves "B". The
        // tooltip must give that same reason after the field's name, which keeps the box and the
        // picture from disagreeing.
        EXPECT_EQ(page.Refusal(), QStringLiteral("Сетевой карте будет назначен IP-адрес: ") + dialogs.boxes[0].section(
                                      QStringLiteral(": "), 1));
        EXPECT_FALSE(page.ConfigEnabled());
        EXPECT_FALSE(page.UpdateEnabled());
    }
}

TEST(StartPage, SplitAddressTakesAtMostFifteenCharactersAfterEachDot)
{
    QStringList parts;
    // Three dots are enough for success. A fourth dot does not make a fifth part but stays in the
    // last one, giving "4.5", which the number check then has to refuse.
    EXPECT_TRUE(AddressText::Split(QStringLiteral("1.2.3.4.5"), parts));
    EXPECT_EQ(parts, QStringList({"1", "2", "3", "4.5"}));
    EXPECT_FALSE(AddressText::Split(QStringLiteral("192.168.0"), parts));
    // The dot after 15 characters is cut off, so only two dots remain.
    EXPECT_FALSE(AddressText::Split(QStringLiteral("1.234567890123456.7.8"), parts));
    // The last part keeps what follows, so junk after it cannot be cut away unseen.
    EXPECT_TRUE(AddressText::Split(QStringLiteral("10.0.0.7               junk"), parts));
    // The last part is longer than fifteen characters here and still complete, so the limit
    // applies to the earlier parts.
    EXPECT_EQ(parts.last(), QStringLiteral("7               junk"));
}

// Text that another reader of the address would take for another host, or no host at all: refused
// by every edit, with the page's own signs (the attention picture, or the box naming the part).
TEST(StartPage, HostileAddressesAreRefused)
{
    const QString addresses[] = {
        "127.0.0.010",  // octal 8 to libcurl and iproute2
        "127.0.0.08",   "010.0.0.7", "127.0.0.+1", "127.0.0.-1", "127.0.0. 1", "127.0.0.1 ", "127.0.0.\t1",
        "127.0.0.1\t", "127.0.0.1               junk", "0.0.0.0", "0.1.2.3", "255.255.255.0", "224.0.0.1",
        "127.0.0.0x1",  "127.0.0.1e1", "127.0.0.１",
    };
    for (QString address : addresses) {
        address.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        SCOPED_TRACE(address.toStdString());
        // Both edits get the same text, each time with a new session and page, so an earlier
        // refusal cannot make a later one pass.
        for (const bool terminal : {true, false}) {
            Session s;
            RecordingDialogs dialogs;
            StartPageLogic page(s, &dialogs);
            page.SelectType(DevTypes::KmaRg);
            page.EnableEditing();
            if (terminal) {
                page.SetDevAddr(address);
            } else {
                // In the terminal's subnet, so only the form of the text can refuse it.
                QString pc = address;
                page.SetCompAddr(pc.replace(QStringLiteral("127.0.0."), QStringLiteral("192.168.0.")));
            }
            // Excludes just the Ok picture, because the refusal may take more than one form.
            EXPECT_NE(page.ShownPicture(), P::Ok) << (terminal ? "terminal" : "PC");
            EXPECT_FALSE(page.ConfigEnabled());
            EXPECT_FALSE(page.UpdateEnabled());
            // Holds for both edits: a refused terminal address is not stored, and typing a PC
            // address leaves the terminal's alone.
            EXPECT_EQ(s.DevAddr, QStringLiteral("192.168.0.1"));
        }
    }
    // Zero itself is a plain part.
    Session s;
    StartPageLogic page(s, nullptr);
    page.SelectType(DevTypes::KmaRg);
    page.EnableEditing();
    // The two middle parts are a single 0, unlike 010 or 08 above, where the zero stands before
    // another digit.
    page.SetDevAddr(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(page.ShownPicture(), P::Ok);
    EXPECT_EQ(s.my_ip_addr, QStringLiteral("10.0.0.8"));
}

// A terminal address from the environment that no check passes names its variable and value.
TEST(StartPage, BadAddressFromTheEnvironmentNamesTheVariable)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("KM_ADDRESS_KMB_2"), QStringLiteral("192.168.001.1"));
    Session s(Settings::FromEnvironment(env));
    RecordingDialogs dialogs;
    StartPageLogic page(s, &dialogs);
    // Nothing is typed in this test. The pick takes the address from the settings and checks it,
    // and the leading zeros of 001 make it fail.
    page.SelectType(DevTypes::Kmb2);
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxes.join(QLatin1Char('\n')).toStdString();
    // The value is quoted as it was set, zeros included, so it can be found again in the
    // environment.
    EXPECT_TRUE(dialogs.boxes[0].contains(QStringLiteral("KM_ADDRESS_KMB_2=\"192.168.001.1\"")))
        << dialogs.boxes[0].toStdString();
    EXPECT_EQ(page.ShownPicture(), P::Att);
    EXPECT_FALSE(page.ConfigEnabled());
}

TEST(WebAccount, KmbPickFollowsAccountFlags)
{
    struct Row
    {
        bool admin, user;
        QString expectUser;
    };
    // Admin is chosen when its flag is set and the user flag is not; with both set, user wins.
    // With neither set the pick changes nothing, and a new session already holds user.
    const Row rows[] = {{false, true, "user"}, {true, false, "admin"}, {true, true, "user"}, {false, false, "user"}};
    for (const Row& row : rows) {
        Session s;
        s.UseAdminAccount = row.admin;
        s.UseUserAccount = row.user;
        StartPageLogic page(s, nullptr);
        page.SelectType(DevTypes::KmbRg);
        EXPECT_EQ(s.webUser, row.expectUser) << row.admin << row.user;
        // The password has to change together with the name; a mixed pair would not log in.
        EXPECT_EQ(s.webPassword, row.expectUser == "admin" ? "gravy" : "pear");
        // A KMA pick puts user back whatever the flags are, even right after a KMB pick chose
        // admin.
        page.SelectType(DevTypes::KmaRg);
        EXPECT_EQ(s.webUser, "user");
    }
}

TEST(WebAccount, NeitherFlagKeepsPreviousCredentials)
{
    Settings settings;
    settings.UseAdminAccount = true;
    settings.UseUserAccount = false;
    Session s(settings);
    StartPageLogic page(s, nullptr);
    // This pick runs with the admin flag alone and puts admin into the session, a value that
    // differs from the starting one. Without it the check at the end could not tell kept
    // credentials from default ones.
    page.SelectType(DevTypes::Kmb2);
    EXPECT_EQ(s.webUser, "admin");
    // Changed on the session, since the pick goes by the session's flags. Both are now off, so the
    // next pick has no account to choose and leaves the pair as it is.
    s.UseAdminAccount = false;
    page.SelectType(DevTypes::KmbRgRevC);
    EXPECT_EQ(s.webUser, "admin");
}
