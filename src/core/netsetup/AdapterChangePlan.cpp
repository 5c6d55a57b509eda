#include "core/netsetup/AdapterChangePlan.h"

#include "core/session/Session.h"

AdapterChangePlan AdapterChangePlan::For(const SIfcInfo& adapter, const TerminalAddresses& session)
{
    AdapterChangePlan plan;
    plan.differences = int(adapter.IpAddress != session.my_ip_addr) + int(adapter.IpMask != session.my_mask) +
                       int(adapter.Gateway != session.DevAddr);
    plan.setAddress = plan.differences > 0;
    // A new address always gets the DNS server with it.
    plan.setDns = plan.setAddress || adapter.Dns != session.my_dns;
    return plan;
}
