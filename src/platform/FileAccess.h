#pragma once

#include "core/update/tftp/TftpFileSource.h"

#include <QString>
#include <memory>

// The system's way into files, chosen for the system the program runs on.
namespace FileAccess {

// Installs the backend of SafeFile for the whole process. Every program calls it first thing in main:
// without it, core writes and reads no file at all.
void Install();

// The regular files directly in `folder`, as the TFTP server serves them: no link followed, nothing
// outside the folder, no FIFO or device.
std::unique_ptr<TftpFileSource> FolderSource(const QString& folder);

} // namespace FileAccess
