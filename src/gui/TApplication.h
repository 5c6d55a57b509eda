#pragma once

#include <QApplication>

// The wizard's application object: an exception that escapes an event handler is shown in an error
// box and the wizard stays where it was, instead of ending the program.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
