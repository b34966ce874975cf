/*
 * Builds a scrolling level from bands of the map and shifts those bands a little on each sync.
 * init cuts the map into parts and gives each a copy of its first chunk, then sync moves the parts
 * from currentPart to nextPart. While the two indices are equal the part wraps around; toNextPart
 * makes them differ, and sync closes the gap once the old part has left. A part's pos and its
 * chunks' root y must change together, because neither is recomputed from the other. update
 * handles the interface lock, the monsters' sway, the clouds and the removal of preloaded
 * pictures.
 */
#include "map/ShootLevel3d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <string>

#include "ent/fx/SpriteFx.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/prim/Cube.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "map/Chunk.h"
#include "map/fx/DeformShader.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

// Registers plain numbers only; the parts, rows and clouds are not reachable through these names.
QV_REFLECT(map::ShootLevel3d, "map.ShootLevel3d") {
    b.field("maxWave", &map::ShootLevel3d::maxWave);
    b.field("dz", &map::ShootLevel3d::dz);
    b.field("dx", &map::ShootLevel3d::dx);
    b.field("currentPart", &map::ShootLevel3d::currentPart);
    b.field("nextPart", &map::ShootLevel3d::nextPart);
    b.field("scrollSpeed", &map::ShootLevel3d::scrollSpeed);
    b.field("oy", &map::ShootLevel3d::oy);
    b.field("dh", &map::ShootLevel3d::dh);
    b.field("scrollPos", &map::ShootLevel3d::scrollPos);
    b.field("timer", &map::ShootLevel3d::timer);
}

