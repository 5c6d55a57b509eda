#pragma once

#include <QString>

// The private folders the bench's workers run in. Each is new and made for this run alone (mkdtemp, mode
// 0700, under the temporary folder), so no other local user can plant a file or a link in it; a folder is
// never entered or deleted through a symbolic link.
namespace WorkFolder {

// "PREFIX-PID-TAG-XXXXXX" under the temporary folder; empty with `why` set when it cannot be made.
QString Make(const QString& prefix, qint64 pid, const QString& tag, QString& why);
// Deletes a folder Make made: only a real folder (not a link), ours, private, and its contents without
// following any link inside it. False when it is not such a folder or not all could go.
bool Remove(const QString& path);
// The folders of this prefix that runs no longer alive left behind, ours and private only; each is
// removed. Returns how many went.
int RemoveStale(const QString& prefix);
// Appends the regular file `from` (never through a link) to `to` (never through a link, made 0600 when
// new); false with `why` when it cannot.
bool AppendFile(const QString& from, const QString& to, QString& why);

} // namespace WorkFolder
