#include "TFPage6.h"
#include "Texts.h"

#include "Dialogs.h"
#include "NetPlatform.h"
#include "PageStyle.h"
#include "TMDialog.h"
#include "session/TerminalType.h"

TFPage6::TFPage6(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Обновление устройства")))
{
}

void TFPage6::Enter(bool back)
{
    // The update serves files from this PC: its real address in the terminal's subnet, whichever way we came.
    NetPlatform::RefreshMyIp(dlg.session());
    if (back)
        return;
    const QString& type = dlg.session().DevType;
    if (!IsUpdateType(type))
        dlg.dialogs().Message(Texts::ProgramName,
                              QStringLiteral("Обновление ПО устройств данного типа не поддерживается"),
                              DialogSink::Icon::None);
}
