#include "Models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EffectModels.h"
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

// A KTX 1.1 file of ETC2 blocks (w and h multiples of 4), each row of blocks one colour (0xRGB)
// of `rows`, taken in turn from the picture's bottom: the file's first blocks, which the game
// uploads as they are, are a texture's bottom rows (the rows of a PNG go up the other way round).
std::vector<uint8_t> ktxOf(int w, int h, const std::vector<int>& rows) {
    std::vector<uint8_t> out = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
    };
    for (uint32_t v : {0x04030201u, 0u, 1u, 0u, 0x9274u, 0x1907u, uint32_t(w), uint32_t(h), 0u, 0u, 1u, 1u, 0u}) put32(v);
    uint32_t blocks = uint32_t(w / 4) * uint32_t(h / 4);
    put32(blocks * 8);
    auto nib = [](int c, int shift) { return uint8_t((c >> shift) & 0xF); };
    // Individual mode, both halves of a block the same colour.
    for (uint32_t i = 0; i < blocks; i++) {
        int c = rows[(i / uint32_t(w / 4)) % rows.size()];
        for (uint8_t x : {uint8_t(nib(c, 8) * 0x11), uint8_t(nib(c, 4) * 0x11), uint8_t(nib(c, 0) * 0x11), uint8_t(0), uint8_t(0),
                          uint8_t(0), uint8_t(0), uint8_t(0)})
            out.push_back(x);
    }
    return out;
}

// 0xRRGGBB to 0xRGB.
int rgb12(int c) { return ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF); }

// A flat w x h picture of one colour (0xAARRGGBB).
std::vector<uint8_t> flat(int w, int h, uint32_t c) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.set(x, y, c);
    return p.png();
}

// The figure's build by its name ("body=NAME"), or none.
std::optional<hmdsample::FigureBody> figureBody(const std::string& name) {
    using B = hmdsample::FigureBody;
    const std::pair<const char*, B> bodies[] = {{"hero", B::Hero}, {"tail", B::Tail},     {"people", B::People},
                                                {"slim", B::Slim}, {"broad", B::Broad},   {"robe", B::Robe},
                                                {"helmet", B::Helmet}, {"boss", B::Boss},     {"sage", B::Sage}};
    for (auto& [n, b] : bodies)
        if (name == n) return b;
    return std::nullopt;
}

// A length in tiles written in a models line, of at most 10 either way, or none.
std::optional<double> tilesOf(const std::string& text) {
    char* stop = nullptr;
    double x = std::strtod(text.c_str(), &stop);
    if (text.empty() || *stop || !(std::abs(x) <= 10)) return std::nullopt;
    return x;
}

// A striking limb by its name in a models line ("strike=rhand"), or none.
std::optional<hmdsample::FigureLimb> limbNamed(const std::string& name) {
    using L = hmdsample::FigureLimb;
    const std::pair<const char*, L> limbs[] = {{"lhand", L::LeftHand}, {"rhand", L::RightHand}, {"lfoot", L::LeftFoot}, {"rfoot", L::RightFoot}};
    for (auto& [n, l] : limbs)
        if (name == n) return l;
    return std::nullopt;
}

// The figure's motion by its name in a models line ("motion=NAME"), or none.
std::optional<hmdsample::FigureMotion> motionNamed(const std::string& name) {
    using M = hmdsample::FigureMotion;
    const std::pair<const char*, M> motions[] = {
        {"breath", M::Breath}, {"walk", M::Walk},   {"run", M::Run},     {"strike", M::Strike},     {"punch", M::Punch},
        {"throw", M::Throw},   {"kick", M::Kick},   {"hurt", M::Hurt},   {"cheer", M::Cheer},       {"jump", M::Jump},
        {"block", M::Block},   {"sweep", M::Sweep}, {"spin", M::Spin},   {"uppercut", M::Uppercut}, {"charge", M::Charge}};
    for (auto& [n, m] : motions)
        if (name == n) return m;
    return std::nullopt;
}

// The figure's motion for an animation's name: a stride for a walk or a run (a dash is one), the
// arms and legs in a blow (the versus spinning kick, uppercut and charge their own), a hurt, a
// cheer, a jump or a guard, else a breath.
hmdsample::FigureMotion motionOf(const std::string& name) {
    using M = hmdsample::FigureMotion;
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("run") || has("dash")) return M::Run;
    if (has("walk")) return M::Walk;
    if (has("hurt") || has("catched")) return M::Hurt;
    if (has("hadoken") || has("catch") || has("shockwave")) return M::Throw;
    if (has("katkat")) return M::Spin;
    if (has("kick")) return M::Kick;
    if (has("shoryuken")) return M::Uppercut;
    if (has("crusher")) return M::Charge;
    if (has("punch")) return M::Punch;
    if (has("attack") || has("super")) return M::Strike;
    if (has("cheer") || has("levelup") || has("victory") || has("getItem")) return M::Cheer;
    if (has("jump")) return M::Jump;
    if (has("guard")) return M::Block;
    return M::Breath;
}

