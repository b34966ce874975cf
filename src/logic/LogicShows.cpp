/*
 * Stages the show around an item the hero receives and around a level-up, in 2D and in 3D. The
 * functions set up sprites and then return; the motion runs in closures given to the game's event
 * queue, which calls them with the step dt until they return true. State that outlives a call sits
 * in shared pointers held by those closures. In 3D the received item's sprite is the signal for
 * its glow, particles and camera: once it is removed, they wind down by themselves. The caller
 * takes the shown item away, and the hero must have a sprite before a show starts.
 */
#include "logic/LogicShows.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/HeroApi.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/Pace.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/ExtrudeSprite.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "ui/LevelUp.h"

namespace logic::shows {

namespace staging {
namespace {

constexpr double PI = std::numbers::pi;

// Truncation gives 0 to n - 1 with equal chance, so randInt(5) can return 4 but not 5.
int randInt(int n) { return int(hxd::Math::random() * n); }

// Gives null when there is no loader or the picture is absent; callers test for that and go on
// without the effect.
rt::Ref<h2d::Tile> tileOf(const char* path) {
    auto loader = hxd::Res::get_loader();
    auto img = loader ? loader->loadCacheIfExists<hxd::res::Image>(rt::String(path)) : nullptr;
    return img ? img->toTile() : nullptr;
}

// A sparkle of the 2D reception: a line of the sparkle picture flying out and fading.
struct Sparkle {
    rt::Ref<h2d::BatchElement> e;
    double angle = 0, speed = 0;
};

// The sparkles burst from the shown icon while it shows, then fade out.
void sparkles(Game& g, Sprite& hero, bool past, double dy, double show) {
    auto picture = tileOf("present/fx/getItem.png");
    // A level without a 2D root has nowhere to hang the batch, so the reception goes on without
    // sparkles.
    if (!picture || !g.level || !g.level->root2d) return;
    auto image = picture->sub(0, 0, 16, 16);
    auto batch = rt::create<h2d::SpriteBatch>(image);
    batch->hasRotationScale = true;
    batch->blendMode = h2d::BlendMode::Add;
    double cell = g.level->cellSize;
    // The hero's position is in cells and the batch's in pixels. It is read once, so the sparkles
    // stay where the burst began even if the hero moves.
    batch->setPos(hero.x * cell, hero.y * cell + 0.01);
    g.level->root2d->add(batch, Const::LAYER_HERO);
    auto list = std::make_shared<std::vector<Sparkle>>();
    auto emit = [batch, list, past, dy, image] {
        // Picks the one-pixel row of the picture that forms the streak: rows 2 to 4 for the past,
        // rows 0 to 4 otherwise.
        int r = past ? 2 + randInt(3) : randInt(5);
        Sparkle s;
        s.e = batch->alloc(image->sub(0, r, 16, 1));
        s.e->x = -5;
        s.e->y = dy + 8;
        // One of eight directions, 45 degrees apart: a draw of 3 gives 135 degrees. The streak is
        // turned by the same angle, so it flies along its own length.
        s.angle = PI * randInt(8) * 0.25;
        s.e->rotation = s.angle;
        s.speed = 0.7 + hxd::Math::random() * 0.5;
        if (hxd::Math::random() < 0.2) s.speed *= past ? 1.2 : 1.5;
        list->push_back(s);
    };
    // One sparkle starts at once, so even a very short show has one; the later ones depend on
    // chance.
    emit();
    auto timer = std::make_shared<double>(0);
    // Births stop 0.3 seconds before the show ends, counted in steps of 60 a second: a show of 1.5
    // gives 72 steps.
    double until = (show - 0.3) * 60;
    g.event->waitUntil([list, emit, timer, until](double dt) {
        if (*timer <= until) {
            if (hxd::Math::random() < 0.4) emit();
            *timer += dt;
        }
        // Compacts the list in place: living sparkles move down over the dead ones, and the resize
        // after the loop cuts off the tail.
        size_t kept = 0;
        for (auto& s : *list) {
            s.e->x += s.speed * std::cos(s.angle) * dt;
            s.e->y += s.speed * std::sin(s.angle) * dt;
            // Raising to the power dt keeps the braking independent of step length: two steps of
            // 0.5 slow a sparkle as much as one step of 1. The fade below is linear and takes 50
            // steps from full alpha.
            s.speed *= std::pow(0.95, dt);
            s.e->a -= 0.02 * dt;
            if (s.e->a <= 0) {
                s.e->remove();
                continue;
            }
            (*list)[kept++] = s;
        }
        list->resize(kept);
        // An empty list alone does not end the wait, because new sparkles may still be born until
        // the time is up.
        return list->empty() && *timer > until;
    });
}

// Eases the camera's height towards `to` (by `rate` of the gap a step), then sets it.
void easeCameraDY(Game& g, double to, double rate) {
    Game* gm = &g;
    g.event->waitUntil([gm, to, rate](double dt) {
        Scroll* sc = gm->scroll.get();
        if (!sc) return true;
        // A proportional approach never quite arrives, so the last hundredth is snapped; without
        // this the wait would not end. With a target of -5 and a rate of 0.09, a first full step
        // from 0 goes to -0.45.
        if (std::abs(to - sc->cameraDY) < 0.01) {
            sc->cameraDY = to;
            return true;
        }
        sc->cameraDY += (to - sc->cameraDY) * rate * dt;
        return false;
    });
}

// The particles rising from the turning item while it shows.
void itemParticles(Game& g, const rt::Ref<ent::Entity>& item) {
    // Facing the camera, bent with the level.
    auto P = ent::fx::fxParticles(g, "futur/fx/getItem/part.png");
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(g.level.get()); l3 && l3->deform) P->material->mainPass()->addShader(l3->deform);
    struct Part {
        h3d::parts::Particle* p;
        double vx, vy;
    };
    auto parts = std::make_shared<std::vector<Part>>();
    g.event->waitUntil([P, parts, item](double dt) {
        // A particle is born on each call while the item's sprite is present. After its removal
        // the births stop, the remaining particles fade, and the empty emitter is removed.
        if (item->sprite && !item->sprite->isRemoved()) {
            double a = -PI + hxd::Math::random() * 2 * PI, sp = 0.02 + hxd::Math::random() * 0.05;
            Part n{P->alloc(), sp * std::cos(a), sp * std::sin(a)};
            n.p->x = item->sprite->x;
            n.p->y = item->sprite->y;
            n.p->z = item->sprite->get_z() - 0.2;
            n.p->size = 0.2 + hxd::Math::random() * 0.2;
            n.p->a = 0.9;
            parts->push_back(n);
        }
        if (parts->empty()) {
            P->remove();
            return true;
        }
        size_t kept = 0;
        for (auto& q : *parts) {
            q.p->x += q.vx * dt;
            q.p->y += q.vy * dt;
            q.p->size *= std::pow(0.95, dt);
            // Particles shrink first and fade afterwards. A size of 0.2 to 0.4 falls below 0.1
            // after about 14 to 28 steps, then the alpha of 0.9 lasts 12 more.
            if (q.p->size < 0.1) {
                q.p->a -= 0.08 * dt;
                if (q.p->a <= 0) {
                    q.p->remove();
                    continue;
                }
            }
            (*parts)[kept++] = q;
        }
        parts->resize(kept);
        return false;
    });
}

// The icon's first frame as a solid: one block of 0.05 a pixel, the sides in the sheet's colour.
rt::Ref<h3d::scene::Mesh> extrudedIcon(const rt::Ref<h2d::Tile>& sheet, int32_t row) {
    // Icons are 16 pixels high, so row 3 starts at y 48. The offset of -8 centres the frame
    // sideways on its origin.
    auto frame = sheet->sub(0, row * 16, 16, 16, -8, 0);
    // The pixels come from this fixed picture whatever sheet was passed, so the sheet must show
    // the same picture for shape and colour to agree.
    auto bitmap = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("extra/items.png"))->toBitmap();
    auto prim = rt::create<ExtrudeSprite>(frame, bitmap, sheet->sub(126, 2, 1, 1), 0.05);
    rt::Ref<h3d::mat::Texture> tex(frame->getTexture());
    auto mat = rt::create<h3d::mat::Material>(tex);
    if (tex) tex->set_filter(h3d::mat::Filter::Nearest);
    auto mesh = rt::create<h3d::scene::Mesh>(prim, mat);
    mesh->name = rt::String("ITEM");
    mesh->set_scaleZ(1.2);
    return mesh;
}

}  // namespace
}  // namespace staging

