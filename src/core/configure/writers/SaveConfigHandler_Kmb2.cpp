#include "core/configure/writers/SaveConfigHandler_Kmb2.h"

#include "core/diag/Diag.h"

void SaveConfigHandler_Kmb2::saveConfig()
{
    kmb2Sequence();
}

void SaveConfigHandler_Kmb2::savePortConfig()
{
    WriteLog(QStringLiteral("SaveConfigHandler_Kmb2.savePortConfig: Nothing to do"));
}

void SaveConfigHandler_Kmb2::savePhoneConfig()
{
    WriteLog(QStringLiteral("SaveConfigHandler_Kmb2.savePhoneConfig: Nothing to do"));
}

void SaveConfigHandler_Kmb2::saveWiFiConfig()
{
    WriteLog(QStringLiteral("SaveConfigHandler_Kmb2.saveWiFiConfig: Nothing to do"));
}

void SaveConfigHandler_Kmb2::applyConfig()
{
    WriteLog(QStringLiteral("SaveConfigHandler_Kmb2.applyConfig: Nothing to do"));
}
