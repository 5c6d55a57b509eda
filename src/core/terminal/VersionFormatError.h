#pragma once

#include <QString>
#include <stdexcept>

// A firmware version on the terminal's page that is not made of decimal numbers where the decision
// expects them. Nothing of the verdict is applied when it is raised.
class VersionFormatError : public std::runtime_error
{
public:
    explicit VersionFormatError(const QString& version)
        : std::runtime_error(("malformed firmware version: " + version).toStdString())
        , version_(version)
    {
    }
    const QString& Version() const { return version_; }

private:
    QString version_;
};
