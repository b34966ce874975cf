/*
 * Runs a two-phase boss fight built around teleports. Most attacks start from the Tp state: in
 * phase 1 the boss vanishes, then plays his special move or an action drawn from a bag, and below
 * half life he hands over to the level script. In phase 2 he reappears at random spots beside
 * clones of the same class, hovers in Aggro, and shoots or teleports again. A hit that lands sends
 * him back to Tp, and in phase 2 also kills the clones. The boss and his clones share the static
 * renos() list and the lights() layer, which the last one to be removed takes down.
 */
#include "ent/z/monsters/Reno.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/fx/Puff.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Reno, "ent.z.monsters.Reno") {
    b.field("ray", &Reno::ray);
    b.field("specialMove", &Reno::specialMove);
    b.field("phase", &Reno::phase);
    b.field("wait", &Reno::wait);
    b.field("slave", &Reno::slave);
    b.field("ax", &Reno::ax);
    b.field("ay", &Reno::ay);
    b.field("cx", &Reno::cx);
    b.field("cy", &Reno::cy);
    b.field("nb", &Reno::nb);
    b.field("synchronizedAttack", &Reno::synchronizedAttack);
    b.field("dz", &Reno::dz);
    b.method("duplicate", &Reno::duplicate);
    b.method("setActions", &Reno::setActions);
}

// One glow layer for the whole fight, held in a function static so that it outlives any single
// Reno; remove() clears it once the list is empty.
rt::Ref<h2d::Sprite>& Reno::lights() {
    static rt::Ref<h2d::Sprite> l;
    return l;
}

// Holds owning references in order of creation, boss first. A Reno stays alive through this list
// until remove() or die() erases him.
std::vector<rt::Ref<Reno>>& Reno::renos() {
    static std::vector<rt::Ref<Reno>> list;
    return list;
}

namespace reno_impl {

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

void sound(Entity* e, const char* path) { Sfx::playIfPresent(rt::String(path), e); }

}  // namespace reno_impl


// Pixels per cell, for placing h2d objects from sprite coordinates: at the fallback of 16, x =
// 10.5 becomes 168. The fallback also avoids a size of zero.
double Reno::cs() const {
    Game* g = game ? game : Game::inst.get();
    return g && g->level && g->level->cellSize > 0 ? g->level->cellSize : 16;
}

void Reno::construct(const rt::String& k, double x, double y, std::optional<bool> isSlave) {
    // A random start between -pi and pi keeps the hovering and the light pulse of several Renos
    // out of step.
    dz = hxd::Math::srand(1) * M_PI;
    actions.clear();
    synchronizedAttack = false;
    nb = 2;
    cx = 1.1;
    cy = 0.8;
    wait = 0;
    phase = 0;
    specialMove = false;
    ax = ay = 0;
    ray = 5;
    // Settled before Mob::construct, because isBoss() reads it and a virtual call from there must
    // get the right answer.
    slave = isSlave.value_or(false);
    Mob::construct(k, x, y);
    collideBounds->set(-0.3, -0.5, 0.3, 0);
    hitBounds->set(-0.3, -1.1, 0.3, 0);
    set_wkind(WeaponKind::WDefault);
    targetRotation = 0;
    Game* g = game ? game : Game::inst.get();
    if (g && g->level)
        for (auto& t : g->level->triggers)
            if (t->is(Action::BattleArea)) {
                area = t;
                break;
            }
    if (!area) {
        // Nothing of the monster stays behind the error: no gauge, no place in the lists.
        if (!slave && g && g->ui) g->ui->removeBossBar();
        // The base version is called on purpose: he has not joined renos() yet, so the list and
        // glow handling of Reno::remove() does not apply.
        Mob::remove();
        rt::throwError(rt::Value(rt::String("BattleArea not find")));
    }
    // The centre of the battle area, around which phase 2 picks its landing points.
    ax = area->x + area->width * 0.5;
    ay = area->y + area->height * 0.5;
    bolts.clear();
    // A clone skips the opening phases and roams within a wider radius, 8 instead of 5.
    if (slave) {
        phase = 2;
        ray = 8;
    } else {
        // A new boss drops entries left by an earlier fight, so he must be constructed before his
        // clones or they would vanish from the list.
        renos().clear();
        if (g && g->ui) g->ui->removeBossBar();  // "start" shows it
    }
    renos().push_back(rt::Ref<Reno>(this));
    set_state(MobState::Stand);
}

