#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Finding a secret in what is about to be logged, however it is dressed.
namespace SecretMask {

// The most bytes of noise a console may put between two characters of a secret and still be seen through:
// a backspace with the character that overwrites the echo ("c\b*"), a NUL after each character, a carriage
// return, any other control byte.
constexpr qsizetype kMaxNoise = 16;

// `text` with every appearance of `secret` replaced by `blot`: its characters in order, with up to kMaxNoise
// bytes of noise between each two. With `held` given, a possible start of the secret that the end of the text
// leaves undecided is not returned: *held is where it begins in `text` (text.size() when there is none), and
// the caller feeds it again with the bytes that follow. Without, such a start is blotted too.
QByteArray BlotConsole(QByteArrayView text, QByteArrayView secret, QByteArrayView blot, qsizetype* held = nullptr);

// A log line with every secret (of at least 3 characters), as it is or escaped as a console line shows it,
// replaced by "***", longer secrets first; a piece
// of 4 or more characters of a secret at the line's very start or end (a window cut out of a page) too.
QString MaskLine(const QString& text, const QStringList& secrets);

} // namespace SecretMask
