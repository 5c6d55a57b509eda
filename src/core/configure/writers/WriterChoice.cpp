#include "core/configure/writers/WriterChoice.h"

#include "core/session/FirmwareGeneration.h"
#include "core/session/Session.h"
#include "core/configure/writers/SaveConfigHandler_KmaRg.h"
#include "core/configure/writers/SaveConfigHandler_Kmb2.h"
#include "core/configure/writers/SaveConfigHandler_Kmb2_2_8.h"
#include "core/configure/writers/SaveConfigHandler_KmbRg_2_8.h"
#include "core/configure/writers/UploadContext.h"

#include <functional>

namespace {

struct Row
{
    const char* type;
    bool needsGen28;
    const char* className;
    std::function<std::unique_ptr<SaveConfigHandler>(UploadContext&)> make;
};

template <typename T> std::unique_ptr<SaveConfigHandler> Make(UploadContext& c)
{
    return std::make_unique<T>(c);
}

// First matching row wins, in this order.
const Row kRows[] = {
    {"KMB-RG", true, "SaveConfigHandler_KmbRg_2_8", Make<SaveConfigHandler_KmbRg_2_8>},
    {"KMB-2", true, "SaveConfigHandler_Kmb2_2_8", Make<SaveConfigHandler_Kmb2_2_8>},
    {"KMB-RG:rev.B", false, "SaveConfigHandler_KmbRg_RevB", Make<SaveConfigHandler_KmbRg_RevB>},
    {"KMB-RG:rev.C", false, "SaveConfigHandler_KmbRg_RevC", Make<SaveConfigHandler_KmbRg_RevC>},
    {"KMB-2", false, "SaveConfigHandler_Kmb2", Make<SaveConfigHandler_Kmb2>},
    {"KMB-RG", false, "SaveConfigHandler_KmbRg", Make<SaveConfigHandler_KmbRg>},
    {"KMA-RG:rev.B", false, "SaveConfigHandler_KmaRg_RevB", Make<SaveConfigHandler_KmaRg_RevB>},
    {"KMA-RG", false, "SaveConfigHandler_KmaRg", Make<SaveConfigHandler_KmaRg>},
};

const Row* Find(const QString& type, int major, int minor)
{
    const bool gen28 = IsKmbFw28(major, minor);
    for (const Row& row : kRows)
        if (type == QLatin1String(row.type) && (!row.needsGen28 || gen28))
            return &row;
    return nullptr;
}

} // namespace

QString WriterChoice::ClassFor(const QString& type, int kmbFwMajor, int kmbFwMinor)
{
    const Row* row = Find(type, kmbFwMajor, kmbFwMinor);
    return row ? QLatin1String(row->className) : QString();
}

std::unique_ptr<SaveConfigHandler> WriterChoice::Create(UploadContext& c)
{
    const Row* row = Find(c.session.DevType, c.session.KmbFwMajor, c.session.KmbFwMinor);
    return row ? row->make(c) : nullptr;
}
