// The rotator: the turn's animation of hero and camera, the swap of heroes, the collision
// rewrite, the landing (and the respawn after a fall into the void) and the move between anchors.
#include "ent/active/Rotator.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ActiveKit.h"
#include "ent/fx/Puff.h"
#include "ent/p/Hero.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/DarkZido.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/App.h"
#include "logic/Script.h"
#include "map/Trigger.h"
#include "map/ZLevel3d.h"
#include "map/fx/Env.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace rotator_impl {
namespace {

// Runs a turn as a chain of waits. switchGravity locks the hero and tips him and the camera frame
// by frame; endTurn then flips forcePlatform, has the collision tables rewritten or restored and
// puts the new hero in place. Going back to top-down, land still has to lower him to the ground,
// or hand over to respawn when there is none. `changing` bars a second turn until the chain is
// done, and the static SAVE carries the tables from one turn to the next, whichever rotator starts
// it.
double wrapAngle(double r) {
    r = std::fmod(r, 2 * M_PI);
    if (r > M_PI) r -= 2 * M_PI;
    if (r <= -M_PI) r += 2 * M_PI;
    return r;
}

// The three views of the hero must change together: heroApi is the same object under another
// interface, and scripts reach him by the name "hero". heroApi becomes null for a fighter that
// does not implement it.
void setHero(Game& g, const rt::Ref<FighterBase>& h) {
    g.hero = h;
    g.heroApi = dynamic_cast<HeroApi*>(h.get());
    if (g.script) g.script->setEnt(rt::String("hero"), rt::Ref<Entity>(h.get()));
}

// Null when the scene is not a 3D one or has no camera; the turn then runs without moving the
// picture.
h3d::Camera* cameraOf(Game& g) {
    auto* s = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    return s && s->camera ? s->camera.get() : nullptr;
}

}  // namespace
}  // namespace rotator_impl

QV_REFLECT(ent::active::Rotator, "ent.active.Rotator") {
    b.field("colHero", &Rotator::colHero);
    b.field("changing", &Rotator::changing);
    b.field("emplacement", &Rotator::emplacement);
    b.method("switchGravity", &Rotator::switchGravity);
    b.method("teleport", &Rotator::teleport);
}

void Rotator::construct(const rt::String& kind, const rt::String& id_, const rt::Value&, double x, double y) {
    emplacement = 0;
    changing = false;
    listEmplacement.clear();
    colHero = true;
    // The anchors are looked up first, so that a level lacking one leaves no half-built rotator
    // among the entities.
    Game* g = Game::inst.get();
    for (const char* name : {"rotator1", "rotator2", "rotator3", "rotator4"}) {
        auto t = g && g->level ? g->level->getAnchor(rt::String(name)) : nullptr;
        if (!t) rt::throwError(rt::Value(rt::String("Missing anchor ") + rt::String(name)));
        // The order matters: emplacement is an index into this list.
        listEmplacement.push_back(t);
    }
    Active::construct(kind, x - 0.5, y - 2, id_, rt::Value());
    initBounds(1.5, 1.5, 1.5, 1.5, true);
}

bool Rotator::collideWith(Entity* e) { return e && game && e == game->hero.get() && colHero; }

bool Rotator::powerAction(const rt::String& power, int32_t, Continuation) {
    if (power == rt::String("Deza")) switchGravity();
    return true;
}

void Rotator::update(double dt) {
    Active::update(dt);
    // endTurn switches colHero off because the new hero may appear inside the rotator. It comes
    // back only once he no longer touches it, so he can walk out first.
    if (!colHero && game && game->hero && !game->hero->collide(this)) colHero = true;
}

