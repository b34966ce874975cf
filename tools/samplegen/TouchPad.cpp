/*
 * Turns a preset table, one source line for each state and control, into the JSON text of the
 * touch pad's config. touchPadConfig first reads the whole source into a table indexed by state
 * and control, failing at the offending line, and only then writes the table out, so the order of
 * the source's lines does not affect the result. makeTouchPad gives it the source's path and hands
 * the text on as bytes.
 */
#include "TouchPad.h"

#include <array>
#include <optional>
#include <vector>

#include "Source.h"

namespace samplegen {

namespace touch_pad_detail {
namespace {

// In the order of the game's input states and control types.
const std::array<const char*, 10> STATES = {"MENU",          "EXPLORATION", "PLATFORM", "GUITARHERO", "FULLTOUCH",
                                            "STREETFIGHTER", "MINIGAME",    "SHOOTER",  "ENDING",     "STOP_ENDING"};
// The JSON names neither states nor controls: an entry is known by its position alone, so
// reordering either array changes what the entries mean.
const std::array<const char*, 6> CONTROLS = {"action", "attack", "upLane", "cancel", "dpad", "joystick"};
const std::array<const char*, 5> FIELDS = {"xPercent", "yPercent", "diameter", "xMargin", "yMargin"};

template <size_t N>
int indexOf(const std::array<const char*, N>& names, const std::string& w) {
    for (size_t i = 0; i < N; i++)
        if (w == names[i]) return int(i);
    return -1;
}

}  // namespace
}  // namespace touch_pad_detail

std::string touchPadConfig(const std::filesystem::path& presetsFile) {
    using namespace touch_pad_detail;
    // An empty cell is a pair not given yet, which shows both a repeated line and, later, a gap.
    std::optional<std::array<std::string, 5>> table[STATES.size()][CONTROLS.size()];
    for (auto& line : readSource(presetsFile)) {
        auto w = line.words();
        if (w.size() != 7) line.fail("expected: STATE CONTROL X Y DIAMETER XMARGIN YMARGIN");
        int s = indexOf(STATES, w[0]), c = indexOf(CONTROLS, w[1]);
        // Both checks come before the table is touched, as -1 would index outside it.
        if (s < 0) line.fail("unknown input state \"" + w[0] + "\"");
        if (c < 0) line.fail("unknown control \"" + w[1] + "\"");
        if (table[s][c]) line.fail(w[0] + " " + w[1] + " given twice");
        std::array<std::string, 5> values;
        for (int k = 0; k < 5; k++) {
            line.toNumber(w[size_t(2 + k)]);  // fails on a word that is no number
            // The source's own spelling is kept, so "12.50" is not rewritten as "12.5".
            values[size_t(k)] = w[size_t(2 + k)];
        }
        table[s][c] = values;
    }
    std::string out = "{\"inputDatas\":[\n";
    for (size_t s = 0; s < STATES.size(); s++) {
        out += std::string(s ? ",\n" : "") + "{\"profiles\":[";
        for (size_t c = 0; c < CONTROLS.size(); c++) {
            // All 10 x 6 = 60 pairs are required; a gap belongs to no line, hence line number 0.
            if (!table[s][c])
                Line{presetsFile.string(), 0, ""}.fail(std::string(STATES[s]) + " has no " + CONTROLS[c]);
            out += c ? "," : "";
            out += "{";
            for (size_t k = 0; k < FIELDS.size(); k++)
                out += std::string(k ? "," : "") + "\"" + FIELDS[k] + "\":\"" + (*table[s][c])[k] + "\"";
            out += "}";
        }
        out += "]}";
    }
    return out + "\n]}\n";
}

void makeTouchPad(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    // Like every other kind of source, none is no content.
    std::filesystem::path source = samplesDir / "content/input/touchpad.presets";
    if (!std::filesystem::exists(source)) return;
    std::string json = touchPadConfig(source);
    writeOutput(outDir, "extra/inputConfig.txt", std::vector<uint8_t>(json.begin(), json.end()));
}

}  // namespace samplegen