namespace map {

ShootLevel3d::ShootLevel3d() = default;
ShootLevel3d::~ShootLevel3d() = default;

void ShootLevel3d::construct(rt::Value e, rt::Value d) {
    clouds.clear();
    oy = 2, dh = 2, scrollPos = 0, timer = 0;
    currentPart = nextPart = 0;
    dz = 10, dx = 8, maxWave = 5;
    ZLevel3d::construct(std::move(e), std::move(d));
    // Has to follow the base construct, which runs with the defaults above already in place;
    // deform may be null.
    if (deform) deform->amount = 0;
    // Unbent: the flat ground is drawn in runs of cells along its rows.
    mergeSoilRows = 1;
    waves.clear();
    dir.clear();
    currWave.clear();
    currWaveOpen = false;
    scrollSpeed = 0;
}

// Walks down the rows, skipping empty ones and measuring each unbroken run of ground. With ground
// in rows 0 to 63 and 128 to 255, the runs are {0, 64} and {128, 128}, returned as {128, 128}, {0,
// 64}. Two bands with no empty row between them count as one part.
std::vector<std::pair<int32_t, int32_t>> ShootLevel3d::cutParts(int32_t height, const std::function<bool(int32_t)>& hasGround) {
    std::vector<std::pair<int32_t, int32_t>> out;
    int32_t j = 0;
    while (j < height) {
        while (j < height && !hasGround(j)) j++;
        if (j >= height) break;
        // Only the start must be aligned; the length is free. A run starting at row 70 fails and
        // the message suggests 128, the next multiple. The part number in the message counts from
        // the top of the map, before the reversal.
        if (j % PART_ROWS != 0)
            rt::throwError(rt::Value("Part " + std::to_string(out.size()) + " start at Y=" + std::to_string(j) +
                                     " but should be Y=" + std::to_string((j + PART_ROWS) / PART_ROWS * PART_ROWS)));
        int32_t k = j;
        while (k < height && hasGround(k)) k++;
        out.push_back({j, k - j});
        j = k;
    }
    // Index 0 becomes the part with the highest row numbers, which is the one init shows first.
    std::reverse(out.begin(), out.end());
    return out;
}

// Column 0 alone decides: a row whose first cell is empty in every ground layer ends a part,
// whatever its other cells hold. The pointers refer into layersData, so they are good only for
// this call.
std::vector<std::pair<int32_t, int32_t>> ShootLevel3d::mapParts() const {
    std::vector<const std::vector<int>*> grounds;
    for (auto& l : layersData)
        if (l.name.length() >= 6 && l.name.substr(0, 6) == rt::String("ground")) grounds.push_back(&l.data);
    int32_t w = width;
    auto hasGround = [&](int32_t r) {
        size_t key = size_t(r) * size_t(w);
        for (auto* g : grounds)
            if (key < g->size() && (*g)[key] != 0) return true;
        return false;
    };
    return cutParts(height, hasGround);
}

std::vector<std::pair<int32_t, int32_t>> ShootLevel3d::repeatingBands() { return mapParts(); }

void ShootLevel3d::init() {
    // A rebuild (a lost GPU context) keeps where the scroll stands: each part's offset, its
    // chunks' places and visibility, and the callback a script waits on.
    struct KeptPart {
        double pos = 0;
        rt::Callback<void()> onRemove;
        std::vector<std::pair<double, bool>> roots;
    };
    std::vector<KeptPart> kept;
    // Read before setPart(0) below overwrites both indices.
    int32_t keptCurrent = currentPart, keptNext = nextPart;
    if (reload)
        for (auto& p : parts) {
            KeptPart k;
            k.pos = p.pos;
            // Moved out because parts is cleared further down, which would drop the callback.
            k.onRemove = std::move(p.onRemove);
            for (auto& c : p.chunks) k.roots.push_back({c->root->y, c->root->get_visible()});
            kept.push_back(std::move(k));
        }
    ZLevel3d::init();
    if (light) {
        if (!light->direction) light->direction = rt::create<h3d::Vector>();
        // The direction is scaled to length 1: the root of 0.25 + 0.25 + 9 is about 3.08, so z
        // becomes about -0.97.
        double x = 0.5, y = 0.5, z = -3, n = std::sqrt(x * x + y * y + z * z);
        light->direction->x = x / n, light->direction->y = y / n, light->direction->z = z / n, light->direction->w = 1;
    }
    // Must come before parts is cleared, since the caps are reached only through their parts.
    disposeCaps();
    parts.clear();
    for (auto [j, n] : mapParts()) {
        Part p;
        p.y = j, p.h = n;
        // The chunk count is rounded up, so a part of 100 rows takes two chunks.
        for (int32_t k = 0; k < (n + PART_ROWS - 1) / PART_ROWS; k++) p.chunks.push_back(getChunk(0, j + k * PART_ROWS));
        auto c = p.chunks[0]->clone();
        // The copy joins the level's own chunk list too, so the culling loop below covers it like
        // the others.
        chunks.push_back(c);
        if (root3d) root3d->addChild(c->root);
        // Places the copy right after the part's last row; the shift by j below then applies to it
        // as to the other chunks.
        c->root->set_y(n);
        p.chunks.push_back(c);
        // Made after the copy, which leaves them out: the copy's first row joins the last row.
        // A dip is a run of first-row cells below the map's row before the part (the ground that
        // would have walled them in).
        int32_t row = j;  // a lambda does not capture a structured binding in every compiler
        // A part starting at map row 0 has no row before it to compare with, so it gets no caps.
        auto dip = [&](int32_t x) { return row > 0 && heightAt(x + int64_t(row) * width) < heightAt(x + int64_t(row - 1) * width); };
        for (int32_t x = 0; x < width;) {
            if (!dip(x)) {
                x++;
                continue;
            }
            // Both start at the largest value so that the first cell of the run replaces them.
            int32_t from = x, bottom = INT32_MAX, ground = INT32_MAX;
            for (; x < width && dip(x); x++) {
                bottom = std::min(bottom, heightAt(x + int64_t(j) * width));
                // The lowest neighbour sets the top, so the wall does not rise above the ground
                // anywhere along the run. With a bed at 0 and neighbours at 1 and 2, it reaches
                // from -2 to 0.95.
                ground = std::min(ground, heightAt(x + int64_t(j - 1) * width));
            }
            constexpr double kThick = 0.05;
            // From below the bed up to just under the ground beside.
            double z0 = bottom - 2.0, z1 = ground - kThick;
            auto box = rt::create<h3d::prim::Cube>(x - from, kThick, z1 - z0);
            box->addUniformUVs();
            box->addNormals();
            auto earth = rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0x4A3A28));
            initMaterial(earth);  // bent with the ground
            earth->set_castShadows(false);
            // Parented to the first chunk's root, the cap moves and hides with that chunk without
            // any handling of its own.
            auto cap = rt::create<h3d::scene::Mesh>(box, earth, p.chunks[0]->root);
            cap->setPosition(from, j - kThick, z0);
            p.caps.push_back(cap);
        }
        // Takes the part's map row out of the offsets, so that every part starts from the same
        // place and pos 0 means unmoved.
        for (auto& ch : p.chunks) ch->root->set_y(ch->root->y - j);
        parts.push_back(std::move(p));
    }
    // The camera sees a band of a few rows of the parts' ground: each draws the sections in view
    // rather than its 64 rows (the shooter's ground is not bent, so the boxes hold). So do the
    // river beds, the water and the level's models, whose sections get a margin wider than what
    // their shaders move them by (the waves, the wind).
    constexpr float kMovedMargin = 0.5f;
    auto cullBig = [](h3d::prim::Primitive* p, float margin) {
        auto* big = dynamic_cast<h3d::prim::BigPrimitive*>(p);
        // A primitive met a second time is left alone; otherwise its boxes would be widened again
        // by the margin.
        if (!big || big->cullSections) return;
        big->flush();
        big->cullSections = true;
        for (auto& pair : big->sections)
            for (auto& sec : pair)
                for (int k = 0; k < 3; k++) sec.box[k] -= margin, sec.box[k + 3] += margin;
    };
    for (auto& c : chunks)
        if (c) {
            for (auto& o : c->soilsObjects) cullBig(o->primitive.get(), 0);
            for (auto& m : c->meshes) cullBig(m->primitive.get(), kMovedMargin);
            if (c->water) cullBig(c->water->primitive.get(), kMovedMargin);
        }
    if (!parts.empty()) setPart(0);
    // The saved state is used only if the map still cuts into the same number of parts; otherwise
    // the level stays at part 0 as set above.
    if (!kept.empty() && kept.size() == parts.size()) {
        for (size_t i = 0; i < parts.size(); i++) {
            Part& p = parts[i];
            p.pos = kept[i].pos;
            p.onRemove = std::move(kept[i].onRemove);
            for (size_t j = 0; j < p.chunks.size() && j < kept[i].roots.size(); j++) {
                p.chunks[j]->root->set_y(kept[i].roots[j].first);
                p.chunks[j]->root->set_visible(kept[i].roots[j].second);
            }
        }
        currentPart = keptCurrent, nextPart = keptNext;
    }
    setWaterLevel(waterLevel);
}

