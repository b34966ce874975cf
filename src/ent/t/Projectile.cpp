// The tactics shot: kind by shooter, flight, one hit (or the Dalkin's catch), shake and settle, and
// the fire caster's napalm.
#include "ent/t/Projectile.h"

#include <algorithm>
#include <cmath>

#include "ent/t/Fighter.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_REFLECT(ent::t::Projectile, "ent.t.Projectile") {
    b.field("speed", &ent::t::Projectile::speed);
    b.field("hasZ", &ent::t::Projectile::hasZ);
}

namespace ent::t {

namespace tp = logic::tactics;

// The default covers the blade and also `Shot::None`, but `construct` throws on `None` before it
// asks for a kind.
ProjectileKind::Tag Projectile::kindOf(tp::Shot s) {
    switch (s) {
        case tp::Shot::Arrow: return ProjectileKind::PArrow;
        case tp::Shot::Arrow2: return ProjectileKind::PArrow2;
        case tp::Shot::Catapult: return ProjectileKind::PCatapult;
        case tp::Shot::Fireball: return ProjectileKind::PFireball;
        default: return ProjectileKind::PDezaTactics;
    }
}

namespace {

// A kind without a name gives an empty string, so the name rules can be asked about any entity.
std::string nameOf(const Entity& e) { return e.kind.name.isNull() ? std::string() : e.kind.name.utf8(); }

// The flight's state, shared by its steps.
struct Flight : rt::Object {
    // Held by reference because the target may already have left the game, as the great priest's
    // spot has, while its position is still read each frame.
    rt::Ref<Entity> target;
    // `unit` is the target as a fighter, null when the shot flies at a point. `bearer` is the
    // Dalkin, null when there is none.
    rt::Ref<Fighter> shooter, unit, bearer;
    rt::Callback<void()> completion;
    // `start` is the distance at launch and `heading` the fixed flight angle. `restX` and `restY`
    // are where the shaken unit settles, `shake` is the amplitude still left and `lift` the next
    // change of height on the arc.
    double offset = 0, start = 0, heading = 0, restX = 0, restY = 0, shake = 0.15, lift = 0.1;
    // Where the Dalkin stood before he stepped in front of the shot, so that he can go back.
    double bearerX = 0, bearerY = 0;
    bool hit = false, shielded = false, fire = false, pointTarget = false;
};

}  // namespace

// Sets up the flight and queues one step that runs every frame: fly, hit once, shake, settle. The
// object then lives through the references captured by that step, so the caller need not keep it.
void Projectile::construct(const rt::Ref<Entity>& target, const rt::Ref<Fighter>& shooter,
                           rt::Callback<void()> completion, double x, double y, double heightOffset) {
    hasZ = true;
    speed = 0.2;
    std::string sname = nameOf(*shooter);
    bool mob = shooter->kind.tag == EntityKind::EMob;
    auto shot = shooter->kind.tag == EntityKind::ENpc || mob ? tp::shotOf(sname.c_str(), !mob) : tp::Shot::None;
    // Thrown before the entity is constructed, so a shooter without a shot leaves no half-made
    // projectile in the game.
    if (shot == tp::Shot::None) rt::throwError(rt::Value(shooter->toString() + rt::String(" has no projectile")));
    hasZ = shot == tp::Shot::Catapult;
    Entity::construct(EntityKind::of(ProjectileKind{kindOf(shot), nullptr}), x, y + heightOffset);
    if (const char* s = tp::shotSound(shot)) sfx(s, this);
    auto f = rt::create<Flight>();
    f->target = target;
    f->shooter = shooter;
    f->completion = std::move(completion);
    f->offset = heightOffset;
    f->fire = tp::isFireCaster(sname.c_str()) && mob;
    f->pointTarget = target->kind.tag == EntityKind::ENull;
    // Anything other than an `ENull` target is cast to a fighter here.
    f->unit = f->pointTarget ? nullptr : rt::Ref<Fighter>(rt::classCast<Fighter>(target.get()));
    sprite->set_isLevelOver(true);
    double ax = target->sprite->x, ay = target->sprite->y + heightOffset;
    f->start = getDistTo(nullptr, ax, ay);
    sprite->set_z(hasZ ? 1.0 : 0.5);
    sprite->set_dir(shooter->sprite->dir);
    // Measured once, from the shooter. The shot flies straight and does not follow a target that
    // moves, although its distance is measured to the target's current place.
    f->heading = shooter->getAngTo(nullptr, ax, ay);
    if (mob && tp::isArcher(sname.c_str())) {
        auto o = tp::arrowOrientation(f->heading);
        // Without an animation in the answer the sprite keeps its sheet and rotation, and just the
        // vertical shift applies.
        if (o.anim) {
            sprite->play(rt::String(o.anim));
            sprite->set_rotation2D(o.rotation);
        }
        sprite->set_y(sprite->y + o.dy);
    } else if (f->fire) {
        auto o = tp::fireOrientation(f->heading);
        sprite->set_y(sprite->y + o.dy);
        sprite->set_rotation2D(o.rotation);
    }
    f->restX = target->sprite->x;
    f->restY = target->sprite->y;
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (ia) f->bearer = ia->getDalkin();
    // Decided at launch and not on arrival: a shield that changes during the flight makes no
    // difference to this shot. The distance is passed as 99 when the unit or the Dalkin is
    // missing.
    f->shielded = tp::shielded(bool(f->unit), f->unit && f->unit == f->bearer, f->unit && f->unit->pSide,
                               ia && ia->dalkinProtect, bool(f->bearer),
                               f->unit && f->bearer ? f->unit->getDistTo(f->bearer.get()) : 99, f->fire);
    rt::Ref<Projectile> self(this);
    rt::Ref<logic::TacticsIA> keepIa(ia);
    game->event->waitUntil([self, f, keepIa](double dt) {
        Projectile& p = *self;
        // Once the battle stops, the shot disappears and its completion is dropped, so no further
        // action is started.
        if (!logic::TacticsIA::running(keepIa.get())) {
            p.remove();
            return true;
        }
        // The target's height offset is added back, since the shot itself started raised by that
        // amount.
        auto aim = [&] { return p.getDistTo(nullptr, f->target->sprite->x, f->target->sprite->y + f->offset); };
        double d0 = aim();
        if (p.hasZ) {
            // The arc changes per frame, not per step.
            if (d0 > 0.5 * f->start) {
                // In the first half the climb shrinks by a tenth each frame: 0.1, 0.09, 0.081. In
                // the second half the same value is taken off and grows again.
                p.sprite->set_z(p.sprite->get_z() + f->lift);
                f->lift *= 0.9;
            } else {
                p.sprite->set_z(p.sprite->get_z() - f->lift);
                f->lift *= 1.1;
            }
        }
        p.sprite->set_x(p.sprite->x + std::cos(f->heading) * p.speed * dt);
        p.sprite->set_y(p.sprite->y + std::sin(f->heading) * p.speed * dt);
        double d1 = aim();
        // Arrival is either within half a cell or the first step on which the distance grows,
        // which catches a long step that jumps past the target. The shot keeps moving after the
        // hit, so without the `hit` flag the unit would be hurt again every frame.
        if ((d1 < 0.5 || d1 > d0) && !f->hit) {
            f->hit = true;
            if (f->shielded && f->unit) {
                auto& d = *f->bearer;
                f->bearerX = d.sprite->x, f->bearerY = d.sprite->y;
                d.setDir(hxd::Direction::from(f->shooter->sprite->x - d.sprite->x, f->shooter->sprite->y - d.sprite->y));
                // Read after `setDir`, since the code now points from the Dalkin to the shooter.
                // Its low two bits are x + 1 and the rest y + 1, so code 6 gives (+1, 0) and
                // places him half a cell to the right of the unit.
                int code = d.sprite->dir;
                d.sprite->set_x(f->unit->sprite->x + 0.5 * ((code & 3) - 1));
                d.sprite->set_y(f->unit->sprite->y + 0.5 * ((code >> 2) - 1));
                // The shake and the settling now centre on his new place instead of the target's.
                f->restX = d.sprite->x, f->restY = d.sprite->y;
                sfx("sfxBank/tactics/dalkinShield.ogg", &d);
                d.tHurt(f->shooter.get());
            } else if (f->unit) {
                f->unit->tHurt(f->shooter.get());
            }
        }
        if (!f->hit) return false;
        p.sprite->set_visible(false);
        bool caught = f->shielded && f->unit;
        // Null for a shot at a point. The shake time still runs down then, but nothing moves.
        Fighter* shaken = caught ? f->bearer.get() : f->unit.get();
        if (shaken) {
            // Each offset is taken from the rest position and not from the last shaken one, so the
            // unit does not drift.
            shaken->sprite->set_x(f->restX + hxd::Math::srand(f->shake));
            shaken->sprite->set_y(f->restY + hxd::Math::srand(f->shake));
        }
        // From 0.15 at 0.01 per frame unit, the shake lasts about 15 frame units. The floor at 0
        // keeps a long frame from giving a negative amplitude.
        f->shake = std::max(0.0, f->shake - 0.01 * dt);
        if (f->shake > 0) return false;
        Game* g = p.game;
        if (caught) {
            // A killed unit gets a full second before the game goes on, a surviving one half of
            // that.
            double delay = f->bearer->life <= 0 ? 1.0 : 0.5;
            g->event->wait(delay, [self, f] {
                auto& d = *f->bearer;
                d.sprite->set_x(f->restX);
                d.sprite->set_y(f->restY);
                self->remove();
                // He steps back to where he stood half a second later.
                d.game->event->wait(0.5, [f] {
                    f->bearer->sprite->set_x(f->bearerX);
                    f->bearer->sprite->set_y(f->bearerY);
                });
            });
            g->ui->playFame(f->completion, delay);
            return true;
        }
        double delay = f->unit && f->unit->life <= 0 ? 1.0 : 0.5;
        g->event->wait(delay, [self, f] {
            // The hit may have killed the unit, and it may have left the game during the delay.
            if (f->unit && !f->unit->isRemoved()) {
                f->unit->sprite->set_x(f->restX);
                f->unit->sprite->set_y(f->restY);
            }
            self->remove();
        });
        // The completion takes one of two ways: a fire caster's goes through `napalm`, which
        // passes it on after the burning, the others' straight to the fame display. Calling both
        // would end the action twice.
        if (f->fire)
            p.napalm(f->shooter, f->completion, f->pointTarget, f->restX, f->restY);
        else
            g->ui->playFame(f->completion, delay);
        return true;
    });
}

// Shows the fires for one second, burns the units on the burning cells, then passes on the
// completion at 1.5 seconds, when the damage has been dealt.
void Projectile::napalm(const rt::Ref<Fighter>& shooter, rt::Callback<void()> completion, bool pointTarget, double x,
                        double y) {
    sfx("sfxBank/fight/fireball_explode.wav", this);
    auto loader = hxd::Res::get_loader();
    rt::String path("past/tactics/fire.png");
    std::vector<rt::Ref<h2d::Tile>> frames;
    if (loader && loader->exists(path)) frames = loader->loadCache<hxd::res::Image>(path)->toTile()->split(3);
    auto& lv = *game->level;
    rt::Ref<logic::TacticsIA> ia(game->tacticsIA.get());
    rt::Ref<Projectile> self(this);
    // The fires stay on the level's cells (the bound is the level's size in cells).
    for (auto& c : tp::napalmCells(x, y, pointTarget, lv.width, lv.height)) {
        auto a = rt::create<h2d::Anim>(frames, 10);
        a->loop = true;
        a->setPos(16.0 * c.cx, 16.0 * c.cy);
        if (lv.root2d) lv.root2d->addChildAt(a, Const::LAYER_HERO + 1);
        sfx("sfxBank/tactics/fire_hit.wav", this);
        // One timer per cell, each holding its own animation. The fire is taken off the scene
        // before the battle check, so it does not stay behind when the battle has ended.
        game->event->wait(1.0, [ia, a, c, shooter] {
            a->remove();
            if (!logic::TacticsIA::running(ia.get()) || !c.burns) return;
            auto list = ia->fighters;  // a copy: a burnt unit may leave the list
            for (auto& u : list) {
                // A unit that died from the shot or left the game is not hurt again.
                if (u->isRemoved() || u->life <= 0) continue;
                // Units stand on the bottom edge of their cell, so a unit in row 6 has y = 7. The
                // comparison is exact; a surviving target was put back on its rest position half a
                // second earlier.
                if (u->get_px() != c.cx || u->sprite->y != c.cy + 1) continue;
                // Enemy and allied troops that cast fire themselves don't burn.
                if (u->kind.tag == EntityKind::EMob && tp::isFireCaster(nameOf(*u).c_str())) continue;
                u->tHurt(shooter.get());
            }
        });
    }
    Game* g = game;
    // The projectile has been removed by now, so the step captures the game and the controller and
    // not the shot.
    game->event->wait(1.5, [g, ia, completion] {
        if (logic::TacticsIA::running(ia.get())) g->ui->playFame(completion, 0.5);
    });
}

}  // namespace ent::t
