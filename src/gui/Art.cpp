#include "Art.h"

#include <QPainter>
#include <QSvgRenderer>

// The pictures are compiled into a static library, whose resources are not registered by themselves.
static void EnsureArtResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(art);
        return true;
    }();
    (void)once;
}

namespace Art {

QPixmap Pixmap(const QString& name, QSize size)
{
    EnsureArtResources();
    QSvgRenderer renderer(QStringLiteral(":/art/%1.svg").arg(name));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon Icon(const QString& name, QSize size)
{
    return QIcon(Pixmap(name, size));
}

} // namespace Art
