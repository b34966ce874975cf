// Freezing and shaking of an entity: the freeze slows the entity through its sprite's freeze
// factor, tints it icy and thaws on the game's step; in 2D levels the ice shows as pixels of the
// sprite that drip while frozen and shatter at the thaw, in 3D levels as shards that spin off the
// model while frozen and burst from it at the thaw.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/Entity.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h3d/Buffer.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Error.h"

namespace ent {

namespace entity_freeze {
namespace {

const char* const FREEZE_SOUND = "sfxBank/powers/rariza_freeze_water.ogg";
const char* const SHARD_IMAGE = "futur/fx/particles/snow01.png";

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
    using namespace entity_freeze;
    if (!game || !game->level || !game->level->root3d) return;
    rt::Ref<h3d::mat::Texture> tex;
    try {
        tex = hxd::Res::load(rt::String(SHARD_IMAGE))->toTexture().as<h3d::mat::Texture>();
    } catch (rt::Error& e) {
        // Without the picture the shards show as plain quads.
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    auto parts = rt::create<h3d::parts::Particles>(tex, game->level->root3d);
    parts->set_hasColor(true);
    parts->sortMode = h3d::parts::SortMode::Sort;
    const bool platform = game->mode == Game::Platform;
    if (game->mode == Game::TopDown) {
        if (auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get()); l3 && l3->deform)
            parts->material->mainPass()->addShader(l3->deform);
        parts->pshader->set_is3D(true);
    }
    Sprite3d::initMaterial(*parts->material, Sprite::BlendMode::Alpha);
    rt::Ref<h3d::col::Bounds> box;
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) box = s3->getBounds();
    if (!box || box->isEmpty()) {
        box = rt::create<h3d::col::Bounds>();
        box->addPoint(sprite->x, sprite->y, sprite->get_z());
    }
    rt::Ref<Entity> self(this);
    auto shard = [parts, box, self, platform] {
        bool thawed = self->sprite->freezeFactor == 1;
        auto* p = parts->alloc();
        Sprite& s = *self->sprite;
        p->x = s.x + srnd() * 0.1;
        if (platform) {
            p->y = box->yMin + rnd() * (box->yMax - box->yMin);
            p->z = s.get_z() + srnd() * 0.1;
        } else {
            p->y = s.y + srnd() * 0.1;
            p->z = box->zMin + rnd() * (box->zMax - box->zMin);
        }
        p->size = rnd() * 0.15 + 0.05;
        double v = thawed ? 0.05 + rnd() * 0.01 : rnd() * 0.02 + 0.01;
        double a = srnd() * std::numbers::pi;
        p->fx = v * std::cos(a);
        p->fy = v * std::sin(a);
        p->fz = v * (thawed ? rnd() : srnd());
        p->dx = 0;
        p->dy = srnd();
        p->dz = 0;
        p->r -= rnd() * 0.3;
    };
    shard();
    // The spawner, on the entity's own queue: a shard now and then while frozen, a burst at the thaw.
    Game* g = game;
    event->waitUntil([self, shard, g](double) {
        if (self->sprite->freezeFactor == 1) {
            for (int i = 0; i < 150; i++) shard();
            return true;
        }
        if (rnd() / g->dt < 0.25) shard();
        return false;
    });
    // The mover, on the game's queue: the shards drift while frozen, fall and bounce on the ground
    // after the thaw, and shrink away. The group leaves the scene with its last shard, or with the
    // level or the entity, whose own queue would never see the thaw.
    rt::Ref<map::Level> level = game->level;
    game->event->waitUntil([parts, self, g, level, platform](double dt) {
        bool thawed = self->sprite->freezeFactor == 1;
        if ((thawed && !parts->head) || g->level != level || self->isRemoved()) {
            parts->remove();
            return true;
        }
        for (auto* p = parts->head; p;) {
            auto* next = p->next;
            p->rotation += p->dy * dt;
            p->x += p->fx * dt;
            if (platform) {
                p->z += p->fy * dt;
                p->y += (p->dz - p->fz) * dt;
            } else {
                p->y += p->fy * dt;
                p->z += (p->fz + p->dz) * dt;
            }
            if (thawed) {
                if (platform) {
                    p->dz += (rnd() * 0.0025 + 0.0001) * dt;
                } else {
                    p->dz -= (rnd() * 0.002 + 0.001) * dt;
                    if (p->z < level->getHeight(p->x, p->y, p->z)) p->dz *= -0.5;
                }
            }
            p->time += (rnd() * 0.0012 + 0.0003) * dt;
            p->size += p->time * -0.1 * dt;
            if (p->size <= 0) p->remove();
            p = next;
        }
        return false;
    });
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
