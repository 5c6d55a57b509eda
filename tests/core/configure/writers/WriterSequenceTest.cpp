#include "UploadRig.h"

#include "WriterRequests.h"
#include "core/configure/writers/UploadRun.h"
#include "core/configure/writers/WriterChoice.h"

#include <gtest/gtest.h>

namespace {

using namespace WriterRequests;

struct SequenceCase
{
    const char* type;
    int kmbMajor, kmbMinor;
    bool admin;
    const char* writer;
    QStringList requests;
    int pausedMs;
};

class WriterSequence : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(WriterSequence, SendsTheRequestsInOrderAndEndsThePage)
{
    const SequenceCase& c = GetParam();
    UploadRig rig(QString::fromLatin1(c.type), c.kmbMajor, c.kmbMinor);
    rig.session.UseAdminAccount = c.admin;
    EXPECT_EQ(UploadRun::Run(rig.context), QString::fromLatin1(c.writer));
    EXPECT_EQ(rig.web.requests, c.requests);
    if (c.requests == KmaRg()) {
        QList<QStringList> names;
        for (const auto& [target, post] : rig.web.posts) {
            names.append(QStringList());
            for (const auto& f : post)
                names.last() << f.first;
        }
        EXPECT_EQ(names, KmaRgPostFields());
    }
    EXPECT_EQ(rig.clock.TotalSlept(), c.pausedMs);
    EXPECT_TRUE(rig.session.ConfigSaved);
    EXPECT_FALSE(rig.web.MultipartMode());
    // Multipart mode is on for every request of the sequence, GETs included.
    EXPECT_FALSE(rig.web.multipartSeen.contains(false));
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(u'\n').toStdString();
    const bool kma = QLatin1String(c.type) == QLatin1String("KMA-RG");
    EXPECT_EQ(rig.rows.reports, kma ? 0 : 1);
    EXPECT_EQ(rig.rows.rebootWaits, kma ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllWriters, WriterSequence,
    testing::Values(SequenceCase{"KMA-RG", 0, 0, false, "SaveConfigHandler_KmaRg", KmaRg(), 0},
                    SequenceCase{"KMB-RG", 2, 4, false, "SaveConfigHandler_KmbRg", KmbRgUser(), 4000},
                    SequenceCase{"KMB-RG", 2, 9, true, "SaveConfigHandler_KmbRg", KmbRgAdmin(), 4000},
                    // rev.B runs WiFi first, then ports.
                    SequenceCase{"KMA-RG:rev.B", 0, 0, false, "SaveConfigHandler_KmaRg_RevB", RevBStyle(), 4000},
                    SequenceCase{"KMB-RG", 2, 8, false, "SaveConfigHandler_KmbRg_2_8", RevBStyle(), 4500},
                    SequenceCase{"KMB-RG:rev.B", 0, 0, false, "SaveConfigHandler_KmbRg_RevB", RevBStyle(), 4500},
                    SequenceCase{"KMB-RG:rev.C", 3, 0, false, "SaveConfigHandler_KmbRg_RevC", RevBStyle(), 4500},
                    SequenceCase{"KMB-2", 2, 4, false, "SaveConfigHandler_Kmb2", Kmb2(), 3000},
                    SequenceCase{"KMB-2", 2, 8, false, "SaveConfigHandler_Kmb2_2_8", Kmb2_28(), 3000}),
    [](const testing::TestParamInfo<SequenceCase>& info) {
        return std::string(info.param.writer) + (info.param.admin ? "_admin" : "");
    });

TEST(WriterChoice, FollowsTypeAndFirmwareGeneration)
{
    struct Case
    {
        const char* type;
        int major, minor;
        const char* writer;
    } cases[] = {
        {"KMB-RG", 2, 8, "SaveConfigHandler_KmbRg_2_8"},
        {"KMB-RG", 3, 0, "SaveConfigHandler_KmbRg_2_8"},
        {"KMB-RG", 2, 9, "SaveConfigHandler_KmbRg"},
        {"KMB-RG", 2, 4, "SaveConfigHandler_KmbRg"},
        {"KMB-2", 2, 8, "SaveConfigHandler_Kmb2_2_8"},
        {"KMB-2", 2, 9, "SaveConfigHandler_Kmb2"},
        {"KMB-RG:rev.B", 2, 2, "SaveConfigHandler_KmbRg_RevB"},
        {"KMB-RG:rev.C", 2, 9, "SaveConfigHandler_KmbRg_RevC"},
        {"KMB-RG:rev.C", 3, 1, "SaveConfigHandler_KmbRg_RevC"},
        {"KMA-RG:rev.B", 2, 8, "SaveConfigHandler_KmaRg_RevB"},
        {"KMA-RG", 3, 0, "SaveConfigHandler_KmaRg"},
        {"kma-rg", 0, 0, ""},
        {"KMB-RG:rev.D", 2, 8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriterChoice::ClassFor(QString::fromLatin1(c.type), c.major, c.minor), QLatin1String(c.writer))
            << c.type << ' ' << c.major << '.' << c.minor;
}

TEST(UploadRun, UnknownTypeShowsTheGuardAndSendsNothing)
{
    UploadRig rig(QStringLiteral("KMC-1"));
    EXPECT_TRUE(UploadRun::Run(rig.context).isEmpty());
    EXPECT_EQ(rig.dialogs.boxes,
              QStringList{QStringLiteral("AutoUpdateKmaKmb: Не удалось найти обработчик сохранения конфигурации")});
    EXPECT_TRUE(rig.web.requests.isEmpty());
    EXPECT_TRUE(rig.rows.rows.empty());
}

TEST(UploadRun, ProtocolErrorEndsTheSequenceWithTheRowsAsTheyWere)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.web.FailStatus(QStringLiteral("/sipsettings/set/"), 404);
    EXPECT_THROW(UploadRun::Run(rig.context), HttpProtocolError);
    EXPECT_EQ(rig.web.requests.last().left(22), QStringLiteral("GET /sipsettings/set/?"));
    EXPECT_EQ(rig.rows.State(StatusRow::Internet), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.State(StatusRow::Phones), QStringLiteral("Загрузка ..."));
    EXPECT_EQ(rig.rows.reports, 0);
    EXPECT_FALSE(rig.session.ConfigSaved);
    EXPECT_FALSE(rig.web.MultipartMode());
}

TEST(RebootWait, MovesOnAtTheNinetyFirstTick)
{
    RebootWait wait;
    for (int i = 1; i <= 90; ++i)
        ASSERT_FALSE(wait.Tick()) << i;
    EXPECT_TRUE(wait.Tick());
    EXPECT_EQ(wait.Ticks(), 91);
}

} // namespace
