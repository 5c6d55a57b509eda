#pragma once

#include <QList>
#include <QString>

struct TDevice;

// The configuration pages the terminal's account allows, in order: 7; 8 with Internet; 9 with telephony;
// 10 with WiFi; then 11 with P2P, else 12. This is what identification reports.
QList<int> ConfigurationChain(const TDevice& device);
// The pages the wizard leads through, from the port roles to the summary, made from that chain: a KMB-2's
// page 7 leads past telephony and WiFi, and page 11 leads on to the summary. The wizard's links, the
// choices file and kmctl all walk this one.
QList<int> ConfigurationWalk(const TDevice& device, const QString& devType);
