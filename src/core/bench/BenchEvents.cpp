#include "core/bench/BenchEvents.h"

#include "core/bench/BenchProgress.h"
#include "core/bench/BenchReport.h"
#include "core/record/ProvisionRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace BenchEvents {

namespace {

QByteArray Line(const QString& what, const QString& adapter, QJsonObject more = {})
{
    more.insert(QStringLiteral("Bench"), what);
    more.insert(QStringLiteral("Adapter"), adapter);
    return QJsonDocument(more).toJson(QJsonDocument::Compact);
}

QJsonObject WithRecord(const QByteArray& recordLine)
{
    QJsonObject o;
    o.insert(QStringLiteral("Record"), QJsonDocument::fromJson(recordLine).object());
    return o;
}

} // namespace

QByteArray Waiting(const QString& adapter)
{
    return Line(QStringLiteral("waiting"), adapter);
}

QByteArray StepStarted(const QString& adapter, const QString& step)
{
    return Line(QStringLiteral("step"), adapter, {{QStringLiteral("Step"), step}});
}

QByteArray Progress(const QString& adapter, int percent, int secondsLeft)
{
    return Line(QStringLiteral("progress"), adapter,
                {{QStringLiteral("Percent"), percent}, {QStringLiteral("SecondsLeft"), secondsLeft}});
}

QByteArray Same(const QString& adapter, const QByteArray& recordLine)
{
    return Line(QStringLiteral("same"), adapter, WithRecord(recordLine));
}

QByteArray Ended(const QString& adapter, const QByteArray& recordLine)
{
    return Line(QStringLiteral("ended"), adapter, WithRecord(recordLine));
}

QByteArray Departure(const QString& adapter)
{
    return Line(QStringLiteral("departure"), adapter);
}

Reader::Reader(std::function<BenchReport*(const QString&)> find)
    : find_(std::move(find))
{
}

void Reader::Feed(const QByteArray& bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const QByteArray piece = bytes.mid(from, end < 0 ? -1 : end - from);
        from = end < 0 ? bytes.size() : end + 1;
        if (!overlong_) {
            pending_ += piece;
            if (pending_.size() > MaxLineBytes) {
                pending_.clear();
                overlong_ = true;
                ++rejected_;
            }
        }
        if (end < 0)
            return;
        if (!overlong_ && !pending_.trimmed().isEmpty() && !Take(pending_))
            ++rejected_;
        pending_.clear();
        overlong_ = false;
    }
}

bool Reader::Take(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QString what = o.value(QStringLiteral("Bench")).toString();
    const QString adapter = o.value(QStringLiteral("Adapter")).toString();
    BenchReport* report = adapter.isEmpty() ? nullptr : find_(adapter);
    if (!report)
        return false;
    if (what == QLatin1String("waiting")) {
        report->WaitingForTerminal();
        return true;
    }
    if (what == QLatin1String("departure")) {
        report->WaitingForDeparture();
        return true;
    }
    if (what == QLatin1String("step")) {
        const QString step = o.value(QStringLiteral("Step")).toString();
        if (step != QLatin1String("identify") && step != QLatin1String("update") && step != QLatin1String("configure"))
            return false;
        report->StepStarted(step);
        return true;
    }
    if (what == QLatin1String("progress")) {
        const QJsonValue percent = o.value(QStringLiteral("Percent"));
        const QJsonValue left = o.value(QStringLiteral("SecondsLeft"));
        // Whole numbers in their ranges only: -1 for unknown, up to 100 percent and a day of waiting.
        const auto whole = [](const QJsonValue& v, double top) {
            return v.isDouble() && v.toDouble() == double(qint64(v.toDouble())) && v.toDouble() >= -1 &&
                   v.toDouble() <= top;
        };
        if (!whole(percent, 100) || !whole(left, 86400))
            return false;
        BenchProgress progress;
        progress.percent = percent.toInt();
        progress.secondsLeft = left.toInt();
        report->StepProgress(progress);
        return true;
    }
    if (what != QLatin1String("same") && what != QLatin1String("ended"))
        return false;
    const QJsonValue recordValue = o.value(QStringLiteral("Record"));
    if (!recordValue.isObject())
        return false;
    auto record = ProvisionRecord::FromJson(QJsonDocument(recordValue.toObject()).toJson(QJsonDocument::Compact));
    // A record for another cable than the line names is no event of this cable.
    if (!record || record->adapter != adapter)
        return false;
    if (what == QLatin1String("same"))
        report->SameTerminal(*record);
    else
        report->TerminalEnded(*record);
    return true;
}

} // namespace BenchEvents
