#include "core/bench/BenchProgress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

bool KnownStep(const QString& step)
{
    return step == QLatin1String("identify") || step == QLatin1String("update") || step == QLatin1String("configure");
}

// A whole number within [-1, maximum], or nothing.
std::optional<int> Number(const QJsonValue& v, int maximum)
{
    if (v.isUndefined())
        return -1;
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!(d >= -1 && d <= maximum) || d != double(int(d)))
        return std::nullopt;
    return int(d);
}

std::optional<QString> Text(const QJsonValue& v)
{
    if (v.isUndefined())
        return QString();
    if (!v.isString() || v.toString().size() > BenchProgress::kMaxText)
        return std::nullopt;
    return v.toString();
}

} // namespace

QByteArray BenchProgress::ToLine() const
{
    QJsonObject o{{QStringLiteral("Step"), step}};
    if (!stage.isEmpty())
        o.insert(QStringLiteral("Stage"), stage.left(kMaxText));
    if (!status.isEmpty())
        o.insert(QStringLiteral("Status"), status.left(kMaxText));
    if (percent >= 0)
        o.insert(QStringLiteral("Percent"), qBound(0, percent, 100));
    if (secondsLeft >= 0)
        o.insert(QStringLiteral("SecondsLeft"), secondsLeft);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<BenchProgress> BenchProgress::FromLine(const QByteArray& line)
{
    if (line.size() > kMaxLine)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    BenchProgress p;
    const QJsonValue step = o.value(QStringLiteral("Step"));
    if (!step.isString() || !KnownStep(step.toString()))
        return std::nullopt;
    p.step = step.toString();
    const auto stage = Text(o.value(QStringLiteral("Stage")));
    const auto status = Text(o.value(QStringLiteral("Status")));
    // A day is longer than any wait of the program.
    const auto percent = Number(o.value(QStringLiteral("Percent")), 100);
    const auto left = Number(o.value(QStringLiteral("SecondsLeft")), 86400);
    if (!stage || !status || !percent || !left)
        return std::nullopt;
    p.stage = *stage;
    p.status = *status;
    p.percent = *percent;
    p.secondsLeft = *left;
    return p;
}
