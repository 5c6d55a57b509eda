#pragma once

#include <QCommandLineOption>
#include <QList>

// Option groups that several verbs take; a verb lists in Options() exactly the groups it reads, so its
// help says what it accepts and the parser refuses the rest.
namespace VerbOptions {
// The terminal and how to reach it: --type, --address, --pc-address, the web account switches and the
// firmware folder the update verdict reads.
QList<QCommandLineOption> Terminal();
// --adapter: move a wired adapter into the terminal's subnet for the verb, restore it afterwards.
QCommandLineOption Adapter();
// --yes: answer every question of the verb with yes.
QCommandLineOption Yes();
} // namespace VerbOptions
