#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

struct SimHttpRequest;

// Every request a simulated terminal received, refused ones too, one JSON object each:
// "method", "target" (raw bytes, one character per byte), "headers" (Authorization as {"user": name}
// only, other credential headers as "***"), "body" (raw text) or "body_base64" (when the body is not valid UTF-8), "status" (0 when no
// answer was sent: a stalled or dropped connection), "time_ms" (since the terminal started).
// The web account's password never enters it. In memory the targets and bodies are kept as sent, for
// tests that check exact requests; the file copy masks the values of the settings' secret fields
// (PPPoE, SIP and WiFi passwords and keys) with "***" and marks such entries "redacted", unless asked
// to keep them raw. Thread-safe: the server appends on its own thread while a test reads.
class SimJournal
{
public:
    // An empty file name keeps the journal in memory only; otherwise every entry is also appended
    // to the file as one line. Returns false (with the reason) when the file cannot be opened.
    bool Open(const QString& fileName, bool rawFile, QString* error);

    void Append(const SimHttpRequest& request, const QString& user, int status);
    QList<QJsonObject> Entries() const;
    QStringList Targets() const;

    static QJsonObject MakeEntry(const SimHttpRequest& request, const QString& user, int status);
    // The request with the values of secret fields in its query and body replaced by "***": fields
    // named as secrets, and any field whose value is one of `secretValues` (the accounts' passwords).
    static SimHttpRequest Redacted(const SimHttpRequest& request, const QStringList& secretValues = {});
    // A field that carries a password or a key: "password", "pppPassword_1", "authpass2", "wlWpaPsk",
    // "pwd", "wpa_passphrase", "wep_key0", ...
    static bool IsSecretField(const QString& name);
    // A header that carries credentials (Authorization, Proxy-Authorization, Cookie): never kept in
    // the clear, in memory or in the file.
    static bool IsCredentialHeader(const QByteArray& name);
    // Passwords of the terminal's accounts: masked in the file copy in whatever field they arrive.
    void SetSecretValues(const QStringList& values);
    // Reads a journal file back (one JSON object per line).
    static QList<QJsonObject> ReadFile(const QString& fileName);

private:
    mutable QMutex mutex_;
    QList<QJsonObject> entries_;
    QFile file_;
    bool rawFile_ = false;
    QStringList secretValues_;
    QElapsedTimer clock_;
};
