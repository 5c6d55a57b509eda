#pragma once

#include "core/web/WebClient.h"

#include <QList>
#include <QString>
#include <QStringList>

// The writes a dry run would have sent, in order. The values are kept as the terminal would receive
// them (one byte per character, others "?"); secrets are shown as "***" only when printed.
class PlannedWrites
{
public:
    struct Write
    {
        QString method; // "GET" or "POST"
        QString url;
        FormFields fields;
    };

    void Get(const QString& url) { writes_.append({QStringLiteral("GET"), url, {}}); }
    void Post(const QString& url, const FormFields& fields) { writes_.append({QStringLiteral("POST"), url, fields}); }
    const QList<Write>& Writes() const { return writes_; }

    // One line per write: "METHOD URL", then one indented "name=value" line per form field, secrets
    // shown as "***".
    QStringList Lines() const;

private:
    QList<Write> writes_;
};
