#pragma once

#include "core/ProgramError.h"

// A firmware version on the terminal's page that is not made of decimal numbers where the decision
// expects them. Nothing of the verdict is applied when it is raised.
class VersionFormatError : public ProgramError
{
public:
    explicit VersionFormatError(const QString& version)
        : ProgramError(QStringLiteral("Версия ПО не распознана: ") + version)
        , version_(version)
    {
    }
    const QString& Version() const { return version_; }

private:
    QString version_;
};
