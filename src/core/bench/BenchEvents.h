#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class BenchReport;

// The bench's report as lines a front end can read off a worker's output: one JSON object a line,
// {"Bench": what, "Adapter": name, ...}. The workers of kmctl provision write them when asked (--events);
// the window's bench view reads them back into the same BenchReport its rows implement.
namespace BenchEvents {

// The longest event line taken; a record line is far shorter.
constexpr qsizetype MaxLineBytes = 1024 * 1024;

QByteArray Waiting(const QString& adapter);
QByteArray StepStarted(const QString& adapter, const QString& step);
QByteArray Progress(const QString& adapter, int percent, int secondsLeft);
QByteArray Same(const QString& adapter, const QByteArray& recordLine);
QByteArray Ended(const QString& adapter, const QByteArray& recordLine);
QByteArray Departure(const QString& adapter);

// Takes the output in pieces cut anywhere and tells each whole event line to the report `find` gives for
// its adapter. A line that is no event, names an adapter `find` does not know, an unknown step or a
// record that is none, or runs past MaxLineBytes is counted and dropped.
class Reader
{
public:
    explicit Reader(std::function<BenchReport*(const QString& adapter)> find);
    void Feed(const QByteArray& bytes);
    int Rejected() const { return rejected_; }

private:
    bool Take(const QByteArray& line);

    std::function<BenchReport*(const QString&)> find_;
    QByteArray pending_;
    bool overlong_ = false; // the line in hand is dropped up to its end
    int rejected_ = 0;
};

} // namespace BenchEvents
