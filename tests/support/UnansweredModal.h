#pragma once

#include <QObject>

// Every test program with widgets has this watch (it installs itself when the application object is
// made): a modal window that nobody answers fails the test at once (a test function is failed and the
// window cancelled; a program of its own ends with status 3). Offscreen nobody can click it, so without
// the watch its exec() would wait until the test runner's time-out. A test that answers a box
// itself queues its answer before the box opens (a zero-delay timer, which runs first) or says so with
// Expect().
class UnansweredModal : public QObject
{
    Q_OBJECT
public:
    // The next `count` modal windows are the test's own to answer, however late.
    static void Expect(int count = 1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
