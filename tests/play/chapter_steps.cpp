/*
 * Carries a play-test from one story step to the next and measures how far the running game has
 * got. Slot 0 is written from a ready-made state and handed over through the title in two
 * scheduled calls. Progress is then found by a three-way comparison: the state of the target step,
 * the state of the step before it, and the live record. A difference is reported only where the
 * target departs from its predecessor and the live record fails to match. An empty report is what
 * lets a scheduled check close the run before its frame limit.
 */
#include "play/chapter_steps.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "game/CloudSave.h"
#include "game/Game.h"
#include "hxd/Save.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "ui/Title.h"

namespace chapters {

// `writeSlot` is copied into the scheduled call, so the slot is written at frame `at` of the run
// and not while the scenario is being built.
void loadThroughTitle(play::Scenario& s, int at, std::function<void()> writeSlot) {
    s.call(at, [writeSlot] {
        writeSlot();
        CloudSave::reset();
        ui::Title::quickStart.reset();
        Game::gotoTitle(true);
    });
    s.call(at + LOAD, [] {
        rt::Ref<State> st = CloudSave::load(0);
        if (!ui::Title::current || !st) rt::throwError("no title or no slot to load");
        st->saveIndex = 0;
        ui::Title::current->startGame(st);
    });
}

void writeChapter(Step step) { writeChapter(step, {}); }

void writeChapter(Step step, const std::function<void(State&)>& after) {
    rt::Ref<State> st = State::get(step);
    st->saveIndex = 0;
    if (after) after(*st);
    hxd::Save::save(rt::Value(st), State::slotPath(0));
}

std::string levelWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->state) return "-";
    return g->currentLevelId().utf8() + " " + std::to_string(g->state->currentTime.value_or(-1));
}

namespace {

std::string text(const rt::Value& v) { return v.isNull() ? "none" : v.utf8(); }

// A null map and an absent key both come back as a null value, so callers need not tell them
// apart.
rt::Value mapGet(const rt::Ref<rt::StringMap>& m, const rt::String& k) { return m && m->has(k) ? m->get(k) : rt::Value(); }

int qtyOf(const State& s, const rt::String& kind) {
    int n = 0;
    for (auto& e : s.inventory)
        if (e.kind == kind) n += e.qty;
    return n;
}

rt::Value levelFlag(const State& s, const rt::String& level, const rt::String& flag) {
    auto* rec = s.levelData.find(level);
    return rec && *rec ? mapGet((*rec)->flags, flag) : rt::Value();
}

std::vector<std::string> teamKinds(const State& s) {
    std::vector<std::string> out;
    for (auto& m : s.team) out.push_back(m.k.utf8());
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (auto& x : v) out += (out.empty() ? "" : ",") + x;
    return "[" + out + "]";
}

// A step's ready-made state replays every step before it: watches compare against it each frame,
// so each process builds it once (the comparison only reads it).
const State& readyState(int step) {
    static auto* built = new std::map<int, rt::Ref<State>>();  // kept to the process's end
    rt::Ref<State>& s = (*built)[step];
    // The step before value 0 is -1, which has no ready-made state; a blank `State` stands in, so
    // whatever step 0 holds beyond a blank record counts as gained.
    if (!s) s = step < 0 ? rt::create<State>() : State::get(Step(step));
    return *s;
}

int32_t unlockOf(const State& s, const rt::String& ally) {
    if (!s.teamPersist) return 0;
    auto* r = s.teamPersist->find(ally);
    return r ? r->unlock : 0;
}

}  // namespace