// The figure's face pictures on the skin's colour, 16 x 8: open eyes (whites, dark irises with
// a light, brows of the hair's colour `hair`; `fierce`: red irises under brows frowning down to
// the middle) or shut ones; a closed mouth or a smile.
std::vector<uint8_t> facePicture(const std::string& name, int hair, bool fierce) {
    const uint32_t skin = 0xFFF0C8A0, white = 0xFFF8F8F0, iris = fierce ? 0xFFB01818 : 0xFF202428, lip = 0xFF8A2A28,
                   brow = 0xFF000000u | uint32_t(hair);
    Picture p(16, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            uint32_t c = skin;
            int ex = x < 8 ? x - 1 : 14 - x;  // across an eye, from its outer corner (0 to 5)
            bool inEye = ex >= 0 && ex <= 5;
            if (name == "eyes_neutral") {
                if (inEye && y == (fierce && ex >= 3 ? 1 : 0)) c = brow;
                if (inEye && y >= 2 && y <= 6 && !((ex == 0 || ex == 5) && (y == 2 || y == 6))) c = white;
                if (inEye && ex >= 1 && ex <= 4 && y >= 2 && y <= 6 && !((ex == 1 || ex == 4) && (y == 2 || y == 6))) c = iris;
                if (inEye && ex == 2 && y == 3) c = white;
            } else if (name == "eyes_blink") {
                if (inEye && y == 0) c = brow;
                if (inEye && y == 5) c = iris;
            } else if (name == "mouth_neutral") {
                if (x >= 4 && x <= 11 && (y == (x == 4 || x == 11 ? 3 : 4) || (y == 5 && x >= 6 && x <= 9))) c = lip;
            } else {  // a smile, open over the teeth
                int half = x < 8 ? 7 - x : x - 8;
                if (half <= 5 && y >= 2 + (half > 3) && y <= 6 - half / 2) c = y == 2 + (half > 3) ? white : lip;
            }
            p.set(x, y, c);
        }
    return p.png();
}

// A fighter's cape: cloth hanging from the shoulders and widening to a hem, with folds; clear
// around it, so the quad it lies on does not show.
std::vector<uint8_t> cape() {
    const int w = 16, h = 24;
    Picture p(w, h);
    for (int y = 0; y < h; y++) {
        double half = 4.5 + 3.5 * y / (h - 1);  // from the shoulders' width to the hem's
        for (int x = 0; x < w; x++) {
            double dx = x + 0.5 - w / 2.0;
            if (std::abs(dx) > half) continue;
            bool fold = (x % 4 == 1) && y > 4, hem = y >= h - 2, edge = std::abs(dx) > half - 1;
            p.set(x, y, hem || edge ? 0xFF701010u : fold ? 0xFF981818u : 0xFFB82020u);
        }
    }
    return p.png();
}

// A soft round light: white at the centre, the colour towards the rim, fading out to nothing.
std::vector<uint32_t> glow(int size, uint32_t colour) {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            double r = std::min(1.0, std::sqrt(dx * dx + dy * dy)), white = std::max(0.0, 1 - r * 2.5);
            auto ch = [&](int shift) {
                double c = (colour >> shift) & 255;
                return uint32_t(c + (255 - c) * white + 0.5) << shift;
            };
            uint32_t a = uint32_t(255 * std::pow(1 - r, 1.5) + 0.5);
            px[size_t(x + y * size)] = a << 24 | ch(16) | ch(8) | ch(0);
        }
    return px;
}

// A loot token seen from above, on a clear ground: a gold "coin" with its rim
// and stamped ring, a red "heart", or a blue disc with a white chevron ("up", a weapon's rise).
// Each has a dark outline and a pale highlight to its upper left, so that it reads on grass, sand
// and water alike.
std::vector<uint32_t> token(int width, int height, const std::string& kind) {
    // Drawn in the middle square of a longer picture, for a quad stretched along its length.
    int size = std::min(width, height), ox = (width - size) / 2, oy = (height - size) / 2;
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    auto mix = [](uint32_t a, uint32_t b, double t) {
        auto ch = [&](int s) { return uint32_t(((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t + 0.5) << s; };
        return ch(16) | ch(8) | ch(0);
    };
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
            uint32_t col = 0;
            bool inside = false, edge = false;
            if (kind == "heart") {
                // The classic heart curve, its point downwards, filling about nine tenths of the square.
                double hx = dx * 1.25, hy = -dy * 1.25 + 0.25;
                auto f = [](double u, double v) { double a = u * u + v * v - 1; return a * a * a - u * u * v * v * v; };
                inside = f(hx, hy) <= 0;
                edge = inside && (f(hx * 1.14, hy * 1.14 - 0.04) > 0);
                col = 0xE03040;
            } else {
                inside = r <= 0.86;
                edge = r > 0.74;
                col = kind == "coin" ? (r > 0.62 || std::abs(r - 0.4) < 0.06 ? 0xC08818 : 0xF0C838) : 0x3070D0;
                if (kind == "up") {
                    // A chevron pointing up the screen: two strokes meeting at the top.
                    double d = std::abs(std::abs(dx) - (dy + 0.35) * 0.9);
                    if (d < 0.14 && dy > -0.4 && r < 0.62) col = 0xF8F8F0;
                }
            }
            if (!inside) continue;
            if (edge) col = mix(col, 0x301808, 0.75);
            double hl = std::max(0.0, 1 - std::hypot(dx + 0.35, dy + 0.35) / 0.28);
            if (!edge) col = mix(col, 0xFFFFFF, hl * 0.7);
            px[size_t(ox + x + (oy + y) * width)] = 0xFF000000u | col;
        }
    return px;
}

// A blob shadow: black, opaque in the middle and clear at the rim.
std::vector<uint32_t> blob(int size) {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            px[size_t(x + y * size)] = uint32_t(255 * std::pow(1 - r, 0.7) + 0.5) << 24;
        }
    return px;
}

