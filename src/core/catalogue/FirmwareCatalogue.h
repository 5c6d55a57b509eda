#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/ProgramError.h"

struct CatalogueEntry
{
    QString FileName;
    QList<int32_t> Version;  // three numbers, four for the rev.B image

    QString VersionText() const;  // numbers joined by "."
};

// What firmware the program carries, read once at start-up from the catalogue file
// (thirteen lines: a file name and its version numbers, three blocks).
struct FirmwareCatalogue
{
    CatalogueEntry KmaRgEntry{QString(), {0, 0, 0}};
    CatalogueEntry KmbEntry{QString(), {0, 0, 0}};
    CatalogueEntry KmaRevBEntry{QString(), {0, 0, 0, 0}};
};

class CatalogueError : public ProgramError
{
public:
    using ProgramError::ProgramError;
};

// The catalogue that ships with the program, used when the firmware folder has none.
QByteArray BuiltInCatalogue();

// Fills `out` line by line in catalogue order; throws CatalogueError at the first short or
// non-numeric line, leaving the entries filled up to that point. Lines past the thirteenth are ignored.
void ParseFirmwareCatalogue(const QByteArray& data, FirmwareCatalogue& out);

// Reads "VersionIni" from the firmware folder, or the built-in copy when the folder has none.
// Throws CatalogueError as ParseFirmwareCatalogue does, or when the file exists but cannot be read.
void ReadFirmwareCatalogue(const QString& firmwareDir, FirmwareCatalogue& out);
