// The time switch: the target from the value, the set-up by era, the 90 % trigger with its step
// off, and the pixelated change of period on the game's queue, with the 3D camera's swing.
#include "ent/active/TimeSwitch.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ActiveKit.h"
#include "ent/active/PixelateShader.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/filter/Shader.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/UVScroll.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace timeswitch_impl {
namespace {

// The names must match the spelling used in the switch's value, since `targetOf` compares them
// letter by letter.
const char* eraName(RestrictTime e) {
    switch (e) {
        case RestrictTime::Past: return "Past";
        case RestrictTime::Present: return "Present";
        default: return "Futur";
    }
}

// Changes ASCII letters and leaves the other bytes alone, so UTF-8 text stays intact.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

double area(const h2d::col::Bounds& b) {
    double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    return w > 0 && h > 0 ? w * h : 0;
}

// In the third era the camera rises from behind the hero to look down on it as t grows (0 to 1).
void swingCamera(Game* g, double t) {
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g->s3d.get());
    h3d::Camera* c = scene ? scene->camera.get() : nullptr;
    if (!c || !g->hero) return;
    Sprite& h = *g->hero->sprite;
    // k grows from 1 to 1.45. At t = 0 the camera stands 15 tiles behind the hero and 20 above; by
    // t = 0.5 the distance behind has shrunk to 0.5 and the height is 24.5, and from there it just
    // rises, to 29 at t = 1.
    double z = h.get_z(), k = 1 + t * 0.45;
    c->target->set(h.x, h.y, z + 0.71, 1);
    c->pos->set(h.x, h.y + 0.5 + k * std::max(0.0, 1 - 2 * t) * 14.5, k * 20 + z, 1);
}

// Null when there is no 3D scene or its renderer is of another type; callers test for it.
map::fx::Composite* composite(Game* g) {
    auto* scene3d = dynamic_cast<h3d::scene::Scene*>(g->s3d.get());
    return scene3d ? dynamic_cast<map::fx::Composite*>(scene3d->renderer.get()) : nullptr;
}

}  // namespace
}  // namespace timeswitch_impl

QV_REFLECT(ent::active::TimeSwitch, "ent.active.TimeSwitch") {
}

// Cuts the current era's name off the front or, failing that, off the end, and reads the rest as
// the target. "PastPresent" leads to the present when read in the past and to the past when read
// in the present.
std::optional<int32_t> TimeSwitch::targetOf(const rt::Value& v, const rt::String& era) {
    using namespace timeswitch_impl;
    if (v.isNull()) return std::nullopt;
    std::string s = v.isString() ? v.asString().utf8() : v.toString().utf8(), n = era.utf8();
    std::string name;
    if (s.rfind(n, 0) == 0)
        name = s.substr(n.size());
    else if (s.size() >= n.size() && s.compare(s.size() - n.size(), n.size(), n) == 0)
        name = s.substr(0, s.size() - n.size());
    else
        return std::nullopt;
    // A remainder that is no period's name gives a switch without a target, not an error while the
    // level is built.
    try {
        return Game::timeFromString(rt::String(lower(name)));
    } catch (const rt::Error&) {
        return std::nullopt;
    }
}

void TimeSwitch::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    using namespace timeswitch_impl;
    // Unset means that the overlap with the hero has not been measured yet; `update` relies on
    // this to skip its first reading.
    heroWalk.reset();
    Active::construct(kind, x, y, id_, value);
    RestrictTime e = era();
    timeTarget = targetOf(value, rt::String(eraName(e)));
    if (e == RestrictTime::Futur) {
        // A way back to the past or the present scrolls its pad's picture.
        bool back = timeTarget && (*timeTarget == 0 || *timeTarget == 1);
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        if (auto tex = kit::texture(back ? "futur/objects/timeSwitch/texture2.jpg" : "futur/objects/timeSwitch/texture.jpg"); tex && s3 && s3->obj) {
            // The scroll shader added below moves the picture's coordinates past its edge, so the
            // texture has to repeat.
            if (back) tex->set_wrap(h3d::mat::Wrap::Repeat);
            s3->setTexture(tex);
        }
        if (back && s3)
            for (auto* m : s3->getMeshes())
                if (m->material) m->material->mainPass()->addShader(rt::create<h3d::shader::UVScroll>(0.0, -0.5));
        sprite->set_z(sprite->get_z() - 0.06);
    } else {
        // 3 stands for no target and ends up at the "off" animation.
        int t = timeTarget.value_or(3);
        play(rt::String(t == 0 ? "past" : t == 1 ? "present" : t == 2 ? "futur" : "off"));
    }
    set_isCollide(false);
    sprite->under();
    initBounds(1, 1, 1, 1, e == RestrictTime::Futur);
    // In the third era the whole pad moves by half a tile; in the others the picture stays and
    // just the collision box shifts by 0.1.
    if (e == RestrictTime::Futur)
        sprite->set_y(sprite->y - 0.5);
    else
        collideBounds->yMin -= 0.1, collideBounds->yMax -= 0.1;
}

