#pragma once

#include "core/identify/CheckServiceAllow_KmbRg_2_8.h"

// KMB-RG:rev.C: probed as firmware 2.8, whatever its version.
class CheckServiceAllow_KmbRg_RevC : public CheckServiceAllow_KmbRg_2_8
{
public:
    using CheckServiceAllow_KmbRg_2_8::CheckServiceAllow_KmbRg_2_8;
    QString ClassName() const override { return QStringLiteral("CheckServiceAllow_KmbRg_RevC"); }
};
