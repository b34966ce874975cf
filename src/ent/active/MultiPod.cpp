// Recording pods: samples of the hero, ghosts replaying them, the callbacks hung on them.
#include "ent/active/MultiPod.h"

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "ent/active/ObjectSound.h"
#include "ent/active/Particles.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "hxd/snd/Channel.h"
#include "logic/Script.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::MultiPod, "ent.active.MultiPod") {
    b.field("recordTime", &MultiPod::recordTime);
    b.field("parts", &MultiPod::parts);
}

MultiPod::MultiPod() = default;
MultiPod::~MultiPod() = default;

void MultiPod::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    persist = false;
    tempActiveFlag = false;
    playing.clear();
    sprite->set_x(sprite->x + 0.5);
    set_isCollide(false);
    boundsFromSprite();
    initDone = false;
    // The counted reference keeps the pod alive until the wait fires. Until then initDone is false
    // and activate plays no sound, so a pod switched on while the level is being set up stays
    // quiet.
    rt::Ref<MultiPod> self(this);
    event->wait(0.1, [self] { self->initDone = true; });
}

// Sets the state directly instead of going through Active::activate. Switching off is a full
// reset: the emitter stops, the ghosts go and a recording in progress is lost unless it was saved
// before.
void MultiPod::activate(bool a) {
    setActive(a);
    if (a) {
        // Made only when there is none, so switching on twice does not stack emitters.
        if (!parts) {
            auto opts = rt::create<rt::Anon>();
            auto set = [&](const char* k, rt::Value v) { opts->set(rt::String(k), v); };
            set("p", rt::Value(rt::String("glitch01")));
            set("z", rt::Value(-1)), set("g", rt::Value(-1)), set("ray", rt::Value(2.5)), set("power", rt::Value(0.5));
            set("life", rt::Value(0.1)), set("emit", rt::Value(0.4)), set("angle", rt::Value(0)), set("size", rt::Value(0.35));
            // The particle image is read only by a 3D emitter.
            if (!is3D) opts->remove(rt::String("p"));
            parts = rt::create<Particles>(rt::String("Particles"), rt::String(), rt::Value(opts), sprite->x, sprite->y);
        }
        play(rt::String("active"));
        if (initDone) playSound(this, "sfxBank/activePod.wav");
        return;
    }
    if (parts) {
        parts->stop();
        parts = nullptr;
    }
    if (is3D) {
        // The position is read first because the sprite is removed and init() runs before it is
        // put back.
        double x = sprite->x, y = sprite->y, z = sprite->get_z();
        sprite->remove();
        init();
        sprite->set_x(x), sprite->set_y(y), sprite->set_z(z);
    }
    if (initDone) playSound(this, "sfxBank/activePod.wav");
    for (auto& p : playing) p.e->remove();
    playing.clear();
    record = nullptr;
}

// Moves one ghost along its recording. cur ends on the first sample still ahead, or on the last
// one. With samples at 0, 1 and 2 and p.t at 1.5, cur stops at 2 and the ghost is drawn halfway
// between samples 1 and 2.
void MultiPod::replay(Playback& p, double dt) {
    Npc& ghost = *p.e;
    // A true scriptValue or a hidden sprite pauses the ghost: its time stands still, and it
    // resumes from the same point.
    if (rt::Value(ghost.scriptValue).isTrue() || !ghost.sprite->get_visible()) return;
    p.t += dt;
    const auto& r = *p.r;
    // A loop, since one long step may pass several samples and the callbacks of each passed one
    // must run.
    while (p.cur + 1 < r.size() && p.t >= r[p.cur].t) {
        for (auto& cb : r[p.cur].ev)
            if (game && game->script) game->script->callVal(cb, {}, [] {});
        p.cur++;
    }
    const Sample& next = r[p.cur];
    if (auto* s3 = dynamic_cast<Sprite3d*>(ghost.sprite.get()); s3 && s3->enableWeapon != next.wp)
        s3->set_enableWeapon(next.wp);
    // Holds the ghost at the end of its recording. The test on cur also keeps the other branch
    // from reading before the first sample.
    if (p.t >= next.t || p.cur == 0) {
        ghost.sprite->set_x(next.x);
        ghost.sprite->set_y(next.y);
        ghost.play(rt::String("stand"));
    } else {
        const Sample& prev = r[p.cur - 1];
        // The divisor is positive: the loop passed prev, so prev.t <= p.t, and this branch has p.t
        // < next.t.
        double f = (p.t - prev.t) / (next.t - prev.t);
        ghost.sprite->set_x(prev.x + f * (next.x - prev.x));
        ghost.sprite->set_y(prev.y + f * (next.y - prev.y));
        ghost.play(prev.anim);
    }
    ghost.targetRotation = next.r;
}