void Reno::set_wkind(WeaponKind k) {
    W = weapon(5, 0, 120, 0.3, 0.25, 0.7);
    wkind = k;
}

void Reno::initC() {
    Mob::initC();
    C.speed = 0.039;
    speed = 0.039;
    C.aggroSpeed = C.speed * 2.5;
}

// Clones do not count as the boss, whatever Mob says of their kind.
bool Reno::isBoss() { return !slave && Mob::isBoss(); }

// isCollide is false from the end of the vanishing animation to the end of the reappearing one, so
// he cannot be hit in between.
bool Reno::canBeHit() { return !scriptLock && isCollide && Mob::canBeHit(); }

void Reno::remove() {
    auto& list = renos();
    list.erase(std::remove(list.begin(), list.end(), rt::Ref<Reno>(this)), list.end());
    // The bolts are moved to a local list first, so a bolt that alters bolts while being removed
    // cannot upset the loop.
    auto spheres = bolts;
    bolts.clear();
    for (auto& s : spheres)
        if (!s->isRemoved()) s->remove();
    if (energyLight) energyLight->remove();
    energyLight = nullptr;
    if (chan) chan->stop();
    if (chanSpecial) chanSpecial->stop();
    chan = chanSpecial = nullptr;
    // The last Reno of the fight takes the fight's glow layer with him.
    if (list.empty() && lights()) {
        lights()->remove();
        lights() = nullptr;
    }
    Mob::remove();
}

void Reno::update(double dt) {
    Mob::update(dt);
    // Mob::update may have removed him, and the light and sprite must not be touched after that.
    if (isRemoved()) return;
    if (energyLight) {
        energyLight->set_x(sprite->x * cs());
        energyLight->set_y((sprite->y - 1) * cs());
        energyLight->set_visible(sprite->get_visible());
        // The pulse runs between 0.5 and 1 times the sprite's alpha, so the light fades with the
        // body.
        energyLight->alpha = sprite->get_alpha() * (std::abs(std::cos(dz) * 0.5) + 0.5);
    }
    Game* g = game ? game : Game::inst.get();
    bool collide = true;
    if (Game::Props) {
        rt::Value v = Game::Props->get(rt::String("collide"));
        // A missing "collide" property counts as true; the ring is lifted only when it is present
        // and not true.
        collide = v.isNull() || v.isTrue();
    }
    if (phase == 1 && collide && !bolts.empty() && g && g->hero && !g->hero->isRemoved()) {
        // The hero stays inside the ring.
        auto& s0 = *bolts.front();
        auto& h = *g->hero->sprite;
        // The ring is an ellipse centred on the first bolt's origin, with half axes a and b at 90%
        // of the bolts' ring. With ray 5, cx 1.1 and cy 0.8 they are 4.95 and 3.6.
        double a = ray * cx * 0.9, b = ray * cy * 0.9;
        double th = std::atan2(h.y - s0.oy, h.x - s0.ox);
        double d = std::hypot(h.x - s0.ox, h.y - s0.oy);
        // Distance from centre to ellipse in the hero's direction: a when he is straight to the
        // side, b when straight above or below. With a = 4.95, a hero 6 to the right is put back
        // at 4.95 on the same angle.
        double r = a * b / std::sqrt(b * b * std::cos(th) * std::cos(th) + a * a * std::sin(th) * std::sin(th));
        if (r < d) {
            h.x = s0.ox + r * std::cos(th);
            h.y = s0.oy + r * std::sin(th);
        }
    }
    if (phase == 2 && renos().size() > 1) {
        // Clones flicker between 0.5 and 1, the boss only between 0.85 and 1, which lets a
        // watchful player tell him apart. In game mode 0 the clones stay below 0.75 and the boss
        // does not flicker, so the difference is plainer.
        bool mode0 = g && g->state && g->state->gameMode.value_or(-1) == 0;
        if (slave)
            sprite->set_alpha(0.5 + hxd::Math::random() * (mode0 ? 0.25 : 0.5));
        else if (!mode0)
            sprite->set_alpha(0.85 + hxd::Math::random() * 0.15);
    }
}

