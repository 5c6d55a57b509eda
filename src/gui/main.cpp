#include "FileAccess.h"
#include "GuiDialogs.h"
#include "ProgramError.h"
#include "RealClock.h"
#include "TApplication.h"
#include "TMDialog.h"
#include "Texts.h"
#include "app/Startup.h"
#include "session/Session.h"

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
