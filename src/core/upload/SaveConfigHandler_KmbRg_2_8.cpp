#include "upload/SaveConfigHandler_KmbRg_2_8.h"

#include "session/Session.h"
#include "upload/UploadContext.h"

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
    if (d.HasWifi) {
        RowText(StatusRow::WiFi, LoadingText());
        saveWiFiConfig();
        Pause(500);
    }
    if (d.UsePortRoles) {
        RowText(StatusRow::Ports, LoadingText());
        savePortConfig();
        Pause(500);
    }
    if (d.UseInternet) {
        RowText(StatusRow::Internet, LoadingText());
        saveInternetConfig();
        Pause(500);
    }
    RowText(StatusRow::FileSharing, LoadingText());
    saveSoftConfig();
    Pause(500);
    if (d.HasPhone) {
        RowText(StatusRow::Phones, LoadingText());
        savePhoneConfig();
        Pause(500);
    }
    c_.session.ConfigSaved = true;
    SetMultipart(false);
    Pause(2000);
    c_.rows.GoToReport();
}
