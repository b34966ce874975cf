// Play-test of the laboratory battle's party line, from chapter Labo: walked into the hall by the
// keys, the battle's row of figures holds the hero and the allies its panel lists, no one else.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/l/Ally.h"
#include "ent/l/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/LaboModeIA.h"
#include "play/harness.h"

namespace labo_party_play_test {

using play::Scenario;

namespace {

std::string joined(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    std::string s;
    for (auto& n : v) s += (s.empty() ? "" : ",") + n;
    return s;
}

// While the battle runs, "<figures> | <party>": the characters standing in the hall (the hero, the
// allies and any other character) and the party the panel lists; "-" before it.
std::string partyWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->laboModeIA || !g->state) return "-";
    std::vector<std::string> figures, party;
    for (auto& e : g->entities) {
        if (e->isRemoved()) continue;
        if (auto* a = dynamic_cast<ent::l::Ally*>(e.get())) figures.push_back(a->npcKind.utf8());
        else if (dynamic_cast<ent::l::Hero*>(e.get())) figures.push_back("Hero");
        else if (e->kind.tag == ent::EntityKind::ENpc) figures.push_back(e->kind.name.utf8());
    }
    // The panel's first line is the hero's.
    party.push_back("Hero");
    for (auto& m : g->state->team)
        if (m.k != rt::String("Hero")) party.push_back(m.k.utf8());
    return joined(figures) + " | " + joined(party);
}

}  // namespace

TEST(PlayTestLabo, ThePartysLineHoldsTheFiguresItsPanelLists) {
    Scenario s;
    s.frames(240).screen(480, 270).atChapter(Step::Labo).watch("party", partyWatch);
    s.keyDown(10, SDLK_UP).keyUp(200, SDLK_UP);
    auto r = play::play(s);
    auto& w = r.watches["party"];
    ASSERT_FALSE(w.empty());
    const std::string& last = w.back();
    ASSERT_NE(last, "-") << "the battle did not start";
    size_t bar = last.find(" | ");
    EXPECT_EQ(last.substr(0, bar), last.substr(bar + 3)) << last;
}

}  // namespace labo_party_play_test
