// The character's construction with its per-kind settings, its patrol along the level's `Patrol`
// triggers, its step (turning, falling, patrol, idles, blinking), its movement and hover height.
#include "ent/Npc.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "game/Game.h"
#include "ent/FighterBase.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h2d/Anim.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"

namespace ent {

std::function<double()> Npc::clock = [] { return rt::stamp(); };

namespace npc {
namespace {

bool oneOf(const rt::String& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == rt::String(n)) return true;
    return false;
}

// Changes an ASCII capital A to Z alone, so an empty string or one that starts with another
// character comes back as it was. "AvSora" gives "avSora".
rt::String lowerFirst(const rt::String& s) {
    std::string u = s.utf8();
    if (!u.empty() && u[0] >= 'A' && u[0] <= 'Z') u[0] = char(u[0] - 'A' + 'a');
    return rt::String(u);
}

// Wraps an angle difference into (-pi, pi], the remainder keeping the dividend's sign first.
double wrap(double d) {
    // fmod leaves a value strictly between -2π and 2π, so one correction is enough. For example 5
    // becomes 5 - 6.283 = -1.283, the short way round, and -3π first becomes -π and then π.
    d = std::fmod(d, 2 * M_PI);
    if (d > M_PI) d -= 2 * M_PI;
    if (d <= -M_PI) d += 2 * M_PI;
    return d;
}

}  // namespace
}  // namespace npc

QV_REFLECT(ent::Npc, "ent.Npc") {
    b.field("npcKind", &Npc::npcKind);
    b.field("patrol", &Npc::patrol);
    b.field("talking", &Npc::talking);
    b.field("zAcc", &Npc::zAcc);
    b.field("time", &Npc::time);
    b.field("autoTurn", &Npc::autoTurn);
    b.field("restoreRot", &Npc::restoreRot);
    b.field("patrolInv", &Npc::patrolInv);
    b.field("lastDialog", &Npc::lastDialog);
    b.field("allowGravity", &Npc::allowGravity);
    b.field("noRecal", &Npc::noRecal);
    b.field("card", &Npc::card);
    b.method("nextPatrol", &Npc::nextPatrol);
    b.method("playCards", &Npc::playCards);
}

Npc::Npc() = default;
Npc::~Npc() = default;

