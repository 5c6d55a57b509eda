#include "gui/TApplication.h"
#include "gui/GuiDialogs.h"
#include "core/ProgramError.h"
#include "core/Texts.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(Texts::ProgramName);
    setApplicationVersion(QStringLiteral(KM_VERSION_STRING));
    LoadQtTranslations(*this);
}

bool TApplication::LoadQtTranslations(QCoreApplication& app)
{
    // The application owns the translator, which must outlive its installation; installTranslator
    // does not take ownership.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        GuiDialogs(activeWindow()).ErrorBox(Texts::ProgramName, ExceptionText(e));
    }
    return false;
}
