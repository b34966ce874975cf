// The platform hero's view of the terrain (solid points, ladders, grids, one-way platforms,
// standing ground) and its splashes on entering and leaving water.
#include <algorithm>
#include <cmath>

#include "ent/active/Chest.h"
#include "ent/active/GhostRock.h"
#include "ent/active/MushBump.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Totem.h"
#include "ent/p/objects/Props.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Number.h"

namespace ent::p {

namespace hero_water {
namespace {

// Answers where the hero can stand, climb or jump by probing the level's cells at the edges of his
// collision box, and throws coloured pixels when he crosses the water's surface. The terrain tests
// build on each other: climbing and jumping combine the grid, ladder and solid-point probes, and
// the ground test also looks at nearby entities and stores its answer in onGround. Some of them
// change the hero, so they are not plain queries. Both splashes fill a Droplets list and hand it
// to the game's event queue, whose steps move the pixels and keep the shared count
// Hero::liveDroplets in balance.
const int32_t COLORS[] = {0x55CC7F, 0x89EFBF, 0x3E8C68, 0xB9FFDF};

// Splash droplets move at speed sp along the angle a in radians, plus a growing downward speed dz.
// Drips leave a and dz at zero and use sp itself as their falling speed.
struct Droplet {
    rt::Ref<h2d::Bitmap> p;
    double a = 0, sp = 0, dz = 0;
};

// Owns its bitmaps and their share of liveDroplets: the destructor takes out whatever is still
// listed and subtracts it. So every droplet listed must have been added to the count, and one that
// ends early must be erased and subtracted together, or it is subtracted twice.
struct Droplets : rt::Object {
    std::vector<Droplet> list;
    ~Droplets() override {
        for (auto& d : list)
            if (d.p) d.p->remove();
        Hero::liveDroplets -= int32_t(list.size());
    }
};

rt::Ref<h2d::Bitmap> pixel(map::Level& l, double alpha) {
    // The random factor picks one of the four colours: 0.6 * 4 = 2.4 gives index 2. The mask keeps
    // the index inside the array.
    auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(COLORS[int(hxd::Math::random() * 4) & 3]));
    b->blendMode = h2d::BlendMode::Alpha;
    b->alpha = alpha;
    l.root2d->add(b, Const::LAYER_HERO);
    return b;
}

// The splash's droplets fly out on the game's queue, slowing and fading, each gone once it falls
// back below the water line (y in pixels); the step ends with the last one or the level.
void flyToWaterLine(Game& g, const rt::Ref<Droplets>& d, double line) {
    // The step holds the level the splash began in, so its disposed flag can be read even after
    // the game has moved to another level.
    rt::Ref<map::Level> level = g.level;
    g.event->waitUntil([d, line, level](double dt) {
        if (level->disposed) return true;
        auto& l = d->list;
        for (size_t i = 0; i < l.size();) {
            auto& p = l[i];
            p.p->set_x(p.p->x + p.sp * std::cos(p.a) * dt);
            // y grows downward, so an angle near -pi/2 lifts the droplet until dz outweighs it.
            p.p->set_y(p.p->y + p.sp * std::sin(p.a) * dt + p.dz * dt);
            p.dz += 0.03 * dt;
            // The power makes the slowing independent of the step's length: two steps of 0.5 slow
            // as much as one of 1.
            p.sp *= std::pow(0.95, dt);
            p.p->alpha -= 0.008 * dt;
            if (p.p->y > line) {
                p.p->remove();
                // The next droplet slides into slot i, so i stays put after an erase.
                l.erase(l.begin() + long(i));
                Hero::liveDroplets--;
            } else {
                i++;
            }
        }
        return l.empty();
    });
}

// The water line's offset in pixels from the hero's cell edge: above it in the dark caves.
double waterLineOffset(const rt::String& levelId) {
    return levelId == rt::String("Sewers") || levelId == rt::String("GhostForestCave") ? -3 : 2;
}

}  // namespace
}  // namespace hero_water

// Without a level every point counts as solid. forcePlatform switches to the level's fcollide,
// which is also given the hero.
bool Hero::lcollide(double x, double y) const {
    if (!game || !game->level) return true;
    if (game->forcePlatform) return game->level->fcollide(x, y, const_cast<Hero*>(this), true);
    return game->level->collide(x, y);
}

bool Hero::isLadder(double x, double y) const {
    return game && game->level &&
           game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y)) == map::CollideKind::Ladder;
}

