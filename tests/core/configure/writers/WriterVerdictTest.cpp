// One verdict over the writer's steps: what kmctl configure says, and what the wizard's and the bench's
// record lines say of the same run.
#include "core/record/ProvisionRecord.h"
#include "core/configure/writers/UploadSteps.h"
#include "core/configure/writers/WriterVerdict.h"

#include <gtest/gtest.h>

namespace {

TEST(WriterVerdict, EveryEndOfTheWriter)
{
    struct Case
    {
        const char* name;
        bool done;     // a settings area went through (or was planned in a dry run)
        bool failed;   // a step failed
        bool saved;    // the terminal took the configuration
        bool dryRun;
        bool stopped;
        const char* runError;
        const char* word;
        const char* outcome;
        const char* errorHas;
    };
    const Case cases[] = {
        {"written", true, false, true, false, false, "", "written", "provisioned", ""},
        {"planned", true, false, false, true, false, "", "planned", "provisioned", ""},
        {"nothing planned", false, false, false, true, false, "", "nothing to write", "failed", "took no setting"},
        {"nothing taken", false, false, false, false, false, "", "nothing to write", "failed", "took no setting"},
        {"a step failed", true, true, true, false, false, "", "failed", "failed", "HTTP 500"},
        {"the sequence threw", true, false, false, false, false, "the writing stopped: reset", "failed", "failed",
         "reset"},
        {"stopped", true, false, false, false, true, "", "interrupted", "interrupted", "ended during"},
        {"stopped after a failure", true, true, false, false, true, "", "interrupted", "interrupted", "HTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadSteps steps;
        steps.Skipped(StatusRow::WiFi, UploadSteps::LeftOutReason);
        if (c.done) {
            if (c.dryRun)
                steps.Planned(StatusRow::Internet, QStringLiteral("POST /wan.sh"));
            else
                steps.Done(StatusRow::Internet, QStringLiteral("POST /wan.sh"));
        }
        // The apply step alone is no setting taken.
        steps.Done(StatusRow::Apply, QStringLiteral("GET /config.sh"));
        if (c.failed)
            steps.Failed(StatusRow::Ports, QStringLiteral("POST /ports.sh"), QStringLiteral("HTTP 500"));
        const WriterVerdict v =
            WriterVerdict::Of(steps, c.saved, c.dryRun, c.stopped, QString::fromUtf8(c.runError));
        EXPECT_EQ(v.Word(), QString::fromLatin1(c.word));
        EXPECT_EQ(WriterVerdict::FromWord(v.Word()), v.result);
        ProvisionRecord r;
        r.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
        r.TakeVerdict(v);
        EXPECT_EQ(ProvisionRecord::OutcomeName(r.outcome), QString::fromLatin1(c.outcome));
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.errorHas))) << r.error.toStdString();
        EXPECT_EQ(r.error.isEmpty(), !*c.errorHas);
        ASSERT_EQ(r.steps.size(), 2);
        EXPECT_EQ(r.steps[1].name, QStringLiteral("configure"));
        EXPECT_EQ(r.steps[1].outcome, r.outcome == ProvisionRecord::Outcome::Provisioned ? QStringLiteral("done")
                                                                                       : QStringLiteral("failed"));
        // A second verdict on the same record takes the configure step's place.
        r.TakeVerdict(v);
        EXPECT_EQ(r.steps.size(), 2);
    }
    // A word a verb never says is no success.
    EXPECT_EQ(WriterVerdict::FromWord(QStringLiteral("Written")), WriterVerdict::Result::Failed);
    EXPECT_EQ(WriterVerdict::FromWord(QString()), WriterVerdict::Result::Failed);
}

} // namespace