// Runs `then` exactly once, whether the animation ends normally or is cut short. The end callback
// covers the first case and the wait below the second.
void playThen(Game& g, const rt::Ref<ent::Entity>& e, const rt::String& anim, double speed, rt::Callback<void()> then) {
    auto done = std::make_shared<bool>(false);
    auto once = [done, then] {
        if (*done) return;
        *done = true;
        // The flag is already set here, so a `then` that leads back into this closure cannot run
        // twice.
        if (then) then();
    };
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = speed;
    o.onEnd = once;
    e->play(anim, o);
    rt::Ref<ent::Entity> who = e;
    rt::Ref<Sprite> playing = e->sprite;
    g.event->waitUntil([done, once, who, playing, anim](double) {
        if (*done) return true;
        // Keeps waiting while the same sprite still plays this animation. A swapped sprite or
        // another animation could mean that the end callback never comes, so `then` runs from
        // here; the same happens if the name was not taken up at all.
        if (who->sprite == playing && playing && playing->get_currentAnim() == anim) return false;
        once();
        return true;
    });
}

// Shows the icon at the hero's place and returns it at once, while it still rises and brightens.
// The caller keeps the entity and passes it to fadeItem2d when the show is over.
rt::Ref<ent::Entity> item2d(Game& g, const rt::Ref<rt::Array>& frames, bool past, bool boat, double dy, double show) {
    Sprite& hero = *g.hero->sprite;
    auto shown = rt::create<ent::Entity>(ent::EntityKind::withObject(ent::EntityKind::ESprite, frames), hero.x, hero.y);
    Sprite& s = *shown->sprite;
    double startY = s.y;
    auto white = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 0.0);
    s.set_colorAdd(white);
    s.set_alpha(0);
    s.set_y(startY + 0.5);
    s.set_isLevelOver(true);
    auto w = std::make_shared<double>(1.0);
    g.event->waitUntil([shown, startY, white, w](double dt) {
        Sprite* sp = shown->sprite.get();
        if (!sp) return true;
        // The white flash is also the clock: losing 0.08 a step, it ends after 13 steps. By then
        // alpha, at 0.1 a step, is full, and the starting offset of 0.5 has shrunk to about 0.005.
        if (*w <= 0) {
            sp->set_colorAdd(nullptr);
            return true;
        }
        sp->set_y(sp->y + (startY - sp->y) * 0.3 * dt);
        sp->set_alpha(std::min(1.0, sp->get_alpha() + 0.1 * dt));
        white->set(*w, *w, *w, 0);
        sp->set_colorAdd(white);
        *w -= 0.08 * dt;
        return false;
    });
    if (!boat) staging::sparkles(g, hero, past, dy, show);
    return shown;
}

