#include "TApplication.h"
#include "ProgramError.h"
#include "Texts.h"

#include <QMessageBox>
#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(Texts::ProgramName);
    setApplicationVersion(QStringLiteral(KM_VERSION_STRING));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), Texts::ProgramName, ExceptionText(e));
    }
    return false;
}