// 16 frames in a 4 by 4 grid: flickering bands of the colour with white crests on a dim ground,
// drifting from frame to frame, bright all over (a model's faces may show any part of a frame).
std::vector<uint32_t> flicker(int size, uint32_t colour) {
    constexpr double TAU = 6.283185307179586;
    int w = 4 * size;
    std::vector<uint32_t> px(size_t(w) * size_t(w), 0xFF000000u);
    for (int k = 0; k < 16; k++) {
        double phase = TAU * k / 16;
        int ox = (k % 4) * size, oy = (k / 4) * size;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                double fx = (x + 0.5) / size, fy = (y + 0.5) / size;
                double v = 0.55 + 0.3 * std::sin(TAU * (2 * fx + 3 * fy) + phase) + 0.15 * std::cos(TAU * 4 * fy - 2 * phase);
                v = std::clamp(v, 0.0, 1.0);
                double white = std::pow(v, 4);
                auto ch = [&](int shift) {
                    double c = (colour >> shift) & 255;
                    return uint32_t(std::min(255.0, c * v + (255 - c) * white) + 0.5) << shift;
                };
                px[size_t(ox + x + (oy + y) * w)] = 0xFF000000u | ch(16) | ch(8) | ch(0);
            }
    }
    return px;
}

// A flash's picture: a star of eight rays ("star"), a ring ("ring") or an arc sweeping a half
// circle ("arc"), of the colour with a white heart, clear around it.
std::vector<uint32_t> flashPicture(const std::string& shape, int size, uint32_t colour) {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            double r = std::sqrt(dx * dx + dy * dy), th = std::atan2(dy, dx), a = 0, white = 0;
            if (shape == "star") {
                double reach = 0.3 + 0.65 * std::pow(std::abs(std::cos(4 * th)), 6);
                a = std::clamp((reach - r) / 0.12, 0.0, 1.0);
                white = std::clamp(1 - r / 0.35, 0.0, 1.0);
            } else if (shape == "ring") {
                a = std::clamp(1 - std::abs(r - 0.72) / 0.18, 0.0, 1.0);
                white = std::clamp(1 - std::abs(r - 0.72) / 0.06, 0.0, 1.0);
            } else {
                // The upper half circle, thickest at its top, fading at its ends.
                double band = std::clamp(1 - std::abs(r - 0.7) / (0.08 + 0.14 * std::max(0.0, -dy)), 0.0, 1.0);
                a = dy < 0 ? band * std::min(1.0, -dy * 3) : 0;
                white = band > 0.7 ? (band - 0.7) / 0.3 : 0;
            }
            if (a <= 0) continue;
            auto ch = [&](int shift) {
                double c = (colour >> shift) & 255;
                return uint32_t(c + (255 - c) * white + 0.5) << shift;
            };
            px[size_t(x + y * size)] = uint32_t(255 * a + 0.5) << 24 | ch(16) | ch(8) | ch(0);
        }
    return px;
}

// A sword slash's frames, four across and two down (64 pixels square each): a crescent bulging
// towards +u, pale at its outer edge, that sweeps wider and fades frame by frame.
std::vector<uint32_t> slashSheet(uint32_t colour) {
    const int size = 64;
    std::vector<uint32_t> px(size_t(size) * 4 * size_t(size) * 2);
    for (int k = 0; k < 8; k++)
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                double t = k / 7.0, dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
                double r = std::sqrt((dx + 0.4) * (dx + 0.4) + dy * dy), th = std::atan2(dy, dx + 0.4);
                double reach = 1.0 + 0.5 * t;  // half the crescent's opening angle grows as it sweeps
                double along = std::clamp(1 - std::abs(th) / reach, 0.0, 1.0);
                double band = std::clamp(1 - std::abs(r - 0.85) / (0.08 + 0.16 * along), 0.0, 1.0);
                double a = band * std::min(1.0, along * 3) * (1 - 0.5 * t);
                if (a <= 0) continue;
                double white = 0.6 * std::clamp((r - 0.88) / 0.05, 0.0, 1.0);
                auto ch = [&](int shift) {
                    double c = (colour >> shift) & 255;
                    return uint32_t(c + (255 - c) * white + 0.5) << shift;
                };
                size_t at = size_t((k % 4) * size + x) + size_t((k / 4) * size + y) * size_t(size * 4);
                px[at] = uint32_t(255 * a + 0.5) << 24 | ch(16) | ch(8) | ch(0);
            }
    return px;
}

uint32_t colourWord(const Line& line, const std::string& w) {
    if (w.size() != 7 || w[0] != '#' || w.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        line.fail("expected a colour #RRGGBB, got \"" + w + "\"");
    return uint32_t(std::stoul(w.substr(1), nullptr, 16));
}

}  // namespace
}  // namespace models_detail

