// The light-walk puzzle: the grid of plates, the pattern, and the walkers' tracking.
#include "ent/active/PuzzleLight.h"

#include <cmath>

#include "ent/active/ActiveKit.h"
#include "ent/active/MagiDalle.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::PuzzleLight, "ent.active.PuzzleLight") {}

bool PuzzleLight::keptDark(int32_t i) {
    switch (i) {
        case 6: case 8: case 10: case 11: case 12: case 13: case 16: case 18: return true;
        default: return false;
    }
}

void PuzzleLight::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    sprite->set_x(sprite->x + 0.5);
    sprite->remove();
    persist = false;
    set_isCollide(false);
    dalles.assign(25, nullptr);
    for (int32_t i = 0; i < 5; i++)
        for (int32_t j = 0; j < 5; j++) {
            if (i == 2 && j == 2) continue;
            auto v = rt::create<rt::Anon>();
            v->set(rt::String("x"), rt::Value(j));
            v->set(rt::String("y"), rt::Value(i));
            // Places run row by row, 2 units apart: i = 1, j = 3 fills place 8, 6 right of and 2
            // below the controller's shifted position.
            dalles[size_t(i * 5 + j)] =
                rt::create<MagiDalle>(rt::String("MagiDalle"), rt::String(), rt::Value(v), sprite->x + 2 * j, sprite->y + 2 * i);
        }
}

// Tracking starts afresh on each call, so a walker with no entry in `curPos` counts as still
// standing in the centre.
void PuzzleLight::activate(bool a) {
    setActive(a);
    curPos.clear();
    posCount.assign(25, 0);
    for (size_t i = 0; i < dalles.size(); i++)
        if (dalles[i] && !keptDark(int32_t(i))) dalles[i]->activate(a);
}

// `scriptValue` is set before the script runs, so the script can read who failed. Lit plates are
// left lit here.
void PuzzleLight::cancel(Entity* walker) {
    setActive(false);
    scriptValue = rt::Value(rt::create<logic::ScriptEntity>(rt::Ref<Entity>(walker), game ? game->script : nullptr));
    if (script) script([] {});
}

void PuzzleLight::update(double dt) {
    Active::update(dt);
    if (!isActive() || !game) return;
    if (posCount.size() != 25) posCount.assign(25, 0);
    auto all = game->entities;
    for (auto& w : all) {
        if (!(w->isKind(EntityKind::EHero) || w->kind == EntityKind::npc(rt::String("Hero")))) continue;
        // The shift by 1 centres a plate in its 2-wide cell: a walker 3.4 right of the controller
        // gives (3.4 + 1) / 2 = 2.2, column 2. `floor` puts a walker just left of the grid at -1,
        // where truncation would give column 0.
        int32_t col = rt::clampToInt(std::floor((w->sprite->x - (sprite->x - 1)) * 0.5));
        int32_t row = rt::clampToInt(std::floor((w->sprite->y - (sprite->y - 1)) * 0.5));
        if (row > 4 || row < 0 || col > 4 || col < 0) return cancel(w.get());
        int32_t place = row * 5 + col;
        auto it = curPos.find(w.get());
        // Coming back to 12 after leaving it is a change of place, and the null plate there then
        // cancels.
        if (it != curPos.end() ? it->second == place : place == 12) continue;
        if (it != curPos.end()) posCount[size_t(it->second)]--;
        curPos[w.get()] = place;
        // A walker joining an occupied place is not tested, since the first one already darkened
        // its plate; entering once the place has emptied does cancel.
        if (++posCount[size_t(place)] > 1) continue;
        auto& d = dalles[size_t(place)];
        if (!d || !d->isActive()) return cancel(w.get());
        d->activate(false);
        kit::sound(*d, "sfxBank/valid.wav");
    }
    for (auto& d : dalles)
        if (d && d->isActive()) return;
    if (script) script([] {});
}

void PuzzleLight::remove() {
    for (auto& d : dalles)
        if (d) d->remove();
    Active::remove();
}

void PuzzleLight::releaseCallbacks() {
    Active::releaseCallbacks();
    dalles.clear();
    curPos.clear();
}

}  // namespace ent::active