// Not a pure query: a hero who doesn't collide is put into Stand. Each side counts at its edge or
// half a cell inward; `both` asks for the two sides, otherwise one probe is enough.
bool Hero::isGrid(double x, double y, bool both) {
    if (!collides()) {
        set_state(HeroState::Stand);
        return false;
    }
    if (!game || !game->level) return false;
    auto G = [&](double cx) {
        return game->level->getCollideKind(rt::truncToInt(cx), rt::truncToInt(y), true) == map::CollideKind::Grid;
    };
    double l = x + collideBounds->xMin, r = x + collideBounds->xMax;
    // With bounds of -0.3 to 0.3 and x = 5.1 the edges are 4.8 and 5.4. A grid in column 5 alone
    // passes, because 4.8 + 0.5 falls into it.
    if (both) return (G(l) || G(l + 0.5)) && (G(r) || G(r - 0.5));
    return G(l) || G(r) || G(l + 0.5) || G(r - 0.5);
}

// dy shifts the probes to where the climb would lead. The collision test comes before climbLock,
// so a locked hero can still be put into Stand.
bool Hero::canClimb(double dy) {
    if (!collides()) {
        set_state(HeroState::Stand);
        return false;
    }
    if (climbLock) return false;
    double x = sprite->x, y = sprite->y;
    // A grid must cover the feet and a point 0.8 below the top of the box, while a ladder is
    // tested at the feet only, with both edges drawn in by ladderDelta.
    if (isGrid(x, y + dy, true) && isGrid(x, y + collideBounds->yMin + 0.8 + dy, true)) return true;
    return isLadder(x + collideBounds->xMin + ladderDelta, y + dy) && isLadder(x + collideBounds->xMax - ladderDelta, y + dy);
}

bool Hero::canJumpDown(double x, double y) const {
    using map::CollideKind;
    if (!game || !game->level) return false;
    auto L = game->level->getCollideKind(rt::truncToInt(x + collideBounds->xMin), rt::truncToInt(y));
    auto R = game->level->getCollideKind(rt::truncToInt(x + collideBounds->xMax), rt::truncToInt(y));
    if (L == CollideKind::CanDown && R == CollideKind::CanDown) return true;
    // One foot may hang over an empty cell, but a foot on any other kind of cell, such as solid
    // ground, refuses the drop.
    return (L == CollideKind::CanDown && R == CollideKind::No) || (L == CollideKind::No && R == CollideKind::CanDown);
}

// In 3D a solid point half a cell above either top corner refuses the jump, and onGround is then
// not refreshed. One foot on a ladder is enough here, where canClimb wants both.
bool Hero::canJump() {
    double x = sprite->x, y = sprite->y;
    double l = x + collideBounds->xMin, r = x + collideBounds->xMax;
    if (is3D && (lcollide(l, y + collideBounds->yMin - 0.5) || lcollide(r, y + collideBounds->yMin - 0.5))) return false;
    return get_onGround() || isLadder(l + ladderDelta, y + 0.05) || isLadder(r - ladderDelta, y + 0.05) ||
           isGrid(x, y + 0.05) || onLift;
}

// Despite being const it writes onGround, and each call searches again: entities first, terrain
// only if none carries him.
bool Hero::get_onGround() const {
    auto* self = const_cast<Hero*>(this);
    double x = sprite->x, y = sprite->y;
    double l = x + collideBounds->xMin, r = x + collideBounds->xMax;
    bool ground = false;
    if (game) {
        for (auto& e : game->entities) {
            if (!e || e.get() == this) continue;
            if (is3D && !e->isCollide) continue;
            if (self->getDistTo(e.get()) > 5) continue;
            Entity* p = e.get();
            // Tops of chests, mushrooms, ghost rocks, crates, rocks and sewer gates: either foot in it.
            if (dynamic_cast<active::Chest*>(p) || dynamic_cast<active::MushBump*>(p) ||
                dynamic_cast<active::MushBumpFly*>(p) || dynamic_cast<active::GhostRock*>(p) ||
                dynamic_cast<objects::SewerGate*>(p) || dynamic_cast<objects::Rock*>(p) ||
                dynamic_cast<objects::Box*>(p) || dynamic_cast<objects::BigBox*>(p) || dynamic_cast<objects::BigRock*>(p)) {
                if (p->hit(nullptr, l, y + 0.01) || p->hit(nullptr, r, y + 0.01)) {
                    ground = true;
                    break;
                }
            } else if (dynamic_cast<monsters::Totem*>(p) && self->hit(p)) {
                // The totem carries a hero whose hit box meets its own.
                ground = true;
                break;
            }
        }
    }
    // The centre is probed too, since ground narrower than the box can lie between the two feet.
    if (!ground) ground = lcollide(l, y + 0.01) || lcollide(r, y + 0.01) || lcollide(x, y + 0.01);
    self->onGround = ground;
    return ground;
}

