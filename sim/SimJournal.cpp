/*
 * Records requests as JSON objects in entries_ and, when a file is open, as one line each in that
 * file. MakeEntry builds the object; Append stamps it, stores it with target and body as sent, and
 * writes a copy that Redacted has masked, unless rawFile_ is set. Open and SetSecretValues belong
 * before the first Append, since the clock, the file and the passwords count only from then on.
 * mutex_ guards the members; the static helpers use none of them and take no lock.
 */
#include "SimJournal.h"

#include "SimFormFields.h"
#include "SimHttpParser.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QStringDecoder>

bool SimJournal::Open(const QString& fileName, bool rawFile, QString* error)
{
    QMutexLocker lock(&mutex_);
    rawFile_ = rawFile;
    // Started before the early return, so a journal kept in memory only has times too.
    clock_.start();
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
        // Tested before IsCredentialHeader, which knows this name as well and would leave "***" in
        // place of the user.
        if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0) {
            // Only who asked, never the password.
            QJsonObject who;
            who.insert(QStringLiteral("user"), user);
            headers.insert(name, who);
        } else if (IsCredentialHeader(h.first)) {
            headers.insert(name, QStringLiteral("***"));
        } else {
            headers.insert(name, QString::fromLatin1(h.second));
        }
    }
    entry.insert(QStringLiteral("headers"), headers);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Turning the decoder's result into a QString is what runs the decoding, so hasError() below
    // is meaningful only after it. Stateless makes a sequence cut off at the end of the body an
    // error too, and such a body goes to base64.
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
    QJsonObject entry = MakeEntry(request, user, status);
    QMutexLocker lock(&mutex_);
    // Milliseconds since the terminal started (real time), to see the waits between requests.
    entry.insert(QStringLiteral("time_ms"), clock_.isValid() ? double(clock_.elapsed()) : 0.0);
    entries_.append(entry);
    if (file_.isOpen()) {
        QJsonObject line = entry;
        if (!rawFile_) {
            const SimHttpRequest masked = Redacted(request, secretValues_);
            // Without a masked value both copies are equal and the entry is written as it is;
            // otherwise it is built again from the masked request, with the same time so that the
            // two copies can be matched.
            if (masked.target != request.target || masked.body != request.body) {
                line = MakeEntry(masked, user, status);
                line.insert(QStringLiteral("time_ms"), entry.value(QStringLiteral("time_ms")));
                line.insert(QStringLiteral("redacted"), true);
            }
        }
        file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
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
        // A line that does not parse as an object, such as one cut short, is passed over.
        if (doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}

bool SimJournal::IsSecretField(const QString& name)
{
    // Parts of names match, so "wlWpaPsk" is caught by "psk", and a flag such as
    // "password_changed" counts as secret too.
    const QString n = name.toLower();
    return n.contains(QLatin1String("pass")) || n.contains(QLatin1String("pwd")) || n.contains(QLatin1String("psk")) ||
           n.contains(QLatin1String("secret")) || n.startsWith(QLatin1String("wep_key")) ||
           n == QLatin1String("wlkeys");
}

bool SimJournal::IsCredentialHeader(const QByteArray& name)
{
    // Everything that proves who the client is: the accounts, and the cookies of a logged-in session.
    static const QByteArray names[] = {"authorization", "proxy-authorization", "cookie", "x-auth-token"};
    const QByteArray lower = name.toLower();
    for (const QByteArray& n : names)
        if (lower == n)
            return true;
    return false;
}

void SimJournal::SetSecretValues(const QStringList& values)
{
    QMutexLocker lock(&mutex_);
    // The new list replaces the old one and holds for later entries only; those already written
    // stay.
    secretValues_.clear();
    for (const QString& v : values)
        if (!v.isEmpty())
            secretValues_ << v;
}

namespace {

// A value is secret by its field's name, or because it is one of the accounts' passwords whatever
// field carries it.
bool SecretValue(const QString& name, const QString& value, const QStringList& secrets)
{
    // An empty value is left visible: it shows that the field came without one.
    return !value.isEmpty() && (SimJournal::IsSecretField(name) || secrets.contains(value));
}

QByteArray RedactPairs(const QByteArray& text, const QStringList& secrets)
{
    QList<QByteArray> pairs = text.split('&');
    for (QByteArray& pair : pairs) {
        const int eq = pair.indexOf('=');
        if (eq <= 0)
            continue;
        // Decoded only for the test; the pair itself keeps its bytes. "user=bob&pwd=a%26b" is
        // split before decoding, so "%26" does not cut the value, and becomes "user=bob&pwd=***".
        const QString name = SimFormFields::BytesToText(SimFormFields::PercentDecode(pair.left(eq), true));
        const QString value = SimFormFields::BytesToText(SimFormFields::PercentDecode(pair.mid(eq + 1), true));
        if (SecretValue(name, value, secrets))
            pair = pair.left(eq + 1) + "***";
    }
    return pairs.join('&');
}

QByteArray RedactMultipart(const QByteArray& body, const QByteArray& boundary, const QStringList& secrets)
{
    const QByteArray delimiter = "--" + boundary;
    QByteArray out;
    int pos = body.indexOf(delimiter);
    if (pos < 0)
        return body;
    out += body.left(pos);
    // Each part runs from its delimiter up to the next one, so with nothing masked the pieces add
    // up to the body again, and Append sees no difference.
    while (pos >= 0) {
        const int next = body.indexOf(delimiter, pos + delimiter.size());
        const QByteArray part = next >= 0 ? body.mid(pos, next - pos) : body.mid(pos);
        QByteArray copy = part;
        int headEnd = part.indexOf("\r\n\r\n");
        int sep = 4;
        if (headEnd < 0) {
            headEnd = part.indexOf("\n\n");
            sep = 2;
        }
        if (headEnd >= 0) {
            const QByteArray head = part.left(headEnd);
            const int at = head.indexOf("name=\"");
            const int end = at >= 0 ? head.indexOf('"', at + 6) : -1;
            // Also false when the name or its closing quote is not found, as end is then -1.
            if (end > at) {
                const QString name = SimFormFields::BytesToText(head.mid(at + 6, end - at - 6));
                // The line break before the next delimiter belongs to the delimiter, not to the
                // value, and must survive the masking.
                int contentEnd = part.size();
                if (part.endsWith("\r\n"))
                    contentEnd -= 2;
                else if (part.endsWith('\n'))
                    contentEnd -= 1;
                const int contentStart = headEnd + sep;
                const QString value = SimFormFields::BytesToText(part.mid(contentStart, contentEnd - contentStart));
                // A part with no content can end in the blank line of its head; contentEnd then
                // lies before contentStart.
                if (contentEnd > contentStart && SecretValue(name, value, secrets))
                    copy = part.left(contentStart) + "***" + part.mid(contentEnd);
            }
        }
        out += copy;
        pos = next;
    }
    return out;
}

} // namespace

SimHttpRequest SimJournal::Redacted(const SimHttpRequest& request, const QStringList& secretValues)
{
    SimHttpRequest r = request;
    const int q = r.target.indexOf('?');
    if (q >= 0)
        r.target = r.target.left(q + 1) + RedactPairs(r.target.mid(q + 1), secretValues);
    if (r.body.isEmpty())
        return r;
    const QByteArray type = r.Header("Content-Type");
    if (type.toLower().startsWith("multipart/form-data")) {
        const int b = type.toLower().indexOf("boundary=");
        // Found in a lowercase copy but cut from the original, as boundaries are case-sensitive:
        // boundary="Ab1"; x=y gives Ab1.
        QByteArray boundary = b >= 0 ? type.mid(b + 9).split(';').value(0).trimmed() : QByteArray();
        if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        if (!boundary.isEmpty())
            r.body = RedactMultipart(r.body, boundary, secretValues);
    } else if (type.toLower().startsWith("application/x-www-form-urlencoded")) {
        r.body = RedactPairs(r.body, secretValues);
    }
    return r;
}
