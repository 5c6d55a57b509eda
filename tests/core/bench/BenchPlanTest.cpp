// The bench's adapter plans, checked before anything moves, and its exit status.
#include "core/bench/BenchPlan.h"

#include <gtest/gtest.h>

namespace {

TEST(BenchPlan, AdaptersAreCheckedBeforeAnythingMoves)
{
    struct Case
    {
        QStringList values;
        const char* plans; // "name:type ..." or empty when refused
        const char* error;
    };
    const Case cases[] = {
        {{QStringLiteral("eth1")}, "eth1:KMB-RG", ""},
        {{QStringLiteral("eth1"), QStringLiteral("eth2=KMB-2")}, "eth1:KMB-RG eth2:KMB-2", ""},
        {{QStringLiteral("eth1=KMB-2=x")}, "", "known type"},
        {{QStringLiteral("eth1=KMC-9")}, "", "known type"},
        {{QStringLiteral("=KMB-2")}, "", "NAME"},
        {{QStringLiteral("")}, "", "NAME"},
        {{QStringLiteral("eth1"), QStringLiteral("eth1=KMB-2")}, "", "named twice"},
        {{QStringLiteral("eth1=")}, "", "known type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.join(QLatin1Char(',')).toStdString());
        const BenchPlan::Parsed p = BenchPlan::ParseAdapters(c.values, QStringLiteral("KMB-RG"));
        EXPECT_TRUE(p.error.contains(QString::fromLatin1(c.error))) << p.error.toStdString();
        EXPECT_EQ(p.error.isEmpty(), !*c.error);
        QStringList plans;
        for (const BenchPlan::Adapter& a : p.adapters)
            plans << a.name + QLatin1Char(':') + a.type;
        if (p.error.isEmpty()) {
            EXPECT_EQ(plans.join(QLatin1Char(' ')), QString::fromLatin1(c.plans));
        }
    }
}

// A signal is "interrupted" whichever process it reached first; a cable not brought back is a failure.
TEST(BenchPlan, TheExitStatus)
{
    struct Case
    {
        BenchPlan::Ending ending;
        int status;
    };
    const Case cases[] = {
        {{0, true, true, {0, 0}}, 0},
        {{0, true, true, {}}, 0},
        {{0, true, true, {0, 1}}, 1},
        {{0, true, true, {0, -1}}, 1},
        {{2, true, true, {0, 0}}, 130},
        {{15, true, true, {130, 1}}, 143},
        {{0, true, true, {1, 130}}, 130},
        {{0, true, true, {143, 0}}, 143},
        {{0, false, true, {130}}, 1},
        {{0, true, false, {0}}, 1},
        {{2, false, false, {}}, 130},
        {{0, true, true, {200}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(BenchPlan::ExitStatus(c.ending), c.status);
    }
}

} // namespace
