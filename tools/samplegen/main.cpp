// qornval-samplegen: draws the sample content of the resource pack from readable sources.
//   qornval-samplegen SAMPLES_DIR OUT_DIR       write every file under OUT_DIR by pack path
//   qornval-samplegen --frame-lists OUT_DIR      print where the sprite sheets drawn there hold frames
//                                                (and of which animation)
//   qornval-samplegen --check SAMPLES_DIR OUT_DIR  check, writing nothing, that what the sources
//                                                  name is in samples/res or OUT_DIR (the last step
//                                                  of a run)
//   qornval-samplegen --only STEP[,STEP...] SAMPLES_DIR OUT_DIR
//                                                run only the named steps of a run, in a run's order
//                                                (a step reading what an earlier one wrote finds it
//                                                in OUT_DIR): database, touchpad, sheets, catalogue,
//                                                sounds, pictures, icon, models, ambient, fonts,
//                                                check
//   qornval-samplegen --icons SAMPLES_DIR OUT_DIR   draw the desktop's icon of the game
//                                                (samples/icon/) as OUT_DIR/<N>x<N>/apps/qornval.png
// Sources are samples/content/*/; nothing is copied, and the same sources give the same bytes.
// A malformed source fails with "file:line: message" and status 1; --help prints the usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "Ambient.h"
#include "CatalogueSheets.h"
#include "Database.h"
#include "Fonts.h"
#include "Icons.h"
#include "Models.h"
#include "ResourceCheck.h"
#include "Sheets.h"
#include "Sounds.h"
#include "StagedPictures.h"
#include "TouchPad.h"
#include "app/StartupOrder.h"
#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

namespace {

// The steps of a run, in order. The touch pad's presets, read and written alone, come right after
// the database, so that a fault there shows in seconds, before the sheets are drawn.
struct GeneratorStep {
    const char* name;
    void (*run)(const std::filesystem::path& samples, const std::filesystem::path& out);
};
const GeneratorStep kSteps[] = {
    {"database", samplegen::makeDatabase},
    {"touchpad", samplegen::makeTouchPad},
    {"sheets", samplegen::makeSheets},
    {"catalogue", samplegen::makeCatalogueSheets},
    {"sounds", samplegen::makeSounds},
    {"pictures", [](const std::filesystem::path&, const std::filesystem::path& out) { samplegen::makeStagedPictures(out); }},
    // The window's icon, the desktop icon's drawing.
    {"icon", samplegen::makeWindowIcon},
    {"models", samplegen::makeModels},
    {"ambient", samplegen::makeAmbient},
    // Last but the check: the fonts hold the characters of every text written before them.
    {"fonts", samplegen::makeFonts},
    // What the rows and levels name is in the pack.
    {"check", samplegen::checkResources},
};

// The named steps ("a,b"), or false when a name is no step's.
bool chosenSteps(const std::string& list, std::set<std::string>& out) {
    size_t start = 0;
    for (;;) {
        size_t end = list.find(',', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (std::none_of(std::begin(kSteps), std::end(kSteps), [&](const GeneratorStep& s) { return name == s.name; })) return false;
        out.insert(name);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-samplegen", [&] {
        auto printUsage = [](FILE* f) {
            std::fprintf(f,
                         "usage: qornval-samplegen SAMPLES_DIR OUT_DIR\n"
                         "       qornval-samplegen --frame-lists OUT_DIR\n"
                         "       qornval-samplegen --check SAMPLES_DIR OUT_DIR\n"
                         "       qornval-samplegen --only STEP[,STEP...] SAMPLES_DIR OUT_DIR\n"
                         "       qornval-samplegen --icons SAMPLES_DIR OUT_DIR\n"
                         "steps:");
            for (const GeneratorStep& s : kSteps) std::fprintf(f, " %s", s.name);
            std::fprintf(f, "\n");
        };
        for (int i = 1; i < argc; i++)
            if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
                printUsage(stdout);
                std::fputs("Draws the sample content of the resource pack from the plain-text sources of SAMPLES_DIR/content\n"
                           "into OUT_DIR, by pack path; --frame-lists prints where the sprite sheets drawn in OUT_DIR hold\n"
                           "frames; --check checks, writing nothing, that what the sources name is in SAMPLES_DIR/res or\n"
                           "OUT_DIR; --only runs the named steps alone, in a run's order; --icons draws the desktop's\n"
                           "icon of the game into OUT_DIR/<N>x<N>/apps/qornval.png.\n",
                           stdout);
                return 0;
            }
        bool check = argc == 4 && std::string(argv[1]) == "--check";
        bool only = argc == 5 && std::string(argv[1]) == "--only";
        bool icons = argc == 4 && std::string(argv[1]) == "--icons";
        std::set<std::string> steps;
        if ((argc != 3 && !check && !only && !icons) || (only && !chosenSteps(argv[2], steps))) {
            printUsage(stderr);
            return 2;
        }
        if (icons) {
            samplegen::makeIcons(argv[2], argv[3]);
            return 0;
        }
        // The database part runs the game's script parser, which needs the registered classes
        // and their static defaults, on the game's stack.
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            if (check) {
                samplegen::checkResources(argv[2], argv[3]);
                return 0;
            }
            if (std::string(argv[1]) == "--frame-lists") {
                samplegen::printCatalogueSheets(argv[2], std::cout);
                return 0;
            }
            std::filesystem::path samples = argv[only ? 3 : 1], out = argv[only ? 4 : 2];
            std::filesystem::create_directories(out);
            for (const GeneratorStep& s : kSteps)
                if (!only || steps.count(s.name)) s.run(samples, out);
            return 0;
        });
    });
}
