#include "gui/Art.h"

#include <QPixmapCache>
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

// Drawn from the vector file once per name and size: a page built again, or a picture switched back and
// forth (WiFi on and off), takes the one already drawn.
static QPixmap Render(const QString& name, QSize size)
{
    EnsureArtResources();
    QSvgRenderer renderer(QStringLiteral(":/art/%1.svg").arg(name));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Drawn whole, at its own proportions, in the middle of the size asked for.
    QSizeF drawn = QSizeF(renderer.defaultSize());
    if (drawn.isEmpty())
        drawn = QSizeF(size);
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                                     drawn));
    return pixmap;
}

QPixmap Pixmap(const QString& name, QSize size)
{
    // Qt's pixmap cache: a few hundred kilobytes for every picture the program has, and let go with the
    // application.
    const QString key = QStringLiteral("km-art:%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = Render(name, size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QIcon Icon(const QString& name, QSize size)
{
    return QIcon(Pixmap(name, size));
}

} // namespace Art
