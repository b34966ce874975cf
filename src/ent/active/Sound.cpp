// The sound emitter: its sound file, the distance rule of its loop and the one-shot "play".
#include "ent/active/Sound.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace ent::active {

QV_REFLECT(ent::active::Sound, "ent.active.Sound") {
    b.field("dist", &Sound::dist);
    b.field("chan", &Sound::chan);
    b.field("sfx", &Sound::sfx);
}

Sound::Sound() = default;
Sound::~Sound() = default;

// A null value gives the factor 1. The factor multiplies the distance, so a larger one shortens
// the range: 2 brings the 30-tile limit down to 15 tiles.
void Sound::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    dist = value.isNull() ? 1.0 : rt::fromValue<double>(value);
    persist = false;
    set_isCollide(false);
    setActive(true);
    auto loader = hxd::Res::get_loader();
    rt::String base = rt::String("sfxBank/env/") + id;
    rt::String ogg = base + rt::String(".ogg"), wav = base + rt::String(".wav");
    try {
        // The ".wav" path is loaded without a check of its own, so a sound with neither file
        // raises NotFound here.
        sfx = loader->loadCache<hxd::res::Sound>(loader->exists(ogg) ? ogg : wav);
    } catch (const rt::Error& e) {
        auto nf = e.as<hxd::fs::NotFound>();
        // Any other error goes on up. A missing file is traced and leaves `sfx` null, which
        // `update` and "play" both test before they start a sound.
        if (!nf) throw;
        rt::String level = game && game->state ? game->state->currentLevel : rt::String();
        rt::String period = game ? game->getTimeString() : rt::String();
        rt::trace(rt::Value(nf->toString() + rt::String(" in ") + level + rt::String(".") + period + rt::String(" [") +
                            rt::Value(x).toString() + rt::String(",") + rt::Value(y).toString() + rt::String("]")));
    }
    // The object needs no picture, but the sprite is still held: `heardDistance` reads the
    // emitter's position from it.
    sprite->remove();
}

// With no hero the result is far beyond the limit of 30, so the callers treat the sound as out of
// range. A hero 3 tiles across and 4 down at the same height, factor 1, gives 5, or 10 when
// doubled.
double Sound::heardDistance(bool doubled2d) {
    if (!game || !game->hero) return 1e9;
    Sprite& h = *game->hero->sprite;
    double dx = h.x - sprite->x, dy = h.y - sprite->y, dz = h.get_z() - sprite->get_z();
    double u = std::sqrt(dx * dx + dy * dy + dz * dz) * dist;
    if (doubled2d && era() != RestrictTime::Futur) u *= 2;
    return u;
}

// Falls in a straight line from 0.2 × the setting at u = 0 to 0.1 × at 15 and 0 at 30. Past 30 it
// would turn negative, so callers must check the range first.
double Sound::targetVolume(double u) {
    double s = GameProps::volume("sfxVolume");
    return (1 - u / 30) * 2 * s / 10;
}

void Sound::update(double dt) {
    Active::update(dt);
    double u = heardDistance(true);
    if (isActive() && u < 30) {
        if (!chan) {
            if (!sfx) return;
            // The loop starts silent and is eased up below, so it doesn't burst in when the hero
            // enters the range.
            chan = Sfx::play(sfx, this, 0, true);
            if (!chan) return;
        }
        double v = targetVolume(u);
        if (std::abs(chan->volume - v) > 0.01) {
            // The power of dt makes the easing independent of the frame rate: two steps of dt 1
            // keep 0.81 of the old volume, just as one step of dt 2 does.
            double k = std::pow(0.9, dt);
            chan->set_volume(v * (1 - k) + chan->volume * k);
        }
    } else if (chan) {
        // Out of range or inactive, the loop fades first and gives up its channel once it is below
        // 0.01.
        if (chan->volume < 0.01) {
            chan->stop();
            chan = nullptr;
        } else {
            chan->set_volume(chan->volume * std::pow(0.9, dt));
        }
    }
}

void Sound::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // Plays once whether or not the emitter is active. `onEnd` runs at once, so a script doesn't
    // wait for the sound to finish.
    if (name == rt::String("play")) {
        double u = heardDistance(false);
        if (u < 30 && sfx) Sfx::play(sfx, this, 1 - u / 30);
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Sound::remove() {
    Active::remove();
    if (chan) chan->stop();
    chan = nullptr;
}

void Sound::releaseCallbacks() {
    Active::releaseCallbacks();
    chan = nullptr;
}

}  // namespace ent::active
