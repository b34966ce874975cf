#include "Icons.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "Picture.h"
#include "Rasteriser.h"

namespace samplegen {

namespace icons_detail {
namespace {

// The picture magnified `k` times, each pixel a square of k x k: the larger sizes show the 32-pixel
// drawing as the game shows its sprites, pixels kept sharp.
Picture magnified(const Picture& p, int k) {
    Picture out(p.width * k, p.height * k);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) out.set(x, y, p.get(x / k, y / k));
    return out;
}

// The drawing at `size` pixels: it is made for 32; the sizes that are multiples of it magnify that,
// the others are drawn at their own size.
Picture iconAt(const std::filesystem::path& source, int size) {
    return size % 32 == 0 ? magnified(renderSvgFile(source, 32, 32), size / 32) : renderSvgFile(source, size, size);
}

void writePng(const Picture& p, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::vector<uint8_t> png = p.png();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!out.flush()) throw std::runtime_error(file.string() + ": cannot write");
}

}  // namespace
}  // namespace icons_detail

void makeIcons(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    std::filesystem::path source = samplesDir / "icon" / "qornval.svg";
    for (int size : kIconSizes)
        icons_detail::writePng(icons_detail::iconAt(source, size),
                               outDir / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "qornval.png");
}

void makeWindowIcon(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    icons_detail::writePng(icons_detail::iconAt(samplesDir / "icon" / "qornval.svg", kWindowIconSize), outDir / kWindowIcon);
}

}  // namespace samplegen
