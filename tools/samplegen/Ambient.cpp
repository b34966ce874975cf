/*
 * Turns the ambient profile sources into one text file of serialized records and computes two
 * seamless pictures from fixed formulas. For the text, each source line is split into words, its
 * values are checked by valueOf and laid over a fresh copy of initialState, and the finished
 * profile goes through serialize. The pictures read no input: their seeds, wave tables and sizes
 * are constants, so each run computes the same pixels. makeAmbient drives all three outputs, which
 * share no state.
 */
#include "Ambient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "Picture.h"
#include "Source.h"
#include "Tiles.h"
#include "global/Serializer.h"
#include "rt/Array.h"

namespace samplegen {

namespace ambient_detail {
namespace {

// One field of the profile record: its values, and which of them are integers (colours, the
// channel-mixing mask).
struct Field {
    const char* name;
    std::vector<double> values;
    // Runs parallel to values: both need the same length, since serialize and the parser index
    // them together.
    std::vector<bool> integer;
};

// The environment's initial state, field by field in the record's order.
std::vector<Field> initialState() {
    // Colours are kept as signed 32-bit values, so one with a high alpha turns negative:
    // 0xA03B7D7A becomes -1606713990.
    auto c = [](uint32_t v) { return double(int32_t(v)); };
    return {
        {"gamma", {1.2}, {false}},
        {"bloom", {0.05, 1}, {false, false}},
        {"dof", {1, 1.2, 20}, {false, false, false}},
        {"fog", {1, 1.2, 20, 0, c(0x73CFE9)}, {false, false, false, false, true}},
        {"color", {0, 1, 0, 0, 273, 0}, {false, false, false, false, true, false}},
        {"light",
         {0.7, c(0xFFFFFF), 1, c(0xF8D3A6), c(0x9BB4D2), 10, 1.5, 0.75, 0.5},
         {false, true, false, true, true, false, false, false, false}},
        {"water", {c(0xA03B7D7A), 0.4, -0.4, -0.4, c(0xA03B7D7A)}, {true, false, false, false, true}},
        {"sky", {c(0x73CFE9), c(0x93DFF9), c(0xFFFFFF)}, {true, true, true}},
    };
}

double valueOf(const Line& line, const std::string& word, bool integer) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        size_t end = 0;
        unsigned long long v = 0;
        try {
            v = std::stoull(word.substr(2), &end, 16);
        } catch (const std::exception&) {
            // stoull throws when there are no digits or too many; an end of 0 then fails the
            // length test below. That test also catches trailing characters: "0x12G" stops at 2 of
            // 3.
            end = 0;
        }
        if (end != word.size() - 2 || v > 0xFFFFFFFFull) line.fail("not a colour: " + word);
        return double(int32_t(uint32_t(v)));
    }
    double v = line.toNumber(word);
    if (integer && v != std::trunc(v)) line.fail("not an integer: " + word);
    return v;
}

std::string serialize(const std::vector<Field>& fields) {
    auto rec = rt::create<rt::Anon>();
    for (const Field& f : fields) {
        // The flag picks an integer or a floating-point value for the record, although both are
        // held as doubles here.
        auto number = [&](size_t i) { return f.integer[i] ? rt::Value(int32_t(f.values[i])) : rt::Value(f.values[i]); };
        // Gamma is stored as a bare number, every other field as an array.
        if (f.values.size() == 1 && std::string(f.name) == "gamma") {
            rec->set(rt::String(f.name), number(0));
            continue;
        }
        auto a = rt::create<rt::Array>();
        for (size_t i = 0; i < f.values.size(); i++) a->push(number(i));
        rec->set(rt::String(f.name), rt::Value(a));
    }
    return Serializer::run(rt::Value(rec)).utf8();
}

std::string profilesText(const std::filesystem::path& samplesDir) {
    std::string text;
    for (const auto& file : sourcesIn(samplesDir / "content" / "ambient", ".ambient")) {
        std::string name;
        std::vector<Field> fields;
        std::map<std::string, int> seen;
        // Does nothing until a profile has been named, so the first "profile" line adds no empty
        // entry. It must run before name and fields are overwritten, and once more after the last
        // line, which no later profile would flush.
        auto flush = [&] {
            if (!name.empty()) text += name + "=" + serialize(fields) + "\n";
        };
        for (const Line& line : readSource(file)) {
            std::vector<std::string> w = line.words();
            if (w[0] == "profile") {
                if (w.size() != 2) line.fail("profile takes one name");
                if (seen[w[1]]++) line.fail("profile " + w[1] + " given twice");
                flush();
                name = w[1];
                // Starting afresh keeps one profile's changes out of the next.
                fields = initialState();
                continue;
            }
            if (name.empty()) line.fail("a field before any profile");
            Field* f = nullptr;
            for (Field& x : fields)
                if (w[0] == x.name) f = &x;
            // fail must not return, as f is dereferenced right after.
            if (!f) line.fail("unknown field " + w[0]);
            // Fewer values are fine and leave the rest as they were: "fog 2" changes the first of
            // five, while four values for dof, which holds three, are refused.
            if (w.size() - 1 > f->values.size()) line.fail("too many values for " + w[0]);
            for (size_t i = 1; i < w.size(); i++) f->values[i - 1] = valueOf(line, w[i], f->integer[i - 1]);
        }
        flush();
    }
    return text;
}

// Tileable value noise: a lattice of random values, smoothly interpolated, summed over octaves.
struct Noise {
    int period;
    std::vector<double> lattice;
    Noise(int period, uint32_t seed) : period(period), lattice(size_t(period * period)) {
        for (double& v : lattice) {
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The next line
            // drops the weaker low 8 bits and scales the other 24 to 0 up to, but not including,
            // 1.
            seed = seed * 1664525u + 1013904223u;
            v = (seed >> 8) / double(1 << 24);
        }
    }
    double at(double x, double y) const {
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        double fx = x - x0, fy = y - y0;
        // Indices wrap both ways, which makes the noise tile: with a period of 8, index 8 reads 0
        // and -1 reads 7.
        auto l = [&](int i, int j) { return lattice[size_t(((j % period + period) % period) * period + (i % period + period) % period)]; };
        // The curve is flat at 0 and 1, so no creases show along the lattice lines.
        auto s = [](double t) { return t * t * (3 - 2 * t); };
        double a = l(x0, y0) + (l(x0 + 1, y0) - l(x0, y0)) * s(fx);
        double b = l(x0, y0 + 1) + (l(x0 + 1, y0 + 1) - l(x0, y0 + 1)) * s(fx);
        return a + (b - a) * s(fy);
    }
};

// Three channels of noise at different scales; the fog reads the third.
Picture perlin(int size) {
    Picture p(size, size);
    Noise n1(8, 11), n2(16, 23), n3(32, 37);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double u = double(x) / size, v = double(y) / size;
            // Each multiplier must equal its lattice's period, so that the right and bottom edges
            // run on into the left and top ones.
            double a = n1.at(u * 8, v * 8);
            double b = n2.at(u * 16, v * 16);
            // The weights add up to 1, keeping the sum in the range of a single noise.
            double c = 0.5 * a + 0.3 * b + 0.2 * n3.at(u * 32, v * 32);
            auto byte = [](double t) { return uint32_t(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
            p.set(x, y, 0xFF000000u | byte(a) << 16 | byte(b) << 8 | byte(c));
        }
    return p;
}

// A tileable normal map of crossing waves: the height's slopes as the normal's x and y.
std::vector<uint32_t> waterNormals(int size) {
    const double k = 2 * std::numbers::pi / size;
    struct Wave {
        int fx, fy;
        double amplitude, phase;
    };
    // Whole-number fx and fy give whole cycles across the picture, without which the edges would
    // not meet.
    const Wave waves[] = {{3, 1, 1.0, 0.3}, {-2, 4, 0.7, 1.1}, {5, -3, 0.4, 2.0}, {1, 7, 0.25, 0.5}};
    std::vector<uint32_t> px(size_t(size * size));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = 0, dy = 0;
            for (const Wave& w : waves) {
                // The slope of a sine wave along its phase; k converts it to a change per pixel
                // and 4 exaggerates the relief. Multiplying by fx and fy below splits it into the
                // two axes.
                double c = std::cos((w.fx * x + w.fy * y) * k + w.phase) * w.amplitude * k * 4;
                dx += c * w.fx, dy += c * w.fy;
            }
            double nx = -dx, ny = -dy, nz = 1, len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Maps -1..1 to 0..255, so level water comes out as 128, 128, 255.
            auto byte = [](double t) { return uint32_t(std::lround((t * 0.5 + 0.5) * 255)); };
            px[size_t(y * size + x)] = 0xFF000000u | byte(nx / len) << 16 | byte(ny / len) << 8 | byte(nz / len);
        }
    return px;
}

}  // namespace
}  // namespace ambient_detail

void makeAmbient(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    using namespace ambient_detail;
    std::string text = profilesText(samplesDir);
    writeOutput(outDir, "extra/ambient.txt", std::vector<uint8_t>(text.begin(), text.end()));
    writeOutput(outDir, "extra/perlin.png", perlin(128).png());
    // The size passed to waterNormals must match the width and height given here, as the vector
    // carries only the pixels.
    data::writePicture(outDir / "futur/maps/water_normal.jpg", 128, 128, waterNormals(128));
}

}  // namespace samplegen
