// A shared byte buffer. Reading a byte or word outside it gives 0; writing or copying outside it
// raises "OutsideBounds" instead of touching memory.
#pragma once

#include <cstring>
#include <vector>

#include "rt/Value.h"

namespace rt {

[[noreturn]] void throwOutsideBounds();

class Bytes : public Object {
public:
    std::vector<uint8_t> data;

    Bytes() = default;
    static Ref<Bytes> alloc(size_t n) {
        Ref<Bytes> b(new Bytes());
        b->data.assign(n, 0);
        return b;
    }
    static Ref<Bytes> of(std::vector<uint8_t> d) {
        Ref<Bytes> b(new Bytes());
        b->data = std::move(d);
        return b;
    }
    static Ref<Bytes> ofString(const String& s);

    Type valueType() const override { return Type::Bytes; }
    String toString() const override;

    int length() const noexcept { return int(data.size()); }
    // The sum is taken in 64 bits, so int arguments near their limit cannot wrap round to a small
    // number. In a buffer of 4 bytes, (1, 4) ends at 5 and fails, while (4, 0) passes: an empty
    // range may sit at the very end.
    bool inRange(int64_t pos, int64_t len) const noexcept {
        return pos >= 0 && len >= 0 && pos + len <= int64_t(data.size());
    }

    int get(int pos) const noexcept { return inRange(pos, 1) ? data[size_t(pos)] : 0; }
    void set(int pos, int v) {
        if (!inRange(pos, 1)) throwOutsideBounds();
        // Keeps the low 8 bits: 300 is stored as 44 and -1 as 255.
        data[size_t(pos)] = uint8_t(v);
    }
    // Low byte first: 0x34, 0x12 reads as 0x1234. The result is never negative.
    int getUInt16(int pos) const noexcept { return inRange(pos, 2) ? data[pos] | (data[pos + 1] << 8) : 0; }
    int32_t getInt32(int pos) const noexcept {
        if (!inRange(pos, 4)) return 0;
        // Widened to unsigned before the shift, since a top byte of 0x80 or more would not fit a
        // signed int when moved up by 24.
        uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                     uint32_t(data[pos + 3]) << 24;
        return int32_t(v);
    }
    void setUInt16(int pos, int v) {
        if (!inRange(pos, 2)) throwOutsideBounds();
        data[pos] = uint8_t(v);
        data[pos + 1] = uint8_t(v >> 8);
    }
    void setInt32(int pos, int32_t v) {
        if (!inRange(pos, 4)) throwOutsideBounds();
        for (int k = 0; k < 4; k++) data[pos + k] = uint8_t(uint32_t(v) >> (8 * k));
    }
    // Reuses the bits of getInt32, so a read outside the buffer gives 0.0 here too.
    float getFloat(int pos) const noexcept {
        int32_t i = getInt32(pos);
        float f;
        std::memcpy(&f, &i, 4);
        return f;
    }
    void setFloat(int pos, float f) {
        int32_t i;
        std::memcpy(&i, &f, 4);
        setInt32(pos, i);
    }
    double getDouble(int pos) const noexcept {
        if (!inRange(pos, 8)) return 0;
        double d;
        // Copied rather than read through a cast pointer, because pos need not be a multiple of 8.
        std::memcpy(&d, &data[pos], 8);
        return d;
    }
    // Copies len bytes of src from srcPos to pos; both ranges must lie inside their buffers.
    void blit(int pos, const Bytes& src, int srcPos, int len) {
        if (!inRange(pos, len) || !src.inRange(srcPos, len)) throwOutsideBounds();
        // memmove lets a buffer be copied onto an overlapping part of itself. The length test
        // keeps an empty copy at the end of the buffer from indexing one past the last byte.
        if (len) std::memmove(&data[pos], &src.data[srcPos], size_t(len));
    }
    // The result owns a copy; later writes to either buffer do not show in the other.
    Ref<Bytes> sub(int pos, int len) const {
        if (!inRange(pos, len)) throwOutsideBounds();
        return of(std::vector<uint8_t>(data.begin() + pos, data.begin() + pos + len));
    }
    // The UTF-8 text of a range.
    String getString(int pos, int len) const {
        if (!inRange(pos, len)) throwOutsideBounds();
        return String(std::string_view(reinterpret_cast<const char*>(data.data()) + pos, size_t(len)));
    }
};

}  // namespace rt
