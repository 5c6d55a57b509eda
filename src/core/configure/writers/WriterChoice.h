#pragma once

#include <QString>
#include <memory>

class SaveConfigHandler;
struct UploadContext;

// Which writer configures a terminal: by the exact type string and the KMB firmware generation
// (2.8 means major 2 with minor exactly 8, or a major above 2; so 2.9 is the older generation).
class WriterChoice
{
public:
    // The class name of the writer, or empty for a type no writer knows.
    static QString ClassFor(const QString& type, int kmbFwMajor, int kmbFwMinor);
    // The writer itself, or null.
    static std::unique_ptr<SaveConfigHandler> Create(UploadContext& context);
};
