// The folder of the game's packs, made the working directory before the game starts, as a device's
// windowing library does for its applications. It is found from the program's own location: the
// installed data folder (<prefix>/share/qornval beside <prefix>/bin) or the build tree's folder
// (the one above bin/), whichever holds "res.pak"; --resources DIR names another.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hxd::ResourceFolder {

// The folders searched, in order, from the running program's location (/proc/self/exe); empty
// when that location cannot be read.
std::vector<std::string> candidates();
// The first candidate that holds "res.pak"; empty when none does.
std::string find();
// Whether the running program is an installed one: its prefix's data folder (<prefix>/share/qornval
// beside <prefix>/bin) holds "res.pak".
bool installed();
// Makes the resource folder the working directory: `given` when there is one (relative to the
// working directory at the call), otherwise the one found. The command line's paths are made
// absolute first, so they keep naming what they named from the folder the program was started in.
// Raises an error naming the folders searched when none holds "res.pak".
void enter(const std::optional<std::string>& given);

}  // namespace hxd::ResourceFolder