// Fires on the change from not covered to covered, not on the state itself. A hero who starts on
// the pad, as after a change of period on the same spot, must step off first; otherwise the pad
// would send the hero straight back.
void TimeSwitch::update(double dt) {
    using namespace timeswitch_impl;
    Active::update(dt);
    if (!game || !game->hero || !timeTarget) return;
    // Nothing is measured during a lock, so the first contact test waits until the change that
    // brought the hero here has run out.
    if (game->heroApi && game->heroApi->isLocked()) return;
    Entity* hero = game->hero.get();
    if (!waitOut) waitOut = hero->collide(this);
    if (*waitOut) {
        if (hero->collide(this)) return;
        waitOut = false;
    }
    // Both boxes are relative to their own sprites; dx and dy bring the pad's box into the hero's
    // frame.
    double dx = sprite->x - hero->sprite->x, dy = sprite->y - hero->sprite->y;
    const h2d::col::Bounds& b = *collideBounds;
    const h2d::col::Bounds& hb = *hero->collideBounds;
    double w = std::min(b.xMax + dx, hb.xMax) - std::max(b.xMin + dx, hb.xMin);
    double h = std::min(b.yMax + dy, hb.yMax) - std::max(b.yMin + dy, hb.yMin);
    double inter = w > 0 && h > 0 ? w * h : 0;
    // The share is taken of the hero's box, not the pad's: a box of 0.5 by 0.5 has to overlap by
    // 0.225 of its 0.25.
    bool on = inter >= 0.9 * area(hb);
    if (heroWalk == on) return;
    std::optional<bool> old = heroWalk;
    heroWalk = on;
    // The first reading is stored without effect, and stepping off just rearms the pad.
    if (!old || !on) return;
    startChange(game, *timeTarget, this);
}

// `from` serves just as the source of the sound. The queued step holds the game and the target but
// not the pad, so it can outlive the level the pad belongs to.
void TimeSwitch::startChange(Game* g, int32_t target, Entity* from) {
    using namespace timeswitch_impl;
    if (g->heroApi) g->heroApi->setLock(true);
    auto loader = hxd::Res::get_loader();
    rt::String p("sfxBank/changeTime.wav");
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), from);
    if (g->hero) g->hero->sprite->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0, 0));
    auto shader = rt::create<PixelateShader>();
    // A screen size of 0 is raised to 1 to keep the divisions finite.
    double W = std::max(1, Game::screenWidth()), H = std::max(1, Game::screenHeight());
    shader->pixelSize = rt::create<h3d::Vector>(1 / W, 1 / H, 0, 1);
    shader->screenPixel = rt::create<h3d::Vector>(1 / W, 1 / H, 0, 1);
    auto filter = rt::create<h2d::filter::Shader>(shader, rt::String("texture"));
    filter->nearest = true;
    if (auto* c = composite(g)) c->colorFilter = filter;
    if (g->sfx) g->sfx->set_filter(filter);
    if (g->scroll) g->scroll->lock = true;
    // Progress and direction live in shared cells because the queued step must keep them from one
    // call to the next.
    auto t = makeCell(0.0);
    auto d = makeCell(1.0);
    g->event->waitUntil([g, t, d, shader, target](double dt) {
        // The way up takes 120 units of dt and the way back, at -2, takes 60.
        t->value += d->value * dt / 120;
        RestrictTime e = Entity::era();
        double c = e == RestrictTime::Futur ? t->value / 2 : t->value;
        double W = std::max(1, Game::screenWidth()), H = std::max(1, Game::screenHeight());
        if (g->hero) g->hero->sprite->set_colorAdd(rt::create<h3d::Vector>(c, c, c, 0));
        // Blocks grow to 8 pixels at the peak, rounded up to 1/1024 of the screen. The 1e-8 lifts
        // an exact 0 to one step, so the shader's block size is not zero.
        shader->pixelSize = rt::create<h3d::Vector>(std::ceil(t->value * 8 / W * 1024 + 1e-8) / 1024,
                                                    std::ceil(t->value * 8192 / H + 1e-8) / 1024, 0, 1);
        // Runs once: from here t falls from 1 and can't pass it again.
        if (t->value > 1) {
            t->value = 1;
            d->value = -2;
            // The era and the old hero are kept before the period and the level change, because
            // the steps below still need both.
            RestrictTime was = Entity::era();
            rt::Ref<FighterBase> oldHero = g->hero;
            g->state->currentTime = target;
            if (oldHero) g->state->heroDir = oldHero->sprite->dir;
            if (g->sylvesState) g->state->sylves = g->sylvesState;
            if (g->scroll) g->scroll->lock = false;
            if (was == RestrictTime::Futur)
                if (auto* l3 = dynamic_cast<map::ZLevel3d*>(g->level.get())) l3->keepTextures();
            g->changeLevel();
            if (g->env) g->env->goto_(rt::String(), nullptr, 0);
            if (g->hero && oldHero) {
                g->hero->sprite->set_x(oldHero->sprite->x);
                g->hero->sprite->set_y(oldHero->sprite->y);
            }
            // Comes after the hero's position is copied, so that the view jumps to the right spot.
            // The scroll was unlocked for the rebuild and is held again for the way back.
            if (g->scroll) {
                g->scroll->toTarget();
                g->scroll->update(0);
                g->scroll->lock = true;
            }
            if (g->heroApi) g->heroApi->setLock(true);
            // Carries the whitening over to the new hero, so the colour doesn't break at the swap.
            if (g->hero && oldHero) g->hero->sprite->set_colorAdd(oldHero->sprite->get_colorAdd());
            g->save(true);
        }
        // A last step may overshoot below 0; clamping it leaves the camera exactly at its starting
        // pose.
        if (t->value < 0) t->value = 0;
        if (Entity::era() == RestrictTime::Futur) swingCamera(g, t->value);
        if (t->value <= 0) {
            // The renderer is looked up afresh instead of being kept across the level change.
            // Returning true takes the step off the queue.
            if (auto* cp = composite(g)) cp->colorFilter = nullptr;
            if (g->sfx) g->sfx->set_filter(nullptr);
            if (g->scroll) g->scroll->lock = false;
            if (g->heroApi) g->heroApi->setLock(false);
            if (g->hero) g->hero->sprite->set_colorAdd(nullptr);
            return true;
        }
        return false;
    });
}

}  // namespace ent::active