void Reno::updateState(double dt) {
    if (scriptLock) return;
    // Iterates over a copy, since a bolt may leave the list during its own update.
    auto spheres = bolts;
    for (auto& s : spheres)
        if (!s->isRemoved()) s->update(dt);
    if (state.kind == MobState::Aggro) {
        // Aggro sets wait to 120, so the shot at a hero above or below opens after 40 units. A
        // hero level with him draws a shot at once, and with no shot he teleports when wait drops
        // below 0.
        wait -= dt;
        Game* g = game ? game : Game::inst.get();
        if (g && g->hero && !g->hero->isRemoved()) {
            orientTo(g->hero.get());
            auto& h = *g->hero->sprite;
            // As the fight was written: the second test alone fires at any distance, on screen or not.
            if ((wait < 80 && intoScreen() && getDistTo(g->hero.get()) < 6 && std::abs(h.x - sprite->x) < 1) ||
                std::abs(h.y - sprite->y) < 1)
                set_state(MobState::Bolt);
            else if (wait < 0)
                set_state(MobState::Tp);
        } else if (wait < 0) {
            set_state(MobState::Tp);
        }
        // The state is tested again because the branches above may have just left Aggro, and he
        // must not drift while shooting or teleporting.
        if (phase == 2 && state.kind == MobState::Aggro) updateFly(dt);
    }
    updateParts(dt);
}

void Reno::set_state(const MobState& s) {
    // Re-entering the current state does nothing, so an animation or timer is not started twice.
    // Dead is final, which makes late callbacks that ask for another state harmless.
    if (s.same(state) || state.kind == MobState::Dead) return;
    switch (s.kind) {
        case MobState::Stand: play(rt::String(phase == 2 ? "stance2" : "stand")); break;
        case MobState::Aggro:
            pt = nullptr;
            wait = 120;
            break;
        case MobState::Tp:
            // The state is stored before the enter method runs, here and in the cases below: that
            // method or its callbacks test state, and a later assignment would overwrite a state
            // they had set. In phases other than 1 and 2, Tp is only recorded.
            state = s;
            if (phase == 1)
                enterTp();
            else if (phase == 2)
                enterTp2();
            return;
        case MobState::Attack: state = s; enterAttack(); return;
        case MobState::Charge: state = s; enterCharge(); return;
        case MobState::Laugh: state = s; enterLaugh(); return;
        case MobState::Bolt: state = s; enterBolt(); return;
        case MobState::Special: state = s; enterSpecial(); return;
        default: Mob::set_state(s); return;
    }
    state = s;
}

// Draws without putting back, so the whole bag is used before setActions() fills it again; it must
// leave at least one entry. With three entries, a random 0.7 picks index 2. If a value occurs
// twice, only one copy is erased.
MobState::Kind Reno::drawAction() {
    if (actions.empty()) setActions();
    int32_t v = actions[size_t(hxd::Math::random() * double(actions.size()))];
    actions.erase(std::find(actions.begin(), actions.end(), v));
    return v == 0 ? MobState::Attack : v == 1 ? MobState::Charge : MobState::Laugh;
}

// Draws 0 to 3 until the result differs from the previous one, so no side comes up twice running.
// The old value is saved first because the loop overwrites lastId.
int32_t Reno::chooseSide() {
    int32_t before = lastId, side;
    do {
        side = int32_t(hxd::Math::random() * 4);
        lastId = side;
    } while (side == before);
    return side;
}

// Spreads n places two cells apart on both sides of x and leaves x itself free. For n = 4, m is 2
// and the offsets are -4, -2, 2 and 4; for n = 3 they are -4, -2 and 2, the odd one going left.
std::vector<double> Reno::cloneTargets(double x, int32_t n) {
    int32_t m = rt::clampToInt(std::ceil(n * 0.5));
    std::vector<double> out;
    for (int32_t i = 0; i < n; i++) out.push_back(x + 2 * i + 2 * (i >= m ? 1 : 0) - 2 * m);
    return out;
}

