#include "platform/FileAccess.h"
#include "gui/GuiDialogs.h"
#include "core/ProgramError.h"
#include "platform/RealClock.h"
#include "gui/TApplication.h"
#include "gui/TMDialog.h"
#include "core/Texts.h"
#include "core/app/Startup.h"
#include "core/session/Session.h"

#include <exception>

int main(int argc, char* argv[])
{
    FileAccess::Install();
    TApplication app(argc, argv);
    try {
        ProgramClock();
        StartupOptions options;
        options.arguments = QApplication::arguments();
        const auto session = Startup::CreateSession(options);
        Startup::SweepLeftovers(*session);
        TMDialog window(*session);
        if (!window.FormCreate())
            return 0;
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        GuiDialogs(nullptr).ErrorBox(Texts::ProgramName, ExceptionText(e));
        return 1;
    }
}
