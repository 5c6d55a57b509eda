#pragma once

#include <QByteArray>
#include <QString>

// The provisioning record on disk: lines appended whole and synced before the call returns, so a line
// written survives a kill or a power loss, and lines of several processes never mix.
namespace RecordFile {

// Appends the line (a line feed added) to a regular file, made when missing; never through a symbolic
// link, never to a FIFO, a device or a kernel file (/proc, /sys). The line goes in whole or not at all:
// a write or sync that fails (a full disk, a size limit) takes the file back to its old length. A file
// left ending in a cut line gets a line feed first. False with the reason.
bool Append(const QString& path, const QByteArray& line, QString* error);
// Whether the file can take lines: it is missing in a folder that exists, or a regular file we may
// write. False with the reason.
bool Writable(const QString& path, QString* error);

// The folder of the program's state (where the restore records are kept): the default place of the record.
QString StateFolder();
// The record's default file: "provision.jsonl" in the state folder.
QString DefaultPath();

} // namespace RecordFile
