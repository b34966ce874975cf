/*
 * Keeps one list of named reader functions and runs them in turn over an empty record to gather
 * the current facts.
 */
#include "game/GameFacts.h"

#include <algorithm>

std::vector<std::pair<std::string, GameFacts::Reader>>& GameFacts::readers() {
    // Made on first use, so a reader can be added during static start-up in another source file.
    static std::vector<std::pair<std::string, Reader>> r;
    return r;
}

void GameFacts::addReader(const std::string& owner, Reader r) {
    auto& list = readers();
    // A replaced reader keeps its place in the order.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == owner; });
    if (it != list.end())
        it->second = std::move(r);
    else
        list.emplace_back(owner, std::move(r));
}

void GameFacts::removeReader(const std::string& owner) {
    auto& list = readers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == owner; }), list.end());
}

GameFacts GameFacts::read() {
    GameFacts f;
    auto list = readers();  // a reader may add or remove readers
    for (auto& [owner, r] : list)
        if (r) r(f);
    return f;
}