void fadeItem2d(Game& g, const rt::Ref<ent::Entity>& shown) {
    // From full alpha the icon is gone after 9 steps, having risen 0.45 cells; the entity itself
    // is removed on the step after that.
    g.event->waitUntil([shown](double dt) {
        Sprite* sp = shown->sprite.get();
        if (!sp || sp->get_alpha() <= 0) {
            shown->remove();
            return true;
        }
        sp->set_y(sp->y - 0.05 * dt);
        sp->set_alpha(sp->get_alpha() - 0.12 * dt);
        return false;
    });
}

void approachCamera(Game& g, bool platform) {
    if (!g.scroll) return;
    // The old distance is not kept here. item3d puts back the cameraDistance it is given once the
    // item is gone, so that value must be read before this call.
    g.scroll->cameraDistance = platform ? 0.7 : 0.85;
    staging::easeCameraDY(g, -5, 0.09);
}

rt::Ref<ent::Entity> item3d(Game& g, const rt::String& id, const rt::Ref<h2d::Tile>& sheet, int32_t row, bool platform,
                            double cameraDistance) {
    using K = ent::EntityKind;
    Sprite& hero = *g.hero->sprite;
    // Lower-cases the first letter alone, so "BigKey" looks in the folder "bigKey". An empty id is
    // passed through unchanged.
    rt::String folder = id.length() > 0 ? id.substr(0, 1).toLowerCase() + id.substr(1) : id;
    rt::Ref<ent::Entity> item;
    try {
        auto model = hxd::Res::load(rt::String("futur/objects/") + folder + rt::String("/Model.FBX"));
        item = rt::create<ent::Entity>(K::withObject(K::ESprite3D, model), hero.x, hero.y);
    } catch (const rt::Error& e) {
        // An absent model is an expected case and falls back to the extruded icon. Other errors go
        // on to the caller, and so does this one when there is no sheet to build the icon from.
        if (!e.as<hxd::fs::NotFound>()) throw;
        if (!sheet) throw;
        item = rt::create<ent::Entity>(K::withObject(K::EObject, staging::extrudedIcon(sheet, row)), hero.x, hero.y);
    }
    item->set_rotation(-staging::PI / 3);
    Sprite& s = *item->sprite;
    if (platform) {
        // Puts the item on the side given by the low bits of dir: 0 gives half a cell to the left,
        // 2 half a cell to the right, and 1 leaves it centred.
        s.set_x(s.x + 0.5 * ((hero.dir & 3) - 1));
        s.set_y(s.y - 2.5);
    } else {
        s.set_x(s.x - 0.2);
        s.set_y(s.y + 0.25);
        s.set_z(s.get_z() + 2);
    }
    // The glow around it.
    rt::Ref<rt::Object> glowModel;
    // The glow is optional: an absent file leaves the model null instead of throwing.
    if (hxd::Res::get_loader()->exists(rt::String("futur/fx/getItem/Model.FBX")))
        glowModel = hxd::Res::load(rt::String("futur/fx/getItem/Model.FBX"));
    auto glow = rt::create<Sprite3d>(K::withObject(K::ESprite3D, glowModel));
    glow->set_x(hero.x);
    glow->set_y(hero.y);
    glow->set_z(hero.get_z());
    glow->set_blendMode(Sprite::BlendMode::Add);
    glow->set_rotation(staging::PI / 2);
    glow->play(rt::String(""));
    if (platform) {
        // Follows the item's side shift. For dir 0 the item is 0.5 left of the hero and the glow
        // 0.9; for dir 2 the item is 0.5 right and the glow stays at the hero's x.
        if ((hero.dir & 2) == 0) glow->set_x(glow->x - 0.9);
        glow->set_y(glow->y - 2.7);
        glow->set_z(glow->get_z() - 1.5);
        glow->set_rotation(0);
    }
    Game* gm = &g;
    g.event->waitUntil([gm, item, glow, cameraDistance](double dt) {
        // Removing the item's sprite is what ends the show: the glow goes, the distance jumps
        // back, and a second wait eases the height home. At 0.05 radians a step, a full turn takes
        // about 126 steps.
        if (item->sprite && !item->sprite->isRemoved()) {
            item->set_rotation(item->get_rotation() + 0.05 * dt);
            return false;
        }
        glow->remove();
        if (gm->scroll) gm->scroll->cameraDistance = cameraDistance;
        // The height goes back by a tenth of itself a step.
        gm->event->waitUntil([gm](double dt) {
            Scroll* sc = gm->scroll.get();
            if (!sc) return true;
            // From -5 the height goes to -4.5, then -4.05; the snap to zero ends what would
            // otherwise go on without arriving.
            if (std::abs(sc->cameraDY) < 0.01) {
                sc->cameraDY = 0;
                return true;
            }
            sc->cameraDY += sc->cameraDY * -0.1 * dt;
            return false;
        });
        return true;
    });
    staging::itemParticles(g, item);
    return item;
}

