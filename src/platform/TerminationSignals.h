#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl-C and SIGTERM (and SIGHUP) into a Qt signal on the main thread: the handler only writes
// the signal number into a socket pair, whose notifier wakes the event loop. The program then runs
// its close sequence (the adapter's restore) and ends. A third signal while the first is still being
// handled ends the program at once.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    // False when the handlers could not be installed (another instance holds them).
    bool Installed() const { return installed_; }

Q_SIGNALS:
    void Requested(int signalNumber);

private:
    void Read();
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};
