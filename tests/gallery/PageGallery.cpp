// Saves a picture of every page of the wizard and of the About box, for looking at the layout:
//   page_gallery OUTPUT_DIR [TYPE]
// Runs on Qt's offscreen platform unless another is asked for; no page hook runs, so nothing is
// sent to a terminal or an adapter.
#include "PageTour.h"
#include "TAboutBox.h"
#include "TApplication.h"
#include "TMDialog.h"
#include "TWizardPage.h"
#include "session/Session.h"
#include "session/TerminalType.h"

#include <QComboBox>
#include <QDir>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << "usage: page_gallery OUTPUT_DIR [TYPE]" << Qt::endl;
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    const QString type = args.size() > 2 ? args.at(2) : DevTypes::KmaRg;

    Session session;
    TMDialog window(session);
    window.FormCreate();
    window.show();
    auto save = [&](QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = out.filePath(name + QStringLiteral(".png"));
        if (!widget.grab().save(path)) {
            err << "cannot write " << path << Qt::endl;
            return false;
        }
        err << path << Qt::endl;
        return true;
    };

    bool ok = save(window, QStringLiteral("page00-start"));
    PageTour::PickType(window, type);
    PageTour::Show(window, 0);
    ok &= save(window, QStringLiteral("page00-start-picked"));
    for (int page = 1; page < PageCount; ++page) {
        PageTour::Show(window, page);
        ok &= save(window, QStringLiteral("page%1").arg(page, 2, 10, QLatin1Char('0')));
    }
    TAboutBox about(session.Catalogue, &window);
    about.show();
    ok &= save(about, QStringLiteral("about"));
    return ok ? 0 : 1;
}
