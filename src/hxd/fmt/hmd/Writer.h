// Writes HMD model files, field for field what the reader reads: the header is built first in
// memory so its length can lead the file, then the data block follows. A value that does not fit
// its stored width is refused rather than cut.
#pragma once

#include "hxd/fmt/hmd/Data.h"

namespace hxd::fmt::hmd {

class Writer : public rt::Object {
public:
    // The byte output: the file is appended to it.
    rt::Ref<rt::Bytes> out;
    int version = 0;

    void construct(rt::Ref<rt::Bytes> output);

    void write(const Data& d);

    void writeProperty(const Property& p);
    void writeProps(const Props& props);
    void writeName(const rt::String& name);
    void writePosition(const Position& p, bool hasScale = true);
    void writeBounds(const Bounds& b);
    void writeSkin(const std::optional<Skin>& skin);

private:
    void writeByte(int v) { out->data.push_back(uint8_t(v)); }
    void writeU16(int v);
    void writeI32(int32_t v);
    void writeFloat(double v);
    // A float with negative zero stored as zero.
    void writeF32(double v) { writeFloat(v == 0 ? 0.0 : v); }
    // v, refused unless 0 <= v <= max.
    int fit(int64_t v, int64_t max, const char* what);
};

}  // namespace hxd::fmt::hmd
