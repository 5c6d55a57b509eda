#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A tiny blocking HTTP/1.1 client for the simulator tests: one request per connection, the target
// sent exactly as given.
struct SimReply
{
    int status = 0; // 0: no answer (connection refused, dropped or timed out)
    QByteArray head;
    QByteArray body;
    bool complete = false; // the body has all Content-Length bytes

    QByteArray Header(const QByteArray& name) const;
    QStringList Lines() const;
};

struct SimAccount
{
    QString user;
    QString password;
};

SimReply SimRequest(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
                    const SimAccount& account, const QByteArray& body = QByteArray(),
                    const QByteArray& contentType = QByteArray(), int timeoutMs = 5000);
SimReply SimGet(const QString& host, quint16 port, const QByteArray& target, const SimAccount& account,
                int timeoutMs = 5000);
// A multipart/form-data post laid out as the wizard's client builds it (quoted-printable parts).
SimReply SimPostMultipart(const QString& host, quint16 port, const QByteArray& target, const SimAccount& account,
                          const QList<QPair<QByteArray, QByteArray>>& fields);
// The line after the first line containing marker (empty when none).
QString LineAfter(const QStringList& lines, const QString& marker, int offset = 1);
