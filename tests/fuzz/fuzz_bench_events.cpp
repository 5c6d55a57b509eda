// The bench's event lines as the window reads them off kmctl's output: cut anywhere, for two cables; every
// event reaches the report of the cable it names, or none.
#include "FuzzInput.h"
#include "core/bench/BenchEvents.h"
#include "core/bench/BenchProgress.h"
#include "core/bench/BenchReport.h"
#include "core/record/ProvisionRecord.h"

#include <cstdlib>

namespace {

class Cable : public BenchReport
{
public:
    explicit Cable(QString name)
        : name(std::move(name))
    {
    }
    void WaitingForTerminal() override {}
    void StepStarted(const QString& step) override
    {
        if (step != QLatin1String("identify") && step != QLatin1String("update") && step != QLatin1String("configure"))
            std::abort();
    }
    void StepProgress(const BenchProgress& p) override
    {
        if (p.percent < -1 || p.percent > 100 || p.secondsLeft < -1 || p.secondsLeft > 86400)
            std::abort();
    }
    void SameTerminal(const ProvisionRecord& r) override { Check(r); }
    bool TerminalEnded(const ProvisionRecord& r) override
    {
        Check(r);
        return true;
    }
    void WaitingForDeparture() override {}
    QString name;

private:
    void Check(const ProvisionRecord& r) const
    {
        if (r.adapter != name)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t cut = in.Byte();
    const QByteArray bytes = in.Rest();
    Cable a(QStringLiteral("eth1")), b(QStringLiteral("eth2"));
    BenchEvents::Reader reader([&](const QString& name) -> BenchReport* {
        return name == a.name ? &a : name == b.name ? &b : nullptr;
    });
    const qsizetype step = 1 + cut % 64;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        reader.Feed(bytes.mid(i, step));
    reader.Feed("\n");
    if (reader.Rejected() < 0)
        std::abort();
    return 0;
}
