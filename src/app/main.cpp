// The program's entry: the runtime's start-up sequence with the game's main.
#include <cstdio>

#include "game/GameProps.h"
#include "rt/Class.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

namespace {

// Stands in for the game's main until the game can start: reports what the start-up made.
void gameMain() {
    std::printf("qornval: %zu classes and %zu enumerations registered; static initialisers done\n",
                rt::Registry::classCount(), rt::Registry::enumCount());
    // The settings read at start-up are brought to the current version and stored, as the title
    // screen does when it opens.
    GameProps::checkProps();
}

}  // namespace

int main(int argc, char** argv) { return rt::startProgram(argc, argv, gameMain); }
