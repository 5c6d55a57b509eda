#include "TFPage6.h"
#include "Texts.h"

#include "Dialogs.h"
#include "NetPlatform.h"
#include "PageStyle.h"
#include "PageContext.h"
#include "session/Session.h"
#include "session/TerminalType.h"

TFPage6::TFPage6(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Обновление устройства")))
{
}

void TFPage6::Enter(bool back)
{
    // The update serves files from this PC: its real address in the terminal's subnet, whichever way we came.
    NetPlatform::RefreshMyIp(ctx.session());
    if (back)
        return;
    const QString& type = ctx.session().DevType;
    if (!IsUpdateType(type))
        ctx.dialogs().Message(Texts::ProgramName,
                              QStringLiteral("Обновление ПО устройств данного типа не поддерживается"),
                              DialogSink::Icon::None);
}