// Frees each wall's primitive as well as its mesh. The lists are emptied, so calling it again does
// nothing.
void ShootLevel3d::disposeCaps() {
    for (auto& p : parts) {
        for (auto& c : p.caps) {
            if (c->primitive) c->primitive->dispose();
            c->remove();
        }
        p.caps.clear();
    }
}

// Shows one part with its copy and hides the rest. It changes neither pos nor the chunks' places,
// and an index out of range leaves everything hidden.
void ShootLevel3d::setPart(int32_t i) {
    currentPart = nextPart = i;
    for (auto& p : parts)
        for (auto& c : p.chunks) c->root->set_visible(false);
    if (i >= 0 && size_t(i) < parts.size())
        for (auto& c : parts[size_t(i)].chunks) c->root->set_visible(true);
}

// Moves by a difference, so callers must apply the same change to p.pos.
void ShootLevel3d::moveChunks(Part& p, double dy) {
    for (auto& c : p.chunks) c->root->set_y(c->root->y + dy);
}

void ShootLevel3d::sync(double dt) {
    ZLevel3d::sync(dt);
    scrollPos += scrollSpeed * dt;
    int32_t from = currentPart, to = nextPart;
    for (int32_t i = from; i <= to && size_t(i) < parts.size(); i++) {
        Part& p = parts[size_t(i)];
        double s = scrollSpeed * dt;
        p.pos += s;
        moveChunks(p, s);
        // The wrap moves the part back by its own height. With 64 rows, a pos of -6.9 becomes
        // -70.9, and the copy now lies where the first rows were. A new part at pos 0 wraps on its
        // first sync.
        if (p.pos > -7 && nextPart == currentPart) {
            // A lone part repeats: the copy of its first rows covers the seam.
            p.pos -= p.h;
            // Also brings back the copy that toNextPart hid, now that the part stands alone.
            for (auto& c : p.chunks) c->root->set_visible(true);
            moveChunks(p, -p.h);
        }
        // During a change the old part no longer wraps but runs on until its start passes 16; only
        // then is it hidden and the next one becomes current.
        if (p.pos > 16 && currentPart == i && i < nextPart) {
            for (auto& c : p.chunks) c->root->set_visible(false);
            currentPart++;
            if (p.onRemove) {
                // Taken out of the part before the call, so it runs once.
                auto f = std::move(p.onRemove);
                p.onRemove = nullptr;
                f();
            }
        }
    }
}

void ShootLevel3d::toNextPart(rt::Callback<void()> onDone) {
    // On the last part nothing changes, and onDone is neither kept nor called.
    if (nextPart + 1 < 0 || size_t(nextPart + 1) >= parts.size()) return;
    Part& q = parts[size_t(nextPart + 1)];
    Part& cur = parts[size_t(nextPart)];
    // The new part ends where the current one begins: with cur.pos at -30 and 64 rows, it gets pos
    // -94 and covers -94 to -30. The chunks are moved by that same amount, which is right only
    // while they still stand at their unmoved places.
    q.pos = cur.pos - q.h;
    moveChunks(q, cur.pos - q.h);
    for (auto& c : q.chunks) c->root->set_visible(true);
    cur.onRemove = std::move(onDone);
    // The copy would lie over the current part's first rows, so it stays hidden until the new part
    // wraps.
    q.chunks.back()->root->set_visible(false);
    nextPart++;
}