void MultiPod::update(double dt) {
    Active::update(dt);
    // While the hero is dead neither samples nor time are added, so a recording has no gap there.
    // Each sample is stamped before the time advances, so the first has t 0.
    if (record && game && game->hero && !(game->heroApi && game->heroApi->isDead())) {
        Sample s;
        Sprite& hs = *game->hero->sprite;
        s.x = hs.x, s.y = hs.y, s.r = game->hero->targetRotation, s.t = recordTime;
        auto* s3 = dynamic_cast<Sprite3d*>(&hs);
        s.wp = s3 && s3->enableWeapon;
        s.anim = hs.get_currentAnim();
        record->push_back(std::move(s));
        recordTime += dt;
    }
    auto copy = playing;  // a callback may save or clear recordings
    for (auto& p : copy) replay(p, dt);
    // The progress was made on the copies, so it is written back, but only to slots that still
    // hold the same ghost.
    for (size_t i = 0; i < playing.size() && i < copy.size(); i++)
        if (playing[i].e == copy[i].e) playing[i] = copy[i];
}

void MultiPod::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("record")) {
        recordTime = 0;
        record = std::make_shared<std::vector<Sample>>();
    } else if (name == rt::String("recordEvent")) {
        // The callback joins the latest sample; before the first update of a recording there is
        // none, and the call has no effect.
        if (record && !record->empty()) record->back().ev.push_back(args);
    } else if (name == rt::String("saveRecord")) {
        if (record && !record->empty()) {
            const Sample& first = record->front();
            auto ghost = rt::create<Npc>(rt::String("Hero"), rt::String(), rt::String(), first.x, first.y);
            ghost->set_isCollide(false);
            // Darkens the ghost to 70 percent to tell it from the hero.
            if (auto c = ghost->sprite->get_color()) c->x *= 0.7, c->y *= 0.7, c->z *= 0.7;
            playing.push_back(Playback{0, ghost, 0, record});
        }
        record = nullptr;
        // Every ghost restarts together with the new one, which keeps them in step; clearing
        // scriptValue releases those that were paused.
        for (auto& p : playing) {
            p.cur = 0, p.t = 0;
            p.e->scriptValue = rt::Value();
        }
        int32_t n = args.toInt();
        // args is the number of ghosts to keep, and the oldest go first: with three ghosts and 2,
        // the first is removed. Zero or less removes them all.
        while (int32_t(playing.size()) > std::max(n, 0)) {
            playing.front().e->remove();
            playing.erase(playing.begin());
        }
    } else if (name == rt::String("show")) {
        for (auto& p : playing) p.e->sprite->set_visible(valueFlag(args));
    } else {
        Active::scriptSpecial(name, args, onEnd);
        return;
    }
    if (onEnd) onEnd();
}

void MultiPod::releaseCallbacks() {
    Active::releaseCallbacks();
    // The samples hold script callbacks and are shared between record and the playbacks, so both
    // must let go for the callbacks to be freed.
    playing.clear();
    record = nullptr;
    parts = nullptr;
}

}  // namespace ent::active
