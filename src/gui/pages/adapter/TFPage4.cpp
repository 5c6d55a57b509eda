#include "gui/pages/adapter/TFPage4.h"

#include "platform/NetPlatform.h"
#include "gui/pages/PageStyle.h"
#include "platform/RealClock.h"
#include "gui/PageContext.h"
#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "core/netsetup/KeptSettings.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "ui_TFPage4.h"

TFPage4::TFPage4(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage4>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    for (QWidget* w : {ui->Label2, ui->Label3, ui->MainResLabel, ui->DnsResLabel})
        PageStyle::SetFont(w, 13, true);
    PageStyle::SetFont(ui->ReasonLabel, 11, false);
    ui->ReasonLabel->setStyleSheet(QStringLiteral("color: #c62828;"));
    ui->ReasonLabel->hide();
    ctx.SetAdapterRestore([this](const std::shared_ptr<SIfcInfo>& saved) {
        if (saved)
            Setup().RestoreAdapter(saved);
        else
            Setup().RestoreAdapterInfo(ctx.session());
    });
}

TFPage4::~TFPage4() = default;

void TFPage4::SetServices(std::unique_ptr<AdapterConfigurator> configurator, std::unique_ptr<EchoClient> echo)
{
    configurator_ = std::move(configurator);
    echo_ = std::move(echo);
    setup_.reset();
}

void TFPage4::SetRestoreStore(std::unique_ptr<RestoreStore> store)
{
    store_ = std::move(store);
    if (setup_)
        setup_->SetRestoreStore(store_.get());
}

AdapterSetup& TFPage4::Setup()
{
    if (!setup_) {
        if (!configurator_)
            configurator_ = NetPlatform::CreateConfigurator();
        if (!echo_)
            echo_ = NetPlatform::CreateEchoClient();
        if (!store_)
            store_ = NetPlatform::CreateRestoreStore();
        setup_ = std::make_unique<AdapterSetup>(*configurator_, *echo_, ProgramClock(), ctx.dialogs(),
                                                static_cast<AdapterSetupView&>(*this));
        setup_->SetRestoreStore(store_.get());
        if (!source_)
            source_ = NetPlatform::CreateAdapterSource();
        setup_->SetAdapterSource(source_.get());
    }
    return *setup_;
}

bool TFPage4::RestoreLeftChanges()
{
    const auto outcome = Setup().RestoreStale(QString(), true);
    for (const QString& line : outcome.report)
        WriteLog(line);
    if (outcome.failed > 0)
        ctx.dialogs().ErrorBox(QStringLiteral("Восстановление настроек"), AdapterSetup::RestoreFailedText(outcome));
    if (outcome.unusable > 0)
        ctx.dialogs().ErrorBox(QStringLiteral("Восстановление настроек"),
                               QStringLiteral("Запись для восстановления настроек сетевой карты не может быть "
                                              "использована и отложена в сторону:\n") +
                                   outcome.setAside.join(QLatin1Char('\n')));
    return outcome.failed == 0 && outcome.unusable == 0;
}

namespace {

// The adapter page's source, asked afresh each time (a test may replace it).
class FollowingSource : public AdapterSource
{
public:
    explicit FollowingSource(std::function<AdapterSource&()> source)
        : source_(std::move(source))
    {
    }
    bool Discover(QList<DiscoveredAdapter>& adapters) override { return source_().Discover(adapters); }

private:
    std::function<AdapterSource&()> source_;
};

} // namespace

void TFPage4::SetAdapterSource(std::function<AdapterSource&()> source)
{
    source_ = std::make_unique<FollowingSource>(std::move(source));
    if (setup_)
        setup_->SetAdapterSource(source_.get());
}

