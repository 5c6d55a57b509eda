#pragma once

#include <QString>
#include <QStringView>

// Text that a peer or a file supplied (a TFTP file name, console output, a page's words) must not forge a
// line or steer the user's terminal when it is printed, logged or shown: every control character
// (C0, DEL, C1) becomes a visible escape such as "\n", "\x1b" or "\u009b", and so does every character that
// reorders or hides what follows it on the line (the bidirectional embeddings, overrides, isolates and marks,
// the line and paragraph separators, the zero-width no-break space); a backslash is doubled so an escape
// cannot be faked.
namespace PrintableText {

// Whether the character is one Escape turns into a visible escape (other than the backslash).
bool IsHidden(char16_t u);

QString Escape(QStringView text);

// The same, cut to at most maxChars characters of the original text with "…" appended when cut.
QString Escape(QStringView text, qsizetype maxChars);

// For a message of several lines: each line escaped as Escape does, the line feeds between them kept.
QString Lines(QStringView text);

} // namespace PrintableText
