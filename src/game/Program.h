// The whole program: its options, the resource folder entered (hxd/ResourceFolder.h), the
// runtime's start-up with the game's main, and the end (the screenshot, the engine's disposal).
// `src/app/main.cpp` hands over to `Program::run`; play-tests run the same function in a process
// of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "rt/Object.h"

class State;
enum class Step;

class Program {
public:
    // How the game starts: through the title, as a player does (the default), or straight in the
    // game from a save slot. For the second, the slot's file is written into the documents folder
    // before the game starts: the text of a slot file as given, or the ready-made state of a
    // chapter. Set by play-tests before `run` (the program's --chapter and --level start in the
    // debug slot through the title instead).
    struct Start {
        std::optional<int32_t> slot;
        std::optional<std::string> slotText;  // the file's content
        std::optional<Step> chapter;
        // The title hands the slot's state (slot 0 unless given) over at once, without its menus.
        bool skipTitle = false;
    };
    static Start start;

    // The program with its arguments (argv[0] is its name); returns the exit status.
    static int run(int argc, char** argv);
    // The state --level NAME[:PERIOD] hands the title (a new game in that level, read when the
    // title takes it; an unknown level or period ends the program with status 2). Play-tests hand
    // it over again in a running program, through the title, to enter one level after another.
    static std::function<rt::Ref<State>()> levelStart(const std::string& arg);
    // The function the runtime calls once its start-up is done.
    static void gameMain();
};
