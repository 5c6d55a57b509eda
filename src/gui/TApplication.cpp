#include "TApplication.h"

#include <QMessageBox>
#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("AutoUpdateKmaKmb"));
    setApplicationVersion(QStringLiteral(KM_VERSION_STRING));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), QStringLiteral("AutoUpdateKmaKmb"), QString::fromUtf8(e.what()));
    }
    return false;
}
