#pragma once

#include "gui/TWizardPage.h"

#include <QHash>
#include <memory>

class QLineEdit;

namespace Ui {
class TFPage12;
}

// Wizard page 12: every configuration choice, read-only, rebuilt from the terminal record on each show
// before the upload page writes them into the terminal.
class TFPage12 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage12(PageContext& context, QWidget* parent);
    ~TFPage12() override;
    void Enter(bool back) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A value shown whole where it fits, else elided ("…") with the whole of it as the field's tooltip. A
    // masked password is never put in a tooltip.
    void SetValue(QLineEdit* edit, const QString& value);
    void ShowValue(QLineEdit* edit);
    void Fill(QLineEdit* edit, bool enabled, const QString& text);

    std::unique_ptr<Ui::TFPage12> ui;
    QHash<QLineEdit*, QString> values_;
};
