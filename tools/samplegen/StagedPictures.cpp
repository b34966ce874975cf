#include "StagedPictures.h"

#include "Picture.h"
#include "Source.h"

namespace samplegen {

void makeStagedPictures(const std::filesystem::path& outDir) {
    // The overlay: red, lighter towards the middle, so that the pulse reads as a glow.
    Picture alert(256, 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            int dx = x - 128, dy = y - 128;
            int d = (dx * dx + dy * dy) / 256;  // 0 in the middle, 128 in the corners
            int a = 120 + (d > 128 ? 128 : d);
            alert.set(x, y, (uint32_t(a > 255 ? 255 : a) << 24) | 0xE01010u);
        }
    writeOutput(outDir, "present/fx/alert.png", alert.png());
    // Three 16 x 16 frames of sparks in a zigzag, each a step further along.
    Picture electric(48, 16);
    for (int f = 0; f < 3; f++)
        for (int x = 0; x < 16; x++) {
            int y = 8 + ((x + f * 3) % 6 < 3 ? (x + f * 3) % 6 : 6 - (x + f * 3) % 6) * 2 - 3;
            electric.set(f * 16 + x, y, 0xFFFFFF60u);
            electric.set(f * 16 + x, y + 1, 0xFF60C0FFu);
        }
    writeOutput(outDir, "present/fx/electric1.png", electric.png());
}

}  // namespace samplegen
