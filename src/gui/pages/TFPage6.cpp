#include "TFPage6.h"
#include "Texts.h"

#include "Dialogs.h"
#include "NetPlatform.h"
#include "PageContext.h"
#include "PageStyle.h"
#include "RealClock.h"
#include "UpdateDriver.h"
#include "session/Session.h"
#include "session/SessionGuard.h"
#include "session/TerminalType.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFPage6::TFPage6(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Обновление устройства")))
    , LBild(new QLabel(this))
    , ProgressSend(new QProgressBar(this))
{
    LBild->setObjectName(QStringLiteral("LBild"));
    LBild->setAlignment(Qt::AlignCenter);
    LBild->setWordWrap(true);
    PageStyle::SetFont(LBild, 13, true);
    ProgressSend->setObjectName(QStringLiteral("ProgressSend"));
    ProgressSend->setRange(0, 0);
    ProgressSend->setTextVisible(false);
    ProgressSend->hide();
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->addWidget(LBild);
        box->addWidget(ProgressSend);
        box->addStretch(2);
    } else {
        LBild->setGeometry(40, 120, 480, 60);
        ProgressSend->setGeometry(40, 200, 480, 20);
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
    // A second update in the same run starts from a fresh state.
    driver_ = std::make_unique<UpdateDriver>(ctx.session(), ctx.DevConnect(), ctx.dialogs(), ctx,
                                             static_cast<UpdateView&>(*this), ProgramClock());
    connect(driver_.get(), &UpdateDriver::Finished, this, &TFPage6::Finished);
    ctx.Guard().BeginOperation([driver = driver_.get()] { driver->Stop(); });
    ctx.Guard().SetCloseRisk(
        [driver = driver_.get()] { return driver->Run().AtTheFirmware() ? SessionGuard::FirmwareRisk() : QString(); });
    driver_->Start();
}

void TFPage6::Finished(const UpdateOutcome& outcome)
{
    ctx.Guard().EndOperation();
    ctx.Guard().SetCloseRisk(nullptr);
    Q_EMIT UpdateFinished(outcome);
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
