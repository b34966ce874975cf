// The script API's group that starts the other game styles, and the tactics army's bookkeeping:
// fame, unit counts, the formation's places and the allies' deaths.
#include <string_view>
#include <utility>

#include "ent/z/monsters/TacticsMob.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "logic/ScriptApi.h"
#include "logic/Logic.h"
#include "logic/ScriptGlobals.h"
#include "logic/StreetFighter.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "game/Input.h"
#include "ui/CapitalGame.h"
#include "ui/Intro.h"
#include "ui/TacticsStrategy.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_styles {
namespace {

State& stateOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game->state;
}
Troops& troopsOf(const ScriptGlobals& g, const char* op) {
    State& s = stateOf(g, op);
    if (!s.tacticsTroups) s.tacticsTroups.emplace();
    return *s.tacticsTroups;
}
bool allyDead(const ScriptGlobals& g, const char* op, const char* name) {
    TeamMember* m = stateOf(g, op).getTeam(String(name));
    // Asking after an ally who is not in the party is a script error that names the ally.
    if (!m) rt::throwError(Value(String(op) + String(": ") + String(name) + String(" is not in the party")));
    return m->life <= 0;
}

}  // namespace
}  // namespace script_styles

using script_styles::troopsOf;

std::vector<ScriptGlobals::ArmyPlace> ScriptGlobals::armyPlaces(const Troops& t, int32_t tx, int32_t ty, bool rows) {
    std::vector<ArmyPlace> out;
    int32_t dx = 0, dy = 0;
    const std::pair<const char*, int32_t> counters[] = {{"Demon", t.Demon},     {"Knight", t.Knight}, {"Paladin", t.Paladin},
                                                        {"Soldier", t.Soldier}, {"Archer", t.Archer}, {"Recruit", t.Recruit},
                                                        {"Catapult", t.Catapult}};
    for (auto& [kind, n] : counters)
        for (int32_t i = 0; i < n; i++) {
            out.push_back({kind, tx + dx + 0.5, double(ty + dy)});
            if (rows) {
                if (++dx == 5) dy -= 1, dx = 0;
            } else if (++dy == 5) {
                dx += 1, dy = 0;
            }
        }
    return out;
}

Value ScriptGlobals::addFame(Args a) {
    troopsOf(*this, "addFame").Fame += script_api::arg(a, 0).toInt();
    return Value();
}

Value ScriptGlobals::hasUnits(Args) {
    Troops& t = troopsOf(*this, "hasUnits");
    return Value(t.Recruit + t.Soldier + t.Archer + t.Paladin + t.Knight > 0);
}

Value ScriptGlobals::isInTactics(Args) { return Value(game && game->get_inTactics()); }

// Every unit starts at (sx + 0.5, sy + 1) with its place in the formation as its destination; the
// march itself is the unit's "goDest".
Value ScriptGlobals::deployTactisTroups(Args a) {
    auto places = armyPlaces(troopsOf(*this, "deployTactisTroups"), script_api::arg(a, 0).toInt(), script_api::arg(a, 1).toInt(), script_api::flag(a, 4));
    double sx = script_api::num(a, 2) + 0.5, sy = script_api::arg(a, 3).toInt() + 1;
    for (auto& p : places) {
        auto unit = rt::create<ent::z::monsters::TacticsMob>(unitKind(p.kind), String(), sx, sy);
        unit->destination = {p.x, p.y};
        unit->play(String("stand"));
    }
    return Value();
}

String ScriptGlobals::unitKind(const char* counter) {
    static const std::pair<const char*, const char*> kinds[] = {{"Demon", "TDemonFriend"}, {"Knight", "TKnight"}, {"Paladin", "TPaladin"},
                                                                {"Soldier", "TSoldier"},    {"Archer", "TArcher"}, {"Recruit", "TRecruit"},
                                                                {"Catapult", "TCatapult"}};
    for (auto& [c, k] : kinds)
        if (std::string_view(c) == counter) return String(k);
    rt::throwError(Value(String("Unknown army counter ") + String(counter)));
}

Value ScriptGlobals::dezaDead(Args) { return Value(script_styles::allyDead(*this, "dezaDead", "Deza")); }
Value ScriptGlobals::rarizaDead(Args) { return Value(script_styles::allyDead(*this, "rarizaDead", "Rariza")); }
Value ScriptGlobals::vadidDead(Args) { return Value(script_styles::allyDead(*this, "vadidDead", "Vadid")); }

