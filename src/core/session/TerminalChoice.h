#pragma once

// Counts the start page's choices of a terminal (a type picked, another terminal address typed). When
// the count moves, the terminal in hand may be another one, and identification starts afresh.
namespace TerminalChoice {
int Count();
void Counted();
} // namespace TerminalChoice
