#include "core/configure/writers/UploadRun.h"

#include "core/Dialogs.h"
#include "core/ProgramError.h"
#include "core/Texts.h"
#include "core/session/SessionGuard.h"
#include "core/web/WebClient.h"
#include "core/configure/writers/SaveConfigHandler.h"
#include "core/configure/writers/UploadContext.h"
#include "core/configure/writers/WriterChoice.h"

QString UploadRun::CloseRisk()
{
    return SessionGuard::ConfigurationRisk();
}

QString UploadRun::Run(UploadContext& c)
{
    const std::unique_ptr<SaveConfigHandler> writer = WriterChoice::Create(c);
    if (!writer) {
        c.dialogs.Message(Texts::ProgramName,
                          QStringLiteral("Не удалось найти обработчик сохранения конфигурации"),
                          DialogSink::Icon::None);
        return QString();
    }
    // A writer stopped by an uncaught failure ends its multipart scope with it; the areas it had not
    // reached count as skipped for that reason.
    try {
        writer->saveConfig();
    } catch (const OperationCancelled&) {
        c.steps.Stopped(QStringLiteral("запись прервана"));
        throw;
    } catch (const std::exception& e) {
        c.steps.Stopped(QStringLiteral("запись прервана: ") + ExceptionText(e));
        throw;
    }
    return writer->ClassName();
}
