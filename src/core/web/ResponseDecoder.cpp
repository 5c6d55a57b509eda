#include "core/web/ResponseDecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// Meta elements sit in the head; looking further only costs time on large pages.
constexpr qsizetype MetaScanLimit = 8192;
} // namespace

QByteArray ResponseDecoder::CharsetOf(const QByteArray& contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:\\-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = charset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

QByteArray ResponseDecoder::MetaCharset(const QByteArray& body)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression httpEquiv(QStringLiteral("http-equiv\\s*=\\s*[\"']?content-type"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression content(QStringLiteral("content\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charsetAttr(QStringLiteral("\\bcharset\\s*=\\s*[\"']?([A-Za-z0-9._:\\-]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(body.left(MetaScanLimit));
    auto it = meta.globalMatch(head);
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        if (httpEquiv.match(tag).hasMatch()) {
            const auto c = content.match(tag);
            if (c.hasMatch()) {
                const QByteArray cs = CharsetOf(c.captured(1).toLatin1());
                if (!cs.isEmpty())
                    return cs;
            }
            continue;
        }
        const auto direct = charsetAttr.match(tag);
        if (direct.hasMatch() && !tag.contains(QStringLiteral("content="), Qt::CaseInsensitive))
            return direct.captured(1).toLatin1().toLower();
    }
    return QByteArray();
}

QString ResponseDecoder::Decode(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = CharsetOf(contentType);
    const QByteArray type = contentType.toLower();
    if (charset.isEmpty() && (type.isEmpty() || type.contains("html")))
        charset = MetaCharset(body);
    if (!charset.isEmpty()) {
        // A byte the charset cannot read becomes U+FFFD on its own; the rest of the page keeps its
        // letters (read as Latin-1 whole, a page would lose every Cyrillic marker for one bad byte).
        // Stateless: a sequence cut off at the end of the page is replaced too, not kept back.
        QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}
