// Reader of KTX 1.1 files: every count and size from the file is checked against the bytes left
// before it is used, so a truncated or lying file ends in a failure, never in a read outside it.
#include "h3d/mat/Ktx.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "format/tools/BytesInput.h"
#include "rt/Error.h"

namespace h3d::mat::ktx {

namespace {

constexpr uint8_t IDENTIFIER[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int HEADER_SIZE = 64;
// Sizes shift right by the level number; past 32 levels every texture is 1x1 and no GPU takes them.
constexpr int MAX_LEVELS = 32;

std::optional<hxd::PixelFormat> formatOf(uint32_t glInternalFormat) {
    using PF = hxd::PixelFormat;
    switch (glInternalFormat) {
        case 0x8C00: return PF::GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
        case 0x8D64: return PF::GL_COMPRESSED_RGB8_ETC1;
        case 0x9274: return PF::GL_COMPRESSED_RGB8_ETC2;
        case 0x93B2: return PF::GL_COMPRESSED_RGBA_ASTC_5x5;
        case 0x93B4: return PF::GL_COMPRESSED_RGBA_ASTC_6x6;
        default: return std::nullopt;
    }
}

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::String("[KTX] " + text)); }

// An unsigned 32-bit count or size that must fit in what is left of the file.
int64_t readSize(format::tools::BytesInput& in) { return int64_t(uint32_t(in.readInt32())); }

int shifted(int size, int level) { return std::max(1, size >> level); }

}  // namespace

std::optional<File> parse(const rt::Ref<rt::Bytes>& bytes) {
    if (!bytes || bytes->length() < int(sizeof IDENTIFIER)) format::tools::BytesInput::eof();
    if (std::memcmp(bytes->data.data(), IDENTIFIER, sizeof IDENTIFIER) != 0) return std::nullopt;
    if (bytes->length() < HEADER_SIZE) format::tools::BytesInput::eof();

    auto in = rt::create<format::tools::BytesInput>(bytes, int(sizeof IDENTIFIER));
    in->readInt32();  // endianness: only little-endian files are read
    int32_t glType = in->readInt32(), glTypeSize = in->readInt32(), glFormat = in->readInt32();
    uint32_t glInternalFormat = uint32_t(in->readInt32());
    in->readInt32();  // glBaseInternalFormat
    int32_t pixelWidth = in->readInt32(), pixelHeight = in->readInt32(), pixelDepth = in->readInt32();
    int32_t arrayElements = in->readInt32(), faceCount = in->readInt32(), levelCount = in->readInt32();
    int64_t keyValueBytes = readSize(*in);
    if (keyValueBytes > in->remaining()) format::tools::BytesInput::eof();
    in->skip(int(keyValueBytes));

    if (glTypeSize != 1 && glTypeSize != 2 && glTypeSize != 4)
        fail("Unsupported glTypeSize \"" + std::to_string(glTypeSize) + "\".");
    if ((glType == 0) != (glFormat == 0)) fail("glType and glFormat must be zero. Broken compression?");
    if (pixelWidth == 0 || (pixelHeight == 0 && pixelDepth > 0))
        fail("texture must have width or height if it has depth.");
    // Negative sizes only come from a damaged file; they would make a texture of no real size.
    if (pixelWidth < 0 || pixelHeight < 0 || pixelDepth < 0 || arrayElements < 0)
        fail("Invalid size " + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + "x" +
             std::to_string(pixelDepth) + " (" + std::to_string(arrayElements) + " elements)");
    bool is2D = pixelDepth <= 0 && pixelHeight > 0;
    if (faceCount != 1 && faceCount != 6) fail("numberOfFaces must be either 1 or 6");
    if (faceCount == 6 && !is2D) fail("cubemap needs 2D faces.");
    if (levelCount < 0 || levelCount > MAX_LEVELS)
        fail("Unsupported numberOfMipmapLevels " + std::to_string(levelCount));

    File file;
    file.pixelWidth = pixelWidth;
    file.pixelHeight = pixelHeight;
    file.numberOfMipmapLevels = levelCount;
    int levels = levelCount == 0 ? 1 : levelCount;
    file.levels.reserve(size_t(levels));
    for (int i = 0; i < levels; i++) {
        int64_t imageSize = readSize(*in);
        int64_t padded = (imageSize + 3) & ~int64_t(3);
        if (padded * faceCount > in->remaining()) format::tools::BytesInput::eof();
        Level& l = file.levels.emplace_back();
        l.imageSize = int(imageSize);
        l.width = shifted(pixelWidth, i);
        l.height = shifted(pixelHeight, i);
        l.depth = shifted(pixelDepth, i);
        l.faces.reserve(size_t(faceCount));
        for (int f = 0; f < faceCount; f++) {
            l.faces.push_back(in->read(int(padded)));
            if (arrayElements > 0) {
                if (pixelDepth > 0)
                    l.depth = arrayElements;
                else if (is2D)
                    l.height = arrayElements;
            }
        }
    }

    auto format = formatOf(glInternalFormat);
    if (!format) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", glInternalFormat);
        fail(std::string("Unsupported glInternalFormat 0x") + hex);
    }
    file.format = *format;
    return file;
}

}  // namespace h3d::mat::ktx
