#include "core/identify/CheckServiceAllow_Kmb2_2_8.h"

#include "core/session/Session.h"
#include "core/identify/TerminalContext.h"

void CheckServiceAllow_Kmb2_2_8::Check()
{
    TDevice& device = c_.session.EnsureDevice();
    device.UseInternet = IsPppoeAllowed();
    device.HasPhone = false;
    device.HasWifi = false;
    device.UsePortRoles = false;
    device.UseP2p = IsPortMappingAllowed();
}
