#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, drawn from the vector files under :/art.
namespace Art {
// Renders ":/art/<name>.svg" at the given size (device pixels follow the screen's ratio).
QPixmap Pixmap(const QString& name, QSize size);
QIcon Icon(const QString& name, QSize size);
} // namespace Art