void Hero::splashIn() {
    using namespace hero_water;
    sound("sfxBank/mobs/splash_in.wav");
    if (!game || !game->level) return;
    int32_t cs = game->level->cellSize;
    double off = waterLineOffset(levelId());
    double line = off + std::floor(sprite->y) * cs;
    auto d = rt::create<Droplets>();
    // Scales with zAcc: 0.25 gives 20 droplets, zero or less gives none.
    int n = rt::clampToInt(std::trunc(zAcc * 80));
    for (int i = 0; i < n; i++) {
        Droplet p;
        p.p = pixel(*game->level, 0.3 + 0.3 * hxd::Math::random());
        p.p->set_x((sprite->x + hxd::Math::srand(0.4)) * cs);
        p.p->set_y(line);
        p.a = hxd::Math::srand(0.8) - M_PI / 2;
        // Taking the smaller of two random numbers favours slow droplets; speeds run from zAcc to
        // 4 * zAcc.
        p.sp = (std::min(3 * hxd::Math::random(), 3 * hxd::Math::random()) + 1) * zAcc;
        d->list.push_back(p);
    }
    liveDroplets += int32_t(d->list.size());
    if (d->list.empty()) return;
    flyToWaterLine(*game, d, line);
}

void Hero::splashOut() {
    using namespace hero_water;
    sound("sfxBank/mobs/splash_out.wav");
    if (!game || !game->level) return;
    int32_t cs = game->level->cellSize;
    double off = waterLineOffset(levelId());
    // Rounds up where splashIn rounds down: with 16-pixel cells, y = 10.4 and offset 2 the line is
    // 178 here and 162 there.
    double line = off + std::ceil(sprite->y) * cs;
    auto d = rt::create<Droplets>();
    for (int i = 0; i < 25; i++) {
        Droplet p;
        p.p = pixel(*game->level, 0.2 + 0.3 * hxd::Math::random());
        p.p->set_x((sprite->x + hxd::Math::srand(0.4)) * cs);
        p.p->set_y(line);
        p.a = hxd::Math::srand(0.8) - M_PI / 2;
        p.sp = std::min(1.2 * hxd::Math::random(), 1.2 * hxd::Math::random()) + 0.25;
        d->list.push_back(p);
    }
    liveDroplets += 25;
    Game* g = game;
    rt::Ref<map::Level> level = game->level;
    flyToWaterLine(*g, d, line);
    // Drips from the hero for a while; the step ends once the timer ran out and no drip is left.
    auto drips = rt::create<Droplets>();
    // The timer sits in a shared cell because the step's own captures are read-only.
    auto timer = makeCell(150.0);
    // Should the hero be removed, the remaining drips fall from where he left the water.
    double hx = sprite->x, hy = sprite->y;
    rt::Ref<Hero> hero(this);
    g->event->waitUntil([drips, timer, level, hero, hx, hy](double dt) {
        if (level->disposed) return true;
        int32_t cs = level->cellSize;
        bool here = !hero->isRemoved();
        double x = here ? hero->sprite->x : hx, y = here ? hero->sprite->y : hy;
        // The chance for each step shrinks with the timer, from 0.15 at 150 to 0.05 at 50.
        if (timer->value > 0 && hxd::Math::random() < timer->value * 0.001) {
            Droplet p;
            p.p = pixel(*level, 0.2 + 0.3 * hxd::Math::random());
            p.p->set_x((x + hxd::Math::srand(0.4)) * cs);
            p.p->set_y((y - 0.2 - hxd::Math::random()) * cs);
            drips->list.push_back(p);
            Hero::liveDroplets++;
        }
        auto& l = drips->list;
        for (size_t i = 0; i < l.size();) {
            auto& p = l[i];
            p.p->set_y(p.p->y + p.sp * dt);
            p.sp += 0.03 * dt;
            double px = p.p->x / cs, py = p.p->y / cs;
            // A drip ends in a solid point or once the cell 3 pixels below it is under water.
            if (level->fcollide(px, py) ||
                level->getCollideKind(rt::truncToInt(std::floor(px)), rt::truncToInt(std::floor((p.p->y + 3) / cs)), true) ==
                    map::CollideKind::UnderWater) {
                p.p->remove();
                l.erase(l.begin() + long(i));
                Hero::liveDroplets--;
            } else {
                i++;
            }
        }
        timer->value -= dt;
        return timer->value <= 0 && l.empty();
    });
}

}  // namespace ent::p
