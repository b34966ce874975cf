// The shooter level's monster rows: opened by the script one after another (the newest in front),
// swaying together inside the sideways band while none of their monsters sleeps, closed when
// their last monster is gone.
#include <algorithm>

#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "map/ShootLevel3d.h"

namespace map {

namespace shoot_rows {
namespace {

// Compares by identity, not by any property of the monster.
bool holds(const ShootLevel3d::Row& r, const ent::s::Mob* m) {
    return std::any_of(r.begin(), r.end(), [m](const rt::Ref<ent::s::Mob>& x) { return x.get() == m; });
}

}  // namespace
}  // namespace shoot_rows

// waves[0] is a separate copy of currWave, so it is written again after each addition. Before a
// row is opened, monsters gather in currWave alone and no open row sees them.
void ShootLevel3d::add(ent::s::Mob* m) {
    currWave.push_back(rt::Ref<ent::s::Mob>(m));
    if (currWaveOpen && !waves.empty()) waves[0] = currWave;
}

// A monster in no open row also gives 0, the same answer as the newest row.
int32_t ShootLevel3d::getRow(ent::s::Mob* m) const {
    for (size_t i = 0; i < waves.size(); i++)
        if (shoot_rows::holds(waves[i], m)) return int32_t(i);
    return 0;
}

int32_t ShootLevel3d::getCurrentRow() const {
    // The row being filled is the newest open one, or none.
    return 0;
}

int32_t ShootLevel3d::getMobCount() const {
    int32_t n = 0;
    for (auto& r : waves) n += int32_t(r.size());
    return n;
}

// An empty row can move, so a row just opened does not hold back nextWave.
bool ShootLevel3d::canMove(const Row& row) const {
    return std::none_of(row.begin(), row.end(), [](const rt::Ref<ent::s::Mob>& m) { return m->state == ent::s::MobState::Sleep; });
}

void ShootLevel3d::updateRows() {
    for (size_t i = 0; i < waves.size(); i++)
        for (auto& m : waves[i]) {
            // Row 0 stands at oy and each older row dh further: with 2 and 2, the third row is at
            // 6.
            double y = oy + dh * double(i);
            if (m->state == ent::s::MobState::Sleep) {
                // A sleeping monster has its third path point moved instead of its target, so
                // points needs at least three entries.
                if (m->points) (*m->points)[2].y = y;
            } else if (m->target) {
                m->target->y = y;
            }
        }
}

void ShootLevel3d::updateMove(double dt) {
    size_t n = waves.size();
    for (size_t i = 0; i < n && i < waves.size(); i++) {
        Row& row = waves[i];
        if (!canMove(row)) continue;
        double v = i < dir.size() ? dir[i] * 0.05 : 0;
        // One monster about to leave turns the whole row. In a band from 0 to 16, a sprite at
        // 15.97 moving by 0.05 would reach 16.02.
        bool out = std::any_of(row.begin(), row.end(), [&](const rt::Ref<ent::s::Mob>& m) {
            double x = m->sprite->x + v;
            return x < minX() || x > maxX();
        });
        if (out) {
            for (auto& m : row)
                if (m->target) m->target->x = m->sprite->x;
            if (i < dir.size()) dir[i] = -dir[i];
            v = -v;
        }
        for (auto& m : row)
            if (m->target) m->target->x += v * dt;
    }
}

void ShootLevel3d::remove(ent::s::Mob* m) {
    // Runs backwards so that erasing a row does not shift those still to be checked.
    for (size_t i = waves.size(); i-- > 0;) {
        Row& r = waves[i];
        auto it = std::find_if(r.begin(), r.end(), [m](const rt::Ref<ent::s::Mob>& x) { return x.get() == m; });
        if (it == r.end()) continue;
        r.erase(it);
        if (r.empty()) {
            waves.erase(waves.begin() + std::ptrdiff_t(i));
            // dir runs parallel to waves, so both lose the same index.
            if (i < dir.size()) dir.erase(dir.begin() + std::ptrdiff_t(i));
            // The next older row is now waves[0]; with the flag still set, add would overwrite it.
            if (i == 0) currWaveOpen = false;
        }
    }
    auto it = std::find_if(currWave.begin(), currWave.end(), [m](const rt::Ref<ent::s::Mob>& x) { return x.get() == m; });
    if (it != currWave.end()) currWave.erase(it);
    // Rows behind a closed one move up by one place.
    updateRows();
}

void ShootLevel3d::openRow() {
    currWave.clear();
    waves.insert(waves.begin(), currWave);
    currWaveOpen = true;
    // The count includes the new row: the first sways with -1, the second with 1.
    dir.insert(dir.begin(), waves.size() % 2 == 1 ? -1 : 1);
    updateRows();
}

void ShootLevel3d::nextWave(rt::Callback<void()> onOpen, double delay) {
    Game* g = Game::inst.get();
    if (!g) return;
    rt::Ref<ShootLevel3d> self(this);
    rt::Ref<Game> game(g);
    g->event->wait(1, [self, game, onOpen, delay] {
        game->event->waitUntil([self, game, onOpen, delay](double) {
            // Returning true ends the wait, here without opening a row because the level has
            // changed.
            if (game->level.get() != self.get()) return true;
            if (int32_t(self->waves.size()) == self->maxWave) return false;
            // The newest row must be fully awake before another is scheduled.
            if (!self->waves.empty() && !self->canMove(self->waves[0])) return false;
            game->event->wait(delay, [self, game, onOpen] {
                if (game->level.get() != self.get()) return;
                self->openRow();
                // Called after the opening, so monsters added by the callback land in the new row.
                if (onOpen) onOpen();
            });
            return true;
        });
    });
}

// Waits for every open row to go, not just the newest. With none open, the first check already
// calls onClear; if the level changes first, it is not called.
void ShootLevel3d::waveCleared(rt::Callback<void()> onClear) {
    Game* g = Game::inst.get();
    if (!g) return;
    rt::Ref<ShootLevel3d> self(this);
    rt::Ref<Game> game(g);
    g->event->waitUntil([self, game, onClear](double) {
        if (game->level.get() != self.get()) return true;
        if (!self->waves.empty()) return false;
        if (onClear) onClear();
        return true;
    });
}

}  // namespace map
