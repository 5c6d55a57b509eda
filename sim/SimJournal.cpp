#include "SimJournal.h"

#include "SimHttpParser.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QStringDecoder>

bool SimJournal::Open(const QString& fileName, QString* error)
{
    QMutexLocker lock(&mutex_);
    if (fileName.isEmpty())
        return true;
    file_.setFileName(fileName);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    return true;
}

QJsonObject SimJournal::MakeEntry(const SimHttpRequest& request, const QString& user, int status)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
    entry.insert(QStringLiteral("target"), QString::fromLatin1(request.target));
    QJsonObject headers;
    for (const auto& h : request.headers) {
        const QString name = QString::fromLatin1(h.first);
        if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0) {
            // Only who asked, never the password.
            QJsonObject who;
            who.insert(QStringLiteral("user"), user);
            headers.insert(name, who);
        } else {
            headers.insert(name, QString::fromLatin1(h.second));
        }
    }
    entry.insert(QStringLiteral("headers"), headers);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString body = decoder(request.body);
    if (decoder.hasError())
        entry.insert(QStringLiteral("body_base64"), QString::fromLatin1(request.body.toBase64()));
    else
        entry.insert(QStringLiteral("body"), body);
    entry.insert(QStringLiteral("status"), status);
    return entry;
}

void SimJournal::Append(const SimHttpRequest& request, const QString& user, int status)
{
    const QJsonObject entry = MakeEntry(request, user, status);
    QMutexLocker lock(&mutex_);
    entries_.append(entry);
    if (file_.isOpen()) {
        file_.write(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        file_.write("\n");
        file_.flush();
    }
}

QList<QJsonObject> SimJournal::Entries() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

QStringList SimJournal::Targets() const
{
    QMutexLocker lock(&mutex_);
    QStringList targets;
    for (const auto& e : entries_)
        targets.append(e.value(QStringLiteral("target")).toString());
    return targets;
}

QList<QJsonObject> SimJournal::ReadFile(const QString& fileName)
{
    QList<QJsonObject> entries;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}
