#include "core/configure/writers/UploadSteps.h"

const QString UploadSteps::NotAllowedReason = QStringLiteral("учётная запись терминала не разрешает эту настройку");
const QString UploadSteps::NotPresentReason = QStringLiteral("у терминала нет этой функции");
const QString UploadSteps::LeftOutReason = QStringLiteral("в файле настроек нет ни одного ключа этой настройки");
const QString UploadSteps::NotWrittenReason = QStringLiteral("у этого терминала такого шага нет");
const QString UploadSteps::NoRuleReason = QStringLiteral("не задано ни одного правила");

QString UploadOutcomeName(UploadStep::Outcome outcome)
{
    switch (outcome) {
    case UploadStep::Outcome::Done:
        return QStringLiteral("done");
    case UploadStep::Outcome::Failed:
        return QStringLiteral("failed");
    case UploadStep::Outcome::Skipped:
        return QStringLiteral("skipped");
    case UploadStep::Outcome::Planned:
        return QStringLiteral("planned");
    }
    return QString();
}

QString UploadAreaWord(UploadStep::Outcome outcome)
{
    return outcome == UploadStep::Outcome::Done ? QStringLiteral("ok") : UploadOutcomeName(outcome);
}

QString UploadOutcomeText(UploadStep::Outcome outcome)
{
    switch (outcome) {
    case UploadStep::Outcome::Done:
        return QStringLiteral("выполнено");
    case UploadStep::Outcome::Failed:
        return QStringLiteral("не удалось");
    case UploadStep::Outcome::Skipped:
        return QStringLiteral("пропущено");
    case UploadStep::Outcome::Planned:
        return QStringLiteral("запланировано");
    }
    return QString();
}

QString UploadAreaText(UploadStep::Outcome outcome)
{
    return outcome == UploadStep::Outcome::Done ? QStringLiteral("готово") : UploadOutcomeText(outcome);
}

QJsonObject UploadStepJson(const UploadStep& s)
{
    QJsonObject o{{QStringLiteral("Area"), StatusRowKey(s.area)},
                  {QStringLiteral("Request"), s.request},
                  {QStringLiteral("Outcome"), UploadOutcomeName(s.outcome)}};
    if (!s.reason.isEmpty())
        o.insert(QStringLiteral("Reason"), s.reason);
    return o;
}

QString UploadStepLine(const UploadStep& s)
{
    QString line = StatusRowCaption(s.area) + QStringLiteral(": ");
    if (!s.request.isEmpty())
        line += s.request + QStringLiteral(": ");
    line += UploadOutcomeText(s.outcome);
    if (!s.reason.isEmpty())
        line += QStringLiteral(" (") + s.reason + QLatin1Char(')');
    return line;
}

void UploadSteps::Add(const UploadStep& step)
{
    steps_.append(step);
    if (onStep)
        onStep(step);
}

UploadStep::Outcome UploadSteps::AreaOutcome(StatusRow area) const
{
    bool done = false;
    bool planned = false;
    for (const UploadStep& s : steps_) {
        if (s.area != area)
            continue;
        if (s.outcome == UploadStep::Outcome::Failed)
            return UploadStep::Outcome::Failed;
        done = done || s.outcome == UploadStep::Outcome::Done;
        planned = planned || s.outcome == UploadStep::Outcome::Planned;
    }
    if (done)
        return UploadStep::Outcome::Done;
    return planned ? UploadStep::Outcome::Planned : UploadStep::Outcome::Skipped;
}

QString UploadSteps::AreaReason(StatusRow area) const
{
    const UploadStep::Outcome outcome = AreaOutcome(area);
    if (outcome == UploadStep::Outcome::Done || outcome == UploadStep::Outcome::Planned)
        return QString();
    for (const UploadStep& s : steps_)
        if (s.area == area && s.outcome == outcome)
            return s.reason;
    return stopReason_.isEmpty() ? NotWrittenReason : stopReason_;
}

bool UploadSteps::AnyFailed() const
{
    for (const UploadStep& s : steps_)
        if (s.outcome == UploadStep::Outcome::Failed)
            return true;
    return false;
}

bool UploadSteps::AnyAreaWritten() const
{
    for (int i = 0; i < StatusRowCount; ++i) {
        const auto area = static_cast<StatusRow>(i);
        if (area != StatusRow::Apply && area != StatusRow::Reboot && AreaOutcome(area) == UploadStep::Outcome::Done)
            return true;
    }
    return false;
}
