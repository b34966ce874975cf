// Mine carts on rail cells, rail switches, laid rails and the missing rail to pick up.
#include "ent/active/Rails.h"

#include <algorithm>
#include <cmath>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "hxd/snd/Channel.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/res/Sound.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace rails_impl {
namespace {

int32_t truncCell(double v) { return rt::clampToInt(std::trunc(v)); }

void setBox(h2d::col::Bounds& b, double x0, double y0, double x1, double y1) {
    b.xMin = x0, b.yMin = y0, b.xMax = x1, b.yMax = y1;
}

struct SwitchRow {
    const char* state;
    const char* cells[4];  // left, right, up, down
};

// "Custom" opens a side to carts, as `isRail` accepts it, and "No" closes it. "curveDL", for
// example, opens left and down.
const SwitchRow kSwitchRows[] = {
    {"horizontal", {"Custom", "Custom", "No", "No"}}, {"vertical", {"No", "No", "Custom", "Custom"}},
    {"curveDL", {"Custom", "No", "No", "Custom"}},   {"curveDR", {"No", "Custom", "No", "Custom"}},
    {"curveUL", {"Custom", "No", "Custom", "No"}},   {"curveUR", {"No", "Custom", "Custom", "No"}},
};

}  // namespace
}  // namespace rails_impl

namespace rails {

// A bridge cell is not a rail here: a cart reaching one finds no rail ahead, and `testStop` then
// halts it there.
bool isRail(const map::Level& level, int32_t c, int32_t r) {
    map::CollideKind k = level.getCollideKind(c, r, true);
    return k == map::CollideKind::Custom || k == map::CollideKind::NonActiveOnly;
}

bool isBridge(const map::Level& level, int32_t c, int32_t r) {
    return level.getCollideKind(c, r, true) == map::CollideKind::Bridge;
}

// On an unknown state `out` is left unset, so the result must be checked before reading it. The
// pointers refer to string literals and need no freeing.
bool switchCells(const rt::String& state, const char* out[4]) {
    for (const auto& row : rails_impl::kSwitchRows)
        if (state == rt::String(row.state)) {
            std::copy(std::begin(row.cells), std::end(row.cells), out);
            return true;
        }
    return false;
}

}  // namespace rails

QV_REFLECT(ent::active::MineCart, "ent.active.MineCart") {
    b.field("moving", &MineCart::moving);
    b.field("speed", &MineCart::speed);
    b.field("timeFx", &MineCart::timeFx);
    b.field("playingSfx", &MineCart::playingSfx);
}
QV_REFLECT(ent::active::CrossRail, "ent.active.CrossRail") {
    b.field("stateDefaut", &CrossRail::stateDefaut);
    b.field("skinActif", &CrossRail::skinActif);
    b.field("skinPassif", &CrossRail::skinPassif);
    b.field("currentState", &CrossRail::currentState);
}
QV_REFLECT(ent::active::NewRail, "ent.active.NewRail") {}
QV_REFLECT(ent::active::MissingRail, "ent.active.MissingRail") { b.field("t", &MissingRail::t); }

// ---- the cart

void MineCart::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    moving = false, speed = 0, timeFx = 0, playingSfx = false;
    Active::construct(kind, x, y, id_);
    rails_impl::setBox(*collideBounds, -0.475, -0.8, 0.475, 0);
    rails_impl::setBox(*hitBounds, -0.475, -0.8, 0.475, 0);
    persist = false;
    chooseDirection();
}

int32_t MineCart::cellX() const { return rails_impl::truncCell(sprite->x); }
// A cart's y is the bottom edge of its cell, so half a cell is taken off first: y = 7 gives 6.5,
// row 6, where truncating 7 itself would name the row below.
int32_t MineCart::cellY() const { return rails_impl::truncCell(sprite->y - 0.5); }

bool MineCart::railAhead(int32_t d) {
    return game && game->level && rails::isRail(*game->level, cellX() + rails::stepX(d), cellY() + rails::stepY(d));
}

// Keeps the present direction if a rail lies that way, else tries the next one clockwise. With no
// rail around, four quarter turns bring the cart back to the direction it had.
void MineCart::chooseDirection() {
    for (int i = 0; i < 4; i++) {
        if (railAhead(sprite->dir)) return;
        sprite->set_dir(rails::clockwise(sprite->dir));
    }
}

