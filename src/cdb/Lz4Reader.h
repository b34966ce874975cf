// Layer texts of the database: Base64 of either raw cell bytes or an LZ4 frame holding them.
#pragma once

#include <array>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace cdb {

class Lz4Reader : public rt::Object {
    QV_CLASS(Lz4Reader, rt::Object)
public:
    rt::Ref<rt::Bytes> bytes;
    int pos = 0;

    // The bytes of a layer text: none for "", else the Base64-decoded bytes, decompressed when
    // they begin with the LZ4 frame magic.
    static rt::Ref<rt::Bytes> decodeString(const rt::String& text);
    // Reads one frame from the start of the bytes and gives the decompressed bytes.
    rt::Ref<rt::Bytes> read(const rt::Ref<rt::Bytes>& frame);
    // Decodes one LZ4 block into `out` from outPos; gives (source position reached, output
    // position reached, further output bytes needed: 0 when the block is done).
    static std::array<int, 3> uncompress(const rt::Bytes& src, int srcPos, int srcLen, std::vector<uint8_t>& out,
                                         int outPos);
    // A larger output holding the used bytes: the length grows by half until it fits.
    static void grow(std::vector<uint8_t>& out, int used, int needed);
};

// Base64 with the standard alphabet; trailing "=" removed, left-over bits dropped.
std::vector<uint8_t> base64Decode(const rt::String& text);

}  // namespace cdb
