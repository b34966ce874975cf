// Freezing and shaking of an entity: the freeze slows the entity through its sprite's freeze
// factor, tints it icy and thaws on the game's step; in 2D levels the ice shows as pixels of the
// sprite that drip while frozen and shatter at the thaw.
#include <algorithm>
#include <cmath>

#include "ent/Entity.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h3d/Buffer.h"
#include "h3d/Matrix.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"

namespace ent {

namespace entity_freeze {
namespace {

const char* const FREEZE_SOUND = "sfxBank/powers/rariza_freeze_water.ogg";

void playSound(Entity& e, const char* path) {
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), &e);
}

// One pixel of the frozen sprite.
struct Fragment {
    rt::Ref<h2d::BatchElement> bmp;
    double dx = 0, dy = 0, dz = 0, sp = 0, t = 0;
};

// The 2D ice of one freeze, shared by its drip, its movers and its shatter.
struct Ice : rt::Object {
    rt::Ref<h2d::SpriteBatch> batch;
    rt::Ref<h2d::Tile> tile;
    std::vector<Fragment> frags;
    int frame = 0;
    double c = 16;
};

double rnd() { return hxd::Math::random(); }
double srnd() { return hxd::Math::srand(1); }

void addFragment(Ice& ice, int col, int row, double dx, double dy, double dz, double t) {
    auto e = ice.batch->alloc(ice.tile->sub(col, row, 1, 1));
    e->x = ice.tile->dx + col;
    e->y = ice.tile->dy + row;
    ice.frags.push_back(Fragment{e, dx, dy, dz, 0, t});
}

void flicker(Fragment& f) { f.bmp->r = std::max(f.bmp->r + srnd() * 0.5, 0.0); }

// Whether the level is solid under a fragment (platform mode).
bool sticks(Ice& ice, Fragment& f, Game& g) {
    return g.level->collide((ice.batch->x + f.bmp->x) / ice.c, (ice.batch->y + f.bmp->y) / ice.c);
}

}  // namespace
}  // namespace entity_freeze

void Entity::freeze(double factor, double duration, rt::Callback<void()> onEnd) {
    using namespace entity_freeze;
    if (!canBeFreeze) {
        if (onEnd) onEnd();
        return;
    }
    // A second freeze while frozen is ignored, and its completion is never called.
    if (sprite->freezeFactor != 1) return;
    playSound(*this, FREEZE_SOUND);
    auto remaining = makeCell<double>(duration * 60);
    if (kind.tag == EntityKind::EMob) {
        rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(kind.name), true) : rt::Value();
        if (!row.isNull() && (cdb::member(row, "flags").toInt() & 2)) remaining->value *= 0.1;
    }
    sprite->set_freezeFactor(factor);
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    m->colorSaturation(-1);
    m->colorLightness(is3D ? 0 : 0.25);
    m->_42 = m->_43 = is3D ? 0.4 : 0.7;
    m->colorContrast(is3D ? 0 : 1.4);
    auto tint = rt::create<h3d::shader::ColorMatrix>(nullptr);
    tint->matrix = m;
    sprite->addShader(tint);
    rt::Ref<Entity> self(this);
    event->waitUntil([self, remaining, tint, onEnd](double) {
        if (remaining->value < 0) {
            double f = std::min(self->sprite->freezeFactor + self->realdt * 0.01, 1.0);
            self->sprite->set_freezeFactor(f);
            if (f > 0.6) {
                self->sprite->set_freezeFactor(1);
                self->sprite->removeShader(tint);
                if (onEnd) onEnd();
                return true;
            }
            return false;
        }
        remaining->value -= self->realdt;
        return false;
    });
    if (is3D)
        freezeIce3d();
    else
        freezeIce2d(tint);
}

void Entity::freezeIce3d() {
    // The ice shards of 3D levels need the 3D level's particles; the 3D model sprite is a stand-in
    // and the freeze shows as the tint alone.
}

