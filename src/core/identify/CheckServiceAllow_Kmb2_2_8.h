#pragma once

#include "core/identify/CheckServiceAllow_KmbRg_2_8.h"

// KMB-2 at firmware 2.8 and later: only the Internet login and P2P are asked; it has no telephony or
// WiFi page.
class CheckServiceAllow_Kmb2_2_8 : public CheckServiceAllow_KmbRg_2_8
{
public:
    using CheckServiceAllow_KmbRg_2_8::CheckServiceAllow_KmbRg_2_8;
    void Check() override;
    QString ClassName() const override { return QStringLiteral("CheckServiceAllow_Kmb2_2_8"); }
};
