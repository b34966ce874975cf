// Fuzz target: any bytes as a bitmap font description (either XML dialect), loaded the way the game
// loads fonts: from a pack, through the resource loader, with its atlas beside it. Every input
// must end in a font or an rt::Error.
#include <cstddef>
#include <cstdint>

#include "app/StartupOrder.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        // No GPU here: the atlas becomes a plain tile of a fixed size.
        hxd::res::BitmapFont::atlasTile = [](const rt::Ref<hxd::res::Any>& a) {
            return rt::create<h2d::Tile>(rt::Ref<rt::Object>(a->entry), 0, 0, 256, 256);
        };
        return true;
    }();
    (void)registered;
    hxd::fmt::pak::Writer w;
    w.add("font/f.fnt", std::vector<uint8_t>(data, data + size));
    w.add("font/f.png", std::string_view("atlas"));
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->addPak(hxd::fmt::pak::Input::ofBytes(rt::Bytes::of(w.build()), rt::String("fuzz.pak")));
    auto loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
    try {
        auto font = loader->loadCache<hxd::res::BitmapFont>(rt::String("font/f.fnt"))->toFont();
        for (int code : {0, int(' '), int('A'), 0x25A1, -1})
            if (auto c = font->getChar(code)) c->getKerningOffset('A');
    } catch (const rt::Error&) {
    }
    loader->dispose();
    return 0;
}
