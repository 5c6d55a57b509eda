#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content so that a kill or a power cut at any moment leaves either the old content
// or the new one, never an empty or half-written file: the new content goes to a temporary file beside
// it, is synced, and is renamed over the old one.
//
// A file that is a mount point of its own (the resolver file "ip netns exec" binds into a namespace)
// cannot be renamed over; it is overwritten in place instead, but never truncated first: the new text is
// padded with line breaks to at least the old length and written over it, then the file is cut to the
// new length. A kill in between leaves the new text followed by blank lines or, while the write runs,
// a mix of both texts; it never leaves the file empty.
namespace AtomicFile {

bool Replace(const QString& path, const QByteArray& bytes, QString* error = nullptr, int mode = 0644);

} // namespace AtomicFile
