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
    // Qt's own Russian texts (qtbase_ru from the system's Qt translations): the standard buttons and
    // dialogs read "Да", "Нет", "Отмена". False when the translation is not installed.
    static bool LoadQtTranslations(QCoreApplication& app);
};