// Builds on the base construct, which must run before the first use of the sprite. Bounds may be
// set up to three times: by era and mode, again for a patrolling character, and last by kind, so
// the later blocks have to stay later.
void Npc::construct(const rt::String& kind, const rt::String& id_, const rt::String& card_, double x, double y) {
    using npc::oneOf;
    noRecal = restoreRot = patrolInv = false;
    autoTurn = true;
    lastDialog = zAcc = 0;
    // A random start phase for the sine in setZ, so that hovering characters placed together do
    // not bob in step.
    time = hxd::Math::random() * 100;
    Actionable::construct(EntityKind::npc(kind), x, y);
    id = id_.isNull() ? npc::lowerFirst(kind) : id_;
    npcKind = kind;
    card = card_;
    // 9 is the code for down, which matches the target rotation of π/2 set below.
    sprite->set_dir(9);
    sprite->set_currentSpeed(0);
    RestrictTime e = era();
    int mode = game ? game->mode : 0;
    if (e == RestrictTime::Futur) {
        initBounds(0.9, 0.9, 1.0, 2.0, true);
    } else if (e == RestrictTime::Present) {
        initBounds(0.8, 0.8, 0.8, 0.8);
        sprite->set_shadowY(-1);
    } else if (mode == Game::Platform) {
        initBounds(0.8, 0.6, 2.5, 2.5);
    } else {
        initBounds(0.8, 0.6, 0.8, 0.8);
    }
    if (e == RestrictTime::Futur) {
        // Both pointers are null for a 2D sprite, and the model steps below are then skipped.
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        h3d::scene::Object* obj = s3 ? s3->obj.get() : nullptr;
        if (kind == rt::String("Deza")) sprite->setScale(0.9);
        if (oneOf(kind, {"Npcgirl01", "Npcgirl02", "Npcgirl03"})) sprite->set_outlineColor(0);
        if (obj && kind == rt::String("Sweeper"))
            if (auto wand = obj->getObjectByName(rt::String("wand01"))) {
                // The wand is tied to the hand bone so that it moves with the animation.
                wand->set_follow(obj->getObjectByName(rt::String("Bone_weapon_hand02")));
                wand->scaleX *= 1.5, wand->scaleY *= 1.5, wand->scaleZ *= 1.5;
            }
        // The assignment in the condition is meant: the book is kept in the field, hidden here,
        // and shown again by play() during the reading animations.
        if (obj && kind == rt::String("Rariza"))
            if ((book = obj->getObjectByName(rt::String("Root_book")))) {
                book->set_follow(obj->getObjectByName(rt::String("Bone_weapon_world02")));
                book->set_visible(false);
            }
        // Runs after the scale of 0.9 above, so that the map's own size wins for Deza.
        if (game && game->level && game->level->id() == rt::String("WorldMap"))
            sprite->setScale(kind == rt::String("Deza") ? 0.45 : 0.5);
        if (obj) {
            std::vector<rt::Ref<h3d::mat::Material>> mats;
            obj->getMaterials(mats);
            // Without culling, both sides of the model's faces are drawn. A material may lack a
            // main pass, hence the test.
            for (auto& m : mats)
                if (m->mainPass()) m->mainPass()->set_culling(h3d::mat::Face::None);
        }
    }
    allowGravity = mode == Game::Platform || (game && game->forcePlatform);
    targetRotation = M_PI / 2;
    set_isCollide(mode == Game::TopDown);
    sprite->play(rt::String("stand"));
    // A random first frame keeps neighbours from idling in unison.
    if (is3D) sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
    if (!oneOf(kind, {"Deza", "Rariza", "Vadid"})) {
        // With no previous trigger this looks for a patrol under the spawn point, and finding none
        // leaves the character standing without reversing anything.
        nextPatrol(nullptr);
        if (patrol) {
            set_isCollide(false);
            if (e == RestrictTime::Present) initBounds(0.6, 0.6, 0.8, 0.8);
        }
    }
    // Per-kind finish: the first row that names the kind.
    if (oneOf(kind, {"Bushguy2", "PirateBoat"})) {
        sprite->removeShadow();
    } else if (oneOf(kind, {"AvSora", "CWomen10", "CWomen9", "Cherry", "GuardPresent", "Vadid", "Plum"})) {
        if (e == RestrictTime::Present && (mode == Game::TopDown || mode == Game::Brawler)) sprite->setShadow(14, 4);
    } else if (kind == rt::String("Fairy")) {
        sprite->setShadow(3, 3);
        set_isCollide(false);
    } else if (kind == rt::String("IceGardian")) {
        sprite->setShadow(14, 4);
    } else if (kind == rt::String("ManaTree")) {
        if (e == RestrictTime::Present) {
            // Without a game or its logic the tree counts as still cursed.
            bool cured = game && game->logic && game->logic->hasFlag(rt::String("manaTreeNoCurse"));
            sprite->play(rt::String(cured ? "stand" : "cursed"));
            sprite->removeShadow();
        }
        initBounds(0, 0, 2, 1, true);
        // Both edges move by the same 1.5, so the hit box shifts along y and keeps its height.
        hitBounds->yMin += 1.5, hitBounds->yMax += 1.5;
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) s3->ray = 8;
        sprite->set_y(sprite->y - 3);
    } else if (kind == rt::String("TipsTree")) {
        // The shadow choices belong to the 2D sprite; a 3D one gets its ray instead.
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()))
            s3->ray = 4;
        else if (e == RestrictTime::Past)
            sprite->removeShadow();
        else
            sprite->setShadow(24, 12);
        if (e == RestrictTime::Present) initBounds(1.5, 1.5, 1.5, 1.5);
        if (e == RestrictTime::Futur) collideBounds->set(-1.2, -1.2, 1.2, 1.2);
        sprite->play(rt::String("stand"));
    }
}

// The codes pack a unit step: (code & 3) - 1 is x and (code >> 2) - 1 is y. Right is 6, so x = 2 -
// 1 = 1 and y = 1 - 1 = 0; up is 1, so x = 0 and y = -1. update() unpacks them the same way, so
// the numbers cannot be changed here alone.
int32_t Npc::toDir(const rt::Value& d) {
    auto v = d.as<rt::EnumValue>();
    // The enum type is checked before the index is read, since another enum's value could carry
    // the same index. Null and foreign values give 0.
    if (!v || v->info != &rt::EnumLink<Direction>::info()) return 0;
    switch (Direction(v->index)) {
        case Direction::Left: return 4;
        case Direction::Right: return 6;
        case Direction::Up: return 1;
        case Direction::Down: return 9;
    }
    return 0;
}

// Takes the first matching trigger, in the level's order, that lies under the sprite. At a dead
// end the direction flips and the same trigger is walked back. With A leading into B, the end of B
// finds nothing new, so B is walked in reverse until its start touches A, and A follows, still in
// reverse.
void Npc::nextPatrol(const rt::Ref<map::Trigger>& previous) {
    patrol = nullptr;
    if (game && game->level)
        for (auto& t : game->level->triggers) {
            if (!t->hit(sprite->x, sprite->y)) continue;
            // A trigger with the previous one's rectangle counts as the previous one.
            if (previous && t->x == previous->x && t->y == previous->y && t->width == previous->width &&
                t->height == previous->height)
                continue;
            if (!t->is(Action::Patrol)) continue;
            patrol = t;
            break;
        }
    if (patrol || !previous) return;
    // Flipped before the hook runs, so the walk is already reversed when the script lets it
    // resume.
    patrolInv = !patrolInv;
    if (patrolEnd) {
        // The patrol stays null until the continuation is called, so update() does not walk
        // meanwhile. The captured references keep the character and the trigger available for that
        // later call.
        rt::Ref<Npc> self(this);
        rt::Ref<map::Trigger> prev = previous;
        patrolEnd([self, prev] { self->patrol = prev; });
    } else {
        patrol = previous;
    }
}

