#include "gui/benchview/TBenchRow.h"

#include "core/bench/BenchProgress.h"
#include "core/bench/BenchWords.h"

#include "core/update/UpdateProgressText.h"

#include <QJsonDocument>

namespace {

QString OutcomeText(const ProvisionRecord& r)
{
    switch (r.outcome) {
    case ProvisionRecord::Outcome::Provisioned:
        return QStringLiteral("готово");
    case ProvisionRecord::Outcome::Failed:
        return QStringLiteral("ошибка: ") + r.error;
    case ProvisionRecord::Outcome::Interrupted:
        return QStringLiteral("прервано") + (r.error.isEmpty() ? QString() : QStringLiteral(": ") + r.error);
    case ProvisionRecord::Outcome::Skipped:
        return QStringLiteral("тот же терминал снова на кабеле");
    }
    return QString();
}

QString StepText(const QString& step)
{
    if (step == QLatin1String("identify"))
        return QStringLiteral("определение");
    if (step == QLatin1String("update"))
        return QStringLiteral("обновление ПО");
    if (step == QLatin1String("configure"))
        return QStringLiteral("запись настроек");
    if (step == QLatin1String("identify-after-update"))
        return QStringLiteral("определение после обновления");
    return step;
}

QString StepOutcome(const QString& outcome)
{
    if (outcome == QLatin1String("done"))
        return QStringLiteral("выполнено");
    if (outcome == QLatin1String("failed"))
        return QStringLiteral("ошибка");
    if (outcome == QLatin1String("skipped"))
        return QStringLiteral("пропущено");
    return outcome;
}

} // namespace

TBenchRow::TBenchRow(QString adapter, QString type, bool update)
    : adapter_(std::move(adapter))
    , type_(std::move(type))
    , update_(update)
{
}

void TBenchRow::WaitingForTerminal()
{
    // After the one done was unplugged the cable waits again: the row says the terminal left.
    state_ =
        state_ == State::Departing || state_ == State::Left || state_ == State::Same ? State::Left : State::Waiting;
    step_.clear();
}

void TBenchRow::StepStarted(const QString& step)
{
    if (step == QLatin1String("identify") || !started_.isValid()) {
        started_ = now();
        lastMs_ = -1;
    }
    step_ = step;
    percent_ = secondsLeft_ = -1;
    state_ = step == QLatin1String("update")      ? State::Updating
             : step == QLatin1String("configure") ? State::Writing
                                                  : State::Identifying;
}

void TBenchRow::StepProgress(const BenchProgress& progress)
{
    percent_ = progress.percent;
    secondsLeft_ = progress.secondsLeft;
}

void TBenchRow::SameTerminal(const ProvisionRecord&)
{
    state_ = State::Same;
}

bool TBenchRow::TerminalEnded(const ProvisionRecord& record)
{
    if (ended)
        ended(record);
    if (record.outcome != ProvisionRecord::Outcome::Skipped) {
        last_ = record;
        if (record.outcome == ProvisionRecord::Outcome::Provisioned)
            ++done_;
        else if (record.outcome == ProvisionRecord::Outcome::Failed)
            ++failed_;
        lastMs_ = record.started.isValid() && record.ended.isValid()
                      ? record.started.msecsTo(record.ended)
                      : (started_.isValid() ? started_.msecsTo(now()) : -1);
        state_ = State::Ended;
    } else {
        state_ = State::Same;
    }
    started_ = QDateTime();
    step_.clear();
    return true;
}

void TBenchRow::WaitingForDeparture()
{
    // The terminal back after its reboot says so until it goes.
    if (state_ != State::Same)
        state_ = State::Departing;
}

void TBenchRow::WorkEnded(const QString& why)
{
    if (Busy() || state_ == State::Starting || state_ == State::Waiting || state_ == State::Left ||
        state_ == State::Departing) {
        if (started_.isValid())
            lastMs_ = started_.msecsTo(now());
        ended_ = why;
        state_ = State::Stopped;
    }
    started_ = QDateTime();
}

void TBenchRow::Note(const QString& line)
{
    // The last few are enough to tell why; a chatty worker does not grow the window without bound.
    notes_ << line;
    if (notes_.size() > 200)
        notes_.removeFirst();
}

bool TBenchRow::Busy() const
{
    return state_ == State::Identifying || state_ == State::Updating || state_ == State::Writing;
}

QString TBenchRow::StateText() const
{
    switch (state_) {
    case State::Starting:
        return QStringLiteral("подготовка адаптера");
    case State::Waiting:
        return QStringLiteral("ждёт терминал");
    case State::Identifying:
        return BenchWords::Step(QStringLiteral("identify"));
    case State::Updating: {
        QString text = BenchWords::Step(QStringLiteral("update"));
        if (percent_ >= 0)
            text += QStringLiteral(": %1%").arg(percent_);
        if (secondsLeft_ >= 0)
            text += (percent_ >= 0 ? QStringLiteral(", ") : QStringLiteral(": ")) +
                    UpdateProgressText::TimeLeft(secondsLeft_).toLower();
        return text;
    }
    case State::Writing:
        return BenchWords::Step(QStringLiteral("configure"));
    case State::Ended:
        return last_ ? OutcomeText(*last_) : QString();
    case State::Same:
        return QStringLiteral("тот же терминал снова на кабеле; отключите его");
    case State::Departing:
        return (last_ ? OutcomeText(*last_) + QStringLiteral("; ") : QString()) + QStringLiteral("отключите терминал");
    case State::Left:
        return QStringLiteral("терминал отключён; ждёт следующий");
    case State::Stopped:
        return QStringLiteral("остановлено") + (ended_.isEmpty() ? QString() : QStringLiteral(": ") + ended_);
    }
    return QString();
}

QString TBenchRow::Model() const
{
    return last_ ? last_->model : QString();
}

QString TBenchRow::Serial() const
{
    return last_ ? last_->serial : QString();
}

QString TBenchRow::FirmwareBefore() const
{
    return last_ ? last_->firmwareBefore : QString();
}

QString TBenchRow::FirmwareAfter() const
{
    return last_ ? last_->firmwareAfter : QString();
}

QString TBenchRow::TimeTaken() const
{
    const qint64 ms = started_.isValid() ? started_.msecsTo(now()) : lastMs_;
    if (ms < 0)
        return QString();
    return QStringLiteral("%1 с").arg(ms / 1000);
}

QString TBenchRow::Details() const
{
    QString text = QStringLiteral("Адаптер %1, тип %2, %3\n").arg(adapter_, type_, StateText());
    text += QStringLiteral("Готово: %1, ошибок: %2\n").arg(done_).arg(failed_);
    if (last_) {
        text += QStringLiteral("\nШаги последнего терминала:\n");
        for (const ProvisionRecord::Step& s : last_->steps)
            text += QStringLiteral("  %1: %2%3\n")
                        .arg(StepText(s.name), StepOutcome(s.outcome),
                             s.detail.isEmpty() ? QString() : QStringLiteral(" (") + s.detail + QLatin1Char(')'));
        // As the worker wrote it, secrets masked there.
        text += QStringLiteral("\nСтрока записи:\n") + QString::fromUtf8(last_->ToLine({})) + QLatin1Char('\n');
    }
    if (!notes_.isEmpty())
        text += QStringLiteral("\nСообщения:\n") + notes_.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return text;
}
