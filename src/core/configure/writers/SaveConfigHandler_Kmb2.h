#pragma once

#include "core/configure/writers/SaveConfigHandler_KmbRg.h"

// KMB-2 before firmware 2.8: only the Internet login (pppsettings) and port forwarding are written.
class SaveConfigHandler_Kmb2 : public SaveConfigHandler_KmbRg
{
public:
    using SaveConfigHandler_KmbRg::SaveConfigHandler_KmbRg;

    void saveConfig() override;
    void savePortConfig() override;
    void savePhoneConfig() override;
    void saveWiFiConfig() override;
    void applyConfig() override;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_Kmb2"); }
};