// Goes through the base's move unless the hero API has collisions switched off or noRecal is set;
// then the sprite is shifted directly. The result tells whether it moved, and the fall in update()
// takes false as having landed.
bool Npc::move(double dx, double dy) {
    bool collide = !game || !game->heroApi || game->heroApi->doCollide;
    if (collide && !noRecal) return Entity::move(dx, dy);
    if (dx == 0 && dy == 0) return false;
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    // While falling, zAcc is not zero and the height is left alone.
    if (zAcc == 0) setZ();
    return true;
}

// The base sets the height first and the hover is added on top. The Fairy floats 0.4 to 0.6 above
// it, the Sylve kinds 0 to 0.1.
void Npc::setZ() {
    Entity::setZ();
    if (npcKind == rt::String("Fairy"))
        sprite->set_z(sprite->get_z() + 0.5 + 0.1 * std::sin(0.1 * time));
    else if (npcKind == rt::String("Sylve") || npcKind == rt::String("SylveQueen"))
        sprite->set_z(sprite->get_z() + 0.05 * (1 + std::sin(0.05 * time)));
}

// Outside the Futur era the rotation jumps to its target. In it, the character turns by at most
// 0.2 per unit of dt the shorter way: from 3 to -3 the wrapped difference is 0.283, so it steps to
// 3.2 and then lands on -3 exactly, without swinging past it.
void Npc::turn(double dt) {
    if (era() != RestrictTime::Futur) {
        set_rotation(targetRotation);
        return;
    }
    double r = get_rotation();
    double d = npc::wrap(targetRotation - r);
    double step = 0.2 * dt;
    if (-step < d && d < step)
        set_rotation(targetRotation);
    else
        set_rotation(r + (d < 0 ? -step : step));
}

