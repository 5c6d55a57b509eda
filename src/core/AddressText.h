#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Dotted address texts as the start page and the adapter page read them.
namespace AddressText {

// Splits an address text into its four parts; false when it has fewer than three dots. After the first
// dot, the next one is looked for in at most 15 characters; the fourth part is all that follows the
// third dot, further dots and junk included, so nothing after the last part is cut away unseen.
bool Split(const QString& text, QStringList& parts);

// A part as the checks accept it: "0", or decimal digits without a sign, blank or leading zero ("010"
// would be octal 8 to libcurl and iproute2). The length is not checked here.
bool PlainPart(const QString& part);

// Four plain parts from 0 to 255 (no host rules).
bool Valid(const QString& text);

// Not 0.x.x.x and below 224.0.0.0: an address a terminal or a PC can have.
bool IsHost(const std::array<int32_t, 4>& octets);

} // namespace AddressText
