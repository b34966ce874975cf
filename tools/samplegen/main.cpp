// qornval-samplegen SAMPLES_DIR OUT_DIR: makes the sample game content from the readable sources
// under SAMPLES_DIR/content into OUT_DIR, laid out as the pack's paths.
#include <cstdio>
#include <stdexcept>

#include "Database.h"
#include "app/StartupOrder.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qornval-samplegen SAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    return rt::guardMain("qornval-samplegen", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            try {
                samplegen::makeDatabase(argv[1], argv[2]);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "qornval-samplegen: %s\n", e.what());
                return 1;
            }
            return 0;
        });
    });
}