void Rotator::teleport() {
    rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, std::nullopt, sprite->x, sprite->y, sprite->get_z());
    rt::Ref<Rotator> self(this);
    // The turn is tried first and the move follows even if switchGravity refuses. The index wraps,
    // so anchor 3 is followed by anchor 0. The captured reference keeps the rotator alive during
    // the wait.
    event->wait(0.2, [self] {
        self->switchGravity();
        self->emplacement = (self->emplacement + 1) % 4;
        auto& t = self->listEmplacement[size_t(self->emplacement)];
        self->sprite->set_x(t->x);
        self->sprite->set_y(t->y);
    });
}

void Rotator::switchGravity() {
    using namespace rotator_impl;
    if (!game || !game->hero || !game->heroApi) return;
    if (game->heroApi->isLocked() || scriptLock || changing) return;
    Game& g = *game;
    changing = true;
    // forcePlatform still holds the style being left, and does so until endTurn flips it. True
    // here therefore means a turn back to top-down.
    bool ending = g.forcePlatform;
    // The arena's dark doubles follow the switch.
    std::vector<rt::Ref<FighterBase>> fighters = g.fighters;
    for (auto& f : fighters)
        if (f->kind.tag == EntityKind::EMob && f->kind.name == rt::String("ZDarkZido"))
            if (auto* d = dynamic_cast<z::monsters::DarkZido*>(f.get())) {
                if (ending)
                    d->backToZelda();
                else
                    d->toPlateforme();
            }
    if (g.input) {
        if (ending)
            g.input->rollbackInputState();
        else
            g.input->setInputState(InputState::PLATFORM);
    }
    Sprite::PlayOptions o;
    rt::Ref<Rotator> self(this);
    o.onEnd = [self] { self->play(rt::String("")); };
    play(rt::String("active"), o);
    kit::sound(*this, "sfxBank/glitchRotate.wav");
    g.heroApi->setLock(true);
    if (g.scroll) g.scroll->lock = true;
    auto& hs = *g.hero->sprite;
    // Heights are measured from the whole tile. A hero at 2.3 ends the way in at 2.5; on the way
    // back 2.5 floors to 2 again and he sinks from 2.5 to 2.
    double z0 = std::floor(hs.get_z());
    double r = wrapAngle(g.hero->get_rotation());
    // Side view knows only right (0) and left (-pi). A heading of pi, left, gives -pi, while
    // straight up, -pi/2, is not beyond the quarter turn and gives 0.
    double flip = std::abs(r) > M_PI / 2 ? -M_PI : 0;
    // Progress of the turn: 0 is top-down and 1 is side view, so the way back starts at 1 and
    // counts down.
    auto p = makeCell(ending ? 1.0 : 0.0);
    if (auto* s3 = dynamic_cast<Sprite3d*>(&hs)) s3->lockRotate = true;
    // Camera elevations in radians: about 38 degrees for top-down and about 93, just past the
    // vertical, for side view.
    const double a0 = 0.66577, a1 = 1.6269;
    Game* gp = &g;
    g.event->waitUntil([self, gp, p, z0, flip, a0, a1](double dt) {
        Game& g = *gp;
        if (!g.hero) return true;
        bool ending = g.forcePlatform;
        // At 0.02 a sixtieth the turn takes about 50 sixtieths. The clamp makes it end on exactly
        // 0 or 1, which the test at the end of this callback relies on.
        p->value = std::clamp(p->value + (ending ? -0.02 : 0.02) * dt, 0.0, 1.0);
        double pv = p->value;
        auto& hs = *g.hero->sprite;
        double h = g.hero->get_rotation();
        if (auto* s3 = dynamic_cast<Sprite3d*>(&hs); s3 && s3->obj) {
            // wrapAngle picks the shorter way round: from 3 to -pi the raw difference is -6.14,
            // but the hero turns by only 0.14. On the way back he keeps his heading.
            s3->obj->setRotate(0, 0, ending ? h : h + wrapAngle(flip - h) * pv);
            s3->obj->rotate(pv * M_PI / 2, 0, 0);
        }
        hs.set_z(z0 + 0.5 * pv);
        if (auto* cam = cameraOf(g)) {
            auto& t = *cam->target;
            t.z = hs.get_z() + 0.71 * (1 - pv);
            // The power makes the smoothing independent of the frame rate: two steps of 1 leave
            // 0.81 of the gap, as does one step of 2.
            double k = std::pow(0.9, dt);
            if (ending) {
                t.y = k * t.y + (1 - k) * hs.y;
                t.x = k * t.x + (1 - k) * hs.x;
            } else {
                // The target sits 1.5 tiles above the hero, the same offset endTurn gives the
                // scroll.
                t.y = k * t.y + (1 - k) * (hs.y - 1.5);
            }
            double a = a0 + pv * (a1 - a0), d = 21.5 + 4 * pv;
            cam->pos->y = t.y + d * std::cos(a);
            cam->pos->z = t.z + d * std::sin(a);
            // Past the vertical the picture must not flip over.
            if (!ending && a >= M_PI / 2) cam->up->x = 0, cam->up->y = -1, cam->up->z = 0, cam->up->w = 1;
        }
        // Progress has already moved off its starting end by now, so only the far end stops the
        // wait.
        if (pv != 0 && pv != 1) return false;
        self->endTurn(flip);
        return true;
    });
}

