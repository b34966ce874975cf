// Fuzz target: any bytes mounted as a pack, then every entry read whole and streamed. A bad pack
// must end in an rt::Error, never a bad read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Input.h"
#include "rt/Class.h"
#include "rt/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    try {
        fs->addPak(hxd::fmt::pak::Input::ofBytes(rt::Bytes::of(std::vector<uint8_t>(data, data + size))));
    } catch (const rt::Error&) {
        return 0;
    }
    for (auto& [path, e] : fs->dict) {
        try {
            e->getSign();
            e->getBytes();
            e->open();
            e->skip(1);
            e->readByte();
            e->close();
        } catch (const rt::Error&) {
        }
    }
    return 0;
}
