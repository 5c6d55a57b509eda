#pragma once

#include <QByteArray>
#include <QList>

// Cuts the bytes a child appends to its progress file into whole lines, as they come in pieces of any
// size. A line longer than its bound is dropped whole (up to its line feed) and never kept in memory;
// an unfinished line waits for the rest.
class ProgressLines
{
public:
    explicit ProgressLines(int maxLine)
        : maxLine_(maxLine)
    {
    }
    // The lines the bytes complete, without their line feeds.
    QList<QByteArray> Feed(const QByteArray& bytes);
    // Lines dropped because they were too long.
    int Dropped() const { return dropped_; }

private:
    int maxLine_;
    QByteArray partial_;
    bool skipping_ = false; // inside a line already too long
    int dropped_ = 0;
};