void TFPage4::RestoreKeptOnRequest()
{
    // Not while the adapter is being changed or the program ends: that restore has the adapter now.
    if (ctx.Guard().Changing() || ctx.Guard().StopRequested())
        return;
    const QString caption = KeptSettings::Caption();
    AdapterSetup::StaleOutcome outcome;
    // This terminal's own kept change first: until the terminal ends its record is still the restore record
    // of this run, not yet a kept one on disk. Not offered while an operation runs: the guard would refuse it.
    const bool own = ctx.Guard().KeepsChange() && !ctx.Guard().OperationRunning();
    if (own)
        RestoreOwnKept(outcome);
    if (ctx.Guard().StopRequested()) {
        // The program ends: its close came while the restore ran, and nothing more is asked.
        for (const QString& line : outcome.report)
            WriteLog(line);
        return;
    }
    if (Setup().KeptRecords().isEmpty()) {
        if (!own)
            ctx.dialogs().Message(caption, QStringLiteral("Сохранённых прежних настроек сетевых карт нет."),
                                  DialogSink::Icon::Information);
    } else {
        const auto onDisk = Setup().RestoreKept(QString(), true);
        outcome.restored += onDisk.restored;
        outcome.failed += onDisk.failed;
        outcome.declined += onDisk.declined;
        outcome.unusable += onDisk.unusable;
        outcome.report << onDisk.report;
    }
    for (const QString& line : outcome.report)
        WriteLog(line);
    if (outcome.failed > 0 || outcome.unusable > 0)
        ctx.dialogs().ErrorBox(caption, QStringLiteral("Не удалось вернуть прежние настройки сетевой карты:\n") +
                                            outcome.report.join(QLatin1Char('\n')));
    else if (outcome.restored > 0)
        ctx.dialogs().Message(caption, QStringLiteral("Прежние настройки сетевой карты восстановлены."),
                              DialogSink::Icon::Information);
}

void TFPage4::RestoreOwnKept(AdapterSetup::StaleOutcome& outcome)
{
    const SIfcInfo saved = *ctx.session().SavedAdapter;
    const QString& name = saved.AdapterName;
    if (!ctx.dialogs().Question(KeptSettings::Caption(), KeptSettings::Question(saved), false)) {
        ++outcome.declined;
        outcome.report << QStringLiteral("%1: прежние настройки не восстановлены (отказ)").arg(name);
        return;
    }
    switch (ctx.Guard().RestoreKeptChange(
        [this](const std::shared_ptr<SIfcInfo>& adapter) { return Setup().RestoreAdapter(adapter); })) {
    case SessionGuard::KeptRestore::Restored:
        ++outcome.restored;
        outcome.report
            << QStringLiteral("%1: восстановлены прежние настройки (%2)").arg(name, KeptSettings::Describe(saved));
        break;
    case SessionGuard::KeptRestore::Failed: {
        ++outcome.failed;
        const QString failure = configurator_ ? configurator_->LastFailure() : QString();
        outcome.report << QStringLiteral("%1: прежние настройки восстановить не удалось%2; сетевая карта оставлена с "
                                         "настройками для терминала")
                              .arg(name,
                                   failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + QLatin1Char(')'));
        break;
    }
    case SessionGuard::KeptRestore::None:
    case SessionGuard::KeptRestore::Refused:
        break;
    }
}

QString TFPage4::KeptText()
{
    return Setup().KeptText(ctx.session());
}

void TFPage4::KeepChange(const std::shared_ptr<SIfcInfo>& saved)
{
    if (saved)
        Setup().KeepChange(*saved);
}

void TFPage4::Enter(bool)
{
    SetAdapterInfo();
}

bool TFPage4::SetAdapterInfo()
{
    return ctx.Guard().RunChange([this] { return Setup().SetAdapterInfo(ctx.session()); },
                                 [this] { Setup().RequestStop(); });
}

void TFPage4::SetTitle(const QString& text)
{
    ui->Label1->setText(text);
}

void TFPage4::SetMainRes(const QString& text)
{
    ui->MainResLabel->setText(text);
}

void TFPage4::SetDnsRes(const QString& text)
{
    ui->DnsResLabel->setText(text);
}

void TFPage4::SetReason(const QString& text)
{
    ui->ReasonLabel->setText(text);
    ui->ReasonLabel->setToolTip(PageStyle::PlainToolTip(text));
    ui->ReasonLabel->setVisible(!text.isEmpty());
}

void TFPage4::ShowNext(bool visible)
{
    ctx.ShowNextButton(visible);
}

void TFPage4::ShowBack(bool visible)
{
    ctx.ShowBackButton(visible);
}