void Entity::freezeIce2d(const rt::Ref<rt::Object>& tintObj) {
    using namespace entity_freeze;
    if (!game || !game->level) return;
    auto tile = sprite->getCurrentTile();
    if (!tile) return;
    rt::Ref<h3d::shader::ColorMatrix> tint(dynamic_cast<h3d::shader::ColorMatrix*>(tintObj.get()));
    auto ice = rt::create<Ice>();
    ice->c = game->level->cellSize;
    ice->tile = tile;
    ice->batch = rt::create<h2d::SpriteBatch>(tile);
    ice->batch->addShader(tint);
    game->level->root2d->addChildAt(ice->batch, Const::LAYER_HERO);
    ice->frame = int(sprite->get_currentFrame());
    Game* g = game;
    rt::Ref<Entity> self(this);

    // The drip mover, on the game's queue: it keeps running over the same list until it is empty,
    // so the shatter's pixels feel its floor too.
    auto dripMover = [ice, self, g, tint](double) {
        // A frozen entity that leaves the world never thaws (its own queue goes with it): its ice
        // goes too, or this mover would hold it for ever.
        if (self->isRemoved()) {
            for (auto& f : ice->frags) f.bmp->remove();
            ice->frags.clear();
            ice->batch->removeShader(tint.get());
            ice->batch->h2d::Sprite::remove();
            return true;
        }
        if (self->sprite->freezeFactor == 1 && ice->frags.empty()) return true;
        double c = ice->c;
        for (size_t i = 0; i < ice->frags.size();) {
            auto& f = ice->frags[i];
            flicker(f);
            f.bmp->y += f.sp * c * self->realdt;
            if (g->mode == Game::Platform && sticks(*ice, f, *g)) {
                f.bmp->y -= f.sp;
                f.sp = f.dz = 0;
            } else {
                f.bmp->y = std::min(f.dy * c, f.bmp->y);
            }
            if (f.t < 0) {
                f.bmp->remove();
                ice->frags.erase(ice->frags.begin() + long(i));
                continue;
            }
            f.sp += f.dz * self->realdt;
            f.t -= self->realdt;
            i++;
        }
        return false;
    };
    auto shatterMover = [ice, self, g, tint](double) {
        if (ice->frags.empty()) {
            ice->batch->removeShader(tint.get());
            ice->batch->h2d::Sprite::remove();
            return true;
        }
        double c = ice->c;
        for (size_t i = 0; i < ice->frags.size();) {
            auto& f = ice->frags[i];
            flicker(f);
            f.bmp->x += f.dx * c * self->realdt;
            f.bmp->y += f.sp * c * self->realdt;
            f.sp += f.dz * self->realdt;
            bool bounce = g->mode == Game::Platform ? sticks(*ice, f, *g) : f.bmp->y > f.dy * c;
            if (bounce) {
                f.sp = -f.sp * (0.5 + srnd() * 0.2);
                f.dx *= 0.7;
            }
            if (f.t < 0) {
                f.bmp->remove();
                ice->frags.erase(ice->frags.begin() + long(i));
                continue;
            }
            f.t -= self->realdt;
            i++;
        }
        return false;
    };
    auto shatter = [ice, self, g, shatterMover] {
        playSound(*self, FREEZE_SOUND);
        auto& t = *ice->tile;
        for (int col = 0; col < t.width; col++)
            for (int row = 0; row < t.height; row++) {
                if (rnd() > 0.7) continue;
                double dx = srnd() * 0.025, dy = srnd() * 0.1;
                double dz = std::min(rnd() * 0.002, rnd() * 0.002) + 0.001;
                addFragment(*ice, col, row, dx, dy, dz, rnd() * 40 + 20);
            }
        g->event->waitUntil(shatterMover);
    };
    event->waitUntil([ice, self, g, shatter](double) {
        if (self->sprite->freezeFactor == 1) {
            shatter();
            return true;
        }
        double c = ice->c;
        ice->batch->set_x(self->sprite->x * c);
        ice->batch->set_y((self->sprite->y - self->sprite->get_z()) * c + 0.01);
        if (rnd() / g->dt < 0.7) {
            int col = int(rnd() * ice->tile->width), row = int(rnd() * ice->tile->height);
            double dy = srnd() * 0.1;
            double dz = rnd() < 0.5 ? 0 : std::min(rnd() * 0.0008, rnd() * 0.0008) + 0.0002;
            addFragment(*ice, col, row, 0, dy, dz, rnd() * 30 + 20);
        }
        int frame = int(self->sprite->get_currentFrame());
        if (frame != ice->frame) {
            ice->frame = frame;
            for (size_t i = ice->frags.size(); i-- > 0;)
                if (ice->frags[i].sp == 0) {
                    ice->frags[i].bmp->remove();
                    ice->frags.erase(ice->frags.begin() + long(i));
                }
        }
        return false;
    });
    g->event->waitUntil(dripMover);
}

void Entity::shake(double amplitude, double duration, rt::Callback<void()> onEnd) {
    isShaking = true;
    auto remaining = makeCell<double>(duration);
    rt::Ref<Entity> self(this);
    // A 3D model sprite has no 2D node: its shake runs its time without moving anything.
    event->waitUntil([self, remaining, amplitude, onEnd](double dt) {
        AnimZ* a = self->sprite->anim.get();
        if (self->isShaking && remaining->value >= 0) {
            double sx = amplitude * (entity_freeze::rnd() / 10 - 0.05);
            double sy = amplitude * (entity_freeze::rnd() / 10 - 0.05);
            if (a) a->shakeX = sx, a->shakeY = sy;
            remaining->value -= dt / 60;
            return false;
        }
        if (a) a->shakeX = a->shakeY = 0;
        self->isShaking = false;
        if (onEnd) onEnd();
        return true;
    });
}

}  // namespace ent
