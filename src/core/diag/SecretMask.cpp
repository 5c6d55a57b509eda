#include "core/diag/SecretMask.h"

#include "core/diag/PrintableText.h"

#include <algorithm>

namespace SecretMask {

namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

enum class Match { No, Yes, Undecided };

// Whether the secret starts at `at`; `end` is where its appearance ends.
Match MatchAt(QByteArrayView text, qsizetype at, QByteArrayView secret, qsizetype& end)
{
    qsizetype p = at + 1;
    for (qsizetype j = 1; j < secret.size(); ++j) {
        const char want = secret[j];
        qsizetype noise = 0;
        while (p < text.size() && text[p] != want && IsControl(static_cast<unsigned char>(text[p]))) {
            // A backspace and the character typed over the echo.
            const bool overwrite = text[p] == '\b' && p + 1 < text.size() && text[p + 1] != want &&
                                   !IsControl(static_cast<unsigned char>(text[p + 1]));
            const qsizetype n = overwrite ? 2 : 1;
            noise += n;
            p += n;
            if (noise > kMaxNoise)
                return Match::No;
        }
        if (p >= text.size())
            return Match::Undecided;
        if (text[p] != want)
            return Match::No;
        ++p;
    }
    end = p;
    return Match::Yes;
}

} // namespace

QByteArray BlotConsole(QByteArrayView text, QByteArrayView secret, QByteArrayView blot, qsizetype* held)
{
    if (held)
        *held = text.size();
    if (secret.isEmpty())
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype next = text.sliced(i).indexOf(secret[0]);
        if (next < 0) {
            out += text.sliced(i);
            break;
        }
        out += text.sliced(i, next);
        i += next;
        qsizetype end = i;
        const Match m = MatchAt(text, i, secret, end);
        if (m == Match::Yes) {
            out += blot;
            i = end;
        } else if (m == Match::Undecided) {
            if (held) {
                *held = i;
            } else {
                out += blot;
            }
            break;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

QString MaskLine(const QString& text, const QStringList& secrets)
{
    QStringList sorted;
    for (const QString& s : secrets) {
        if (s.size() < 3)
            continue;
        // A line may hold the secret as a console line shows it, escaped.
        for (const QString& form : {s, PrintableText::Escape(s)})
            if (!sorted.contains(form))
                sorted << form;
    }
    if (sorted.isEmpty())
        return text;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString blot = QStringLiteral("***");
    QString out = text;
    for (const QString& s : sorted)
        out.replace(s, blot);
    constexpr qsizetype kMinPiece = 4;
    for (const QString& s : sorted) {
        // The longest piece first: the secret's start at the line's end, its end at the line's start.
        for (qsizetype n = qMin(s.size() - 1, out.size()); n >= kMinPiece; --n) {
            if (out.endsWith(QStringView(s).first(n))) {
                out = out.chopped(n) + blot;
                break;
            }
        }
        for (qsizetype n = qMin(s.size() - 1, out.size()); n >= kMinPiece; --n) {
            if (out.startsWith(QStringView(s).last(n))) {
                out = blot + out.sliced(n);
                break;
            }
        }
    }
    return out;
}

} // namespace SecretMask
