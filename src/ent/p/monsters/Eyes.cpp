/*
 * Runs two platform monsters, one driven by states and one by timers and distance. EyeBlob's
 * updateState measures how far the hero is and picks a state; set_state starts the matching
 * animation and, for an attack, queues a poll that lands the blow near the animation's end.
 * BigEye's update aims an iris bitmap and starts an eyelid animation, both drawn on the level's 2D
 * root instead of the monster's own sprite. They are therefore placed, added and removed by hand
 * along with the monster, and stay null where they could not be built, so the methods test them
 * before use.
 */
#include "ent/p/monsters/Eyes.h"

#include <cmath>

#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::EyeBlob, "ent.p.monsters.EyeBlob") {}
QV_REFLECT(ent::p::monsters::BigEye, "ent.p.monsters.BigEye") {
    b.field("ox", &BigEye::ox);
    b.field("oy", &BigEye::oy);
    b.field("time", &BigEye::time);
    b.field("max", &BigEye::max);
}

// ---------------------------------------------------------------- eye blob

void EyeBlob::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    initBounds(1.8, 1.8, 1.3, 1.3);
    // y grows downward, so taking 2 from both edges lifts the hit box without changing its height.
    hitBounds->yMin -= 2;
    hitBounds->yMax -= 2;
    set_wkind(WeaponKind::WDefault);
}

void EyeBlob::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(4, 0, 80, 0.2, 0.3, 0.1)); }

void EyeBlob::initC() {
    Mob::initC();
    C.speed = speed = 0.05;
    C.aggroSpeed = 0.05;
    C.aggroDist = 18;
}

void EyeBlob::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // The state stays Attack until the endattack animation hands over to Stand, so blows are
    // dropped during the recovery as well as the slam.
    if (state == MobState::Attack) return;
    Mob::hurt(attacker, weapon, extra);
}

void EyeBlob::updateAggro(double dt) {
    if (!moveLock) move((sprite->dir == 6 ? 1 : -1) * C.aggroSpeed * dt, 0);
}

