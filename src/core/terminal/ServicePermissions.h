#pragma once

#include "terminal/CheckServiceAllow.h"

#include <QList>
#include <memory>

struct Session;
struct TDevice;
class WizardHost;

// The probe for the terminal type and the KMB firmware generation last recorded:
//   KMB-RG at 2.8 or later (2.9 counts as older)  CheckServiceAllow_KmbRg_2_8
//   KMB-2 at the same                             CheckServiceAllow_Kmb2_2_8
//   KMB-RG:rev.B / KMB-RG:rev.C                   CheckServiceAllow_KmbRg_RevB / _RevC
//   anything else                                 CheckServiceAllow_Deprecated
std::unique_ptr<CheckServiceAllow> ChooseServiceProbe(TerminalContext& context);

// The configuration pages the terminal allows, in order: 7; 8 with Internet; 9 with telephony; 10 with
// WiFi; then 11 with P2P, else 12.
QList<int> ConfigurationChain(const Session& session);
QList<int> ConfigurationChain(const TDevice& device);

// Rewires Next and Back between neighbours of the chain; links of pages outside it stay as they are.
// Returns the chain.
QList<int> ChaeckUsageAllPages(Session& session, WizardHost& host);
