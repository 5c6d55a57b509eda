#include "terminal/CheckServiceAllow_Kmb2_2_8.h"

#include "session/Session.h"
#include "terminal/TerminalContext.h"

void CheckServiceAllow_Kmb2_2_8::Check()
{
    TDevice& device = c_.session.EnsureDevice();
    device.UseInternet = IsPppoeAllowed();
    device.HasPhone = false;
    device.HasWifi = false;
    device.UsePortRoles = false;
    device.UseP2p = IsPortMappingAllowed();
}
