#pragma once

#include <QString>

// A terminal's status page cut down to what a rich-text view lays out in well under a second, however it is
// built: nested tables cost a layout time that doubles per level, so the page keeps only so many levels of
// tables and of elements in all, only so many elements and so many characters. Tags beyond a bound are left
// out, the text inside them stays; end tags the view would imply (a cell, row or paragraph that a new one
// closes) are implied here too, so an ordinary page written without them keeps all its structure.
namespace BoundedHtml {

struct Limits
{
    qsizetype maxChars = 512 * 1024;
    int maxTableDepth = 6;
    int maxDepth = 40;
    int maxElements = 20000;
    qsizetype maxTagChars = 4096; // a longer tag is no markup the report needs
};

QString Bound(const QString& html, const Limits& limits = Limits());

} // namespace BoundedHtml
