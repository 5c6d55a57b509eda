#pragma once

#include "core/configure/writers/StatusRowSink.h"

#include <QStringList>
#include <array>

class ChoicesFile;
struct TDevice;

// Which writer areas a choices file speaks for. kmctl leaves an area none of whose keys the file gives as
// the terminal has it, instead of writing what the wizard's untouched pages would give.
namespace ChoiceAreas {
// The choices-file keys of an area (none for the apply and reboot steps).
QStringList Keys(StatusRow area);
// The areas none of whose keys the file gives: their writer steps are skipped.
std::array<bool, StatusRowCount> LeftOut(const ChoicesFile& choices);
// A forwarding rule neither of whose two keys the file gives is not written: its first port is cleared
// (a writer sends no rule without one).
void DropUngivenRules(TDevice& device, const ChoicesFile& choices);
} // namespace ChoiceAreas
