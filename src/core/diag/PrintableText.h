#pragma once

#include <QString>
#include <QStringView>

// Text that a peer or a file supplied (a TFTP file name, console output, a page's words) must not forge a
// line or steer the user's terminal when it is printed, logged or shown: every control character
// (C0, DEL, C1) becomes a visible escape such as "\n", "\x1b" or "\u009b"; a backslash is doubled so an
// escape cannot be faked.
namespace PrintableText {

QString Escape(QStringView text);

// The same, cut to at most maxChars characters of the original text with "…" appended when cut.
QString Escape(QStringView text, qsizetype maxChars);

} // namespace PrintableText
