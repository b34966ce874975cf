// The effects the base class carries for a few kinds: the crater that breaks up in 2 x 2 pieces
// in the order of a noise picture, the lava bursting from an object, the volcano's smoke, the
// world-map boat's steering and the boat's part under water.
#include "ent/active/Active.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "ent/active/CraterPart.h"
#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/ZLevel2d.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Error.h"
#include "rt/Number.h"

namespace ent::active {

namespace effects_impl {
namespace {

// Gives null when no resource loader is set, so a caller has to test the result before using it.
rt::Ref<hxd::res::Image> image(const char* path) {
    auto loader = hxd::Res::get_loader();
    return loader ? loader->loadCacheIfExists<hxd::res::Image>(rt::String(path)) : nullptr;
}

// Passes a null picture on as a null tile, so one test by the caller covers both failures.
rt::Ref<h2d::Tile> tileOf(const char* path) {
    auto img = image(path);
    return img ? img->toTile() : nullptr;
}

// Falls back to 16 when there is no level or its cell size is not positive, so the positions
// worked out from it never collapse to zero.
int32_t cellSize(Game* g) { return g && g->level && g->level->cellSize > 0 ? g->level->cellSize : 16; }

void addToLevel(Game* g, const rt::Ref<h2d::Sprite>& s, int layer) {
    if (g && g->level && g->level->root2d) g->level->root2d->add(s, layer);
}

// Gives a borrowed pointer that the level's layer map owns. It is null without a game, when the
// level is not a ZLevel2d, or when no layer has this name.
map::fx::TileGroupAnim* levelLayer(Game* g, const char* name) {
    auto* l = g ? dynamic_cast<map::ZLevel2d*>(g->level.get()) : nullptr;
    if (!l) return nullptr;
    auto it = l->layers.find(rt::String(name));
    return it == l->layers.end() ? nullptr : it->second.get();
}

// The crater's break-up state, shared by the callback on the game's queue.
struct Crater {
    rt::Ref<h2d::SpriteBatch> top, under;
    // Row stride of the cells list. The code that fills the list and the code that looks a cell up
    // must both use it.
    int32_t underW = 0;
    std::vector<std::deque<rt::Ref<h2d::BatchElement>>> buckets;  // by noise level, up to the highest present
    size_t waiting = 0;                                            // elements still in the buckets
    std::vector<rt::Ref<h2d::BatchElement>> cells;                 // under elements by column + row * width
    std::vector<rt::Ref<CraterPart>> parts;
    std::vector<rt::Ref<SubCraterPart>> subs;
    // Each step releases the levels from trunc(threshold) up to, but not including,
    // trunc(prevThreshold). As one step's lower bound is the next step's upper bound, no level is
    // released twice or passed over.
    double threshold = 255, prevThreshold = 255;
};

// Speeds are in pixels per step, with dy positive upwards. Once dy falls below dz the drop stops
// moving and starts to fade.
struct LavaParticle {
    rt::Ref<h2d::BatchElement> p;
    double dx = 0, dy = 0, dz = -0.35;
};

struct Lava {
    rt::Ref<h2d::SpriteBatch> batch;
    rt::Ref<h2d::Tile> drops[3];  // the three lava pixels of the volcano's picture
    std::vector<LavaParticle> parts;
};

// Here t is the time left before the puff fades, and pr is the red value it cools down to after
// its bright start.
struct SmokeParticle {
    rt::Ref<h2d::Anim> p;
    double dx = 0, dy = 0, t = 0, pr = 0;
};

}  // namespace
}  // namespace effects_impl

void Active::constructCrater() {
    using namespace effects_impl;
    if (!game || !game->state || era() != RestrictTime::Present || game->canSave) return;
    int32_t flags = game->state->heroFlags.value_or(0);
    // Goes on only with bit 3 set and bit 4 clear: flags of 8 pass, while 0 and 24 both return
    // here.
    if (!(flags & (1 << 3)) || (flags & (1 << 4))) return;
    auto t = tileOf("present/objects/bigCraterRTC.png");
    if (!t) return;
    // Takes over the offsets of the picture being replaced, so the crater stays at the same place
    // relative to the sprite's position.
    if (auto cur = sprite->getCurrentTile()) t->dx = cur->dx, t->dy = cur->dy;
    auto frames = std::make_shared<std::vector<rt::Ref<h2d::Tile>>>();
    frames->push_back(t);
    auto rec = std::make_shared<FrameAnim>();
    rec->name = rt::String("move");
    rec->t = frames;
    sprite->animFrames.set(rt::String("move"), rec);
    play(rt::String("move"));
    // Loops over a copy, because removing an entity may change the game's own list during the
    // walk.
    auto all = game->entities;
    for (auto& e : all)
        if (e->kind == EntityKind::mob(rt::String("WFlyRockSmall")) || e->kind == EntityKind::mob(rt::String("WFlyRock")))
            e->remove();
}

// Lays two batches of 2 x 2 pieces at the same spot, the upper one visible and the lower one
// transparent, then lets a callback on the game's queue drop the upper pieces by noise level. A
// falling piece that reports a swap wakes the lower piece of its cell. onEnd is called once,
// either at the early exit or after the last piece has settled.
void Active::specialDisappear(rt::Callback<void()> onEnd) {
    using namespace effects_impl;
    Game* g = game;
    auto topTile = sprite->getCurrentTile();
    auto underTile = tileOf("present/objects/subCraterRTC.png");
    auto noiseImg = image("present/fx/crater_perlin.png");
    auto craterImg = image("present/objects/bigCraterRTC.png");
    auto underImg = image("present/objects/subCraterRTC.png");
    sprite->set_visible(false);
    // Without its pictures the crater simply goes.
    if (!g || !topTile || !underTile || !noiseImg || !craterImg || !underImg) {
        if (onEnd) onEnd();
        return;
    }
    auto c = std::make_shared<Crater>();
    int32_t cell = cellSize(g);
    // Level pixels, with the tile's own offset added: a sprite at column 10 with 16-pixel cells
    // and an offset of -40 gives 120.
    double px = sprite->x * cell + topTile->dx, py = sprite->y * cell + topTile->dy;
    c->top = rt::create<h2d::SpriteBatch>(topTile);
    c->top->setPos(px, py);
    c->top->blendMode = h2d::BlendMode::Alpha;
    addToLevel(g, c->top, Const::LAYER_HERO);
    c->under = rt::create<h2d::SpriteBatch>(underTile);
    c->under->setPos(px, py);
    c->under->blendMode = h2d::BlendMode::Alpha;
    addToLevel(g, c->under, Const::LAYER_HERO);
    auto noise = noiseImg->getPixels(), crater = craterImg->getPixels(), under = underImg->getPixels();
    c->underW = under->width;
    c->cells.assign(size_t(under->width * under->height), nullptr);
    // Reads 0 beyond the right or bottom edge, so the three pictures may differ in size and still
    // be read with the same coordinates.
    auto px0 = [](const rt::Ref<hxd::Pixels>& p, int x, int y) {
        return x < p->width && y < p->height ? p->getPixel(x, y) : 0;
    };
    for (int32_t j = 0; j < under->width / 2; j++)
        for (int32_t i = 0; i < under->height / 2; i++) {
            int32_t X = 2 * j, Y = 2 * i;
            // Tests two diagonal pixels of the block in both pictures. A block where all four are
            // 0 gets no piece, and its entry in cells stays null.
            if (!px0(crater, X, Y) && !px0(crater, X + 1, Y + 1) && !px0(under, X, Y) && !px0(under, X + 1, Y + 1)) continue;
            auto sub = underTile->sub(X, Y, 2, 2);
            auto e = c->top->alloc(sub);
            e->x = X, e->y = Y;
            // Takes the lowest byte of the noise pixel, a level from 0 to 255. Higher levels fall
            // earlier.
            size_t level = size_t(px0(noise, X, Y) & 0xFF);
            // Grows the list just as far as needed, so after the loop its size is the highest
            // level present plus one.
            if (c->buckets.size() <= level) c->buckets.resize(level + 1);
            c->buckets[level].push_back(e);
            c->waiting++;
            auto u = c->under->alloc(sub);
            u->x = X, u->y = Y;
            // Starts invisible. The piece is shown later by its SubCraterPart, once the piece
            // above it has swapped.
            u->a = 0;
            // The index counts blocks but uses the full pixel width as its stride. With a width of
            // 160, the block at pixel (6, 4) has j = 3 and i = 2 and lands at 3 + 2 * 160 = 323;
            // the lookup during the fall computes the same number.
            c->cells[size_t(j + i * under->width)] = u;
        }
    // Falling starts from the highest noise level present; the previous threshold starts one above
    // it, so that a picture holding level 255 still breaks up rather than ending at once.
    c->threshold = 255;
    while (c->threshold >= double(c->buckets.size()) && c->threshold > 0) c->threshold -= 1;
    // If the highest level is 200 there are 201 buckets, so the threshold stops at 200 and this
    // becomes 201. The first step then frees level 200 alone.
    c->prevThreshold = c->threshold + 1;
    // The callback shares ownership of the crater state, which therefore lives until the callback
    // returns true. Everything it moves is scaled by the step length s.
    g->event->waitUntil([c, g, onEnd](double s) {
        // With s = 1, going from 200 to 199.9 frees level 199, and going from 199.9 to 199.8 frees
        // nothing, so a new level starts about every ten steps.
        for (int32_t k = rt::clampToInt(std::trunc(c->threshold)); k < rt::clampToInt(std::trunc(c->prevThreshold)); k++) {
            if (k < 0 || size_t(k) >= c->buckets.size()) continue;
            auto& b = c->buckets[size_t(k)];
            while (!b.empty()) {
                auto e = b.front();
                b.pop_front();
                c->waiting--;
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double life = hxd::Math::random() * 30 + 90, speed = hxd::Math::random() * 0.15 + 0.1;
                c->parts.push_back(rt::create<CraterPart>(e, speed, life));
            }
        }
        // Levels missing from the noise leave nothing in motion for a while: the break-up ends
        // only once every piece has fallen, not at the first such gap.
        if (c->parts.empty() && c->subs.empty() && c->waiting == 0) {
            // Shows the layer fully before the batches go and before onEnd runs, so the caller
            // finds the finished picture.
            if (auto* l = levelLayer(g, "o_NOarme")) l->alpha = 1;
            static_cast<h2d::Sprite&>(*c->top).remove();
            static_cast<h2d::Sprite&>(*c->under).remove();
            if (onEnd) onEnd();
            return true;
        }
        std::vector<rt::Ref<CraterPart>> keep;
        for (auto& part : c->parts) {
            part->update(s);
            // A part without its element has finished falling. It has to be tested right after
            // update, which may have cleared it.
            if (!part->p) continue;
            keep.push_back(part);
            if (!part->swap) continue;
            size_t cellIx = size_t(std::trunc(part->ox / 2 + std::trunc(part->oy / 2) * c->underW));
            // An entry may be null, either because the block was empty or because its lower piece
            // is already moving.
            if (cellIx < c->cells.size() && c->cells[cellIx]) {
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double life = hxd::Math::random() * 60 + 150, speed = hxd::Math::random() * 0.15 + 0.1;
                c->subs.push_back(rt::create<SubCraterPart>(c->cells[cellIx], speed, life));
                // Clearing the entry makes sure a lower piece is woken once, even if the part
                // above keeps reporting its swap on later steps.
                c->cells[cellIx] = nullptr;
            }
        }
        c->parts = std::move(keep);
        std::vector<rt::Ref<SubCraterPart>> keepSubs;
        for (auto& sp : c->subs) {
            sp->update(s);
            // The comparison is exact: a lower piece leaves the list when its alpha is precisely
            // 1, so SubCraterPart has to end on that very value.
            if (sp->p->a != 1) keepSubs.push_back(sp);
        }
        c->subs = std::move(keepSubs);
        // Must be stored before the threshold is lowered, or the next step's range would be empty
        // and its level would never fall.
        c->prevThreshold = c->threshold;
        c->threshold -= s * 0.1;
        return false;
    });
}

// Throws lava drops from the object until it becomes active. Spawning and moving are separate
// functions, so the same step can fill the fountain in advance and then run on the event queue.
void Active::specialExplode() {
    using namespace effects_impl;
    Game* g = game;
    auto tile = tileOf("present/objects/volcano.png");
    if (!g || !tile) return;
    auto lava = std::make_shared<Lava>();
    for (int i = 0; i < 3; i++) lava->drops[i] = tile->sub(31 + i, 58, 1, 1);
    int32_t cell = cellSize(g);
    lava->batch = rt::create<h2d::SpriteBatch>(tile);
    // Drops are placed relative to this point, which with 16-pixel cells lies 4 pixels left of the
    // sprite and 36.8 above it.
    lava->batch->setPos((sprite->x - 0.25) * cell, (sprite->y - 2.3) * cell);
    addToLevel(g, lava->batch, Const::LAYER_HERO + 1);
    Active* self = this;
    auto spawn = [self, lava](bool big) {
        using hxd::Math;
        // The draw gives 0, 1 or 2; the min keeps the index inside the three drops whatever the
        // random source returns.
        auto e = lava->batch->alloc(lava->drops[std::min(2, int(Math::random() * 3))]);
        e->x = Math::srand(4), e->y = Math::srand(2);
        LavaParticle p;
        p.p = e;
        p.dx = Math::srand(1) * 0.25;
        // The smaller of two draws favours low values, so most drops rise slowly and a few shoot
        // up, between 0.1 and 0.35.
        p.dy = std::min(Math::random(), Math::random()) * 0.25 + 0.1;
        if (big) {
            // A nonzero n gives a wide, high burst, with dy up to 1.05. With n at 0 the big drops
            // form a narrow jet, with dx within 0.05 and dy up to about 0.6.
            if (self->n != 0)
                p.dx *= 1.5, p.dy *= 3;
            else
                p.dx = Math::srand(1) * 0.05, p.dy *= 1.7;
        } else {
            if (Math::random() < 0.25) p.dx *= 1.5;
            if (Math::random() < 0.25) p.dy *= 1.5;
        }
        lava->parts.push_back(p);
    };
    auto step = [self, lava, spawn](double s) {
        // Spawns n + 1 pairs per call whatever the value of s, so the number of drops follows the
        // number of steps and not the time passed.
        for (int32_t i = 0; i <= self->n; i++) {
            spawn(false);
            spawn(true);
        }
        // Compacted in place: thousands of drops run each step.
        double damp = std::pow(0.99, s);
        auto& parts = lava->parts;
        size_t kept = 0;
        for (size_t i = 0; i < parts.size(); i++) {
            auto& p = parts[i];
            auto& e = *p.p;
            // Darkens the drop while it falls, as though it were cooling.
            if (p.dy < 0) e.r -= s * 0.01, e.g -= s * 0.01, e.b -= s * 0.01;
            if (p.dy < p.dz) {
                e.a -= s * 0.05;
                if (e.a <= 0) {
                    e.remove();
                    continue;
                }
            } else {
                e.x += p.dx * s;
                e.y -= p.dy * s;
                p.dx *= damp;
                // The pull averages 0.0025 per step, so a drop that starts at 0.2 needs around 220
                // steps to reach the -0.35 where fading begins.
                p.dy += hxd::Math::random() * -0.005 * s;
            }
            // Skips moving an entry onto itself, which could leave its element reference empty.
            if (kept != i) parts[kept] = std::move(p);
            kept++;
        }
        parts.resize(kept);
    };
    // Runs 500 steps ahead, so the fountain is already full when first seen.
    for (int i = 0; i < 500; i++) step(1);
    // The step function holds a bare pointer to this object. This counted reference, captured by
    // the callback, keeps that pointer valid.
    rt::Ref<Active> keepSelf(this);
    event->waitUntil([keepSelf, lava, step](double s) {
        if (keepSelf->isActive()) {
            static_cast<h2d::Sprite&>(*lava->batch).remove();
            return true;
        }
        step(s);
        return false;
    });
}

// Keeps a plume of puffs above the object for as long as the event queue runs, since its callback
// never returns true.
void Active::volcanoSmoke() {
    using namespace effects_impl;
    Game* g = game;
    auto sheet = tileOf("present/objects/volcano.png");
    if (!g || !sheet) return;
    auto frames = sheet->sub(0, 144, 112, 16)->split(7);
    // Centres each frame on its position, so the mirrored and scaled puffs stay in place.
    for (auto& f : frames) f->dx -= f->width / 2, f->dy -= f->height / 2;
    auto parts = std::make_shared<std::vector<SmokeParticle>>();
    int32_t cell = cellSize(g);
    // The position is taken once, so the plume stays where it began even if the sprite moves.
    double ox = sprite->x, oy = sprite->y;
    auto step = [g, frames, parts, cell, ox, oy](double s) {
        using hxd::Math;
        // One call in four adds a puff. At s = 1 a puff lives about 200 steps, fading included, so
        // some 50 exist at a time.
        if (Math::random() < 0.25) {
            SmokeParticle p;
            p.p = rt::create<h2d::Anim>(frames, 2.0);
            p.p->loop = false;
            addToLevel(g, p.p, Const::LAYER_HERO + 1);
            double sx = Math::srand(3);
            p.p->setPos((ox - 0.25) * cell + sx, (oy - 1.8) * cell + Math::srand(2));
            double c = 1 + Math::srand(0.1);
            p.p->set_scaleX(Math::random() < 0.5 ? -c : c);
            p.p->set_scaleY(c);
            // The normal red value is kept before 2 is added to it. The extra red then drains at
            // 0.025 per step, in about 80 steps.
            p.pr = p.p->color->x;
            p.p->color->x += 2;
            p.dx = Math::srand(1) * 0.05 + 0.01;
            p.dy = std::min(Math::random(), Math::random()) * 0.4 + 0.1;
            p.t = Math::random() * 60 + 120;
            parts->push_back(p);
        }
        std::vector<SmokeParticle> keep;
        for (auto& p : *parts) {
            auto& a = *p.p;
            a.setPos(a.x + p.dx * s, a.y - p.dy * s);
            p.t -= s;
            p.dx += s * 0.001;
            if (a.color->x > p.pr) a.color->x -= s * 0.025;
            if (p.t < 60) a.color->x -= s * 0.004, a.color->y -= s * 0.004, a.color->z -= s * 0.004;
            if (p.t < 0) {
                a.alpha -= s * 0.02;
                if (a.alpha <= 0) {
                    a.remove();
                    continue;
                }
            }
            keep.push_back(p);
        }
        *parts = std::move(keep);
    };
    // A plume already in full when the level opens.
    for (int i = 0; i < 500; i++) {
        step(1);
        // The step moves the puffs but not their animation, so the frame is advanced by hand here,
        // by half a frame at speed 2.
        for (auto& p : *parts) p.p->set_currentFrame(p.p->get_currentFrame() + 1 / p.p->speed);
    }
    event->waitUntil([step](double s) {
        step(s);
        return false;
    });
}

// Turns the boat towards targetRotation by at most 0.1 radian per unit of time, and rocks its
// model on top of that heading. The callback never ends by itself.
void Active::boatSteering() {
    auto u = makeCell(0.0);
    Active* self = this;
    event->waitUntil([self, u](double s) {
        double r = self->get_rotation(), g = self->targetRotation;
        // Folds the difference into a half turn either way, so the boat takes the shorter side.
        // From 3 to -3 the raw difference is -6, which becomes about 0.28, a small turn forwards.
        double diff = std::fmod(g - r, 2 * M_PI);
        if (diff > M_PI) diff -= 2 * M_PI;
        if (diff <= -M_PI) diff += 2 * M_PI;
        double limit = 0.1 * s;
        // Within the limit the target is taken exactly; otherwise the boat would keep swinging
        // around it.
        self->set_rotation(-limit < diff && diff < limit ? g : diff > 0 ? r + limit : r - limit);
        u->value += s * 0.02;
        double uv = u->value;
        if (auto* s3 = dynamic_cast<Sprite3d*>(self->sprite.get()); s3 && s3->obj) {
            // Sets the plain heading anew each step. Without this the small tilts of the next line
            // would add up.
            s3->obj->setRotate(0, 0, self->get_rotation());
            // Each tilt stays within 0.05 radian, and their different rates keep the rocking from
            // looking like a simple loop.
            s3->obj->rotate(std::cos(uv) * std::sin(uv) * 0.1, std::sin(0.5 * uv) * 0.05, std::cos(0.3 * uv) * 0.05);
        }
        return false;
    });
}

void Active::boatUnderwater() {
    using namespace effects_impl;
    auto sheet = tileOf("present/objects/boat.png");
    auto* layer = levelLayer(game, "underwater");
    if (!sheet || !layer) return;
    // The offset of -40 centres the 80-pixel picture on the boat across its width.
    auto t = sheet->sub(0, 80, 80, 16, -40, -17);
    auto bmp = rt::create<h2d::Bitmap>(t);
    layer->addChild(bmp);
    bmp->setPos(sprite->x * 16, sprite->y * 16);
    Active* self = this;
    event->waitUntil([self, bmp](double) {
        // Height is drawn as an upward shift: a boat raised by 0.5 has its picture 8 pixels
        // higher.
        bmp->setPos(self->sprite->x * 16, (self->sprite->y - self->sprite->get_z()) * 16);
        bmp->alpha = self->sprite->get_alpha();
        return false;
    });
}

void Active::glitchSwirl(bool antik) {
    using namespace effects_impl;
    auto tile = tileOf(antik ? "past/objects/glitch antik swirl.png" : "past/objects/glitch worldmap swirl.png");
    if (!tile || !sprite->anim) return;
    // Turns the picture about the point 80 pixels in from its left and top edges.
    tile->dx = -80;
    tile->dy = -80;
    // As a child of the sprite's animation, the swirl moves and disappears together with it.
    auto swirl = rt::create<h2d::Bitmap>(tile, sprite->anim);
    swirl->set_y(-80);
    // One turn every 100 steps, in 32 notches.
    auto angle = makeCell(0.0);
    event->waitUntil([swirl, angle](double s) {
        angle->value += s * 0.01;
        // An angle of 0.05 turn gives 1.6 notches, cut to 1, so the swirl is drawn at 1/32 turn,
        // or 11.25 degrees.
        swirl->set_rotation(std::trunc(angle->value * 32) / 32 * 2 * M_PI);
        return false;
    });
}

}  // namespace ent::active
