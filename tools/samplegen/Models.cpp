#include "Models.h"

#include <string>

#include "Picture.h"
#include "SampleModels.h"
#include "Source.h"
#include "Tiles.h"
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
            // "picture PATH #RRGGBB SIZE": a checker of the colour and its darker shade (PNG or JPEG by
            // the extension), SIZE pixels square or "W,H".
            if (!w.empty() && w[0] == "picture") {
                if (w.size() != 4 || w[2].size() != 7 || w[2][0] != '#') line.fail("expected: picture PATH #RRGGBB SIZE");
                uint32_t c = uint32_t(std::stoul(w[2].substr(1), nullptr, 16));
                size_t comma = w[3].find(',');
                int pw = std::stoi(w[3].substr(0, comma)), ph = comma == std::string::npos ? pw : std::stoi(w[3].substr(comma + 1));
                if (pw < 1 || ph < 1 || pw > 1024 || ph > 1024) line.fail("a picture is 1 to 1024 pixels each way");
                uint32_t dark = ((c >> 1) & 0x7F7F7F) | (c & 0x808080);
                std::vector<uint32_t> px(size_t(pw) * size_t(ph));
                for (int y = 0; y < ph; y++)
                    for (int x = 0; x < pw; x++) px[size_t(x + y * pw)] = 0xFF000000u | (((x / 8 + y / 8) & 1) ? dark : c);
                data::writePicture(outDir / w[1], pw, ph, px);
                continue;
            }
            if (w.size() != 2) line.fail("expected: PATH cylinder|pedestal|<level piece>");
            std::string path = w[0], folder = path.substr(0, path.rfind('/') + 1);
            if (w[1] == "cylinder") {
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::cylinder("stripes.png"))));
                writeOutput(outDir, folder + "stripes.png", models_detail::pngOf(*hmdsample::cylinderTexture()));
            } else if (w[1] == "pedestal") {
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::pedestal("sides.png"))));
                writeOutput(outDir, folder + "sides.png", models_detail::pngOf(*hmdsample::pedestalTexture()));
            } else if (auto piece = hmdsample::levelPiece(w[1], w[1].rfind("leaf", 0) == 0 ? "leaf.png" : w[1].rfind("cliff", 0) == 0 ? "cliff.png" : w[1] + ".png")) {
                std::string tex = w[1].rfind("leaf", 0) == 0 ? "leaf" : w[1].rfind("cliff", 0) == 0 ? "cliff" : w[1];
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*piece)));
                const uint32_t colours[][2] = {{0x8A6A4A, 0x6E5440}, {0x2E6A30, 0x24542A}, {0x4C8A3C, 0x3C6E30}};
                const uint32_t* pair = tex == "cliff" ? colours[0] : tex == "leaf" ? colours[1] : colours[2];
                writeOutput(outDir, folder + tex + ".png", models_detail::pngOf(*hmdsample::stripes(16, 16, 4, int(pair[0]), int(pair[1]))));
            } else {
                line.fail("unknown model \"" + w[1] + "\" (cylinder, pedestal, or a level piece)");
            }
        }
    }
}

}  // namespace samplegen
