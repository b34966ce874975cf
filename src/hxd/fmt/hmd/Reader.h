// Reads the header of an HMD model file (versions 0 to 2) from a file input. The file is outside
// input: every count, index, offset and size is checked against the file before it is used, so a
// cut or lying file fails with a message and never reads past its end or allocates without bound.
#pragma once

#include "hxd/fmt/hmd/Data.h"
#include "hxd/fs/FileInput.h"

namespace hxd::fmt::hmd {

class Reader : public rt::Object {
public:
    rt::Ref<fs::FileInput> i;
    int version = 0;

    // Every blend mode and face in declaration order: the stored indexes.
    static std::vector<h2d::BlendMode> BLEND;
    static std::vector<h3d::mat::Face> CULLING;

    // The input must be at the start of the file.
    void construct(rt::Ref<fs::FileInput> input);

    // The whole header, without the data block.
    rt::Ref<Data> readHeader();

    Property readProperty();
    Props readProps();
    rt::String readName();
    Position readPosition(bool hasScale = true);
    Bounds readBounds();
    std::optional<Skin> readSkin();

    // Bytes of the file not read yet.
    int64_t remaining() const { return size - pos; }

private:
    int64_t pos = 0, size = 0;

    void need(int64_t n);
    int readU8();
    int readU16();
    int32_t readI32();
    double readF32();
    // A stored count, refused when its records (minBytes each at least) cannot fit in the rest of the
    // file; when not even one fits, the message says the file was cut short.
    int count(int64_t n, int minBytes, const char* what);
    int propsBytes() const { return version == 1 ? 0 : 1; }

    Geometry readGeometry();
    Material readMaterial();
    Model readModel();
    Animation readAnimation();
    void checkData(const Data& d);
};

// Raises "Invalid HMD data: " + what.
[[noreturn]] void invalid(const std::string& what);

}  // namespace hxd::fmt::hmd
