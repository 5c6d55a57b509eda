#include "platform/FileAccess.h"

#include "platform/linux/FolderFileSource.h"
#include "platform/linux/PosixSafeFile.h"

namespace FileAccess {

void Install()
{
    // Never destroyed: a log line written while the program ends still finds it.
    static PosixSafeFile* const backend = new PosixSafeFile;
    SafeFile::Install(backend);
}

std::unique_ptr<TftpFileSource> FolderSource(const QString& folder)
{
    return std::make_unique<FolderFileSource>(folder);
}

} // namespace FileAccess
