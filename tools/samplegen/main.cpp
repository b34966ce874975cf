// qornval-samplegen: draws the sample content of the resource pack from readable sources.
//   qornval-samplegen SAMPLES_DIR OUT_DIR       write every file under OUT_DIR by pack path
//   qornval-samplegen --frame-lists OUT_DIR      print where the sprite sheets drawn there hold frames
//                                                (and of which animation)
//   qornval-samplegen --check SAMPLES_DIR OUT_DIR  check, writing nothing, that what the sources
//                                                  name is in samples/res or OUT_DIR (the last step
//                                                  of a run)
// Sources are samples/content/*/; nothing is copied, and the same sources give the same bytes.
// A malformed source fails with "file:line: message" and status 1.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "Ambient.h"
#include "CatalogueSheets.h"
#include "Database.h"
#include "Fonts.h"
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

int main(int argc, char** argv) {
    return rt::guardMain("qornval-samplegen", [&] {
        bool check = argc == 4 && std::string(argv[1]) == "--check";
        if (argc != 3 && !check) {
            std::fprintf(stderr,
                         "usage: qornval-samplegen SAMPLES_DIR OUT_DIR\n"
                         "       qornval-samplegen --frame-lists OUT_DIR\n"
                         "       qornval-samplegen --check SAMPLES_DIR OUT_DIR\n");
            return 2;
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
            std::filesystem::path samples = argv[1], out = argv[2];
            std::filesystem::create_directories(out);
            samplegen::makeDatabase(samples, out);
            samplegen::makeSheets(samples, out);
            samplegen::makeCatalogueSheets(samples, out);
            samplegen::makeSounds(samples, out);
            samplegen::makeStagedPictures(out);
            samplegen::makeTouchPad(samples, out);
            samplegen::makeModels(samples, out);
            samplegen::makeAmbient(samples, out);
            // Last: the fonts hold the characters of every text written before them.
            samplegen::makeFonts(samples, out);
            // What the rows and levels name is in the pack.
            samplegen::checkResources(samples, out);
            return 0;
        });
    });
}
