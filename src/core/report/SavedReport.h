#pragma once

#include <QString>

struct ProvisionRecord;
struct TDevice;

// The report a technician saves or prints from the completion page: the terminal (type, model, serial number
// and MAC address where its pages showed them, firmware before and after), how each area was written, and
// the choices written. Passwords and keys are masked; the subscriber's card, when asked for, adds the WiFi
// name and key in the clear, and nothing else in the clear. Every text from the terminal or the user is
// escaped: a model name a stranger's page gave cannot add markup.
class SavedReport
{
public:
    static const QString Mask;

    static QString Html(const ProvisionRecord& record, const QString& devType, const TDevice& device, bool card);
    // A file name for the report: letters, digits, "-", "_" and "." of the model and serial only.
    static QString FileName(const ProvisionRecord& record, const QString& suffix);
};
