#include "core/configure/writers/SaveConfigHandler_KmbRg_2_8.h"

#include "core/session/Session.h"
#include "core/configure/writers/UploadContext.h"

void SaveConfigHandler_KmbRg_2_8::saveConfig()
{
    const TDevice& d = device();
    Hide(StatusRow::Apply);
    Hide(StatusRow::Reboot);
    c_.rows.HideRebootProgress();
    if (!d.UsePortRoles)
        Hide(StatusRow::Ports);
    if (!d.UseInternet)
        Hide(StatusRow::Internet);
    if (!d.HasPhone)
        Hide(StatusRow::Phones);
    if (!d.HasWifi)
        Hide(StatusRow::WiFi);
    SetMultipart(true);
    if (!d.HasWifi)
        SkipArea(StatusRow::WiFi, UploadSteps::NotPresentReason);
    else if (Begin(StatusRow::WiFi)) {
        saveWiFiConfig();
        Pause(500);
    }
    if (!d.UsePortRoles)
        SkipArea(StatusRow::Ports, UploadSteps::NotAllowedReason);
    else if (Begin(StatusRow::Ports)) {
        savePortConfig();
        Pause(500);
    }
    if (!d.UseInternet)
        SkipArea(StatusRow::Internet, UploadSteps::NotAllowedReason);
    else if (Begin(StatusRow::Internet)) {
        saveInternetConfig();
        Pause(500);
    }
    if (Begin(StatusRow::FileSharing)) {
        saveSoftConfig();
        Pause(500);
    }
    if (!d.HasPhone)
        SkipArea(StatusRow::Phones, UploadSteps::NotPresentReason);
    else if (Begin(StatusRow::Phones)) {
        savePhoneConfig();
        Pause(500);
    }
    FinishSequence();
}
