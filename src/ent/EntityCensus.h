// A census of the live entities that are out of the game's list (removed, yet still held by
// something): their class names and how many of each, for the benches' counts and leak tests.
#pragma once

#include <map>
#include <string>

namespace ent {

std::map<std::string, int> removedEntityCensus();

}  // namespace ent
