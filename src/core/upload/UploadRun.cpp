#include "upload/UploadRun.h"

#include "Dialogs.h"
#include "terminal/WebClient.h"
#include "upload/SaveConfigHandler.h"
#include "upload/UploadContext.h"
#include "upload/WriterChoice.h"

QString UploadRun::Run(UploadContext& c)
{
    const std::unique_ptr<SaveConfigHandler> writer = WriterChoice::Create(c);
    if (!writer) {
        c.dialogs.Message(QStringLiteral("AutoUpdateKmaKmb"),
                          QStringLiteral("Не удалось найти обработчик сохранения конфигурации"),
                          DialogSink::Icon::None);
        return QString();
    }
    // A writer stopped by an uncaught failure would leave every later request of the program marked
    // as a form post.
    struct MultipartOff
    {
        WebClient& web;
        ~MultipartOff() { web.SetMultipartMode(false); }
    } off{c.web};
    writer->saveConfig();
    return writer->ClassName();
}