// turn() runs before the patrol picks a direction, so a new heading takes effect on the next
// update. Meeting the hero on patrol ends the update early, which also skips the hover, the idle
// talk and the blink.
void Npc::update(double dt) {
    Actionable::update(dt);
    time += dt;
    turn(dt);
    if (allowGravity) {
        zAcc += 0.025 * dt;
        if (game && (game->mode == Game::Platform || game->forcePlatform)) {
            // A long frame is split into whole steps so that one big drop cannot jump past a thin
            // floor. With dt = 3 there are three moves of zAcc each; with dt = 0.5 there is one
            // move of half zAcc.
            int n = int(dt);
            if (n == 0) n = 1;
            for (int i = 0; i < n; i++)
                if (!move(0, zAcc * dt / n)) {
                    zAcc = 0;
                    break;
                }
        } else {
            // Outside platform play the fall is along z, and the ground is at height 0.
            sprite->set_z(sprite->get_z() - zAcc * dt);
            if (sprite->get_z() < 0) {
                sprite->set_z(0);
                zAcc = 0;
            }
        }
    }
    if (patrol && !talking && !scriptLock) {
        double speed = sprite->globalSpeed, wait = 0;
        // A local reference, because the field is cleared on arrival while the trigger is still
        // needed to find the next one.
        rt::Ref<map::Trigger> t = patrol;
        if (t->is(Action::Patrol)) {
            int32_t dir = toDir(t->param(0));
            // Reversed paths swap the directions and skip the waits.
            if (patrolInv) dir = dir == 4 ? 6 : dir == 6 ? 4 : dir == 1 ? 9 : dir == 9 ? 1 : dir;
            sprite->set_dir(dir);
            // The same unpacking as the step below, turned into an angle: right gives 0, down π/2,
            // left π and up -π/2.
            targetRotation = std::atan2(double((dir >> 2) - 1), double((dir & 3) - 1));
            // The third parameter multiplies the sprite's own speed, and the second is the pause
            // at the end. Either may be missing.
            if (!t->param(2).isNull()) speed *= t->param(2).toFloat();
            if (!t->param(1).isNull() && !patrolInv) wait = t->param(1).toFloat();
        }
        int32_t f = sprite->dir;
        double x0 = sprite->x, y0 = sprite->y;
        double st = speed * dt * 0.03;
        move(((f & 3) - 1) * st, ((f >> 2) - 1) * st);
        // The step is undone and the patrol kept, so the character tries again next update and
        // walks on once the hero is out of the way.
        if (game && game->hero && collide(game->hero.get())) {
            sprite->set_x(x0);
            sprite->set_y(y0);
            play(rt::String("stand"));
            return;
        }
        bool keep = is3D && game && game->level && game->level->id() == rt::String("Capital") &&
                    sprite->get_currentAnim() == rt::String("move");
        if (!keep) {
            Sprite::PlayOptions o;
            // The animation speed is given relative to the sprite's own: with a global speed of 2
            // and a factor of 1.5, speed is 3 and the option 1.5. A global speed of 0 would
            // otherwise divide by zero.
            o.speed = sprite->globalSpeed != 0 ? speed / sprite->globalSpeed : speed;
            play(rt::String("move"), o);
        }
        bool arrived = false;
        // Each heading ends a little inside the trigger's far edge, and the position is clamped
        // there so that a long frame cannot overshoot. Walking right through a trigger at x = 10
        // with width 6 stops at 15.5. nextPatrol searches from this point, so the following
        // trigger has to cover it.
        if (f == 1 && sprite->y < t->y + 0.7) sprite->set_y(t->y + 0.7), arrived = true;
        if (f == 4 && sprite->x < t->x + 0.5) sprite->set_x(t->x + 0.5), arrived = true;
        if (f == 6 && sprite->x > t->x + t->width - 0.5) sprite->set_x(t->x + t->width - 0.5), arrived = true;
        if (f == 9 && sprite->y > t->y + t->height - 0.3) sprite->set_y(t->y + t->height - 0.3), arrived = true;
        if (arrived) {
            patrol = nullptr;
            if (wait == 0) {
                nextPatrol(t);
            } else {
                play(rt::String("stand"));
                rt::Ref<Npc> self(this);
                // The patrol is null during the pause, which keeps the character standing until
                // the timer looks for the next trigger.
                event->wait(wait, [self, t] { self->nextPatrol(t); });
            }
        }
    }
    // Refreshed on every update and not just on a move, or the hover would freeze while the
    // character stands.
    if (npc::oneOf(npcKind, {"Fairy", "Sylve", "SylveQueen"}) && !scriptLock) setZ();
    // About one update in a hundred starts the talk animation, and only from "stand", so nothing
    // else is interrupted.
    if (npcKind == rt::String("TipsTree") && era() != RestrictTime::Futur &&
        sprite->get_currentAnim() == rt::String("stand") && int(hxd::Math::random() * 100) == 0) {
        rt::Ref<Npc> self(this);
        Sprite::PlayOptions o;
        o.onEnd = [self] { self->play(rt::String("stand")); };
        play(rt::String("talk"), o);
    }
    double gdt = game && game->dt > 0 ? game->dt : 1;
    // Dividing by the frame time makes the chance grow with it, about 1% at dt = 1 and 2% at dt =
    // 2, so the blink rate does not depend on the frame rate. Hurt eyes stay as they are.
    if (hxd::Math::random() / gdt < 0.01 && sprite->eyes != rt::String("hurt")) {
        rt::String eyes = sprite->eyes;
        sprite->expr(rt::String(), rt::String("blink"), rt::String());
        rt::Ref<Npc> self(this);
        event->wait(0.1, [self, eyes] {
            // The old eyes come back only if the blink is still showing; an expression set in the
            // meantime is kept.
            if (self->sprite->eyes == rt::String("blink")) self->sprite->expr(rt::String(), eyes, rt::String());
        });
    }
}

// Times the book's visibility to the animation and then plays it through the base. "read" leaves
// the book out until "read_end" hides it; "emote_book" and "special_attack01" hide it themselves.
// Without a book model the call passes straight on.
void Npc::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    if (npcKind == rt::String("Rariza") && book) {
        rt::Ref<h3d::scene::Object> b = book;
        auto show = [b](bool v) { return [b, v] { b->set_visible(v); }; };
        std::string n = name.utf8();
        if (n == "emote_book") {
            event->wait(0.2, show(true));
            event->wait(2.8, show(false));
        } else if (n == "read") {
            event->wait(0.2, show(true));
        } else if (n == "read_end") {
            // The closing animation is forced to play once, whatever the caller asked for, with
            // options made up if none were given.
            if (!options) options = Sprite::PlayOptions{};
            options->loop = false;
            event->wait(0.7, show(false));
        } else if (n == "special_attack01") {
            b->set_visible(true);
            event->wait(2.0, show(false));
        }
    }
    Entity::play(name, options);
}

// These callbacks can capture references back to the character, so dropping them breaks cycles
// that would keep it alive.
void Npc::releaseCallbacks() {
    Actionable::releaseCallbacks();
    patrolEnd = nullptr;
    cardScript = nullptr;
}

}  // namespace ent
