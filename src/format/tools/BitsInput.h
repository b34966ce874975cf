// Reads a byte input bit by bit, most significant bit first (the MP3 frame header fields).
#pragma once

#include "format/tools/BytesInput.h"

namespace format::tools {

class BitsInput : public rt::Object {
public:
    rt::Ref<BytesInput> i;
    int nbits = 0;
    // The buffered bits are the low `nbits` bits, oldest highest.
    int bits = 0;

    void construct(rt::Ref<BytesInput> input);
    int readBits(int n);
    bool readBit();
};

}  // namespace format::tools
