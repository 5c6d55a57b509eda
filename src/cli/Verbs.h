#pragma once

#include "cli/Verb.h"

#include <memory>
#include <vector>

// Every verb of kmctl, in the order of the help text.
std::vector<std::unique_ptr<Verb>> AllVerbs();