// Decides what happens where the track ahead ends: a bridge stops the cart, then a side rail turns
// it, counterclockwise tried before clockwise, and a dead end sends it back. Heading right (dx =
// 1, dy = 0), the first side cell is the one above and the second the one below. Turning and
// reversing keep `speed`.
void MineCart::testStop() {
    if (!game || !game->level) return;
    const map::Level& lvl = *game->level;
    int32_t c = cellX(), r = cellY(), d = sprite->dir;
    int32_t dx = rails::stepX(d), dy = rails::stepY(d);
    if (rails::isBridge(lvl, c + dx, r + dy)) {
        sprite->set_x(c + 0.5);
        sprite->set_y(r + 0.995);
        sprite->set_z(0);
        moving = false;
    } else if (rails::isRail(lvl, c + dy, r - dx)) {
        sprite->set_dir(rails::counterClockwise(d));
        // The cart is put back on the middle of the cell, since it has usually run slightly past
        // it and would otherwise follow the new track off its line.
        sprite->set_x(c + 0.5);
        sprite->set_y(r + 1);
    } else if (rails::isRail(lvl, c - dy, r + dx)) {
        sprite->set_dir(rails::clockwise(d));
        sprite->set_x(c + 0.5);
        sprite->set_y(r + 1);
    } else {
        sprite->set_dir(rails::reverse(d));
        playSound(this, "sfxBank/fight/hit_block.wav");
    }
}

bool MineCart::heroAction(rt::Callback<void()> onStart, rt::Callback<void()>) {
    if (onStart) onStart();
    if (game && game->hero) game->hero->play(rt::String("incart"));
    activate(true);
    // The press that boarded the cart is reported as done before `update(0)`, which reads confirm
    // and attack as a wish to get off. That zero-length step seats the hero at once instead of a
    // frame later.
    if (game && game->keys) game->keys->actionDone();
    chooseDirection();
    update(0);
    return true;
}

bool MineCart::collideWith(Entity* other) {
    // The rider stands over the cart: pushing the cart out of the rider would stop every ride.
    if (isActive() && game && other == game->hero.get()) return false;
    // A rolling cart deals 50 to a monster that can be hit. The answer is still true afterwards,
    // so the monster also counts as an obstacle.
    if (moving && other && other->isKind(EntityKind::EMob))
        if (auto* mob = dynamic_cast<z::Mob*>(other); mob && mob->canBeHit()) {
            auto dmg = rt::create<Damage>(50, sprite->x, sprite->y);
            mob->hurt(dmg.get(), Entity::defaultWeapon());
        }
    return true;
}

// Looks for a side to step off, from the cart's direction clockwise, passing over sides with a
// rail or a collision one cell away. On a left-right track facing right, the cell below is tried
// second. False means no side is free and the hero stays aboard. `game`, its hero and its keys
// must exist, which `update` checks before calling.
bool MineCart::tryLeave() {
    Game& g = *game;
    if (auto* zh = dynamic_cast<z::Hero*>(g.hero.get())) zh->initPressTime(100);
    int32_t d = sprite->dir;
    for (int i = 0; i < 4; i++, d = rails::clockwise(d)) {
        int32_t dx = rails::stepX(d), dy = rails::stepY(d);
        if (railAhead(d) || (g.level && g.level->fcollide(sprite->x + dx, sprite->y - 0.5 + dy, this, true))) continue;
        if (g.heroApi) g.heroApi->setLock(false);
        double a = std::atan2(double(dy), double(dx));
        g.hero->targetRotation = a;
        g.hero->set_rotation(a);
        g.hero->sprite->set_isLevelOver(false);
        // The press is used up here, so that it does not also count as an action of the hero now
        // standing beside the cart.
        g.keys->pressed.confirm = g.keys->pressed.attack = false;
        g.hero->sprite->set_x(sprite->x + 0.8 * dx);
        g.hero->sprite->set_y(sprite->y - 0.1 + 0.8 * dy);
        g.hero->sprite->set_dir(sprite->dir);
        activate(false);
        return true;
    }
    return false;
}

