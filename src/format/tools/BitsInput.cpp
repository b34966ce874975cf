// Bit-by-bit reading of a byte input, most significant bit first.
#include "format/tools/BitsInput.h"

#include "rt/Error.h"

namespace format::tools {

namespace {
uint32_t lowMask(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }
}  // namespace

void BitsInput::construct(rt::Ref<BytesInput> input) { i = std::move(input); }

int BitsInput::readBits(int n) {
    uint32_t b = uint32_t(bits);
    while (nbits < n) {
        if (nbits >= 24) {
            // One more byte would overflow the 32-bit buffer: take what is needed of it directly.
            if (n >= 31) rt::throwError("Bits error");
            int c = i->readByte();
            int need = n - nbits;
            uint32_t r = ((b & lowMask(nbits)) << need) | (uint32_t(c) >> (8 - need));
            nbits = 8 - need;
            bits = int(uint32_t(c) & lowMask(nbits));
            return int(r & lowMask(n));
        }
        b = (b << 8) | uint32_t(i->readByte());
        nbits += 8;
        bits = int(b);
    }
    int r = int((b >> (nbits - n)) & lowMask(n));
    nbits -= n;
    bits = int(b & lowMask(nbits));
    return r;
}

bool BitsInput::readBit() {
    if (nbits == 0) {
        int c = i->readByte();
        nbits = 7;
        bits = c & 0x7F;
        return (c >> 7) != 0;
    }
    nbits--;
    return ((bits >> nbits) & 1) != 0;
}

}  // namespace format::tools
