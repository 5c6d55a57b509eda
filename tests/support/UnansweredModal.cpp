#include "UnansweredModal.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#ifdef KM_UNANSWERED_MODAL_QTEST
#include <QTest>
#endif

namespace {
int g_expected = 0;

QString Describe(QWidget* window)
{
    QString text = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window))
        text += QStringLiteral(": ") + box->text();
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void Unanswered(QWidget* window)
{
    const QByteArray said = "a modal window nobody answers: " + Describe(window).toUtf8();
    std::fprintf(stderr, "%s\n", said.constData());
    std::fflush(nullptr);
#ifdef KM_UNANSWERED_MODAL_QTEST
    if (QTest::currentTestFunction()) {
        QTest::qFail(said.constData(), __FILE__, __LINE__);
        // Its exec() returns as if cancelled: the test function runs to its end, failed, instead of waiting.
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
        return;
    }
#endif
    // A program of its own (the gallery, a test's child process): it fails now.
    std::_Exit(3);
}

void Install()
{
    // Owned by the application, so that a child process that runs the wizard leaves nothing behind at its end.
    auto* filter = new UnansweredModal;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)

void UnansweredModal::Expect(int count)
{
    g_expected += count;
}

bool UnansweredModal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window->isModal()) {
            if (g_expected > 0) {
                --g_expected;
            } else {
                // Looked at once what was queued before the window opened has run: a test's answer.
                QPointer<QWidget> guard(window);
                QTimer::singleShot(0, window, [guard] {
                    if (guard && guard->isVisible())
                        Unanswered(guard);
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
