#include "core/netsetup/WiredLinkRules.h"

#include "ParamName.h"

#include <gtest/gtest.h>

namespace {

using Verdict = WiredLinkRules::Verdict;

// Rows also pin which fact wins when several apply: a veth that is a bridge port must be Enslaved,
// not VirtualCable, and a tun with ARP type 65534 must be NotEthernet although its tunTap flag is
// set.
struct LinkCase
{
    const char* what;
    LinkFacts link;
    Verdict verdict;
};

// The flags are positional, so their order matters: in Link(1, "", "", true, false, true) the last
// three mean on a bus device, not wireless, enslaved.
LinkFacts Link(int arpType, const char* kind, const char* devType, bool busDevice, bool wireless = false,
               bool enslaved = false, bool tunTap = false)
{
    return LinkFacts{arpType, QString::fromLatin1(kind), QString::fromLatin1(devType), busDevice, wireless, enslaved,
                     tunTap};
}

// What the kernel reports for the links a PC or a container host carries.
const LinkCase Cases[] = {
    {"PCI network card", Link(1, "", "", true), Verdict::Wired},
    {"virtio network card of a virtual machine", Link(1, "", "", true), Verdict::Wired},
    {"veth end (demo cable, container link)", Link(1, "veth", "", false), Verdict::VirtualCable},
    {"loopback", Link(772, "", "", false), Verdict::NotEthernet},
    {"tun (no hardware address)", Link(65534, "tun", "", false, false, false, true), Verdict::NotEthernet},
    {"tap", Link(1, "tun", "", false, false, false, true), Verdict::Virtual},
    {"tap without a kind", Link(1, "", "", false, false, false, true), Verdict::Virtual},
    {"ifb", Link(1, "ifb", "", false), Verdict::Virtual},
    {"dummy", Link(1, "dummy", "", false), Verdict::Virtual},
    {"container bridge (docker0, virbr0)", Link(1, "bridge", "bridge", false), Verdict::Virtual},
    {"bridge known only by its device type", Link(1, "", "bridge", false), Verdict::Virtual},
    {"bond", Link(1, "bond", "bond", false), Verdict::Virtual},
    {"network card that is a bond member", Link(1, "", "", true, false, true), Verdict::Enslaved},
    {"network card that is a bridge port", Link(1, "", "", true, false, true), Verdict::Enslaved},
    {"veth that is a bridge port (container side)", Link(1, "veth", "", false, false, true), Verdict::Enslaved},
    {"VLAN on a network card", Link(1, "vlan", "vlan", false), Verdict::Virtual},
    {"macvlan", Link(1, "macvlan", "", false), Verdict::Virtual},
    {"WiFi card", Link(1, "", "wlan", true, true), Verdict::Wireless},
    {"WiFi card seen only by its device type", Link(1, "", "wlan", true), Verdict::Wireless},
    {"mobile broadband modem", Link(1, "", "wwan", true), Verdict::Wireless},
    {"virtual link of an unknown kind", Link(1, "", "", false), Verdict::Virtual},
    {"IP tunnel", Link(768, "ipip", "", false), Verdict::NotEthernet},
};

class WiredLinkRulesTest : public testing::TestWithParam<LinkCase>
{
};

TEST_P(WiredLinkRulesTest, JudgesTheLink)
{
    const LinkCase& c = GetParam();
    EXPECT_EQ(int(WiredLinkRules::Judge(c.link)), int(c.verdict));
    // The expected listing is derived from the verdict: Wired and VirtualCable links are listed
    // and the rest are not, so a row cannot contradict itself.
    EXPECT_EQ(WiredLinkRules::Listed(c.link), c.verdict == Verdict::Wired || c.verdict == Verdict::VirtualCable);
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LinkCase;
// without it a failure would dump the struct as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.what;
}

// gtest allows only letters, digits and underscores in a parameter name and needs each to be
// unique, while the row texts hold spaces and brackets, so they cannot be used raw.
INSTANTIATE_TEST_SUITE_P(Links, WiredLinkRulesTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return ParamName(info.param.what, info.index); });

} // namespace