std::string shortOf(const State& live, Step next) {
    const State* want = &readyState(int(next));
    const State* was = &readyState(int(next) - 1);
    std::vector<std::string> out;
    auto add = [&out](std::string what, const std::string& wanted, const std::string& got) {
        out.push_back(std::move(what) + " " + wanted + " (is " + got + ")");
    };

    if (live.currentLevel != want->currentLevel) add("level", want->currentLevel.utf8(), live.currentLevel.utf8());
    if (live.currentTime != want->currentTime)
        add("period", std::to_string(want->currentTime.value_or(-1)), std::to_string(live.currentTime.value_or(-1)));

    // Quantities decide whether the step adds to a kind, but the live record needs just one of it:
    // with 1 before, 3 wanted and 1 held, nothing is reported.
    for (auto& e : want->inventory)
        if (qtyOf(*want, e.kind) > qtyOf(*was, e.kind) && qtyOf(live, e.kind) <= 0)
            add("item", e.kind.utf8(), "not held");
    for (size_t i = 0; i < want->equip.size(); i++) {
        // A slot past the end of either list reads as a default string, so lists of different
        // lengths can be compared.
        rt::String before = i < was->equip.size() ? was->equip[i] : rt::String();
        rt::String got = i < live.equip.size() ? live.equip[i] : rt::String();
        if (want->equip[i] != before && got != want->equip[i])
            add("equipped " + std::to_string(i), want->equip[i].utf8(), got.utf8());
    }

    // Level flags set or changed by the step, then those it removed.
    for (auto& entry : want->levelData) {
        const rt::String& level = entry.first;
        const rt::Ref<LevelRecord>& rec = entry.second;
        if (!rec || !rec->flags) continue;
        rec->flags->map.forEach([&](const rt::String& flag, const rt::Value& v) {
            if (levelFlag(*was, level, flag) == v) return;
            rt::Value got = levelFlag(live, level, flag);
            if (!(got == v)) add("flag " + level.utf8() + "." + flag.utf8(), text(v), text(got));
        });
    }
    for (auto& entry : was->levelData) {
        const rt::String& level = entry.first;
        const rt::Ref<LevelRecord>& rec = entry.second;
        if (!rec || !rec->flags) continue;
        rec->flags->map.forEach([&](const rt::String& flag, const rt::Value&) {
            if (!levelFlag(*want, level, flag).isNull()) return;
            rt::Value got = levelFlag(live, level, flag);
            // A flag left in the live record with a value that is not true passes as removed.
            if (got.isTrue()) add("flag " + level.utf8() + "." + flag.utf8(), "removed", text(got));
        });
    }

    // The member pointer lets one lambda serve several maps. Only keys present in the wanted map
    // are visited, so a key the step drops goes unreported.
    auto newKeys = [&](const char* what, rt::Ref<rt::StringMap> State::*field) {
        if (!(want->*field)) return;
        (want->*field)->map.forEach([&](const rt::String& k, const rt::Value& v) {
            if (mapGet(was->*field, k) == v) return;
            rt::Value got = mapGet(live.*field, k);
            if (!(got == v)) add(std::string(what) + " " + k.utf8(), text(v), text(got));
        });
    };
    newKeys("cutscene", &State::doneRtc);
    newKeys("global flag", &State::globalFlags);
    newKeys("name", &State::playerCharNames);

    if (teamKinds(*want) != teamKinds(*was) && teamKinds(live) != teamKinds(*want))
        add("team", joined(teamKinds(*want)), joined(teamKinds(live)));
    // An ally missing from a record counts as power 0, so a newly listed ally whose power is 0 is
    // not reported.
    if (want->teamPersist)
        for (auto& [ally, rec] : *want->teamPersist)
            if (rec.unlock != unlockOf(*was, ally) && unlockOf(live, ally) != rec.unlock)
                add("power of " + ally.utf8(), std::to_string(rec.unlock), std::to_string(unlockOf(live, ally)));

    // Keeps the bits the step turns on: wanted 6 and before 2 give 4; a live value of 2 lacks that
    // 4, so flag 2 is reported. Bits the step clears are ignored.
    int32_t bits = want->heroFlags.value_or(0) & ~was->heroFlags.value_or(0);
    int32_t lacking = bits & ~live.heroFlags.value_or(0);
    for (int b = 0; b < 31; b++)
        if (lacking & (1 << b)) add("hero flag", rt::toValue(EntityFlag(b)).toString().utf8(), "not set");

    for (auto& c : want->cards)
        if (std::count(want->cards.begin(), want->cards.end(), c) > std::count(was->cards.begin(), was->cards.end(), c) &&
            std::find(live.cards.begin(), live.cards.end(), c) == live.cards.end())
            add("card", c.utf8(), "not held");

    if (want->tacticsTroups) {
        Troops none, w = *want->tacticsTroups, b = was->tacticsTroups.value_or(none), l = live.tacticsTroups.value_or(none);
        // Troop counts must match exactly, so a surplus is reported too: 0 before, 9 wanted and 10
        // held gives "9 (is 10)".
        auto troop = [&](const char* name, int32_t Troops::*f) {
            if (w.*f != b.*f && l.*f != w.*f) add(std::string("troops ") + name, std::to_string(w.*f), std::to_string(l.*f));
        };
        troop("Archer", &Troops::Archer), troop("Catapult", &Troops::Catapult), troop("Demon", &Troops::Demon);
        troop("Fame", &Troops::Fame), troop("Knight", &Troops::Knight), troop("Paladin", &Troops::Paladin);
        troop("Recruit", &Troops::Recruit), troop("Soldier", &Troops::Soldier);
    }

    std::string s;
    for (auto& line : out) s += (s.empty() ? "" : "; ") + line;
    return s;
}

std::string shortOf(Step next) {
    Game* g = Game::inst.get();
    // This text must not be empty, because an empty result means the step is reached and would end
    // the run.
    if (!g || !g->state) return "no game";
    return shortOf(*g->state, next);
}

void endOnceReached(play::Scenario& s, Step next, int from, int frames) {
    endOnce(s, [next] { return shortOf(next).empty(); }, from, frames);
}

// The scheduled calls share `reached`, which latches the first frame where `done` held; `done` is
// not asked again, so a condition that later lapses still ends the run. With checks from 135, a
// condition met at 200 pushes the quit event at 210. One first met in the last few frames leaves
// the run to its frame limit.
void endOnce(play::Scenario& s, std::function<bool()> done, int from, int frames) {
    auto reached = std::make_shared<int>(-1);
    for (int f = from; f < frames; f += 5)
        s.call(f, [reached, done, f] {
            if (*reached < 0 && done()) *reached = f;
            if (*reached >= 0 && f >= *reached + 10) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
}

}  // namespace chapters