// Returns a counter that the closures raise later. It reaches 5, one for each offset below, when
// the last sparkle has risen, so a caller can wait for that before opening the window.
std::shared_ptr<int> levelUpSparkles2d(Game& g) {
    auto risen = std::make_shared<int>(0);
    Sprite& hero = *g.hero->sprite;
    map::Level* level = g.level.get();
    double cell = level ? level->cellSize : 16;
    auto sheet = staging::tileOf("ui/lvlupSparkles.png");
    const double offsets[5][2] = {{-0.7, -1.5}, {-0.4, -1.8}, {0.1, -2}, {0.3, -1.3}, {0.6, -1.1}};
    Game* gm = &g;
    for (auto& o : offsets) {
        double x = (hero.x + o[0]) * cell, y = (hero.y + o[1]) * cell;
        g.event->wait(hxd::Math::random() / 10, [gm, sheet, risen, x, y] {
            // Without its picture a sparkle counts as risen at once: the window must still come.
            if (!sheet || !gm->level || !gm->level->root2d) {
                ++*risen;
                return;
            }
            auto a = rt::create<h2d::Anim>(sheet->split(4), 10 + staging::randInt(5));
            a->loop = false;
            a->blendMode = h2d::BlendMode::Add;
            // A plain pointer, because an owning reference inside the animation's own callback
            // would keep the animation alive for good.
            h2d::Anim* self = a.get();
            a->onAnimEnd = [self] { self->remove(); };
            a->setPos(x, y);
            gm->level->root2d->add(a, Const::LAYER_HERO + 2);
            gm->event->waitUntil([a, risen, y](double dt) {
                a->set_y(a->y - 0.5 * dt);
                // Counts after a rise of 8 pixels, about 16 steps. The closure holds its own
                // reference, so the count still comes if the frames ran out first and the
                // animation was already removed.
                if (y - a->y <= 8) return false;
                a->remove();
                ++*risen;
                return true;
            });
        }, true);
    }
    State* st = g.state.get();
    // A time that is not set counts as 0 and so takes the past ring.
    bool present = st && st->currentTime.value_or(0) == 1;
    if (auto ring = staging::tileOf(present ? "ui/lvlupGround.png" : "past/fx/lvlupGround_past.png"); ring && level && level->root2d) {
        auto a = rt::create<h2d::Anim>(ring->split(5));
        a->loop = false;
        a->blendMode = h2d::BlendMode::Add;
        h2d::Anim* self = a.get();
        a->onAnimEnd = [self] { self->remove(); };
        a->setPos(hero.x * 16 - 24 + (present ? 0 : 8), hero.y * 16 - 16 + (present ? 0 : 8));
        level->root2d->add(a, Const::LAYER_HERO);
    }
    return risen;
}

