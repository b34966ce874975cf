// The packs of the working directory mounted as the game mounts them ("res.pak", then "res1.pak",
// "res2.pak"... while they exist) and the database they carry: what the maintainers' tools that
// read the game's content start with. Compiled into each tool that uses it.
#pragma once

namespace tools {

// Raises an error when the working directory has no "res.pak".
void mountWorkingPacks();

}  // namespace tools
