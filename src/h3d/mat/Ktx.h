// Reader of KTX 1.1 files of GPU-compressed textures (from the resource packs): the header checks
// and one record per mip level, each face copied into its own block ready for the driver.
#pragma once

#include <optional>
#include <vector>

#include "hxd/PixelFormat.h"
#include "rt/Bytes.h"

namespace h3d::mat::ktx {

struct Level {
    int imageSize = 0;
    // One block per face, imageSize rounded up to a multiple of 4 bytes, padding included.
    std::vector<rt::Ref<rt::Bytes>> faces;
    int width = 1, height = 1, depth = 1;
};

struct File {
    hxd::PixelFormat format{};
    int pixelWidth = 0, pixelHeight = 0;
    int numberOfMipmapLevels = 0;  // as written (0 means one level)
    std::vector<Level> levels;
};

// The parsed file, or nothing when the identifier does not match. Raises "[KTX] ..." failures for
// refused headers and "Eof" when the file is shorter than its header or its declared images.
std::optional<File> parse(const rt::Ref<rt::Bytes>& bytes);

}  // namespace h3d::mat::ktx