// Starts the hero's glow, pose and effect model together, then opens the level-up window when the
// model's animation ends. The caller passes the lock the hero had before the show as wasLocked; it
// is given back when the window closes.
void levelUp3d(Game& g, int32_t level, const Logic::Gains& gains, bool wasLocked) {
    using K = ent::EntityKind;
    Sfx::playIfPresent(rt::String("sfxBank/levelup.ogg"));
    rt::Ref<ent::Entity> hero = g.hero;
    rt::Ref<Sprite> sprite = hero->sprite;
    rt::Ref<h3d::Vector> kept = sprite->get_colorAdd();
    auto glow = rt::create<h3d::Vector>(0.0, 0.0, 0.0, 0.0);
    sprite->set_colorAdd(glow);
    auto level_ = std::make_shared<double>(0.0);
    auto rising = std::make_shared<bool>(true);
    g.event->waitUntil([sprite, kept, glow, level_, rising](double dt) {
        double& v = *level_;
        if (*rising) {
            v += 0.1 * dt;
            // Brightness climbs to 0.7 in about 7 steps and falls at the same pace; dropping below
            // zero ends the glow and leads to the restoring of the earlier colour.
            if (v >= 0.7) *rising = false;
        } else {
            v -= 0.1 * dt;
        }
        if (v < 0) {
            // Only while the sprite still carries this glow (another effect may have replaced it).
            if (sprite->get_colorAdd() == glow) sprite->set_colorAdd(kept);
            return true;
        }
        glow->set(v, v, v, 1);
        return false;
    });
    State* st = g.state.get();
    bool armor = st && st->mainHero == rt::String("Armor");
    // The pose is left out in shooter mode and for the Armor hero; the glow, the effect and the
    // window still come.
    if (g.mode != Game::Shooter && !armor) {
        Sprite::PlayOptions o;
        o.loop = false;
        hero->play(rt::String("levelup"), o);
        sprite->expr(rt::String("i"), rt::String("neutral"), rt::String());
        hero->targetRotation = staging::PI / 2;
    }
    rt::Ref<rt::Object> model;
    if (hxd::Res::get_loader()->exists(rt::String("futur/fx/levelUp/Model.FBX")))
        model = hxd::Res::load(rt::String("futur/fx/levelUp/Model.FBX"));
    auto fx = rt::create<Sprite3d>(K::withObject(K::ESprite3D, model));
    fx->set_x(sprite->x);
    fx->set_y(sprite->y);
    fx->set_z(sprite->get_z());
    fx->isFx = true;
    fx->set_rotation(fx->rotation + staging::PI);
    // Meshes whose name starts with "dirt" keep their own material, while the others are drawn
    // additively as light.
    for (auto* m : fx->getMeshes())
        if (m->material && !m->name.startsWith(rt::String("dirt"))) Sprite3d::initMaterial(*m->material, Sprite::BlendMode::Add);
    Game* gm = &g;
    auto opened = std::make_shared<bool>(false);
    auto window = [gm, level, gains, wasLocked, fx, opened] {
        // Both the animation's end and the direct call at the bottom can get here, and a second
        // window must not open.
        if (*opened) return;
        *opened = true;
        rt::create<ui::LevelUp>(level, gains.att, gains.def, gains.life, [gm, wasLocked, fx] {
            // State, mode and hero are read again at closing time, since they may have changed
            // while the window was open. The effect model stays in the scene until then.
            State* s = gm->state.get();
            bool armorNow = s && s->mainHero == rt::String("Armor");
            if (gm->mode == Game::TopDown && !gm->forcePlatform && !armorNow)
                if (auto* zh = dynamic_cast<ent::z::Hero*>(gm->hero.get())) zh->set_state(ent::z::HeroState{ent::z::HeroState::Sheathe});
            if (gm->hero && gm->hero->sprite) gm->hero->sprite->expr(rt::String("neutral"), rt::String("neutral"), rt::String());
            if (gm->heroApi) gm->heroApi->setLock(wasLocked);
            fx->remove();
        });
    };
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = window;
    fx->play(rt::String(""), o);
    // A model without an animation would never end: the window opens at once.
    if (!ent::fx::playsModelAnim(*fx)) window();
}

}  // namespace logic::shows
