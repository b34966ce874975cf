#include "Models.h"

#include <string>

#include "Picture.h"
#include "SampleModels.h"
#include "Source.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Data.h"
#include "rt/Bytes.h"

namespace samplegen {

namespace models_detail {
namespace {

std::vector<uint8_t> bytesOf(const rt::Ref<rt::Bytes>& b) { return std::vector<uint8_t>(b->data.begin(), b->data.end()); }

// The pixels as PNG bytes.
std::vector<uint8_t> pngOf(const hxd::Pixels& px) {
    Picture p(px.width, px.height);
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++) {
            uint32_t c = uint32_t(px.getPixel(x, y));  // 0xAARRGGBB
            p.set(x, y, c);
        }
    return p.png();
}

}  // namespace
}  // namespace models_detail

void makeModels(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    for (auto& file : sourcesIn(samplesDir / "content/models", ".models")) {
        for (auto& line : readSource(file)) {
            auto w = line.words();
            if (w.size() != 2) line.fail("expected: PATH cylinder|pedestal");
            std::string path = w[0], folder = path.substr(0, path.rfind('/') + 1);
            if (w[1] == "cylinder") {
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::cylinder("stripes.png"))));
                writeOutput(outDir, folder + "stripes.png", models_detail::pngOf(*hmdsample::cylinderTexture()));
            } else if (w[1] == "pedestal") {
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::pedestal("sides.png"))));
                writeOutput(outDir, folder + "sides.png", models_detail::pngOf(*hmdsample::pedestalTexture()));
            } else {
                line.fail("unknown model \"" + w[1] + "\" (cylinder, pedestal)");
            }
        }
    }
}

}  // namespace samplegen
