#include "Art.h"

#include <QPainter>
#include <QSvgRenderer>

namespace Art {

QPixmap Pixmap(const QString& name, QSize size)
{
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