void Rotator::endTurn(double flip) {
    using namespace rotator_impl;
    Game& g = *game;
    // This reference keeps the removed hero readable: his position, height, life and heading are
    // copied to the new one below.
    rt::Ref<FighterBase> old = g.hero;
    old->remove();
    g.forcePlatform = !g.forcePlatform;
    if (g.scroll) g.scroll->lock = false;
    // Must come after the flag is flipped, since the flag decides between rewriting and restoring.
    switchCollisions();
    auto& os = *old->sprite;
    rt::Ref<FighterBase> hero;
    if (g.forcePlatform) {
        auto ph = rt::create<p::Hero>(os.x, os.y);
        auto* o3 = dynamic_cast<Sprite3d*>(&os);
        if (auto* n3 = dynamic_cast<Sprite3d*>(ph->sprite.get()); o3 && n3)
            if (auto c = o3->get_outlineColor()) n3->set_outlineColor(*c);
        // Heading and target are set to the same value, so no turning is left over for the new
        // hero.
        ph->set_rotation(flip);
        ph->targetRotation = flip;
        ph->life = old->life;
        hero = ph;
    } else {
        auto zh = rt::create<z::Hero>(os.x, os.y);
        zh->set_rotation(old->get_rotation());
        zh->targetRotation = old->get_rotation();
        if (auto* n3 = dynamic_cast<Sprite3d*>(zh->sprite.get())) n3->set_enableWeapon(true);
        zh->life = old->life;
        zh->sheatheTime = 300;
        hero = zh;
    }
    setHero(g, hero);
    hero->sprite->set_z(os.get_z());
    if (g.scroll) {
        g.scroll->follow = rt::Ref<Entity>(hero.get());
        g.scroll->toTarget();
        if (g.forcePlatform) g.scroll->y -= 1.5;
        g.scroll->update(0);
    }
    // Side view is finished here. For top-down, `changing` stays set until land brings the hero
    // down.
    if (g.forcePlatform) {
        hero->recalNearest();
        changing = false;
    } else {
        // The earlier lock was put on the hero who has just been removed, so the new one needs his
        // own while he falls.
        g.heroApi->setLock(true);
        double ground = g.level ? g.level->getHeight(hero->sprite->x, hero->sprite->y, hero->sprite->get_z()) : 0;
        // The lower of the two heights is taken, so he is never lifted: with ground at 4 and the
        // hero at 2, he lands at 2.
        land(std::min(ground, hero->sprite->get_z()));
    }
    colHero = false;
}

