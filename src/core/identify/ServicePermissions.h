#pragma once

#include "core/identify/CheckServiceAllow.h"

#include <QList>
#include <memory>

struct Session;
class WizardHost;

// The probe for the terminal type and the KMB firmware generation last recorded:
//   KMB-RG at 2.8 or later (2.9 counts as older)  CheckServiceAllow_KmbRg_2_8
//   KMB-2 at the same                             CheckServiceAllow_Kmb2_2_8
//   KMB-RG:rev.B / KMB-RG:rev.C                   CheckServiceAllow_KmbRg_RevB / _RevC
//   anything else                                 CheckServiceAllow_Deprecated
std::unique_ptr<CheckServiceAllow> ChooseServiceProbe(TerminalContext& context);

// Rewires Next and Back between neighbours of the terminal's walk through the configuration pages
// (ConfigurationWalk); links of pages outside it stay as they are. Returns the chain the account allows.
QList<int> ChaeckUsageAllPages(Session& session, WizardHost& host);
