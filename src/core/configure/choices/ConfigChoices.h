#pragma once

#include "core/configure/choices/ChoiceRules.h"
#include "core/configure/choices/PortLayout.h"

#include <QString>
#include <array>

struct TDevice;

// What the configuration pages write into the terminal record, event by event. The pages keep no copy of
// the choices: each event below is called from the page's own handler, and kmctl's choices file replays
// the same events, so both leave the record alike.
namespace ConfigChoices {

// ---- Port roles page

// Selection and state of the six port lists of one layout: phone 1, phone 2, LAN 1 to 4.
struct PortBoxes
{
    std::array<int, 2> phone{};
    std::array<int, 4> lan{};
    std::array<bool, 2> phoneEnabled{true, true};
    std::array<bool, 4> lanEnabled{true, true, true, true};
    bool operator==(const PortBoxes&) const = default;
};

// The lists as the form is designed: phones "X"; LAN "ПК", "ПК", "STB", "STB" with LAN 1 disabled, or all
// "ПК" on the rev.C panel.
PortBoxes DesignPortBoxes(PortLayout layout);

struct PortRolesView
{
    PortBoxes boxes;       // what the lists show afterwards
    bool kmbNotice;        // the notice's two-line KMB text instead of the designed three lines
    bool skipPhoneAndWifi; // KMB-2: `skipFrom` leads past telephony and WiFi, to `afterInternet` and back
    int skipFrom = 8;      // the login page, or this page when the login is not configured
    int afterInternet = 0; // 11 when the terminal lets its ports be forwarded (UseP2p), else the summary
};

// Page shown in the forward direction with `shown` in its lists: copies the phone lists (with telephony)
// and the LAN lists into the record, resets the DC++ minima to "1234"/"1235", then sets the lists for
// the type's display. Those display selections are not copied. LAN 1 of the KMA types is the PC's
// whatever the lists showed: the wizard talks to the terminal through it.
PortRolesView PortRolesShown(TDevice& device, const QString& devType, const PortBoxes& shown);
// A phone port that becomes used starts with an empty number: the "100"/"101" that the telephony page
// keeps for an unused port is no subscriber's number.
void PhoneBoxChanged(TDevice& device, int tag, int index);
void LanBoxChanged(TDevice& device, int tag, int index);

inline const QString DcTcpPortMinReset = QStringLiteral("1234");
inline const QString DcUdpPortMinReset = QStringLiteral("1235");

// ---- Internet login page: the fields write the record on every change, the page on showing.
void PppoeShown(TDevice& device, const QString& login, const QString& password);
void PppoeLoginChanged(TDevice& device, const QString& text);
void PppoePassChanged(TDevice& device, const QString& text);

// ---- Telephony page
struct PhonesView
{
    std::array<QString, 2> captions; // "Phone 0"/"Phone 1", on rev.C "Phone 1"/"Phone 2"
    std::array<bool, 2> used;        // port fields enabled and filled from the record
    bool domainEnabled;              // some port is used
    bool nextVisible;
};
// Page shown in the forward direction: a port not used gets number "100" (port 1) or "101" (port 2), no
// password, and clears the domain.
PhonesView PhonesShown(TDevice& device, const QString& devType);
void PhoneNumberChanged(TDevice& device, int tag, const QString& text);
void PhonePassChanged(TDevice& device, int tag, const QString& text);
void SipDomainChanged(TDevice& device, const QString& text);
bool PhonesNextVisible(const TDevice& device);

// ---- WiFi page
// The WiFi button: off clears the key and keeps name and mode; on takes the mode's list text.
void WifiSwitchedOff(TDevice& device);
void WifiSwitchedOn(TDevice& device);
struct WifiModeView
{
    QString info; // text beside the list: "Отсутствует" (red), "Рекомендуемый" or nothing
    bool infoRed;
    bool keyEnabled; // key field and generator
};
// A mode chosen in the list; mode 0 clears the key.
WifiModeView WifiModeChosen(TDevice& device, int mode);
WifiModeView WifiModeLook(int mode);
void SsidLeft(TDevice& device, const QString& text);
void WifiKeyChanged(TDevice& device, const QString& text);

// ---- P2P ports page
QString& PortMin(TDevice& device, ChoiceRules::PortPair pair);
QString& PortMax(TDevice& device, ChoiceRules::PortPair pair);
const QString& PortMin(const TDevice& device, ChoiceRules::PortPair pair);
const QString& PortMax(const TDevice& device, ChoiceRules::PortPair pair);

struct PortMinResult
{
    bool rejected = false;  // out of range: show the field's message and empty the field
    bool copyToMax = false; // a valid minimum goes into the pair's maximum field as typed
};
PortMinResult PortMinChanged(TDevice& device, ChoiceRules::PortPair pair, const QString& text);

struct PortMaxResult
{
    bool judged = false;      // false for an empty field: nothing else happens
    bool red = false;         // maximum below minimum
    bool nextVisible = false; // every pair is complete and in order
    bool rejected = false;    // 65536 or more: show the field's message and empty the field
};
// A maximum typed while the minimum is empty is kept, and Next stays hidden until the pair is complete.
PortMaxResult PortMaxChanged(TDevice& device, ChoiceRules::PortPair pair, const QString& text);
// Next on the P2P page: every pair complete and in order, not just the one edited last (the choices file
// checks all three as well).
bool PortsNextVisible(const TDevice& device);
bool PortPairRed(const TDevice& device, ChoiceRules::PortPair pair);

} // namespace ConfigChoices
