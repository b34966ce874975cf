// Fuzz target: any bytes as a KTX 1.1 texture file. Every input must end in levels whose blocks
// lie within what the file holds, in nothing (not KTX), or in an rt::Error.
#include <cstddef>
#include <cstdint>

#include "h3d/mat/Ktx.h"
#include "rt/Class.h"
#include "rt/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    try {
        auto file = h3d::mat::ktx::parse(rt::Bytes::of(std::vector<uint8_t>(data, data + size)));
        if (!file) return 0;
        size_t total = 0;
        for (auto& level : file->levels) {
            if (level.imageSize < 0) __builtin_trap();
            for (auto& face : level.faces) total += face->data.size();
        }
        // Blocks are copies of the file's bytes (padded to 4 bytes each).
        if (total > size + 4 * 6 * file->levels.size()) __builtin_trap();
    } catch (const rt::Error&) {
    }
    return 0;
}