void ShootLevel3d::preloadCreated(const std::vector<rt::String>& classes) {
    // Clears what an earlier preload left, so that the new pictures start with their own update
    // count.
    dropWarm();
    // The clouds' models, one of which each new cloud draws.
    for (int i = 1; i <= 3; i++) Sprite3d::loadMesh(rt::String(cloudModel(i).c_str()));
    for (auto& c : classes) ent::s::Mob::preload(c, warm);
    // Far below a pixel: drawn through every pass, seen in none.
    constexpr double kScale = 1e-4;
    double x = width * 0.5, y = oy, z = getZ();
    for (auto& s : warm.pictures) {
        s->setScale(kScale);
        s->set_x(x);
        s->set_y(y);
        s->set_z(z);
    }
    for (auto& p : warm.particles)
        for (auto* q = p->head; q; q = q->next) {
            q->x = x, q->y = y, q->z = z;
            q->size = kScale;
        }
    warmUpdates = 0;
}

void ShootLevel3d::dropWarm() {
    for (auto& s : warm.pictures) s->remove();
    for (auto& p : warm.particles) p->remove();
    warm = {};
}

// The timer runs on while the interface locks the entities, but the scroll, rows and clouds stand
// still.
void ShootLevel3d::update(double dt) {
    ZLevel2d::update(dt);
    // The preload's pictures have been drawn once the second update comes (a frame is drawn
    // between two updates).
    if ((!warm.pictures.empty() || !warm.particles.empty()) && ++warmUpdates >= 2) dropWarm();
    timer += dt;
    Game* g = Game::inst.get();
    if (g && g->ui && g->ui->areEntitiesLocked()) {
        // Saved on the first locked update only; a later one would save the 0 set below. The test
        // is for presence, so a saved speed of 0 is restored too.
        if (!oldSpeed) oldSpeed = scrollSpeed;
        scrollSpeed = 0;
        return;
    }
    if (oldSpeed) {
        scrollSpeed = *oldSpeed;
        oldSpeed.reset();
    }
    updateMove(dt);
    updateClouds(dt);
}

std::string ShootLevel3d::cloudModel(int i) { return "futur/fx/shootercloud/cloud0" + std::to_string(i) + ".FBX"; }

void ShootLevel3d::updateClouds(double dt) {
    using hxd::Math;
    // At most one cloud is made per update, and none on a slow frame.
    if (dt < 1.1 && clouds.size() < 4) {
        auto s = rt::create<Sprite3d>(ent::fx::modelKind(cloudModel(1 + int(Math::random() * 3)).c_str()));
        s->set_blendMode(Sprite::BlendMode::Alpha);
        // a is 0 in the middle of the band and 1 at its edges, making outer clouds larger and more
        // opaque. For u = 0.9, a is 0.8, the scale 27 give or take 2, and the alpha 0.92.
        double u = Math::random(), a = std::abs(u - 0.5) * 2;
        s->setScale(15 + 15 * a + Math::srand(2));
        s->set_x(minX() + u * (maxX() - minX()) + (u - 0.5) * 5);
        // A larger cloud starts further back: at scale 20 it begins at y = -25.
        s->set_y(-0.5 * s->get_scaleY() - 15);
        s->set_z(dz + 10 + Math::random());
        s->set_rotation(Math::random() * 2 * std::numbers::pi);
        s->set_alpha(0.6 + 0.4 * a);
        Game* g = Game::inst.get();
        double base = g && g->scroll ? g->scroll->autoScrollSpeed : 0;
        // The speed is fixed here, so a later change of autoScrollSpeed affects only new clouds.
        clouds.push_back({s, base + 0.2 + Math::random() * 0.3});
    }
    for (size_t i = 0; i < clouds.size();) {
        auto& c = clouds[i];
        c.e->set_y(c.e->y + c.sp * dt);
        if (c.e->y > 50) {
            c.e->remove();
            // Erasing moves the next cloud into slot i, so the index must not advance.
            clouds.erase(clouds.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
}

void ShootLevel3d::dispose() {
    dropWarm();
    for (auto& c : clouds) c.e->remove();
    clouds.clear();
    // Drops callbacks still waiting for a part change, along with whatever they hold.
    for (auto& p : parts) p.onRemove = nullptr;
    disposeCaps();
    waves.clear();
    currWave.clear();
    ZLevel3d::dispose();
}

// A missing game or level ends in the same error as a level of another class.
ShootLevel3d& ShootLevel3d::current() {
    Game* g = Game::inst.get();
    auto* l = g ? dynamic_cast<ShootLevel3d*>(g->level.get()) : nullptr;
    if (!l) rt::throwError(rt::Value(rt::String("The level is not a map.ShootLevel3d")));
    return *l;
}

}  // namespace map