void makeModels(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    // The folders of the versus fighters' models, their sizes and their bones' leads: the
    // animations after one in its folder key the fighter's knees and striking bones.
    std::map<std::string, hmdsample::FighterRig> fighterFolders;
    for (auto& file : sourcesIn(samplesDir / "content/models", ".models")) {
        for (auto& line : readSource(file)) {
            auto w = line.words();
            if (makeEffectModel(line, w, outDir)) continue;
            // "PATH partsanim NAME FRAMES PART...": an animation of a model of named parts, each swaying.
            if (w.size() >= 2 && w[1] == "partsanim") {
                if (w.size() < 5) line.fail("expected: PATH partsanim NAME FRAMES PART...");
                std::vector<std::string> parts(w.begin() + 4, w.end());
                writeOutput(outDir, w[0], models_detail::bytesOf(hmdsample::encode(*hmdsample::partsAnimation(w[2], std::stoi(w[3]), parts))));
                continue;
            }
            // "picture PATH #RRGGBB SIZE": a checker of the colour and its darker shade (PNG or JPEG by
            // the extension), SIZE pixels square or "W,H".
            // "glow PATH #RRGGBB SIZE": a soft round light of the colour, SIZE pixels square.
            if (!w.empty() && w[0] == "glow") {
                if (w.size() != 4) line.fail("expected: glow PATH #RRGGBB SIZE");
                int size = std::stoi(w[3]);
                if (size < 2 || size > 256) line.fail("a glow is 2 to 256 pixels square");
                data::writePicture(outDir / w[1], size, size, models_detail::glow(size, models_detail::colourWord(line, w[2])));
                continue;
            }
            // "token PATH coin|heart|up W,H": a loot token seen from above, as big as the picture's
            // shorter side, in the middle of a W by H picture.
            if (!w.empty() && w[0] == "token") {
                if (w.size() != 4 || (w[2] != "coin" && w[2] != "heart" && w[2] != "up")) line.fail("expected: token PATH coin|heart|up W,H");
                size_t comma = w[3].find(',');
                int tw = std::stoi(w[3].substr(0, comma)), th = comma == std::string::npos ? tw : std::stoi(w[3].substr(comma + 1));
                if (tw < 8 || th < 8 || tw > 256 || th > 256) line.fail("a token is 8 to 256 pixels each way");
                data::writePicture(outDir / w[1], tw, th, models_detail::token(tw, th, w[2]));
                continue;
            }
            // "flicker PATH #RRGGBB SIZE": 4 by 4 frames of SIZE pixels, bands of the colour with
            // white crests drifting over the 16 frames (an added texture's animation).
            if (!w.empty() && w[0] == "flicker") {
                if (w.size() != 4) line.fail("expected: flicker PATH #RRGGBB SIZE");
                int size = std::stoi(w[3]);
                if (size < 4 || size > 128) line.fail("a flicker frame is 4 to 128 pixels square");
                data::writePicture(outDir / w[1], 4 * size, 4 * size, models_detail::flicker(size, models_detail::colourWord(line, w[2])));
                continue;
            }
            // "marker PATH #RRGGBB SIZE": a target on the ground, a see-through dark disc inside a
            // ring of the colour.
            if (!w.empty() && w[0] == "marker") {
                if (w.size() != 4) line.fail("expected: marker PATH #RRGGBB SIZE");
                int size = std::stoi(w[3]);
                if (size < 8 || size > 256) line.fail("a marker is 8 to 256 pixels square");
                uint32_t c = models_detail::colourWord(line, w[2]);
                std::vector<uint32_t> px(size_t(size) * size_t(size));
                for (int y = 0; y < size; y++)
                    for (int x = 0; x < size; x++) {
                        double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
                        double ring = std::clamp(1 - std::abs(r - 0.86) / 0.08, 0.0, 1.0);
                        double disc = r < 0.86 ? 0.45 : 0;
                        double a = std::max(ring, disc);
                        if (a <= 0) continue;
                        uint32_t col = ring >= disc ? c : 0x200808;
                        px[size_t(x + y * size)] = uint32_t(255 * a + 0.5) << 24 | col;
                    }
                data::writePicture(outDir / w[1], size, size, px);
                continue;
            }
            if (!w.empty() && w[0] == "picture") {
                if (w.size() != 4 || w[2].size() != 7 || w[2][0] != '#') line.fail("expected: picture PATH #RRGGBB SIZE");
                uint32_t c = uint32_t(std::stoul(w[2].substr(1), nullptr, 16));
                size_t comma = w[3].find(',');
                int pw = std::stoi(w[3].substr(0, comma)), ph = comma == std::string::npos ? pw : std::stoi(w[3].substr(comma + 1));
                if (pw < 1 || ph < 1 || pw > 1024 || ph > 1024) line.fail("a picture is 1 to 1024 pixels each way");
                // The checker's other squares: the same colour, three quarters as bright.
                uint32_t dark = ((c >> 16 & 0xFF) * 3 / 4) << 16 | ((c >> 8 & 0xFF) * 3 / 4) << 8 | (c & 0xFF) * 3 / 4;
                std::vector<uint32_t> px(size_t(pw) * size_t(ph));
                for (int y = 0; y < ph; y++)
                    for (int x = 0; x < pw; x++) px[size_t(x + y * pw)] = 0xFF000000u | (((x / 8 + y / 8) & 1) ? dark : c);
                data::writePicture(outDir / w[1], pw, ph, px);
                continue;
            }
            // "figure" and "fighter" lines may end with "tunic=#RRGGBB", "hair=#RRGGBB" and
            // "legs=#RRGGBB" (the character's colours) and "body=NAME" (its build and clothes), a
            // fighter's with "lead=BONE:AHEAD[:UP]" (a striking bone's lead in its animations) and
            // "height=TILES" (the height of his body, which the model is drawn at).
            int tunic = 0x3060C0, hair = 0x5A3418, legs = 0x383C50;
            auto body = hmdsample::FigureBody::Hero;
            hmdsample::FighterRig rig;
            if (w.size() >= 2 && (w[1] == "figure" || w[1] == "fighter" || w[1] == "ktx"))
                while (w.size() > 2 && w.back().find('=') != std::string::npos) {
                    std::string o = w.back();
                    size_t eq = o.find('=');
                    std::string key = o.substr(0, eq), val = o.substr(eq + 1);
                    w.pop_back();
                    if (key == "body") {
                        auto b = models_detail::figureBody(val);
                        if (!b) line.fail("expected: body=hero|tail|people|slim|broad|robe|helmet|boss|sage, not \"" + o + "\"");
                        body = *b;
                        continue;
                    }
                    if (key == "lead" && w[1] == "fighter") {
                        // "lead=BONE:AHEAD[:UP]": a striking bone's lead in the fighter's
                        // animations that key no blow of that limb (hmdsample::FigureSwing).
                        std::vector<std::string> parts{""};
                        for (char c : val)
                            if (c == ':') parts.emplace_back();
                            else parts.back().push_back(c);
                        auto limb = models_detail::limbNamed(parts[0]);
                        auto ahead = parts.size() >= 2 ? models_detail::tilesOf(parts[1]) : std::nullopt;
                        auto up = parts.size() == 3 ? models_detail::tilesOf(parts[2]) : std::optional<double>(0);
                        if (!limb || !ahead || !up || parts.size() > 3)
                            line.fail("expected: lead=lhand|rhand|lfoot|rfoot:AHEAD[:UP], not \"" + o + "\"");
                        rig.leads[size_t(*limb)] = {*ahead, *up};
                        continue;
                    }
                    if (key == "height" && w[1] == "fighter") {
                        auto h = models_detail::tilesOf(val);
                        if (!h || *h < 0.5) line.fail("expected: height=TILES, of 0.5 to 10, not \"" + o + "\"");
                        rig.scale = *h / hmdsample::FIGURE_TOP;
                        continue;
                    }
                    if ((key != "tunic" && key != "hair" && key != "legs") || val.size() != 7 || val[0] != '#' ||
                        val.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                        line.fail("expected: tunic=#RRGGBB, hair=#RRGGBB, legs=#RRGGBB, body=NAME or (a fighter's) lead=BONE:AHEAD or height=TILES, not \"" + o + "\"");
                    (key == "tunic" ? tunic : key == "hair" ? hair : legs) = int(std::stoul(val.substr(1), nullptr, 16));
                }
            // A shape's line may end with "grow=K": the model grown about its origin by K (its
            // root's scale, under which its parts' animations keep their places).
            double grow = 1;
            if (w.size() > 2 && w.back().rfind("grow=", 0) == 0) {
                grow = std::stod(w.back().substr(5));
                if (!(grow >= 0.1 && grow <= 10)) line.fail("a model grows 0.1 to 10 times, not \"" + w.back() + "\"");
                w.pop_back();
            }
            // "PATH lakeboss CAMERA": the lake boss and its texture.
            if (w.size() >= 2 && w[1] == "lakeboss") {
                if (w.size() != 3) line.fail("expected: PATH lakeboss CAMERA");
                std::string folder = w[0].substr(0, w[0].rfind('/') + 1);
                writeOutput(outDir, w[0], models_detail::bytesOf(hmdsample::encode(*hmdsample::lakeBoss("body.png", w[2]))));
                writeOutput(outDir, folder + "body.png", models_detail::pngOf(*hmdsample::lakeBossTexture()));
                continue;
            }
            if (w.size() < 2 || (w.size() != 2 && w[1] != "anim" && !(w[1] == "orb" && w.size() == 5) && w[1] != "burst" &&
                                 !((w[1] == "ktx" || w[1] == "emblem" || w[1] == "figure" || w[1] == "slash") && w.size() == 3) &&
                                 !(w[1] == "slash" && w.size() == 4) && !(w.size() == 3 && w[2] == "bank") &&
                                 !(w[1] == "pedestal" && w.size() == 3)))
                line.fail("expected: PATH cylinder|pedestal [pod|portal]|figure [CAMERA] [tunic=#RGB] [hair=#RGB]|fighter [tunic=#RGB] [hair=#RGB]|orb CORE HALO #RRGGBB|burst MATERIAL SHAPE #RRGGBB FRAMES [HEIGHT [SIZE]]|slash #RRGGBB [MATERIAL]|fullscreen|ktx [#RGB|figure [tunic=#RGB] [hair=#RGB]]|emblem CAMERA|<level piece>|<wall piece> bank, "
                          "or PATH anim NAME FRAMES [FRAME:EVENT...]");
            std::string path = w[0], folder = path.substr(0, path.rfind('/') + 1);
            if (w[1] == "cylinder") {
                // The game's cylinders carry no animation events: "start" and "half", which the
                // model tools' sample shows, mean nothing to the game and would only be traced.
                auto cylinder = hmdsample::cylinder("stripes.png");
                for (auto& a : cylinder->animations) a.events.reset();
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*cylinder)));
                writeOutput(outDir, folder + "stripes.png", models_detail::pngOf(*hmdsample::cylinderTexture()));
            } else if (w[1] == "orb") {
                // "PATH orb CORE HALO #RRGGBB": a glowing ball whose two materials are named.
                if (w.size() != 5) line.fail("expected: PATH orb CORE_MATERIAL HALO_MATERIAL #RRGGBB");
                uint32_t c = models_detail::colourWord(line, w[4]);
                auto model = hmdsample::orb(w[2], "core.png", w[3], "[ALPHA]halo.png");
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*model)));
                data::writePicture(outDir / (folder + "core.png"), 16, 16, models_detail::glow(16, c));
                data::writePicture(outDir / (folder + "[ALPHA]halo.png"), 32, 32, models_detail::glow(32, c));
            } else if (w[1] == "burst") {
                // "PATH burst MATERIAL star|ring|arc #RRGGBB FRAMES [HEIGHT [SIZE]]": a flash played
                // once, centred HEIGHT above its origin (1.1 by default, a fighter's chest), SIZE wide
                // (1.6 by default).
                if (w.size() < 6 || w.size() > 8 || (w[3] != "star" && w[3] != "ring" && w[3] != "arc"))
                    line.fail("expected: PATH burst MATERIAL star|ring|arc #RRGGBB FRAMES [HEIGHT [SIZE]]");
                double height = w.size() >= 7 ? std::stod(w[6]) : 1.1, size = w.size() == 8 ? std::stod(w[7]) : 1.6;
                if (!(size > 0 && size <= 20)) line.fail("a burst is more than 0 and at most 20 wide");
                uint32_t c = models_detail::colourWord(line, w[4]);
                int frames = std::stoi(w[5]);
                if (frames < 2 || frames > 600) line.fail("a burst lasts 2 to 600 frames");
                auto model = hmdsample::burst(w[2], "[ALPHA]flash.png", frames, height, 1, 1, size / 2);
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*model)));
                data::writePicture(outDir / (folder + "[ALPHA]flash.png"), 64, 64, models_detail::flashPicture(w[3], 64, c));
            } else if (w[1] == "slash") {
                // "PATH slash #RRGGBB [MATERIAL]": a sword's crescent, a sheet of eight frames (four by
                // two) the game runs over the flash's crossed squares, whose uv spans one frame: shown
                // still, the first. The material is named as the game looks it up (default "slash01").
                if (w.size() != 3 && w.size() != 4) line.fail("expected: PATH slash #RRGGBB [MATERIAL]");
                auto model = hmdsample::burst(w.size() == 4 ? w[3] : "slash01", "[ALPHA]slash.png", 20, 0, 0.25, 0.5);
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*model)));
                data::writePicture(outDir / (folder + "[ALPHA]slash.png"), 256, 128,
                                   models_detail::slashSheet(models_detail::colourWord(line, w[2])));
            } else if (w[1] == "pedestal") {
                // "PATH pedestal [pod|portal]": grey stone with a plain top, or the pod's or the
                // portal's pictures.
                if (w.size() == 3 && w[2] != "pod" && w[2] != "portal") line.fail("expected: PATH pedestal [pod|portal]");
                std::string kind = w.size() == 3 ? w[2] : "";
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::pedestal("sides.png", kind.empty() ? "" : "top.png"))));
                writeOutput(outDir, folder + "sides.png", models_detail::pngOf(kind.empty() ? *hmdsample::pedestalTexture() : *hmdsample::pedestalSides(kind)));
                if (!kind.empty()) writeOutput(outDir, folder + "top.png", models_detail::pngOf(*hmdsample::pedestalTop(kind)));
            } else if (w[1] == "figure" || w[1] == "fighter") {
                // The character and its textures (the face ones are PNG data under their ".jpg"
                // names: pictures are told apart by their first bytes).
                if (w[1] == "fighter") fighterFolders[folder] = rig;
                auto model = w[1] == "fighter" ? hmdsample::fighter("figure.png", "[ALPHA]cape.png", body, rig.scale * hmdsample::FIGURE_TOP)
                                               : hmdsample::figure("figure.png", "[ALPHA]cape.png", w.size() == 3 ? w[2] : "Cam", body);
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*model)));
                writeOutput(outDir, folder + "figure.png", models_detail::pngOf(*hmdsample::figureTexture(tunic, hair, legs)));
                // The hero's red cape; the others wear none (a clear one).
                writeOutput(outDir, folder + "[ALPHA]cape.png",
                            body == hmdsample::FigureBody::Hero ? models_detail::cape() : models_detail::flat(8, 8, 0));
                for (const char* name : {"mouth_neutral", "mouth_smile", "eyes_neutral", "eyes_blink"})
                    writeOutput(outDir, folder + name + ".jpg", models_detail::facePicture(name, hair, body == hmdsample::FigureBody::Boss));
            } else if (w[1] == "emblem" || w[1] == "fullscreen") {
                // A summon's emblem filmed by its camera object, or its full-screen emblem.
                if (w[1] == "emblem" && w.size() != 3) line.fail("expected: PATH emblem CAMERA");
                auto m = w[1] == "emblem" ? hmdsample::emblem(w[2], "emblem.png") : hmdsample::fullscreenEmblem("emblem.png");
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*m)));
                writeOutput(outDir, folder + "emblem.png", models_detail::pngOf(*hmdsample::stripes(16, 16, 4, 0xE0C040, 0x806020)));
            } else if (w[1] == "anim") {
                const char* usage = "expected: PATH anim NAME FRAMES [FRAME:EVENT...] [pose=guard|sheathe] [motion=NAME] "
                                    "[strike=lhand|rhand|lfoot|rfoot] [ahead=TILES] [up=TILES] [span=FROM-TO] [crouch=held|sink]";
                if (w.size() < 4) line.fail(usage);
                // "pose=guard" (a battle stance) or "pose=sheathe" (the sword put away), or
                // "motion=NAME", in place of the motion the name gives; a versus blow's swing: the
                // limb that strikes, where the match tests it from that limb's bone, and the part
                // of its motion the animation plays (hmdsample::FigureSwing).
                std::string pose;
                std::optional<hmdsample::FigureMotion> named;
                hmdsample::FigureSwing swing;
                while (w.size() > 4 && w.back().find('=') != std::string::npos) {
                    std::string o = w.back(), key = o.substr(0, o.find('=')), val = o.substr(o.find('=') + 1);
                    w.pop_back();
                    auto number = [&](const std::string& v) {
                        auto x = models_detail::tilesOf(v);
                        if (!x) line.fail(std::string(usage) + ", not \"" + o + "\"");
                        return *x;
                    };
                    if (key == "pose" && (val == "guard" || val == "sheathe")) {
                        pose = val;
                    } else if (key == "motion" && models_detail::motionNamed(val)) {
                        named = models_detail::motionNamed(val);
                    } else if (key == "strike" && models_detail::limbNamed(val)) {
                        swing.strike = models_detail::limbNamed(val);
                    } else if (key == "crouch" && (val == "held" || val == "sink")) {
                        swing.crouch = val == "held" ? hmdsample::FigureCrouch::Held : hmdsample::FigureCrouch::Sink;
                    } else if (key == "ahead" || key == "up") {
                        (key == "ahead" ? swing.ahead : swing.up) = number(val);
                    } else if (key == "span" && val.find('-', 1) != std::string::npos) {
                        size_t dash = val.find('-', 1);
                        swing.from = number(val.substr(0, dash)), swing.to = number(val.substr(dash + 1));
                        if (!(swing.from >= 0 && swing.from < swing.to && swing.to <= 1)) line.fail("a span runs from 0 to 1, not \"" + o + "\"");
                    } else {
                        line.fail(std::string(usage) + ", not \"" + o + "\"");
                    }
                }
                if ((swing.ahead != 0 || swing.up != 0) && !swing.strike) line.fail("ahead= and up= need the striking limb (strike=)");
                if (auto f = fighterFolders.find(folder); f != fighterFolders.end()) swing.fighter = f->second;
                if (swing.crouch != hmdsample::FigureCrouch::None && !swing.fighter) line.fail("crouch= is a fighter's animation's");
                std::vector<std::pair<int, std::string>> events;
                for (size_t i = 4; i < w.size(); i++) {
                    size_t colon = w[i].find(':');
                    if (colon == std::string::npos) line.fail("expected FRAME:EVENT, got \"" + w[i] + "\"");
                    events.push_back({std::stoi(w[i].substr(0, colon)), w[i].substr(colon + 1)});
                }
                int frames = std::stoi(w[3]);
                // Without a pose, the motion named or the one its name gives.
                auto motion = named ? *named : models_detail::motionOf(w[2]);
                auto anim = pose.empty() ? hmdsample::figureAnimation(w[2], frames, motion, events, swing)
                                         : hmdsample::figurePose(w[2], frames,
                                                                 pose == "guard" ? hmdsample::FigurePose::Guard : hmdsample::FigurePose::Sheathe,
                                                                 events);
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*anim)));
            } else if (w[1] == "ktx") {
                // Green, or the colour given with one hexadecimal digit a channel; or "figure"
                // (with the figure's tunic= and hair=): the compressed twin of a figure's texture,
                // its four bands in one row of blocks each.
                int c = 0x0F0;
                if (w.size() == 3 && w[2] == "figure") {
                    const int bands[4] = {legs, tunic, 0xF0C8A0, hair};  // figureTexture's, from its top
                    std::vector<int> rows;
                    for (int b = 3; b >= 0; b--) rows.push_back(models_detail::rgb12(bands[b]));
                    writeOutput(outDir, path, models_detail::ktxOf(16, 16, rows));
                    continue;
                }
                if (w.size() == 3) {
                    if (w[2].size() != 4 || w[2][0] != '#' || w[2].find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                        line.fail("expected a colour #RGB or figure, got \"" + w[2] + "\"");
                    c = int(std::stoul(w[2].substr(1), nullptr, 16));
                }
                writeOutput(outDir, path, models_detail::ktxOf(8, 8, {c}));
            } else if (w[1] == "mushroom" || w[1] == "mushroomfly") {
                // The bumper's red cap, the flying one's green, both over a pale stalk.
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::mushroom("mushroom.png"))));
                writeOutput(outDir, folder + "mushroom.png",
                            models_detail::pngOf(*hmdsample::stripes(16, 16, 4, w[1] == "mushroom" ? 0xE05030 : 0x60C040, 0xF0E0C0)));
            } else if (w.size() == 3 && w[2] == "bank") {
                // A wall piece of the cell walk drawn as a pond's bank (mud, earth, a grass lip).
                auto piece = hmdsample::bankPiece(w[1], "bank.png");
                if (!piece) line.fail("a bank is drawn on the wall pieces only (cliff, cliffcorner, cliffcurve, cliffdiagonal)");
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*piece)));
                writeOutput(outDir, folder + "bank.png", models_detail::pngOf(*hmdsample::bankTexture()));
            } else if (auto prop = hmdsample::propModel(w[1])) {
                // The futur's creatures and pick-up effects, with their own pictures.
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*prop)));
                for (auto& [file, px] : hmdsample::propTextures(w[1])) writeOutput(outDir, folder + file, models_detail::pngOf(*px));
            } else if (w[1].rfind("card", 0) == 0 && hmdsample::levelPiece(w[1], "")) {
                // The card duel's models: their pictures are drawn from sheets/cardgame.rects.
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*hmdsample::levelPiece(w[1], ""))));
            } else if (auto piece = hmdsample::levelPiece(w[1], w[1].rfind("leaf", 0) == 0 ? "leaf.png" : w[1].rfind("cliff", 0) == 0 ? "cliff.png" : w[1] + ".png")) {
                std::string tex = w[1].rfind("leaf", 0) == 0 ? "leaf" : w[1].rfind("cliff", 0) == 0 ? "cliff" : w[1];
                hxd::fmt::hmd::Position& root = piece->models[0].position;
                root.sx *= grow, root.sy *= grow, root.sz *= grow;
                writeOutput(outDir, path, models_detail::bytesOf(hmdsample::encode(*piece)));
                for (auto& m : piece->materials)
                    if (m.diffuseTexture == hmdsample::FLAME_TEXTURE) {
                        writeOutput(outDir, folder + hmdsample::FLAME_TEXTURE, models_detail::pngOf(*hmdsample::flameTexture()));
                        break;
                    }
                const uint32_t colours[][2] = {{0x8A6A4A, 0x6E5440}, {0x2E6A30, 0x24542A}, {0x4C8A3C, 0x3C6E30}, {0xB0B8C8, 0x6A7488},
                                               {0x7090C0, 0xC0D8F0}, {0x3A2E3A, 0x6A3040}, {0xE8E4D0, 0xB8B4A0},
                                               {0x40A0C0, 0xE0F0F0}, {0xF0F0F0, 0xD0D0D0}, {0x7A6A5A, 0x5A4C40},
                                               {0x2E5CC0, 0x80B0F0},
                                               // the hero's flying machine: yellow and slate, clear over grass, water and the orange monsters
                                               {0xF0D030, 0x404858}};
                static const uint32_t shoot[][2] = {{0xE07818, 0xB05A10}, {0x8050B0, 0xC0A0E0}, {0xF858B0, 0xFFB4DC},
                                                    {0xC03020, 0xF0C020}, {0xF4F6FA, 0xDCE2EC}, {0xFFFFFF, 0xE0E0E0}};
                static const uint32_t forest[][2] = {{0x3C8C50, 0x2A6038}, {0xC0A060, 0x8C7040}, {0x607080, 0x404C58},
                                                     {0x802030, 0x501020}, {0xD03030, 0xF0E0D0}, {0x9050B0, 0xE0D0C0},
                                                     {0xC06A30, 0xF0D0A0}};
                // A mirror's bronze frame and its glass; a fire pit's stones and its embers; a lamp's
                // iron and its lit glass; a brazier's bronze and its coals.
                static const uint32_t hall[][2] = {{0xA07838, 0xB8E4F0}, {0x8A8478, 0xC04818}, {0x3C3834, 0xFFD878},
                                                   {0x9A6A30, 0xE86020}};
                const uint32_t* pair = tex == "deflector"  ? hall[0]
                                       : tex == "hearth"    ? hall[1]
                                       : tex == "lamp"      ? hall[2]
                                       : tex == "brazier"   ? hall[3]
                                       : tex == "dragon"     ? forest[0]
                                       : tex == "runner"    ? forest[1]
                                       : tex == "blocker"   ? forest[2]
                                       : tex == "evil"      ? forest[3]
                                       : tex == "mush"      ? forest[4]
                                       : tex == "mushroom"  ? forest[5]
                                       : tex == "squirrel"  ? forest[6]
                                       : tex == "shrub"     ? colours[2]
                                       : tex == "pumpkin" || tex == "pumpkinking" ? shoot[0]
                                       : tex == "shell" || tex == "greatshell"    ? shoot[1]
                                       : tex == "spikeball"                       ? shoot[2]
                                       : tex == "wasp" || tex == "matriarch"      ? shoot[3]
                                       : tex == "puff"      ? shoot[4]
                                       : tex == "flat"      ? shoot[5]
                                       : tex == "rat"                             ? colours[9]
                                       : tex == "blueshell"                       ? colours[10]
                                       : tex == "spider"                          ? colours[5]
                                       : tex == "skeleton" || tex == "bones"   ? colours[6]
                                       : tex == "fish"                          ? colours[7]
                                       : tex == "yarn" || tex == "cloud" || tex == "bird" || tex == "firebird" ? colours[8]
                                       : tex == "cliff" || tex == "boat" || tex == "rocks" ? colours[0]
                                       : tex == "leaf"                                  ? colours[1]
                                       : tex == "statue"                                ? colours[3]
                                       : tex == "wings"                                 ? colours[11]
                                       : tex == "pillar" || tex == "piston" || tex == "block" || tex == "sword" ? colours[3]
                                       : tex == "plate" || tex == "hallcentre"          ? colours[4]
                                       : tex == "hallcube" || tex == "hallpillar"       ? colours[3]
                                       : tex == "hallmatrix"                            ? shoot[1]
                                       : tex == "laserframe"                            ? shoot[3]
                                                                                        : colours[2];
                if (tex == "shadow") {
                    data::writePicture(outDir / (folder + "shadow.png"), 32, 32, models_detail::blob(32));
                    continue;
                }
                writeOutput(outDir, folder + tex + ".png",
                            models_detail::pngOf(tex == "tree"                   ? *hmdsample::treeTexture()
                                                 : tex == "reeds"                 ? *hmdsample::reedsTexture()
                                                 : tex == "leaf" || tex == "bush" ? *hmdsample::foliageTexture()
                                                 : tex == "house" ? *hmdsample::houseTexture()
                                                 : tex == "cliff" ? *hmdsample::cliffTexture()
                                                 : tex == "farridge" || tex == "farcliffs" ? *hmdsample::backdropTexture(tex == "farridge")
                                                 : tex == "plate" ? *hmdsample::plateTexture()
                                                 : tex == "block" || tex == "piston" || tex == "hallwall" ? *hmdsample::blockTexture()
                                                 : tex == "shelf" ? *hmdsample::shelfTexture()
                                                 : tex == "sandwall" || tex == "sandtop" || tex == "steppyramid" ? *hmdsample::sandTexture()
                                                 : tex == "sandceiling" ? *hmdsample::ceilingTexture()
                                                 : tex == "sandcolumn" ? *hmdsample::columnTexture()
                                                                                  : *hmdsample::stripes(16, 16, 4, int(pair[0]), int(pair[1]))));
            } else {
                line.fail("unknown model \"" + w[1] + "\" (cylinder, pedestal, figure, mushroom, mushroomfly, anim, ktx, or a level piece)");
            }
        }
    }
}

}  // namespace samplegen
