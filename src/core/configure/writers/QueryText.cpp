#include "core/configure/writers/QueryText.h"

#include "core/web/MultipartBody.h"

namespace {

bool Changes(char16_t c)
{
    return c == u'&' || c == u'=' || c == u'#' || c == u'+' || c == u'%' || c <= 0x20 || c >= 0x7F;
}

// Replaces the value of each parameter of the query whose name passes `pick`.
template <typename Pick> QString ReplaceValues(const QString& url, Pick pick, const QString& replacement)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return url;
    QString out = url.left(q + 1);
    const QStringList pieces = url.mid(q + 1).split(QLatin1Char('&'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('&');
        const QString& piece = pieces.at(i);
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq >= 0 && eq + 1 < piece.size() && pick(piece.left(eq)))
            out += piece.left(eq + 1) + replacement;
        else
            out += piece;
    }
    return out;
}

} // namespace

QString QueryText::Value(const QString& value)
{
    bool plain = true;
    for (QChar c : value)
        if (Changes(c.unicode()))
            plain = false;
    if (plain)
        return value;
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!Changes(c.unicode())) {
            out += c;
            continue;
        }
        // A surrogate pair is one character: encode both halves together.
        const qsizetype len = c.isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        for (char byte : value.mid(i, len).toUtf8())
            out += QStringLiteral("%%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')).toUpper();
        i += len - 1;
    }
    return out;
}

bool QueryText::IsSecretName(const QString& name)
{
    const QString n = name.toLower();
    if (n.endsWith(QLatin1String("_changed")))
        return false;
    return n.contains(QLatin1String("pass")) || n.startsWith(QLatin1String("wep_key")) ||
           n == QLatin1String("wlkeys") || n == QLatin1String("wlwpapsk");
}

QString QueryText::MaskSecrets(const QString& url, const QString& replacement)
{
    return ReplaceValues(
        url, [](const QString& name) { return IsSecretName(name); }, replacement);
}

QString QueryText::ForLog(const QString& url)
{
    return ReplaceValues(
        MaskSecrets(url, QString()), [](const QString& name) { return name == QLatin1String("sessionKey"); },
        QStringLiteral("********"));
}
