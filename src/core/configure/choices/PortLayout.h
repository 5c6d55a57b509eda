#pragma once

#include <QString>

// The three back panels the port-role and summary pages draw: four LAN and two phone ports in two rows
// (KMA-RG, KMA-RG:rev.B, KMB-RG, KMB-RG:rev.B), the two LAN ports of KMB-2, and the one-row KMB-RG:rev.C.
enum class PortLayout { Standard, Kmb2, KmbRevC };

PortLayout PortLayoutFor(const QString& devType);
