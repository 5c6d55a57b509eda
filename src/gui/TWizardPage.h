#pragma once

#include <QWidget>

class PageContext;

// A page of the wizard: the window shows it, then runs its entry hook; the page left runs its leave hook.
class TWizardPage : public QWidget
{
    Q_OBJECT
public:
    TWizardPage(PageContext& context, QWidget* parent);
    // Entry hook, run after the page has become visible; back is true when entered by Back.
    virtual void Enter(bool back);
    // Leave hook, run when the window switches away from this page.
    virtual void Leave(bool back);

protected:
    PageContext& ctx;
};
