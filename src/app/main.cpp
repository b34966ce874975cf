// The program's entry: everything it does is the game layer's `Program::run`, which play-tests
// run too.
#include "game/Program.h"
#include "rt/Startup.h"

int main(int argc, char** argv) {
    return rt::guardMain("qornval", [&] { return Program::run(argc, argv); });
}
