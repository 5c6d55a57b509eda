#pragma once

#include "core/configure/writers/SaveConfigHandler_KmbRg_2_8.h"

// KMB-2 with firmware 2.8: the KMB-2 sequence over the firmware 2.8 requests (the PPPoE login through
// the parameter-suffix page).
class SaveConfigHandler_Kmb2_2_8 : public SaveConfigHandler_KmbRg_2_8
{
public:
    using SaveConfigHandler_KmbRg_2_8::SaveConfigHandler_KmbRg_2_8;

    void saveConfig() override { kmb2Sequence(); }
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_Kmb2_2_8"); }
};