// Returns null when the level, the loader or the image is not available, so the puff is optional.
// With removeAtEnd false the caller has to remove the animation.
rt::Ref<h2d::Anim> Reno::teleportPuff(bool removeAtEnd) {
    Game* g = game ? game : Game::inst.get();
    auto loader = hxd::Res::get_loader();
    if (!g || !g->level || !g->level->root2d || !loader) return nullptr;
    auto img = loader->loadCacheIfExists<hxd::res::Image>(rt::String("present/fx/teleportPuff.png"));
    if (!img) return nullptr;
    auto frames = img->toTile()->split(7);
    for (auto& t : frames) {
        t->dx -= 24;
        t->dy -= 24;
    }
    auto a = rt::create<h2d::Anim>(frames, 30);
    a->loop = false;
    a->set_x(sprite->x * cs());
    a->set_y((sprite->y - 1) * cs());
    if (removeAtEnd) {
        // A raw pointer is enough, as the callback belongs to the animation itself; a counted
        // reference would form a cycle and keep it alive.
        h2d::Anim* raw = a.get();
        a->onAnimEnd = [raw] { raw->remove(); };
    }
    g->level->root2d->add(a, Const::LAYER_HERO - 1);
    return a;
}

void Reno::enterTp() {
    reno_impl::sound(this, "sfxBank/reno_tp.wav");
    rt::Ref<Reno> self(this);
    play(rt::String("tp"), reno_impl::opts(2, false, [self] {
             Reno& r = *self;
             if (r.state.kind == MobState::Dead) return;  // defeated while teleporting out: he stays shown
             r.sprite->set_visible(false);
             r.set_isCollide(false);
             r.play(rt::String("stance"));
             // The countdown sits in a shared cell because waitUntil calls the same closure
             // repeatedly until it returns true.
             auto cell = makeCell<double>(15);
             r.event->waitUntil([self, cell](double dt) {
                 Reno& r = *self;
                 // Something else, such as the script, has moved him on: the poll ends without
                 // choosing an action.
                 if (r.state.kind != MobState::Tp) return true;
                 // He stays hidden for about 15 units of dt, and longer while his weapons list is
                 // not empty.
                 if (cell->value >= 0 || (r.weapons && r.weapons->length() > 0)) {
                     cell->value -= dt;
                     return false;
                 }
                 Game* g = r.game ? r.game : Game::inst.get();
                 // Half of the life given in the data, not of the current life: with 20 there, the
                 // script takes over below 10.
                 if (r.life < cdb::member(r.data, "life").toInt() * 0.5) {
                     // The script takes the fight on; he stays hidden in Tp until it acts.
                     if (g && g->script && g->script->hasMethod(rt::String("on_renoPhase2")))
                         g->script->call(rt::String("on_renoPhase2"), {}, [] {});
                 } else if (r.specialMove) {
                     r.set_state(MobState::Special);
                 } else {
                     r.set_state(r.drawAction());
                 }
                 return true;
             });
         }));
    teleportPuff(true);
}