void Rotator::land(double q) {
    rt::Ref<Rotator> self(this);
    auto speed = makeCell(0.0);
    Game* gp = game;
    gp->event->waitUntil([self, gp, speed, q](double dt) {
        Game& g = *gp;
        if (!g.hero) return true;
        auto& hs = *g.hero->sprite;
        // The fall speeds up by 0.01 tiles per sixtieth, each sixtieth.
        speed->value += 0.01 * dt;
        hs.set_z(hs.get_z() - speed->value * dt);
        // A target of exactly -10 stands for the void. Clearing follow stops the camera and also
        // makes this branch run once, as the next frame finds no follow.
        if (q == -10 && hs.get_z() < -6 && g.scroll && g.scroll->follow) {
            g.scroll->follow = nullptr;
            if (g.env) g.env->goto_(rt::String("bright"), 0.5, [self] { self->respawn(); });
        }
        if (hs.get_z() >= q) return false;
        hs.set_z(q);
        // After a fall into the void the lock stays on. It keeps switchGravity out although
        // `changing` is cleared below, and respawn releases it.
        if (q != -10) {
            g.hero->recalNearest();
            if (g.heroApi) g.heroApi->setLock(false);
        }
        self->changing = false;
        return true;
    });
}

void Rotator::respawn() {
    Game& g = *game;
    if (!g.hero || !g.level) return;
    auto& hs = *g.hero->sprite;
    int32_t dir = 1;
    if (g.state && g.state->currentLevel == rt::String("Glitch")) {
        hs.set_x(g.state->heroX);
        hs.set_y(g.state->heroY);
        hs.set_z(g.state->heroZ);
        dir = g.state->heroDir.value_or(0);
    } else if (auto sp = g.level->getStartPoint(rt::String("start"))) {
        hs.set_x(sp->x);
        hs.set_y(sp->y);
        hs.set_z(g.level->getHeight(sp->x, sp->y, 1000));
    }
    hs.set_dir(dir);
    // The direction code holds column + 1 in its low two bits and row + 1 above them. Code 6 gives
    // (1, 0), heading 0, right; code 9 gives (0, 1), heading pi/2, down.
    double rot = std::atan2((dir >> 2) - 1, (dir & 3) - 1);
    g.hero->set_rotation(rot);
    g.hero->targetRotation = rot;
    if (g.scroll) {
        g.scroll->follow = rt::Ref<Entity>(g.hero.get());
        g.scroll->toTarget();
    }
    // The hero is freed only when the fade back has ended, or at once if there is no env to fade.
    if (g.env)
        g.env->goto_(rt::String(), 0.5, [gp = &g] {
            if (gp->heroApi) gp->heroApi->setLock(false);
        });
    else if (g.heroApi)
        g.heroApi->setLock(false);
}

void Rotator::switchCollisions() {
    auto* l = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!l || !l->collideTag) return;
    rt::String levelName = l->id();
    if (game->forcePlatform) {
        rotator::Saved s;
        s.level = levelName;
        s.width = l->width;
        s.height = l->height;
        // All three tables are copied before the rewrite, because it lowers both height tables in
        // place.
        s.tables.col = l->collideTag->cells;
        s.tables.heights = l->heights;
        s.tables.lowHeights = l->lowHeights;
        // The turn leaves the hero half a tile up, so 2.5 floors to his tile level, 2.
        int32_t v = rt::clampToInt(std::floor(game->hero ? game->hero->sprite->get_z() : 0));
        std::vector<map::CollideKind> extra = l->extraCollide ? l->extraCollide->cells : std::vector<map::CollideKind>();
        auto cells = rotator::rewrite(s.tables.col, extra, l->heights, l->lowHeights, l->width, v,
                                      [l](int32_t x, int32_t y) { return l->getHeight(x, y, 1000); });
        SAVE = std::move(s);
        l->collideTag->cells = std::move(cells);
    } else if (auto t = rotator::restoreFor(SAVE, levelName, l->width, l->height)) {
        l->collideTag->cells = t->col;
        l->heights = t->heights;
        l->lowHeights = t->lowHeights;
        SAVE.reset();
    }
    l->setCollide(0, 0, rt::String("Full"));
}

}  // namespace ent::active
