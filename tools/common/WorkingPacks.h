// The packs of the working directory mounted as the game mounts them ("res.pak", then "res1.pak",
// "res2.pak"... while they exist) and the database they carry: what the maintainers' tools that
// read the game's content start with. A working directory without "res.pak" falls back to the
// game's resource folder found from the tool's own location (hxd/ResourceFolder.h), so that an
// installed tool reads the installed packs. Compiled into each tool that uses it.
#pragma once

namespace tools {

// Raises an error when neither folder has "res.pak".
void mountWorkingPacks();

}  // namespace tools