void Reno::enterTp2() {
    reno_impl::sound(this, "sfxBank/reno_tp.wav");
    // Read now because the animation's end hides the sprite; a Reno who was already hidden leaves
    // no puff.
    bool shown = sprite->get_visible();
    rt::Ref<Reno> self(this);
    play(rt::String("tp2"), reno_impl::opts(2, false, [self] {
             Reno& r = *self;
             if (r.state.kind == MobState::Dead) return;
             r.sprite->set_visible(false);
             r.set_isCollide(false);
             r.play(rt::String("stance2"));
             Game* g = r.game ? r.game : Game::inst.get();
             // Up to 101 tries for a spot at least 5 from the hero and 3 from the other Renos. If
             // none fits, the last one stands. The two axes use separate random radii, so spots
             // gather towards the centre but stay within ray on each axis.
             for (int i = 0; i <= 100; i++) {
                 double th = 2 * M_PI * hxd::Math::random();
                 r.sprite->x = r.ax + hxd::Math::random() * r.ray * std::cos(th);
                 r.sprite->y = r.ay + hxd::Math::random() * r.ray * std::sin(th);
                 bool heroNear = g && g->hero && r.getDistTo(g->hero.get()) < 5;
                 if (!heroNear && !r.nearClone(3)) break;
             }
             auto cell = makeCell<double>(15);
             r.event->waitUntil([self, cell](double dt) {
                 Reno& r = *self;
                 // Defeated while hidden: no reappearance, no new clones around the fallen boss.
                 if (r.state.kind == MobState::Dead) return true;
                 // During a synchronized attack a clone stops here, still hidden, and waits for
                 // the boss's loop below to send him into Charge.
                 if (r.slave && r.synchronizedAttack) return true;
                 if (cell->value >= 0 || (r.slave && r.weapons && r.weapons->length() > 0)) {
                     cell->value -= dt;
                     return false;
                 }
                 Game* g = r.game ? r.game : Game::inst.get();
                 if (g && g->hero) r.orientTo(g->hero.get());
                 auto& list = Reno::renos();
                 // The boss is alone, at first or after a hit killed his clones: he returns near
                 // the centre and makes new ones.
                 if (!r.slave && list.size() == 1) {
                     r.event->wait(0.3, [self] {
                         Reno& r = *self;
                         if (r.state.kind == MobState::Dead) return;
                         Game* g = r.game ? r.game : Game::inst.get();
                         // x is drawn once, within 1 of the centre for ray 5; only y, within 2.5,
                         // is drawn again while the hero is closer than 3.5.
                         r.sprite->x = r.ax + hxd::Math::srand(r.ray * 0.2);
                         for (int i = 0; i <= 100; i++) {
                             r.sprite->y = r.ay + hxd::Math::srand(r.ray * 0.5);
                             if (!(g && g->hero && r.getDistTo(g->hero.get()) < 3.5)) break;
                         }
                         r.targetRotation = M_PI / 2;
                         r.set_rotation(r.targetRotation);
                         r.respawn(15);
                         r.duplicate();
                     });
                 } else if (!r.slave && r.synchronizedAttack) {
                     // Takes the Renos from a copy in random order and starts them 0.3 apart:
                     // three of them charge at 0, 0.3 and 0.6. The real list stays whole.
                     auto copy = list;
                     for (size_t k = 0; !copy.empty(); k++) {
                         size_t i = size_t(hxd::Math::random() * double(copy.size()));
                         auto one = copy[i];
                         copy.erase(copy.begin() + long(i));
                         r.event->wait(0.3 * double(k), [one] {
                             one->set_state(MobState::Charge);
                             one->synchronizedAttack = false;
                         });
                     }
                 } else {
                     r.respawn(15);
                     bool mode0 = g && g->state && g->state->gameMode.value_or(-1) == 0;
                     r.event->wait(mode0 ? 0.8 : 0.5, [self] {
                         // A hit or a script may have changed his state during the wait, and Aggro
                         // must not replace it.
                         if (self->state.kind == MobState::Tp) self->set_state(MobState::Aggro);
                     });
                 }
                 return true;
             });
         }));
    if (shown) teleportPuff(true);
}

// Brings a hidden Reno back where his sprite stands. After the delay he becomes visible, but he
// collides, and so can be hit, only when the animation ends. onEnd, if given, replaces the return
// to the stance, so the caller must then choose the next animation.
void Reno::respawn(double steps, rt::Callback<void()> onEnd) {
    auto cell = makeCell<double>(steps);
    rt::Ref<Reno> self(this);
    event->waitUntil([self, cell, onEnd](double dt) {
        Reno& r = *self;
        if (r.state.kind == MobState::Dead) return true;
        if (cell->value >= 0 || (r.slave && r.weapons && r.weapons->length() > 0)) {
            cell->value -= dt;
            return false;
        }
        r.sprite->set_visible(true);
        reno_impl::sound(&r, "sfxBank/reno_tp.wav");
        const char* name = "untp_down";
        // The facing picks the animation, with down as the default, and phase 2 adds a "2": facing
        // left gives "untp_left2".
        switch (r.sprite->dir) {
            case 1: name = "untp_up"; break;
            case 4: name = "untp_left"; break;
            case 6: name = "untp_right"; break;
            default: break;
        }
        rt::String anim((std::string(name) + (r.phase == 2 ? "2" : "")).c_str());
        r.play(anim, reno_impl::opts(2, false, [self, onEnd] {
                   Reno& r = *self;
                   if (r.state.kind == MobState::Dead) return;
                   r.set_isCollide(true);
                   if (onEnd)
                       onEnd();
                   else
                       r.play(rt::String(r.phase == 2 ? "stance2" : "stance"));
               }));
        return true;
    });
}