// The tactics battle: the script goes on once the battle is won and the view is back.
Value ScriptGlobals::a_startTactics(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game || !game->logic) rt::throwError(Value(String("startTactics needs the game")));
    // The hero is put back on the given cell at the end: a place off the level's grid (or not a
    // number) is refused before the battle starts, not found out when the hero lands there.
    Value vx = script_api::arg(a, 1), vy = script_api::arg(a, 2);
    auto cell = [](const Value& v, int32_t size) {
        return v.isNumber() && v.toFloat() >= 0 && v.toFloat() < size;
    };
    int32_t w = game->level ? game->level->width : 0, h = game->level ? game->level->height : 0;
    if (!cell(vx, w) || !cell(vy, h))
        rt::throwError(Value(String("startTactics: the hero's place ") + vx.toString() + String(", ") + vy.toString() +
                             String(" is not a cell of the level's ") + Value(w).toString() + String(" x ") +
                             Value(h).toString()));
    game->logic->startTactics([k] { script_api::callK(k); }, vx.toInt(), vy.toInt(), script_api::arg(a, 3).isTrue(),
                              script_api::arg(a, 4).isTrue());
    return Value();
}
// The army screen: the script goes on once it closes (the touch pad's layout back as it was).
Value ScriptGlobals::a_startTacticsStrategy(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game) rt::throwError(Value(String("startTacticsStrategy needs the game")));
    Game* g = game.get();
    bool touch = Game::TOUCH && g->input;
    if (touch) g->input->setInputState(InputState::FULLTOUCH);
    rt::create<ui::TacticsStrategy>([g, k, touch] {
        if (touch && g->input) g->input->rollbackInputState();
        script_api::callK(k);
    });
    return Value();
}
// The laboratory battle against the listed monsters; the script goes on after the victory tally.
Value ScriptGlobals::a_startLaboMode(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game || !game->logic) rt::throwError(Value(String("startLaboMode needs the game")));
    // A battle without a robot could never be won or lost: no list, or an empty one, is refused.
    Value robots = script_api::arg(a, 1);
    auto list = robots.as<rt::Array>();
    if (!list || list->items.empty())
        rt::throwError(Value(String("startLaboMode: no robots to fight in ") + robots.toString()));
    game->logic->startLaboMode(robots, script_api::arg(a, 2).isTrue(), [k] { script_api::callK(k); });
    return Value();
}
// A retro minigame by name; the script goes on once it has finished, its outcome in `data.win`.
Value ScriptGlobals::a_startOldGame(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game || !game->logic) rt::throwError(Value(String("startOldGame needs the game")));
    game->logic->startOldGame(script_api::arg(a, 1).toString(), [k] { script_api::callK(k); });
    return Value();
}
// The rhythm duel: the script goes on, with no value, once the duel has finished normally.
Value ScriptGlobals::a_startDDR(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game) rt::throwError(Value(String("startDDR needs the game")));
    game->switchDDR(true, script_api::arg(a, 1).toInt());
    Game* g = game.get();
    if (g->DDR)
        g->DDR->onEnd = [g, k] {
            g->switchDDR(false);
            script_api::callK(k);
        };
    return Value();
}
// The card-picking game; the script goes on with the number of pairs found once its window closes.
Value ScriptGlobals::a_startCapitalGame(Args a) {
    Value k = script_api::arg(a, 0);
    if (!game || !game->ui) rt::throwError(Value(String("startCapitalGame needs the game")));
    auto cards = rt::create<ui::CapitalGame>(script_api::arg(a, 1).isTrue());
    ui::CapitalGame* w = cards.get();  // the window calls this once, from its own `remove`
    cards->onEnd = [w, k] { script_api::callK(k, Value(w->win)); };
    return Value();
}
// The versus match: the script goes on when the player has won it.
Value ScriptGlobals::a_startStreetFighter(Args a) {
    Value k = script_api::arg(a, 0);
    bool delayed = script_api::arg(a, 1).isTrue();
    rt::create<StreetFighter>(delayed, [k] { script_api::callK(k); });
    return Value();
}

// The player's title, with its logos: the game in progress is disposed first.
Value ScriptGlobals::gotoTitleScreen(Args) {
    Game::gotoPlayersTitle(false);
    return Value();
}

// The slideshows: the script goes on when the slideshow disposes itself.
Value ScriptGlobals::a_playIntro(Args a) {
    Value k = script_api::arg(a, 0);
    rt::create<ui::Intro>(Value(), [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_playEnd(Args a) {
    Value k = script_api::arg(a, 0);
    auto texts = rt::create<rt::Array>();
    for (size_t i = 1; i < a.size(); i++) texts->push(a[i]);
    rt::create<ui::Intro>(Value(texts), [k] { script_api::callK(k); });
    return Value();
}

}  // namespace logic
