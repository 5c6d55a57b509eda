#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

// The package copies that an update puts into the working folder, noted there while it runs: a program
// killed in the middle of an update leaves the note, and the next start removes what it names. The note
// is a list of file names beside a lock file held by the running update; a live update's note (another
// program working in the same folder) is left alone.
class PackageRecord
{
public:
    static inline const QString kListName = QStringLiteral("update-packages.txt");
    static inline const QString kLockName = QStringLiteral("update-packages.lock");
    static constexpr int kMaxNames = 8;

    explicit PackageRecord(const QString& workDir);
    ~PackageRecord();
    PackageRecord(const PackageRecord&) = delete;
    PackageRecord& operator=(const PackageRecord&) = delete;

    // Notes the names before the files are written. False when the note cannot be made (the update then
    // goes on: the files are still deleted at its end).
    bool Hold(const QStringList& names);
    // The update has deleted its files: the note goes.
    void Release();

    // At a program's start: the packages named by the note of an update whose program has ended are
    // deleted with the note. Only plain names of regular files directly in the folder are touched.
    // Returns the names deleted.
    static QStringList Sweep(const QString& workDir);

private:
    QString workDir_;
    std::unique_ptr<QLockFile> lock_;
};
