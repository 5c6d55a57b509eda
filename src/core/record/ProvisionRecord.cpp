#include "core/record/ProvisionRecord.h"

#include "core/session/Session.h"
#include "core/configure/writers/UploadSteps.h"
#include "core/configure/writers/WriterVerdict.h"

#include <QJsonDocument>

QString ProvisionRecord::OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Provisioned:
        return QStringLiteral("provisioned");
    case Outcome::Interrupted:
        return QStringLiteral("interrupted");
    case Outcome::Skipped:
        return QStringLiteral("skipped");
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString ProvisionRecord::MaskSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets)
        if (secret.size() >= 3)
            text.replace(secret, QStringLiteral("***"));
    return text;
}

void ProvisionRecord::TakeUploadSteps(const UploadSteps& steps, bool saved)
{
    rows = QJsonObject();
    for (int i = 0; i < StatusRowCount; ++i) {
        const auto area = static_cast<StatusRow>(i);
        rows.insert(StatusRowKey(area), UploadAreaWord(steps.AreaOutcome(area)));
    }
    writes = QJsonArray();
    for (const UploadStep& s : steps.Steps())
        writes.append(UploadStepJson(s));
    configSaved = saved;
}

QStringList ProvisionRecord::SessionSecrets(const Session& session)
{
    return session.KnownSecrets();
}

QJsonObject ProvisionRecord::ToJson() const
{
    QJsonArray stepList;
    for (const Step& s : steps) {
        QJsonObject o{{QStringLiteral("Step"), s.name}, {QStringLiteral("Outcome"), s.outcome}};
        if (!s.detail.isEmpty())
            o.insert(QStringLiteral("Detail"), s.detail);
        stepList.append(o);
    }
    return QJsonObject{
        {QStringLiteral("Started"), started.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("Ended"), ended.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("Adapter"), adapter},
        {QStringLiteral("Type"), type},
        {QStringLiteral("Model"), model},
        {QStringLiteral("Serial"), serial},
        {QStringLiteral("SerialFrom"), serialFrom},
        {QStringLiteral("Mac"), mac},
        {QStringLiteral("MacFrom"), macFrom},
        {QStringLiteral("FwBefore"), firmwareBefore},
        {QStringLiteral("FwAfter"), firmwareAfter},
        {QStringLiteral("Steps"), stepList},
        {QStringLiteral("Rows"), rows},
        {QStringLiteral("Writes"), writes},
        {QStringLiteral("ConfigSaved"), configSaved},
        {QStringLiteral("Outcome"), OutcomeName(outcome)},
        {QStringLiteral("Error"), error},
        {QStringLiteral("WaitedMs"), waitedMs},
        {QStringLiteral("Version"), version},
    };
}

namespace {
QJsonValue Masked(const QJsonValue& value, const QStringList& secrets)
{
    if (value.isString())
        return ProvisionRecord::MaskSecrets(value.toString(), secrets);
    if (value.isArray()) {
        QJsonArray out;
        for (const auto& v : value.toArray())
            out.append(Masked(v, secrets));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(ProvisionRecord::MaskSecrets(it.key(), secrets), Masked(it.value(), secrets));
        return out;
    }
    return value;
}
} // namespace

namespace {
QString Cut(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype n = maxChars - 1;
    // A surrogate pair stays whole.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.first(n) + QChar(0x2026);
}

// Every text of a value (keys included) cut to maxChars.
QJsonValue CutAll(const QJsonValue& value, qsizetype maxChars)
{
    if (value.isString())
        return Cut(value.toString(), maxChars);
    if (value.isArray()) {
        QJsonArray out;
        for (const auto& v : value.toArray())
            out.append(CutAll(v, maxChars));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(Cut(it.key(), maxChars), CutAll(it.value(), maxChars));
        return out;
    }
    return value;
}
} // namespace

