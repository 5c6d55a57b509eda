#pragma once

#include <QString>
#include <QStringList>

// The positions the page parsers count in: 1-based, 0 for "not found".
namespace TextCut {

inline int Pos(const QString& needle, const QString& text)
{
    return int(text.indexOf(needle)) + 1;
}

// At most `count` characters from 1-based `index`; an index before the text starts at its first character,
// a count of zero or less gives nothing.
inline QString Copy(const QString& text, int index, int count)
{
    if (count <= 0)
        return QString();
    if (index < 1)
        index = 1;
    return text.mid(index - 1, count);
}

// A line of a page; a line beyond either end reads as empty.
inline QString LineAt(const QStringList& lines, qsizetype index)
{
    return index >= 0 && index < lines.size() ? lines.at(index) : QString();
}

} // namespace TextCut