void MineCart::update(double dt) {
    Active::update(dt);
    if (timeFx > 0) timeFx -= dt;
    // `timeFx` counts down to the next start of the rolling sound, 190 time units apart while the
    // cart moves. It goes back to 0 when the cart stops, so the next departure sounds immediately.
    if (moving && timeFx <= 0) {
        playSound(this, "sfxBank/wagon.ogg");
        timeFx = 190;
        playingSfx = true;
    }
    if (!moving && playingSfx) {
        playingSfx = false;
        auto loader = hxd::Res::get_loader();
        rt::String p("sfxBank/wagon.ogg");
        if (loader && loader->exists(p)) loader->loadCache<hxd::res::Sound>(p)->stop();
        timeFx = 0;
    }
    // The sound is handled above this return so that it is also stopped on a cart without a rider.
    if (!isActive() || !game || !game->hero) return;
    if (!moving && game->keys) {
        const Keys::Actions& k = game->keys->pressed;
        // Direction codes are 4 left, 6 right, 1 up and 9 down, with 0 for no input; the
        // horizontal axis wins on a diagonal. Steering is read at a standstill, and a direction
        // without a rail is undone below.
        int32_t d = k.xAxis < 0 ? 4 : k.xAxis > 0 ? 6 : k.yAxis < 0 ? 1 : k.yAxis > 0 ? 9 : 0;
        if (d) {
            int32_t old = sprite->dir;
            sprite->set_dir(d);
            if (railAhead(d)) {
                moving = true;
                speed = 0;
            } else {
                sprite->set_dir(old);
            }
        }
        // Once the hero has got off, the rest of the step must not run: it would place him back on
        // the cart.
        if ((k.confirm || k.attack) && tryLeave()) return;
    }
    double z = sprite->get_z();
    int32_t d = sprite->dir, dx = rails::stepX(d), dy = rails::stepY(d);
    if (moving) {
        // Full speed is 0.2, reached from rest after 100 time units (0.2 / 0.002).
        speed = std::min(speed + 0.002 * dt, 0.2);
        if (move(speed * dt * dx, speed * dt * dy)) {
            sprite->set_z(-0.1 * hxd::Math::random());
            // The probe runs half a cell ahead, so it enters the next cell just as the cart
            // reaches the middle of its own. Heading right in column 4, x = 4.5 probes column 5;
            // that is where a turn has to happen.
            int32_t c = rails_impl::truncCell(sprite->x + 0.5 * dx), r = rails_impl::truncCell(sprite->y - 0.5 + 0.5 * dy);
            if (game->level && !rails::isRail(*game->level, c, r)) testStop();
        } else {
            testStop();
        }
    }
    // Read again, because `testStop` may have turned the cart, and the hero must face the new way.
    d = sprite->dir, dx = rails::stepX(d), dy = rails::stepY(d);
    Sprite& hs = *game->hero->sprite;
    hs.set_dir(d);
    hs.set_x(sprite->x);
    hs.set_y(sprite->y - z - 0.3);
    hs.set_isLevelOver(true);
    double a = std::atan2(double(dy), double(dx));
    game->hero->targetRotation = a;
    game->hero->set_rotation(a);
    play(rt::String("move"));
}

// ---- rail switch

void CrossRail::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    persist = false;
    sprite->under();
    auto field = [&](const char* n) { return value.isNull() ? rt::Value() : rt::getField(value, rt::String(n)); };
    skinActif = valueText(field("actif"));
    skinPassif = valueText(field("passif"));
    stateDefaut = valueText(field("defaut")) == rt::String("true");
    markOwnCell();
    activate(stateDefaut);
    set_isCollide(false);
}

// The switch table covers the four neighbours; the switch's own cell is marked here, through the
// extra collision, and again at every update.
void CrossRail::markOwnCell() {
    if (game && game->level)
        game->level->setExtraCollide(rails_impl::truncCell(sprite->x), rails_impl::truncCell(sprite->y), rt::String("Custom"));
}

void CrossRail::update(double dt) {
    markOwnCell();
    Active::update(dt);
}

// Each state rewrites all four neighbours, closing sides as well as opening them: "curveDL" at
// (10, 5) sets (9, 5) and (10, 6) to "Custom", (11, 5) and (10, 4) to "No". A null state changes
// nothing on the map, and a name missing from the table is played without touching the cells.
void CrossRail::activate(bool a) {
    Active::activate(a);
    currentState = a ? skinActif : skinPassif;
    if (currentState.isNull()) return;
    play(currentState);
    const char* cells[4];
    if (!rails::switchCells(currentState, cells) || !game || !game->level) return;
    int32_t c = rails_impl::truncCell(sprite->x), r = rails_impl::truncCell(sprite->y);
    // Same order as the table's columns: left, right, up, down.
    const int32_t at[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
    for (int i = 0; i < 4; i++) game->level->setCollide(at[i][0], at[i][1], rt::String(cells[i]));
}

// ---- laid rails

void NewRail::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    Active::construct(kind, x, y, id_);
    rails_impl::setBox(*collideBounds, -0.5, -1, 0.5, 0);
    rails_impl::setBox(*hitBounds, -0.5, -1, 0.5, 0);
    set_isCollide(false);
    if (!isActive()) sprite->set_visible(false);
    sprite->under();
    sprite->set_z(0);
    if (id == rt::String("newRail4")) sprite->set_rotation2D(M_PI / 2);
}

