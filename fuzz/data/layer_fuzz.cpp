// Fuzz target: any text as a layer of the game database (Base64 of raw cell bytes or of an LZ4
// frame), decoded as a tile layer and as a cell layer. Every input must end in cells or in an
// rt::Error, with output bounded by the decoder's limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cdb/Lz4Reader.h"
#include "cdb/Types.h"
#include "rt/Class.h"
#include "rt/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    // Raw bytes are turned into Base64 half of the time, so that the LZ4 decoder sees them.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1)) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string b64;
        uint32_t acc = 0;
        int bits = 0;
        for (size_t i = 1; i < size; i++) {
            acc = (acc << 8) | data[i];
            bits += 8;
            while (bits >= 6) {
                b64 += digits[(acc >> (bits - 6)) & 63];
                bits -= 6;
            }
        }
        if (bits > 0) b64 += digits[(acc << (6 - bits)) & 63];
        text = b64;
    }
    rt::String s(text);
    try {
        cdb::Lz4Reader::decodeString(s);
    } catch (const rt::Error&) {
    }
    try {
        cdb::Types::decodeTileLayer(s);
    } catch (const rt::Error&) {
    }
    try {
        cdb::Types::decodeLayer(s, {rt::Value(1), rt::Value("a")});
    } catch (const rt::Error&) {
    }
    return 0;
}
