#include "Sheets.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Picture.h"
#include "Rasteriser.h"
#include "Source.h"
#include "Svg.h"

namespace samplegen {

namespace sheets_detail {
namespace {

// One entry of a frame list; F entries carry the number of frames drawn for them.
struct Entry {
    enum Kind { F, Single, Reverse, Flip, Incr } kind = F;
    std::string name;
    int direction = 0;     // 0: none
    int w = 0, h = 0;      // frame size in cells; 0: the current one
    double sx = 0, sy = 0;  // pivot shift in cells (kept for the listing)
    int count = 0;
    int incr[4] = {0, 0, 0, 0};
};

struct FrameSheet {
    std::vector<std::string> paths;
    int cell = 16, frameW = 1, frameH = 1, startX = 0, startY = 0, pivotX = 8, pivotY = 16, defaultCount = 1;
    std::vector<Entry> entries;
    Line at;  // the "sheet" line
};

// "a, b" or "a x b" into two numbers.
void pair(const Line& line, const std::string& text, const char* sep, double& a, double& b) {
    auto parts = split(text, sep[0]);
    if (parts.size() != 2) line.fail("expected two numbers in \"" + text + "\"");
    a = line.toNumber(parts[0]), b = line.toNumber(parts[1]);
}

void readSettings(const Line& line, const std::string& text, FrameSheet& s) {
    for (auto& setting : split(text, ';')) {
        if (setting.empty() || setting == "-") continue;
        double a = 0, b = 0;
        if (setting.rfind("cell ", 0) == 0) {
            s.cell = line.toInt(trim(setting.substr(5)));
            if (s.cell <= 0) line.fail("cell size must be positive");
        } else if (setting.rfind("frame ", 0) == 0) {
            pair(line, setting.substr(6), "x", a, b);
            s.frameW = int(a), s.frameH = int(b);
        } else if (setting.rfind("pivot ", 0) == 0) {
            pair(line, setting.substr(6), ",", a, b);
            s.pivotX = int(a), s.pivotY = int(b);
        } else if (setting.rfind("start ", 0) == 0) {
            pair(line, setting.substr(6), ",", a, b);
            s.startX = int(a), s.startY = int(b);
        } else {
            line.fail("unknown setting \"" + setting + "\"");
        }
    }
}

// "Name(args)" into its arguments, or false when the text is not that call.
bool call(const std::string& text, const char* name, std::vector<std::string>& args) {
    std::string n = std::string(name) + "(";
    if (text.rfind(n, 0) != 0) return false;
    if (text.back() != ')') return false;
    args = split(text.substr(n.size(), text.size() - n.size() - 1), ',');
    return true;
}

// One list item: name[/d1,d2,...] [w x h] (sx, sy) *count, or a Single/Reverse/Flip/Incr call.
void readEntry(const Line& line, const std::string& item, FrameSheet& s) {
    std::vector<std::string> args;
    Entry e;
    if (call(item, "Single", args)) {
        e.kind = Entry::Single, e.name = args[0];
        if (args.size() > 1 && args[1] != "none") e.direction = line.toInt(args[1]);
        s.entries.push_back(e);
        return;
    }
    if (call(item, "Reverse", args) || call(item, "Flip", args)) {
        e.kind = item[0] == 'R' ? Entry::Reverse : Entry::Flip, e.name = args[0];
        s.entries.push_back(e);
        return;
    }
    if (call(item, "Incr", args)) {
        if (args.size() != 4) line.fail("Incr takes four numbers");
        e.kind = Entry::Incr;
        for (int i = 0; i < 4; i++) e.incr[i] = line.toInt(args[i]);
        s.entries.push_back(e);
        return;
    }
    std::string rest = item;
    e.count = s.defaultCount;
    auto star = rest.find('*');
    if (star != std::string::npos) {
        e.count = line.toInt(trim(rest.substr(star + 1)));
        if (e.count < 0) line.fail("negative frame count");
        rest = trim(rest.substr(0, star));
    }
    auto paren = rest.find('(');
    if (paren != std::string::npos) {
        if (rest.back() != ')') line.fail("bad pivot shift in \"" + item + "\"");
        pair(line, rest.substr(paren + 1, rest.size() - paren - 2), ",", e.sx, e.sy);
        rest = trim(rest.substr(0, paren));
    }
    auto bracket = rest.find('[');
    if (bracket != std::string::npos) {
        if (rest.back() != ']') line.fail("bad frame size in \"" + item + "\"");
        double w = 0, h = 0;
        pair(line, rest.substr(bracket + 1, rest.size() - bracket - 2), "x", w, h);
        e.w = int(w), e.h = int(h);
        rest = trim(rest.substr(0, bracket));
    }
    std::vector<int> directions;
    auto slash = rest.find('/');
    if (slash != std::string::npos) {
        for (auto& d : split(rest.substr(slash + 1), ',')) directions.push_back(line.toInt(d));
        rest = trim(rest.substr(0, slash));
    }
    if (rest.empty() || rest.find_first_of(" \t()[]") != std::string::npos) line.fail("bad entry \"" + item + "\"");
    e.name = rest;
    if (directions.empty()) directions.push_back(0);
    for (int d : directions) {
        e.direction = d;
        s.entries.push_back(e);
    }
}

std::vector<FrameSheet> readFrameLists(const std::filesystem::path& samplesDir) {
    std::vector<FrameSheet> out;
    for (auto& file : sourcesIn(samplesDir / "content/sheets", ".frames")) {
        for (auto& line : readSource(file)) {
            auto words = line.words();
            const std::string& key = words[0];
            std::string rest = trim(line.text.substr(key.size()));
            if (key == "sheet") {
                FrameSheet s;
                s.paths.assign(words.begin() + 1, words.end());
                if (s.paths.empty()) line.fail("a sheet needs a path");
                s.at = line;
                out.push_back(s);
                continue;
            }
            if (out.empty()) line.fail("\"" + key + "\" before any sheet");
            FrameSheet& s = out.back();
            if (key == "settings") {
                readSettings(line, rest, s);
            } else if (key == "frames") {
                s.defaultCount = line.toInt(rest);
            } else if (key == "list") {
                for (auto& item : split(rest, ';'))
                    if (!item.empty()) readEntry(line, item, s);
            } else {
                line.fail("unknown line \"" + key + "\"");
            }
        }
    }
    return out;
}

// Lays the frames out as the catalogue's walk reads them and draws them. Each animation's row
// ends with a transparent cell or the sheet's edge, so the walk stops after its last frame.
Picture drawFrames(const FrameSheet& s) {
    struct Frame {
        int x, y, w, h, index, direction;
        uint32_t colour;
    };
    std::vector<Frame> frames;
    int x = s.startX, y = s.startY, fw = s.frameW, fh = s.frameH, maxFrames = 1000, right = 1;
    for (auto& e : s.entries) {
        if (e.kind == Entry::Incr) {
            fw += e.incr[0], fh += e.incr[1];
            continue;
        }
        if (e.kind != Entry::F) continue;
        int w = (e.w ? e.w : fw) * s.cell, h = (e.h ? e.h : fh) * s.cell;
        if (w <= 0 || h <= 0) s.at.fail("entry \"" + e.name + "\" has an empty frame size");
        if (e.name == "_") x = 0, maxFrames = 100;
        int count = std::min(e.count, maxFrames);
        for (int i = 0; i < count; i++) frames.push_back({x + i * w, y, w, h, i, e.direction, colourOf(e.name)});
        right = std::max(right, x + count * w);
        y += h;
    }
    Picture p(right, std::max(y, 1));
    for (auto& f : frames) {
        p.box(f.x, f.y, f.w, f.h, f.colour);
        p.arrow(f.x, f.y, f.w, std::min(f.h, f.w), f.direction, 0xFFFFFFFFu);
        p.number(f.x + 2, f.y + f.h - 7, f.index, 0xFF000000u);
    }
    return p;
}

void makeFrameSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    for (auto& s : readFrameLists(samplesDir)) {
        auto png = drawFrames(s).png();
        for (auto& path : s.paths) writeOutput(outDir, path, png);
    }
}

// *.rects: "image PATH W H", then "x y w h name" lines; "grid W H" fills the whole image with
// cells of that size, each in its own colour; "paint x y w h #RRGGBB name" is a rectangle of a
// given colour and "arrow x y w h up|down|left|right|dot" a white sign centred over the rectangle;
// "number x y w h N" writes the number N in small white digits centred over the rectangle;
// "svg x y w h FILE [cover] [pixels=N]" draws the SVG document content/pictures/FILE scaled into the
// rectangle (fitted whole, or with "cover" filling it and cut at its sides; with "pixels=N" drawn at
// an Nth of the size, each pixel wholly opaque or clear, and magnified N times: pixel art);
// "chart" starts a rhythm chart: one line per chart row up to "end", four lane characters each
// ("." none, "y" a note, "r" a triplet note, "c" slower, "m" faster), written down the image's
// columns of five pixels (four lanes and a blank separator), group after group.
namespace {

// A picture drawn small made pixel art: every pixel wholly opaque or clear (at half coverage), then
// each one a square of n x n.
Picture pixelArt(const Picture& small, int n) {
    Picture big(small.width * n, small.height * n);
    for (int y = 0; y < small.height; y++)
        for (int x = 0; x < small.width; x++) {
            uint32_t c = small.get(x, y);
            if ((c >> 24) < 128) continue;
            big.fill(x * n, y * n, n, n, c | 0xFF000000u);
        }
    return big;
}

}  // namespace

void makeRectSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    for (auto& file : sourcesIn(samplesDir / "content/sheets", ".rects")) {
        std::string path;
        Picture p(0, 0);
        int index = 0;
        auto flush = [&] {
            if (!path.empty()) writeOutput(outDir, path, p.png());
        };
        int chartRow = -1;  // the next chart row, inside a "chart" block
        for (auto& line : readSource(file)) {
            auto words = line.words();
            if (chartRow >= 0) {
                if (words[0] == "end") {
                    chartRow = -1;
                    continue;
                }
                if (line.text.size() != 4) line.fail("expected a chart row of four lanes, such as \"y..r\"");
                int group = chartRow / p.height, y = chartRow % p.height;
                if (group * 5 + 3 >= p.width) line.fail("the chart is longer than the image " + path + " holds");
                for (int lane = 0; lane < 4; lane++) {
                    static const std::pair<char, uint32_t> codes[] = {
                        {'y', 0xFFFFFF00u}, {'r', 0xFFFF0000u}, {'c', 0xFF00FFFFu}, {'m', 0xFFFF00FFu}};
                    char ch = line.text[size_t(lane)];
                    if (ch == '.') continue;
                    uint32_t argb = 0;
                    for (auto& [c, v] : codes)
                        if (c == ch) argb = v;
                    if (!argb) line.fail(std::string("unknown chart mark '") + ch + "'");
                    p.set(group * 5 + lane, y, argb);
                }
                chartRow++;
                continue;
            }
            if (words[0] == "chart") {
                if (path.empty()) line.fail("a chart before any image");
                chartRow = 0;
                continue;
            }
            if (words[0] == "image") {
                flush();
                if (words.size() != 4) line.fail("expected: image PATH WIDTH HEIGHT");
                path = words[1];
                int w = line.toInt(words[2]), h = line.toInt(words[3]);
                if (w <= 0 || h <= 0 || w > 4096 || h > 4096) line.fail("bad image size");
                p = Picture(w, h);
                index = 0;
                continue;
            }
            if (path.empty()) line.fail("a rectangle before any image");
            if (words[0] == "grid") {
                if (words.size() != 3) line.fail("expected: grid WIDTH HEIGHT");
                int cw = line.toInt(words[1]), ch = line.toInt(words[2]);
                if (cw <= 0 || ch <= 0) line.fail("bad cell size");
                for (int y = 0; y + ch <= p.height; y += ch)
                    for (int x = 0; x + cw <= p.width; x += cw) p.fill(x, y, cw, ch, colourOf(index++));
                continue;
            }
            if (words[0] == "svg") {
                bool cover = false, ok = words.size() >= 6;
                int pixels = 1;
                for (size_t i = 6; ok && i < words.size(); i++) {
                    if (words[i] == "cover" && !cover) cover = true;
                    else if (words[i].rfind("pixels=", 0) == 0 && pixels == 1) pixels = line.toInt(words[i].substr(7));
                    else ok = false;
                }
                if (!ok) line.fail("expected: svg X Y WIDTH HEIGHT FILE [cover] [pixels=N]");
                int x = line.toInt(words[1]), y = line.toInt(words[2]), w = line.toInt(words[3]), h = line.toInt(words[4]);
                if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > p.width || y + h > p.height)
                    line.fail("rectangle outside the image " + path);
                if (pixels < 1 || w % pixels || h % pixels) line.fail("pixels=N must divide the rectangle's width and height");
                auto svg = samplesDir / "content/pictures" / words[5];
                if (!std::filesystem::exists(svg)) line.fail("no picture \"" + words[5] + "\" in content/pictures");
                Picture drawn = renderSvgFile(svg, w / pixels, h / pixels, cover);
                if (pixels > 1) drawn = pixelArt(drawn, pixels);
                blit(p, drawn, x, y);
                continue;
            }
            if (words[0] == "number") {
                if (words.size() != 6) line.fail("expected: number X Y WIDTH HEIGHT N");
                int x = line.toInt(words[1]), y = line.toInt(words[2]), w = line.toInt(words[3]), h = line.toInt(words[4]);
                int n = line.toInt(words[5]);
                if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > p.width || y + h > p.height || n < 0)
                    line.fail("rectangle outside the image " + path);
                int digits = int(std::to_string(n).size()), tw = digits * 4 - 1;
                p.number(x + (w - tw) / 2, y + (h - 5) / 2, n, 0xFFFFFFFF);
                continue;
            }
            if (words[0] == "arrow" || words[0] == "paint") {
                bool arrow = words[0] == "arrow";
                if (words.size() < 6 || (arrow && words.size() != 6)) line.fail("expected: " + words[0] + " X Y WIDTH HEIGHT " + (arrow ? "DIRECTION" : "#RRGGBB NAME"));
                int x = line.toInt(words[1]), y = line.toInt(words[2]), w = line.toInt(words[3]), h = line.toInt(words[4]);
                if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > p.width || y + h > p.height)
                    line.fail("rectangle outside the image " + path);
                if (arrow) {
                    static const std::pair<const char*, int> directions[] = {{"up", 1}, {"down", 9}, {"left", 4}, {"right", 6}, {"dot", 5}};
                    int d = -1;
                    for (auto& [name, code] : directions)
                        if (words[5] == name) d = code;
                    if (d < 0) line.fail("unknown direction \"" + words[5] + "\"");
                    p.arrow(x, y, w, h, d, 0xFFFFFFFF);
                } else {
                    const std::string& c = words[5];
                    if (c.size() != 7 || c[0] != '#' || c.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                        line.fail("expected a colour #RRGGBB, not \"" + c + "\"");
                    p.box(x, y, w, h, 0xFF000000u | uint32_t(std::stoul(c.substr(1), nullptr, 16)));
                }
                continue;
            }
            if (words.size() < 5) line.fail("expected: X Y WIDTH HEIGHT NAME");
            int x = line.toInt(words[0]), y = line.toInt(words[1]), w = line.toInt(words[2]), h = line.toInt(words[3]);
            if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > p.width || y + h > p.height)
                line.fail("rectangle outside the image " + path);
            if (w >= 4 && h >= 4)
                p.box(x, y, w, h, colourOf(index++));
            else
                p.fill(x, y, w, h, colourOf(index++));
        }
        flush();
    }
}

}  // namespace
}  // namespace sheets_detail

void makeSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    sheets_detail::makeFrameSheets(samplesDir, outDir);
    sheets_detail::makeRectSheets(samplesDir, outDir);
}

}  // namespace samplegen
