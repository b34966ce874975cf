/*
 * Chooses one folder, loads its packs in number order into a single file system, installs that as
 * the resource loader and reads the database through it.
 */
#include "WorkingPacks.h"

#include <string>
#include <string_view>

#include "game/Data.h"
#include "hxd/File.h"
#include "hxd/Res.h"
#include "hxd/ResourceFolder.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Loader.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace tools {

void mountWorkingPacks() {
    // Stays empty for the working directory, so the names below are then relative.
    std::string dir;
    if (!hxd::File::exists(rt::String("res.pak"))) {
        dir = hxd::ResourceFolder::find();
        if (dir.empty())
            rt::throwError(rt::Value(rt::String("no res.pak in the working directory nor in the game's resource folder")));
        dir += "/";
    }
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String(dir + "res.pak"));
    // Stops at the first gap: with res1.pak and res3.pak, only res1.pak is added.
    for (int i = 1; hxd::File::exists(rt::String(dir + "res" + std::to_string(i) + ".pak")); i++)
        fs->loadPak(rt::String(dir + "res" + std::to_string(i) + ".pak"));
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
    auto bytes = fs->get(rt::String("data.cdb"))->getBytes();
    Data::loadUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size()),
                   rt::String("data.cdb"));
}

}  // namespace tools
