#pragma once

#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "core/session/Navigation.h"
#include "core/session/Session.h"

#include <QComboBox>
#include <QWidget>
#include <QCoreApplication>

// Walks the wizard's pages as the page gallery shows them: the type picked on the start page, page 1
// filled for it, every page previewed without its work (nothing reaches a terminal or an adapter).
namespace PageTour {

inline void PickType(TMDialog& window, const QString& type)
{
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
    combo->setCurrentIndex(combo->findText(type));
    Q_EMIT combo->activated(combo->currentIndex()); // what the user's pick sends
    ApplyConfigModeLinks(window.session().NavLinks);
    window.Page(1)->Enter(false); // page 1 only shows pictures and texts of the type
}

// Shows the page; with a height, at that outer window height. At the start page's height there is no
// button panel: so the close sequence shows page 4 when the window is closed from the start page.
inline void Show(TMDialog& window, int page, int outerHeight = 0)
{
    window.PreviewPage(page);
    if (outerHeight > 0)
        window.setFixedSize(602, outerHeight - TMDialog::FrameHeight);
    if (outerHeight == TMDialog::StartHeight)
        window.ButtonPanel()->hide();
    QCoreApplication::processEvents();
}

} // namespace PageTour
