#pragma once

#include <QString>
#include <QStringList>

// Dotted address texts as the start page and the adapter page read them.
namespace AddressText {

// Splits an address text into its four parts; false when it has fewer than three dots. Each part after
// a dot is taken from at most 15 characters; the fourth keeps any further dots.
bool Split(const QString& text, QStringList& parts);

} // namespace AddressText