MobState EyeBlob::set_state(MobState s) {
    // Asking for the current state again does nothing, which keeps an attack from restarting and
    // queueing a second blow.
    if (s == state) return s;
    EyeBlob* self = this;
    switch (s) {
        case MobState::Stand: {
            Sprite::PlayOptions o;
            o.speed = 0.8;
            play(rt::String("stand"), o);
            break;
        }
        case MobState::Aggro: play(rt::String("move")); break;
        case MobState::Attack:
            sfx(this, "sfxBank/mobs/default_attack.wav");
            play(rt::String("attack"), once(1, [self] {
                self->event->wait(0.3, [self] {
                    self->play(rt::String("endattack"), once(1, [self] { self->set_state(MobState::Stand); }));
                });
            }));
            // Returning true ends the poll. It gives up once the state has left Attack, so an
            // interrupted slam does no harm; otherwise it waits for 90% of the frames, which with
            // 20 frames means going past frame 18.
            event->waitUntil([self](double) {
                if (self->state != MobState::Attack) return true;
                if (self->sprite->get_currentFrame() <= 0.9 * self->sprite->get_frameCount()) return false;
                if (self->game && self->game->scroll) self->game->scroll->shake(rt::Ref<Entity>(self), 0.5, 0.5);
                Entity* h = heroEntity(*self);
                // The slam spares a hero who cannot be hit (blinking after a blow).
                if (h && self->game->hero->canBeHit() && std::abs(h->sprite->x - self->sprite->x) < 4.5 &&
                    std::abs(h->sprite->y - self->sprite->y) < 2) {
                    rt::Ref<FighterBase> hero = self->game->hero;
                    hero->hurt(self, self->W);
                }
                return true;
            });
            break;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void EyeBlob::updateState(double dt) {
    Entity* h = heroEntity(*this);
    if (!h) return;
    double dx = std::abs(h->sprite->x - sprite->x), dy = std::abs(h->sprite->y - sprite->y);
    Sprite::PlayOptions slow;
    slow.speed = 0.8;
    if (state == MobState::Stand) {
        // Height matters only for waking: once in Aggro the blob goes back to Stand on horizontal
        // distance alone.
        if (dy < 3 && dx < C.aggroDist) set_state(MobState::Aggro);
    } else if (state == MobState::Aggro) {
        if (dx > 18) {
            set_state(MobState::Stand);
        } else if (dx < 3.5) {
            play(rt::String("stand"), slow);
            if (canAttack(3.5)) set_state(MobState::Attack);
        } else {
            targetRotation = h->sprite->x < sprite->x ? M_PI : 0;
            // Walking needs free space just above foot level and solid ground 0.8 below it, both
            // four tiles ahead. Facing right at x 10 it probes x 14, so it halts well short of a
            // wall or a ledge.
            double g = sprite->dir == 6 ? 4 : -4;
            if (!solid(*this, sprite->x + g, sprite->y - 0.1) && solid(*this, sprite->x + g, sprite->y + 0.8)) {
                play(rt::String("move"));
                updateAggro(dt);
            } else {
                play(rt::String("stand"), slow);
            }
        }
    }
}

void EyeBlob::update(double dt) {
    // This reference keeps the blob alive if the base step removes it, so isRemoved can still be
    // asked.
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- big eye

void BigEye::construct(const rt::String& k, double x, double y) {
    max = 10;
    ox = oy = time = 0;
    Mob::construct(k, x, y);
    set_isCollide(false);
    collideBounds->set(0, 0, 0, 0);
    hitBounds->set(0, 0, 0, 0);
    sprite->under();
    play(rt::String("opened"));
    static const rt::String path("platform/present/objects/eyelid.png");
    auto loader = hxd::Res::get_loader();
    // From here on only pictures are built. In 3D, or without a 2D root or the image, the eye
    // still updates but has nothing to move or close.
    if (is3D || !game || !game->level || !game->level->root2d || !loader || !loader->exists(path)) return;
    auto sheet = loader->loadCache<hxd::res::Image>(path)->toTile();
    double c = cellOf(*this);
    iris = rt::create<h2d::Bitmap>(sheet->sub(0, 64, 16, 16, -8, -8));
    // The rest position turns tiles into pixels: with 16-pixel cells, a sprite at (10, 5) puts the
    // iris at (156, 64).
    ox = sprite->x * c - 4;
    oy = sprite->y * c - 16;
    iris->setPos(ox, oy);
    game->level->root2d->addChildAt(iris, Const::LAYER_HERO - 1);
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int i = 0; i < 6; i++) frames.push_back(sheet->sub(i * 32, 32, 32, 32, -16, -32));
    eyelid = rt::create<h2d::Anim>(frames, 0);
    eyelid->loop = true;
    eyelid->setPos(sprite->x * c, sprite->y * c);
    eyelid->set_visible(false);
    // A raw pointer, because a counted reference captured in the animation's own callback would
    // keep the animation alive forever.
    h2d::Anim* lid = eyelid.get();
    // Stops, rewinds and hides the lid at the end of a pass, so the next wink starts at the first
    // frame.
    eyelid->onAnimEnd = [lid] {
        lid->speed = 0;
        lid->set_currentFrame(0);
        lid->set_visible(false);
    };
    game->level->root2d->addChildAt(eyelid, Const::LAYER_HERO - 1);
}

void BigEye::look(double a, double r) {
    if (!iris) return;
    // The reach is 5 pixels across and 4 down. Truncating the doubled offset gives the half
    // pixels: r 0.75 at angle 0 gives 7.5, then 7, then 3.5.
    iris->setPos(ox + std::trunc(2 * 5 * r * std::cos(a)) / 2, oy + std::trunc(2 * 4 * r * std::sin(a)) / 2);
}

void BigEye::wink() {
    if (!eyelid) return;
    eyelid->set_visible(true);
    eyelid->speed = 30;
}

void BigEye::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    time -= dt;
    if (Entity* h = heroEntity(*this)) {
        double tx = h->sprite->x, ty = h->sprite->y - 1;
        double d = getDistTo(nullptr, tx, ty);
        if (d < max) {
            // The iris sits at half reach for a hero at distance 0 and nears full reach at the
            // edge of the range: d 5 with max 10 gives 0.75. Widening the range afterwards means a
            // hero noticed within 10 is followed out to 20.
            look(getAngTo(nullptr, tx, ty), 0.5 + 0.5 * d / max);
            max = 20;
        } else if (time < 0) {
            double a = srnd(M_PI);
            look(a, 0.5 + 0.5 * rnd());
            time = 20 + rnd() * 80;
            max = 10;
        }
    }
    // A visible lid means a wink is still running, so a new one waits for it to end.
    if (eyelid && !eyelid->visible && chance(*this, 0.01)) wink();
}

void BigEye::remove() {
    // The iris and the eyelid leave with their eye (and come back with it).
    if (iris) iris->remove();
    if (eyelid) eyelid->remove();
    Mob::remove();
}

void BigEye::add() {
    Mob::add();
    if (!game || !game->level || !game->level->root2d) return;
    if (iris) game->level->root2d->addChildAt(iris, Const::LAYER_HERO - 1);
    if (eyelid) game->level->root2d->addChildAt(eyelid, Const::LAYER_HERO - 1);
}

}  // namespace ent::p::monsters
