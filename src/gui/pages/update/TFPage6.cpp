#include "gui/pages/update/TFPage6.h"
#include "core/Texts.h"

#include "core/Dialogs.h"
#include "platform/NetPlatform.h"
#include "gui/PageContext.h"
#include "gui/pages/PageStyle.h"
#include "platform/RealClock.h"
#include "platform/UpdateDriver.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/session/TerminalType.h"
#include "core/record/WizardRecord.h"
#include "core/update/UpdateProgressText.h"

#include <QLabel>
#include <utility>
#include <QProgressBar>
#include <QVBoxLayout>

TFPage6::TFPage6(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Обновление устройства")))
    , StepText(new QLabel(this))
    , LBild(new QLabel(this))
    , ProgressSend(new QProgressBar(this))
    , TimeLeftText(new QLabel(this))
    , VersionsText(new QLabel(this))
    , RecordText(new QLabel(this))
{
    RecordText->setObjectName(QStringLiteral("RecordText"));
    RecordText->setAlignment(Qt::AlignCenter);
    RecordText->setWordWrap(true);
    RecordText->setStyleSheet(QStringLiteral("color: #c62828;"));
    RecordText->hide();
    StepText->setObjectName(QStringLiteral("StepText"));
    StepText->setAlignment(Qt::AlignCenter);
    PageStyle::SetFont(StepText, 11, false);
    StepText->hide();
    TimeLeftText->setObjectName(QStringLiteral("TimeLeftText"));
    TimeLeftText->setAlignment(Qt::AlignCenter);
    TimeLeftText->hide();
    VersionsText->setObjectName(QStringLiteral("VersionsText"));
    VersionsText->setAlignment(Qt::AlignCenter);
    VersionsText->setWordWrap(true);
    PageStyle::SetFont(VersionsText, 11, false);
    VersionsText->hide();
    LBild->setObjectName(QStringLiteral("LBild"));
    LBild->setAlignment(Qt::AlignCenter);
    LBild->setWordWrap(true);
    PageStyle::SetFont(LBild, 13, true);
    ProgressSend->setObjectName(QStringLiteral("ProgressSend"));
    ProgressSend->setRange(0, 0);
    ProgressSend->setTextVisible(false);
    ProgressSend->hide();
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->addWidget(StepText);
        box->addWidget(LBild);
        box->addWidget(ProgressSend);
        box->addWidget(TimeLeftText);
        box->addWidget(VersionsText);
        box->addWidget(RecordText);
        box->addStretch(2);
    } else {
        StepText->setGeometry(40, 90, 480, 24);
        LBild->setGeometry(40, 120, 480, 60);
        ProgressSend->setGeometry(40, 200, 480, 20);
        TimeLeftText->setGeometry(40, 224, 480, 20);
        VersionsText->setGeometry(40, 260, 480, 48);
        RecordText->setGeometry(40, 240, 480, 20);
    }
}

// The window's close sequence has stopped a running update before the pages go; the window's own
// members (the guard among them) are gone by now and are not touched.
TFPage6::~TFPage6() = default;

void TFPage6::Enter(bool back)
{
    // The update serves files from this PC: its real address in the terminal's subnet, whichever way we came.
    NetPlatform::RefreshMyIp(ctx.session());
    if (back)
        return;
    const QString& type = ctx.session().DevType;
    if (!IsUpdateType(type)) {
        ctx.dialogs().Message(Texts::ProgramName,
                              QStringLiteral("Обновление ПО устройств данного типа не поддерживается"),
                              DialogSink::Icon::None);
        return;
    }
    if (driver_ && driver_->Run().Running())
        return;
    ProgressSend->setRange(0, 0);
    ProgressSend->hide();
    StepText->hide();
    TimeLeftText->hide();
    VersionsText->hide();
    RecordText->hide();
    writtenVersion_.clear();
    // A second update in the same run starts from a fresh state.
    driver_ = std::make_unique<UpdateDriver>(ctx.session(), ctx.DevConnect(), ctx.dialogs(), ctx,
                                             static_cast<UpdateView&>(*this), ProgramClock());
    connect(driver_.get(), &UpdateDriver::Finished, this, &TFPage6::Finished);
    endRecorded_ = false;
    ctx.Guard().BeginOperation([this, driver = driver_.get()] {
        driver->Stop();
        // Written now, before the adapter goes back and the program ends.
        UpdateOutcome stopped;
        stopped.result = UpdateOutcome::Result::Stopped;
        RecordEnd(stopped);
    });
    ctx.Guard().SetCloseRisk([driver = driver_.get()] { return driver->Run().CloseRisk(); });
    driver_->Start();
}

void TFPage6::Finished(const UpdateOutcome& outcome)
{
    ctx.Guard().EndOperation();
    ctx.Guard().SetCloseRisk(nullptr);
    RecordEnd(outcome);
    Q_EMIT UpdateFinished(outcome);
}

void TFPage6::RecordEnd(const UpdateOutcome& outcome)
{
    if (std::exchange(endRecorded_, true))
        return;
    // The update's end closes the terminal's record in update mode, and whenever the update did not end in
    // new firmware (the run of this terminal ends here); after a good update in configuration mode the
    // configuration's end closes it.
    ctx.Record().UpdateEnded(outcome, outcome.result == UpdateOutcome::Result::Updated ? writtenVersion_ : QString());
    if (ctx.session().UpdateMode || outcome.result != UpdateOutcome::Result::Updated) {
        if (!ctx.AppendRecord()) {
            RecordText->setText(QStringLiteral("Запись о терминале не сохранена: ") + ctx.Record().writeError);
            RecordText->show();
        }
    }
}

void TFPage6::SetStatus(const QString& text)
{
    LBild->setText(text);
}

void TFPage6::SetProgress(int maximum, int position)
{
    // An empty range would make the bar a busy indicator.
    ProgressSend->setRange(0, qMax(1, maximum));
    ProgressSend->setValue(qBound(0, position, qMax(1, maximum)));
    if (maximum > 0)
        ProgressSend->show();
}

void TFPage6::SetProgressVisible(bool visible)
{
    ProgressSend->setVisible(visible);
}

void TFPage6::SetStep(int number, int count, const QString& title)
{
    StepText->setText(UpdateProgressText::Step(number, count, title));
    StepText->show();
}

void TFPage6::SetTimeLeft(int seconds)
{
    TimeLeftText->setVisible(seconds >= 0);
    if (seconds >= 0)
        TimeLeftText->setText(UpdateProgressText::TimeLeft(seconds));
}

void TFPage6::SetVersions(const QString& before, const QString& after)
{
    writtenVersion_ = after;
    VersionsText->setText(UpdateProgressText::Versions(before, after));
    VersionsText->show();
}
