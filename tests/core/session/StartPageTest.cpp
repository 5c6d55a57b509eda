#include "Dialogs.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "session/StartPageLogic.h"
#include "session/TerminalType.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class RecordingDialogs : public DialogSink
{
public:
    QStringList boxes;
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        boxes << QStringLiteral("%1|%2|%3").arg(caption, text).arg(int(icon));
    }
    bool Question(const QString&, const QString&, bool) override { return true; }
};

// Log lines of one action, read back from Log.txt in a scratch folder.
class LogCapture
{
public:
    LogCapture()
    {
        Diag().folder = dir_.path();
        Diag().LogEnabled = true;
    }
    ~LogCapture()
    {
        Diag().folder.clear();
        Diag().LogEnabled = false;
    }
    QStringList Texts() const
    {
        QFile f(dir_.filePath(QStringLiteral("Log.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QStringList out;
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
        EXPECT_EQ(s.my_dns, row.dev);
        EXPECT_EQ(s.my_mask, "255.255.255.0");
        EXPECT_FALSE(page.EditsEnabled());
    }
}

TEST(StartPage, SwitchingBetweenKmaTypesRunsNoCheck)
{
    Session s;
    StartPageLogic page(s, nullptr);
    page.SelectType(DevTypes::KmaRg);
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
        QString expectPc;
        QString logPrefix;  // a log line that must appear, by its beginning
    };
    const Row rows[] = {
        {"terminal moves the pc", "10.0.0.7", "", "", P::Ok, true, "10.0.0.8", "host=10/0/0/7"},
        {"pc outside subnet", "", "", "192.168.5.2", P::Att, false, "192.168.5.2", "E2 msk card 192 168 5 2 mask 255 255 255 0 kma 192 168 0 1"},
        {"pc inside wider mask", "", "255.255.0.0", "192.168.5.2", P::Ok, true, "192.168.5.2", "MDialog->my_ip OK=192.168.5.2"},
        {"pc equals terminal", "", "", "192.168.0.1", P::Att, false, "192.168.0.1", "all match "},
        {"two dots", "", "", "192.168.0", P::Att, false, "192.168.0", "Edit2Change"},
        {"empty pc part", "", "", "192..0.3", P::Att, false, "192..0.3", "Empty to int 1"},
        {"pc part too big", "", "", "192.168.0.300", P::Att, false, "192.168.0.300", "E to int 3"},
        {"odd mask accepted", "", "255.0.255.0", "", P::Ok, true, "192.168.0.2", "mask=255/0/255/0"},
        {"mask part too big", "", "255.256.0.0", "", P::Att, false, "192.168.0.2", "mask=255/256/0/0"},
        {"terminal .255 refused", "192.168.0.255", "", "", P::Att, false, "192.168.0.2", "host=192/168/0/255"},
        {"terminal .254 gives the broadcast pc", "192.168.0.254", "", "", P::Att, false, "192.168.0.255", "E host bits card 192 168 0 255"},
        {"terminal .253 ok", "192.168.0.253", "", "", P::Ok, true, "192.168.0.254", "MDialog->Ping->Host OK=192.168.0.253"},
        {"pc is the broadcast address", "", "", "192.168.0.255", P::Att, false, "192.168.0.255", "E host bits "},
        {"pc is the network address", "", "", "192.168.0.0", P::Att, false, "192.168.0.0", "E host bits "},
        {"pc broadcast of a wider mask", "", "255.255.0.0", "192.168.255.255", P::Att, false, "192.168.255.255", "E host bits "},
        {"pc .255 inside a wider mask", "", "255.255.0.0", "192.168.0.255", P::Ok, true, "192.168.0.255", "MDialog->my_ip OK=192.168.0.255"},
        {"pc broadcast of a narrow mask", "", "255.255.255.252", "192.168.0.3", P::Att, false, "192.168.0.3", "E host bits "},
        {"pc host of a narrow mask", "", "255.255.255.252", "192.168.0.2", P::Ok, true, "192.168.0.2", "mask=255/255/255/252"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        StartPageLogic page(s, nullptr);
        page.SelectType(DevTypes::KmaRg);
        page.EnableEditing();
        LogCapture log;
        if (!row.dev.isEmpty())
            page.SetDevAddr(row.dev);
        if (!row.mask.isEmpty())
            page.SetNetMask(row.mask);
        if (!row.pc.isEmpty())
            page.SetCompAddr(row.pc);
        EXPECT_EQ(page.ShownPicture(), row.picture);
        EXPECT_EQ(page.ConfigEnabled(), row.config);
        EXPECT_EQ(page.UpdateEnabled(), row.config);
        EXPECT_EQ(page.CompAddrText(), row.expectPc);
        const QStringList lines = log.Texts();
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
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].contains(QLatin1Char('"') + row.bad + QLatin1Char('"'))) << dialogs.boxes[0].toStdString();
        EXPECT_TRUE(dialogs.boxes[0].endsWith(QString::number(int(DialogSink::Icon::Error))));
        EXPECT_EQ(page.ShownPicture(), P::None);
        EXPECT_FALSE(page.ConfigEnabled());
        EXPECT_FALSE(page.UpdateEnabled());
    }
}

TEST(StartPage, SplitAddressTakesAtMostFifteenCharactersAfterEachDot)
{
    QStringList parts;
    EXPECT_TRUE(StartPageLogic::SplitAddress(QStringLiteral("1.2.3.4.5"), parts));
    EXPECT_EQ(parts, QStringList({"1", "2", "3", "4.5"}));
    EXPECT_FALSE(StartPageLogic::SplitAddress(QStringLiteral("192.168.0"), parts));
    // The dot after 15 characters is cut off, so only two dots remain.
    EXPECT_FALSE(StartPageLogic::SplitAddress(QStringLiteral("1.234567890123456.7.8"), parts));
}

TEST(WebAccount, KmbPickFollowsAccountFlags)
{
    struct Row
    {
        bool admin, user;
        QString expectUser;
    };
    const Row rows[] = {{false, true, "user"}, {true, false, "admin"}, {true, true, "user"}, {false, false, "user"}};
    for (const Row& row : rows) {
        Session s;
        s.UseAdminAccount = row.admin;
        s.UseUserAccount = row.user;
        StartPageLogic page(s, nullptr);
        page.SelectType(DevTypes::KmbRg);
        EXPECT_EQ(s.webUser, row.expectUser) << row.admin << row.user;
        EXPECT_EQ(s.webPassword, row.expectUser == "admin" ? "gravy" : "pear");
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
    page.SelectType(DevTypes::Kmb2);
    EXPECT_EQ(s.webUser, "admin");
    s.UseAdminAccount = false;
    page.SelectType(DevTypes::KmbRgRevC);
    EXPECT_EQ(s.webUser, "admin");
}