// Switching off does not hide the rail again; it stays visible once it has been shown.
void NewRail::activate(bool a) {
    Active::activate(a);
    if (isActive()) sprite->set_visible(true);
    play(rt::String("move"));
}

void NewRail::update(double dt) { Active::update(dt); }

// Must run before `scriptSpecial` moves the sprite up: the cell comes from the sprite's position,
// and y = 7 gives row 7 but 6.5 would give row 6.
void NewRail::lay() {
    sprite->set_visible(true);
    if (game && game->level)
        game->level->setCollide(rails_impl::truncCell(sprite->x), rails_impl::truncCell(sprite->y), rt::String("Custom"));
    activate(true);
}

void NewRail::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    bool rail4 = id == rt::String("newRail4");
    if (name == rt::String("ok")) {
        lay();
        sprite->set_y(sprite->y - 0.5 - (rail4 ? 0.0625 : 0));
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("spawn")) {
        sprite->set_z(3);
        rt::Ref<NewRail> self(this);
        Game* g = game;
        // The rail falls from z = 3 at a third of a unit per time unit, landing after 9. Its tint
        // goes from -0.2, darkened, to 0.1. The captured reference keeps the rail alive meanwhile.
        g->event->waitUntil([self, g](double dt) {
            double z = std::max(0.0, self->sprite->get_z() - dt / 3);
            self->sprite->set_z(z);
            double c = (1 - z) / 10;
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(c, c, c, 0));
            if (z > 0) return false;
            playSound(self.get(), "sfxBank/break_box.wav");
            if (g->scroll) g->scroll->shake(g->hero, 0.5, 0.4);
            return true;
        });
        // A second wait runs beside the fall and fades a white glow from 1 to 0 in 20 time units,
        // so it outlasts the landing. It ends the special: the hero is unlocked and the tint
        // cleared before the script continues.
        auto counter = makeCell(2.0);
        g->event->waitUntil([self, g, counter, onEnd](double dt) {
            counter->value = std::max(0.0, counter->value - dt / 10);
            double c = 0.5 * counter->value;
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(c, c, c, 0));
            if (counter->value > 0) return false;
            if (g->heroApi) g->heroApi->setLock(false);
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0, 0));
            if (onEnd) onEnd();
            return true;
        });
        if (g->heroApi) g->heroApi->setLock(true);
        // The cell becomes a rail right away, while the sprite is still falling.
        lay();
        rt::Value flag;
        // An array argument may carry a flag name as its first element; it is set at the start,
        // not on landing.
        if (auto* arr = dynamic_cast<rt::Array*>(args.object())) flag = arr->get(0);
        if (!flag.isNull() && g->logic) g->logic->setFlag(valueText(flag));
        sprite->set_y(sprite->y - (rail4 ? 0.5625 : 0.5));
        return;
    }
    // Any other name goes to the base like every object's special: a waiting script would
    // otherwise never be continued.
    Active::scriptSpecial(name, args, onEnd);
}

// ---- missing rail

void MissingRail::construct(const rt::String& id_, double x, double y) {
    t = 0;
    Active::construct(rt::String("MissingRail"), x, y, id_);
    rails_impl::setBox(*collideBounds, -0.5, -1, 0.5, 0);
    set_isCollide(false);
    // Already active means the rail was picked up before, so it leaves at once.
    if (isActive()) remove();
}

void MissingRail::update(double dt) {
    rt::Ref<MissingRail> keep(this);  // removed below, maybe its last reference
    Active::update(dt);
    // Bobs 0.1 up and down, one full wave taking about 90 time units (2 pi / 0.07).
    sprite->set_z(0.1 * std::sin(t));
    t += 0.07 * dt;
    // Activating first makes the pickup happen once, as this test then fails on later updates.
    if (!isActive() && game && game->hero && collide(game->hero.get())) {
        activate(true);
        remove();
        if (game->logic) game->logic->getItem(rt::String("MissingRail"), [] {}, true);
    }
}

}  // namespace ent::active