void Reno::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    if (phase == 1) {
        if (state.kind == MobState::Special) return;
        // In phase 1 power damage costs no life and only makes him teleport.
        if (attacker && attacker->isKind(EntityKind::EPowerDamage)) {
            set_state(MobState::Tp);
            return;
        }
    }
    // A clone dies from any hit, without the hurt sequence.
    if (slave) {
        life = 0;
        set_state(MobState::Dead);
        return;
    }
    rt::Ref<Reno> self(this);
    hurtThen(attacker, w, [self] {
        Reno& r = *self;
        if (r.phase == 2) {
            // A copy is walked because a dying clone erases himself from renos(). With the clones
            // gone, the Tp that follows finds the boss alone and creates new ones.
            auto list = Reno::renos();
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if ((*it)->slave) (*it)->set_state(MobState::Dead);
        }
        r.set_state(MobState::Tp);
    });
    // Below a fifth of the data's life, nb rises from its starting 2 to 4: with 20, that is below
    // 4.
    if (phase == 2 && life < cdb::member(data, "life").toInt() * 0.2) nb = 4;
    // Makes the next phase 1 teleport end in Special instead of a drawn action.
    if (phase == 1 && state.kind != MobState::Special) specialMove = true;
}

void Reno::die() {
    if (chan) chan->stop();
    chan = nullptr;
    Game* g = game ? game : Game::inst.get();
    // A clone leaves with a puff and ends here, so the boss bar and the death event are left to
    // the boss. remove() repeats the erase, which then finds nothing.
    if (slave) {
        rt::create<ent::fx::Puff>(true, std::nullopt, std::nullopt, sprite->x, sprite->y - 0.5, sprite->get_z());
        auto& list = renos();
        list.erase(std::remove(list.begin(), list.end(), rt::Ref<Reno>(this)), list.end());
        remove();
        return;
    }
    auto list = renos();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->slave) (*it)->set_state(MobState::Dead);
    targetRotation = M_PI / 2;
    set_rotation(targetRotation);
    // Phase 3 switches off the ring and the flicker in update(), so the full alpha set below
    // lasts.
    phase = 3;
    // A struck-back bolt can find him hidden in a teleport: the defeat shows his body all the same.
    sprite->set_visible(true);
    play(rt::String("defeat"));
    if (g && g->ui) g->ui->removeBossBar();
    auto spheres = bolts;
    bolts.clear();
    for (auto& s : spheres)
        if (!s->isRemoved()) s->remove();
    sprite->set_alpha(1);
    if (onDieEvent) onDieEvent([] {});
}

void Reno::updateFly(double dt) {
    Game* g = game ? game : Game::inst.get();
    double gdt = g && g->dt > 0 ? g->dt : 1;
    // Dividing by the frame's dt makes the chance grow with frame length, 1% at dt 1 and 2% at dt
    // 2, so the pace does not depend on frame rate. A new target is drawn only when there is none
    // or it is nearly reached.
    if ((!pt || std::hypot(pt->x - sprite->x, pt->y - sprite->y) < 0.01) && hxd::Math::random() / gdt < 0.01) {
        // Picks one of four right-angled directions and a distance of 1 to 1.5 cells.
        double a = int32_t(hxd::Math::random() * 4) * M_PI / 2, l = 1 + hxd::Math::random() * 0.5;
        pt = rt::create<h2d::col::Point>(sprite->x + l * std::cos(a), sprite->y + l * std::sin(a));
    }
    // Covers 15% of the remaining way per unit of dt, so he slows on approach and never quite
    // arrives, hence the 0.01 tolerance above. A blocked move drops the target so that another can
    // be drawn.
    if (pt && !move((pt->x - sprite->x) * 0.15 * dt, (pt->y - sprite->y) * 0.15 * dt)) pt = nullptr;
    sprite->set_z(std::abs(std::sin(dz)) * 0.15);
    // dz also drives the light's pulse in update(), and one bob takes about 63 units (pi / 0.05).
    dz += dt * 0.05;
}

// Tests the other Renos, the boss included when a clone asks. He skips himself, as his own
// distance of 0 would make the test true every time.
bool Reno::nearClone(double dist) {
    for (auto& r : renos())
        if (r.get() != this && getDistTo(r.get()) < dist) return true;
    return false;
}

}  // namespace ent::z::monsters