QByteArray ProvisionRecord::ToLine(const QStringList& secrets) const
{
    // Masked before it is cut: a secret cut in two would no longer be found.
    QJsonObject o = Masked(ToJson(), secrets).toObject();
    for (const char* key : {"Adapter", "Type", "Model", "Serial", "Mac", "FwBefore", "FwAfter", "Version"})
        o.insert(QLatin1String(key), Cut(o.value(QLatin1String(key)).toString(), MaxNameChars));
    for (const char* key : {"SerialFrom", "MacFrom"})
        o.insert(QLatin1String(key), Cut(o.value(QLatin1String(key)).toString(), MaxPathChars));
    o.insert(QStringLiteral("Error"), Cut(o.value(QStringLiteral("Error")).toString(), MaxErrorChars));
    QJsonArray writes = o.value(QStringLiteral("Writes")).toArray();
    while (writes.size() > MaxWrites)
        writes.removeLast();
    for (const char* key : {"Steps", "Rows"})
        o.insert(QLatin1String(key), CutAll(o.value(QLatin1String(key)), MaxDetailChars));
    writes = CutAll(writes, MaxDetailChars).toArray();
    // Whatever the writes held, the line stays well inside what a reader takes: the last writes go first.
    while (true) {
        o.insert(QStringLiteral("Writes"), writes);
        QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
        if (line.size() <= MaxLineBytes || writes.isEmpty())
            return line;
        writes = QJsonArray();
        const QJsonArray all = o.value(QStringLiteral("Writes")).toArray();
        for (qsizetype i = 0; i < all.size() / 2; ++i)
            writes.append(all.at(i));
    }
}

std::optional<ProvisionRecord> ProvisionRecord::FromJson(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QString outcome = o.value(QStringLiteral("Outcome")).toString();
    if (!o.value(QStringLiteral("Started")).isString() || outcome.isEmpty())
        return std::nullopt;
    ProvisionRecord r;
    r.started = QDateTime::fromString(o.value(QStringLiteral("Started")).toString(), Qt::ISODateWithMs);
    r.ended = QDateTime::fromString(o.value(QStringLiteral("Ended")).toString(), Qt::ISODateWithMs);
    r.adapter = o.value(QStringLiteral("Adapter")).toString();
    r.type = o.value(QStringLiteral("Type")).toString();
    r.model = o.value(QStringLiteral("Model")).toString();
    r.serial = o.value(QStringLiteral("Serial")).toString();
    r.serialFrom = o.value(QStringLiteral("SerialFrom")).toString();
    r.mac = o.value(QStringLiteral("Mac")).toString();
    r.macFrom = o.value(QStringLiteral("MacFrom")).toString();
    r.firmwareBefore = o.value(QStringLiteral("FwBefore")).toString();
    r.firmwareAfter = o.value(QStringLiteral("FwAfter")).toString();
    for (const auto& v : o.value(QStringLiteral("Steps")).toArray()) {
        const QJsonObject s = v.toObject();
        r.steps << Step{s.value(QStringLiteral("Step")).toString(), s.value(QStringLiteral("Outcome")).toString(),
                        s.value(QStringLiteral("Detail")).toString()};
    }
    r.rows = o.value(QStringLiteral("Rows")).toObject();
    r.writes = o.value(QStringLiteral("Writes")).toArray();
    r.configSaved = o.value(QStringLiteral("ConfigSaved")).toBool();
    r.outcome = outcome == QLatin1String("provisioned")   ? Outcome::Provisioned
                : outcome == QLatin1String("interrupted") ? Outcome::Interrupted
                : outcome == QLatin1String("skipped")     ? Outcome::Skipped
                                                          : Outcome::Failed;
    r.error = o.value(QStringLiteral("Error")).toString();
    r.waitedMs = qint64(o.value(QStringLiteral("WaitedMs")).toDouble());
    r.version = o.value(QStringLiteral("Version")).toString();
    return r;
}

void ProvisionRecord::TakeVerdict(const WriterVerdict& verdict)
{
    const QString why = verdict.RecordError();
    bool found = false;
    for (Step& s : steps)
        if (s.name == QLatin1String("configure")) {
            s = {s.name, verdict.StepOutcome(), why};
            found = true;
        }
    if (!found)
        steps << Step{QStringLiteral("configure"), verdict.StepOutcome(), why};
    error = why;
    switch (verdict.result) {
    case WriterVerdict::Result::Written:
    case WriterVerdict::Result::Planned:
        outcome = Outcome::Provisioned;
        break;
    case WriterVerdict::Result::Stopped:
        outcome = Outcome::Interrupted;
        break;
    case WriterVerdict::Result::NothingToWrite:
    case WriterVerdict::Result::Failed:
        outcome = Outcome::Failed;
        break;
    }
}
