#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// The lines of a provisioning record (one JSON object a line), in order; none when the file is missing.
// A line that is not a JSON object reads as an empty object, so a torn line shows as one.
inline QList<QJsonObject> ReadRecordLines(const QString& path)
{
    QFile f(path);
    QList<QJsonObject> lines;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
    return lines;
}
