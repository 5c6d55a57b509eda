#pragma once

#include "core/catalogue/FirmwareCatalogue.h"

#include <QList>
#include <QString>
#include <stdexcept>

// The firmware packages of the updatable terminal types. They ship as files in the firmware folder
// beside the program; before an update they are copied into the working folder under the names the
// terminal asks the TFTP server for, and deleted again after every attempt.
struct PackageFile
{
    QString source;     // file name in the firmware folder
    QString servedName; // file name in the working folder, as the terminal requests it
};

// The packages of a type in the order they are written: for "KMA-RG" the firmware archive, then the
// upgrader; for "KMA-RG:rev.B" the one image under the catalogue's file name; none for other types.
QList<PackageFile> PackagesOf(const QString& devType, const FirmwareCatalogue& catalogue);

// A package that cannot be read or written. The message names the file and is meant for an error box
// (caption "Ошибка обновления"); kmctl prints it and ends with status 1.
class PackageError : public std::runtime_error
{
public:
    explicit PackageError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    QString Message() const { return message_; }

private:
    QString message_;
};

// Copies the packages of the type from the firmware folder into the working folder, replacing copies
// left from an earlier run. Every source is checked first (it must be a readable regular file), so a
// missing package throws before anything is written or started. Throws PackageError.
void WritePackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& firmwareDir,
                   const QString& workDir);

// Checks that every package of the type is in the firmware folder and readable, without writing
// anything: an update checks before it changes anything on the terminal. Throws PackageError.
void CheckPackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& firmwareDir);

// Deletes the type's packages from the working folder; a file that is not there is skipped silently.
void DeletePackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& workDir);

// True for a name that stays inside one folder: not empty and free of "\", "/", ":" and "..".
bool IsBareFileName(const QString& name);
