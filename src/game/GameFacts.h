// What the running game tells about itself for play-tests: the level and period being played,
// the hero's position, life and gold, and the flags. A fact stays absent until its owner exists;
// each owner (the game object, the level, the hero) adds a reader that fills in its own facts.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct GameFacts {
    struct Position {
        double x = 0, y = 0, z = 0;
        bool operator==(const Position&) const = default;
    };
    std::optional<std::string> level;    // the level's id
    std::optional<int32_t> period;
    std::optional<Position> hero;
    std::optional<int32_t> life;
    std::optional<int32_t> gold;
    std::optional<std::map<std::string, std::string>> flags;  // name to the value's text form
    bool operator==(const GameFacts&) const = default;

    using Reader = std::function<void(GameFacts&)>;
    // An owner's reader, under the owner's name (a second one replaces the first); removed when
    // the owner goes.
    static void addReader(const std::string& owner, Reader r);
    static void removeReader(const std::string& owner);
    // Every reader's facts, in the order the readers were added.
    static GameFacts read();

private:
    static std::vector<std::pair<std::string, Reader>>& readers();
};
