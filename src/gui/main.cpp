#include "HostInfo.h"
#include "RealClock.h"
#include "TApplication.h"
#include "TMDialog.h"
#include "diag/Diag.h"
#include "session/Session.h"

#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    try {
        ParseCommandLine(QApplication::arguments());
        ProgramClock();
        Session session(Settings::FromEnvironment());
        session.WorkDir = EstablishWorkDir();
        session.FirmwareDir = qEnvironmentVariableIsSet("KM_FIRMWARE_DIR") ? qEnvironmentVariable("KM_FIRMWARE_DIR")
                                                                           : HostInfo::DefaultFirmwareDir();
        TMDialog window(session);
        if (!window.FormCreate())
            return 0;
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("AutoUpdateKmaKmb"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
