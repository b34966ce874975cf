/*
 * Moves the game's view point x, y, z and places either the 2D level root or the 3D camera from
 * it. On an update, chooseRule picks how the point moves, then place2d or place3d turns it into a
 * view, pushed out of scroll-stop triggers on the way. The corrected centre is written back to x
 * and y, so the next update eases from what was really shown. Timed effects, the shake and the
 * camera changes, run as steps in the event queue; a camera change sets lock, which leaves the
 * view to its step until that step clears it.
 */
#include "game/Scroll.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/UI.h"

QV_REFLECT(Scroll, "Scroll") {
    b.field("x", &Scroll::x);
    b.field("y", &Scroll::y);
    b.field("z", &Scroll::z);
    b.field("followLag", &Scroll::followLag);
    b.field("cameraDistance", &Scroll::cameraDistance);
    b.field("autoScrollSpeed", &Scroll::autoScrollSpeed);
    b.field("doScrollStop", &Scroll::doScrollStop);
    b.field("cameraDY", &Scroll::cameraDY);
    b.field("curDist", &Scroll::curDist);
    b.field("lock", &Scroll::lock);
    b.field("follow", &Scroll::follow);
    b.field("event", &Scroll::event);
    b.method("set", &Scroll::set);
    b.method("reset", &Scroll::reset);
    b.method("toTarget", &Scroll::toTarget);
    b.method("update", &Scroll::update);
    b.method("camRecal", &Scroll::camRecal);
    b.method("setScrollCamera", &Scroll::setScrollCamera);
}

namespace scroll_camera {
namespace {

// Keeps the fraction k of a.
double ease(double a, double b, double k) { return k * a + (1 - k) * b; }

bool isAction(const map::Trigger& t, Action::Index i) { return t.action && t.action->index == int(i); }

bool isAnchor(const map::Trigger& t, const char* name) {
    return isAction(t, Action::Anchor) && !t.action->params.empty() && t.action->params[0].isString() &&
           t.action->params[0].asString() == rt::String(name);
}

// The distance factor at which the 3D camera, aimed half-way between the hero and a boss dx, dy
// tiles from him, shows both below the boss bar. At the factor 1 the screen holds 4.47 tiles each
// way of its middle up and down and 7.95 across (a field of view of 23 degrees seen from 21.95
// tiles); the ground's depth shows at 0.64 of its length and a figure's height (2.6 for a boss) at
// 0.77 of it; the bar's band and a margin take the top fifth of the upper half.
double bossFrameDistance(double dx, double dy) {
    // For a boss 6 tiles across and 8 down, up is 4 * 0.64 + 2.002 = 4.562 and side is 4. The
    // ratios are about 1.42 and 0.56, so the larger one, 1.42, is the factor.
    double up = std::abs(dy) / 2 * 0.64 + 2.6 * 0.77, side = std::abs(dx) / 2 + 1;
    return std::clamp(std::max(up / (0.72 * 4.47), side / (0.9 * 7.95)), 1.0, 1.8);
}

}  // namespace
}  // namespace scroll_camera

// follow has to be set before toTarget, which does nothing without a sprite to aim at.
void Scroll::construct() {
    game = Game::inst.get();
    event = rt::create<WaitEvent>();
    if (game) follow = game->hero;
    toTarget();
}

void Scroll::toTarget() {
    if (!follow || !follow->sprite) return;
    x = follow->sprite->x;
    y = follow->sprite->y;
    z = follow->sprite->get_z();
    // Forgetting the last footing makes ordinaryPlatform take the hero's present height on its
    // next run, not one from before the jump of the view.
    lastY.reset();
}

// Null without a game or when its s3d is not an h3d scene, so callers have to check.
h3d::Camera* Scroll::camera() const {
    auto* s = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
    return s ? s->camera.get() : nullptr;
}

bool Scroll::futur() const { return game && game->state && game->state->currentTime == 2; }

// Collision counts as on when the properties or the entry are missing; only a value that is
// neither null nor true turns it off.
bool Scroll::collide() const {
    rt::Value v = GameProps::Props ? GameProps::Props->get(rt::String("collide")) : rt::Value();
    return v.isNull() || v.isTrue();
}

// Restores the camera's range, the standard distance and the hero as target. The view point does
// not jump here: the following updates ease it, and curDist moves to the new distance at
// cameraSpeed.
void Scroll::reset() {
    if (auto* c = camera()) {
        c->zNear = 4;
        c->zFar = game->level && game->level->id() == rt::String("Foreland") ? 130 : 90;
    }
    cameraDistance = 1.0;
    follow = game ? game->hero : nullptr;
}

// forcePlatform wins over the game's mode. The caller has checked that there is a game.
Scroll::Rule Scroll::chooseRule() const {
    if (game->forcePlatform) return Rule::Platform;
    switch (game->mode) {
        case Game::TopDown:
            return game->level && game->level->hasFlag(StreetCamera) ? Rule::Street : Rule::Follow;
        case Game::WorldMap:
        case Game::Brawler:
            return Rule::Follow;
        case Game::Platform:
            return Rule::Platform;
        case Game::Shooter:
            return Rule::Shooter;
        default:
            return Rule::None;
    }
}

void Scroll::update(double dt) {
    if (!game) return;
    // With stopTime set, the step is divided by the game speed: a dt of 0.5 at speed 0.5 becomes
    // 1. Speed 0 is left out to avoid dividing by zero.
    if (game->stopTime && game->speed != 0) dt /= game->speed;
    // While locked, neither the rules nor the placing run, or they would overwrite the view that
    // the queued step is moving. The queue must still run, because that step is what releases the
    // lock.
    if (lock) {
        event->update(dt);
        return;
    }
    // Cleared on each unlocked update, because only ordinaryPlatform raises it and place2d reads
    // it after any rule.
    minTop_ = 0;
    Rule rule = chooseRule();
    switch (rule) {
        case Rule::Follow:
            followRule(dt, 0);
            break;
        case Rule::Street:
            streetRule(dt, followLag);
            break;
        case Rule::Shooter:
            shooterRule();
            break;
        case Rule::Platform:
            platformRule(dt);
            break;
        case Rule::None:
            break;
    }
    if (game->level) {
        if (futur())
            place3d(dt, rule);
        else
            place2d();
    }
    // The queue runs after the placing: a 2D shake adds its offset to the root's position, which
    // place2d would otherwise overwrite in the same update.
    event->update(dt);
}

// The nearest visible boss to the hero, or null when the view should stay on the hero alone. It
// applies only to the 3D top-down view without a special camera, with the hero followed and the
// boss bar showing.
const ent::Entity* Scroll::framedBoss() const {
    if (!futur() || game->mode != Game::TopDown || !game->level || game->level->hasFlag(HighCamera) || game->level->hasFlag(StreetCamera) ||
        !follow || follow.get() != game->hero.get() || !follow->sprite || !game->ui || !game->ui->bossBar || !game->ui->bossBar->visible)
        return nullptr;
    const ent::Entity* best = nullptr;
    // Distances are compared squared, and strictly: a boss exactly 16 tiles away is not framed.
    double bestD = 16 * 16;
    for (auto& e : game->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (!f || e->isRemoved() || !f->isBoss() || !e->sprite || !e->sprite->get_visible() || e->sprite->get_alpha() <= 0) continue;
        double dx = e->sprite->x - follow->sprite->x, dy = e->sprite->y - follow->sprite->y, d = dx * dx + dy * dy;
        if (d < bestD) bestD = d, best = e.get();
    }
    return best;
}

// Eases the view point towards the followed sprite, shifted by aimDy and by the slower follow
// offsets.
void Scroll::followRule(double dt, double aimDy) {
    using scroll_camera::ease;
    if (!follow || !follow->sprite) return;
    // ease keeps this fraction of the old value, so raising it to dt makes the pace independent of
    // the step: with a lag of 0.9, two steps of 0.5 keep 0.9 in all, as one step of 1 does.
    double g = std::pow(followLag, dt), p = std::pow(0.99, dt);
    decalX = ease(decalX, followDecalX, p);
    decalY = ease(decalY, followDecalY, p);
    double ax = follow->sprite->x + decalX, ay = follow->sprite->y + aimDy + decalY, az = follow->sprite->get_z();
    // A boss in the room: the aim half-way to him, the camera drawn back until both show.
    double zoom = 1;
    if (const ent::Entity* boss = framedBoss()) {
        double dx = boss->sprite->x - follow->sprite->x, dy = boss->sprite->y - follow->sprite->y;
        ax += dx / 2, ay += dy / 2;
        zoom = scroll_camera::bossFrameDistance(dx, dy);
    }
    // Eased also when no boss is framed, so the camera returns gradually to the factor 1 instead
    // of jumping.
    bossZoom_ = ease(bossZoom_, zoom, std::pow(0.92, dt));
    x = ease(x, ax, g);
    y = ease(y, ay, g);
    z = ease(z, az, g);
    double dx = x - ax, dy = y - ay, dz = z - az;
    // Easing alone only gets nearer, so the last hundredth of a tile is closed at once.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) x = ax, y = ay, z = az;
}

void Scroll::streetRule(double dt, double lag) {
    using scroll_camera::ease;
    if (!followPos) return;
    double g = std::pow(lag, dt), p = std::pow(0.99, dt);
    decalX = ease(decalX, followDecalX, p);
    decalY = ease(decalY, followDecalY, p);
    // Height follows only a quarter of the way from the level 12: a followPos at z 16 gives an aim
    // of 13.
    double ax = followPos->x + decalX, ay = followPos->y + decalY, az = (followPos->z - 12) * 0.25 + 12;
    x = ease(x, ax, g);
    y = ease(y, ay, g);
    z = ease(z, az, g);
    double dx = x - ax, dy = y - ay, dz = z - az;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) x = ax, y = ay, z = az;
}

void Scroll::shooterRule() {
    if (!game->level || !game->hero || !game->sfx) return;
    double W = game->level->width;
    double viewW = double(game->sfx->width) / game->level->cellSize;
    double m = futur() ? 24 : 4;
    // Maps the hero's way across the level onto the range the view's centre can take. In a level
    // 100 wide with a view of 20, the hero at 0 aims at 10, at 50 at 50 and at 100 at 90. The
    // margin m then bounds the aim.
    double aim = game->hero->sprite->x / W * (W - viewW) + viewW / 2;
    if (aim > W - m) aim = W - m;
    if (aim < m) aim = m;
    x += (aim - x) * 0.1;
    y = game->sfx->height * 0.5 / game->level->cellSize;
}

void Scroll::platformRule(double dt) {
    using scroll_camera::ease;
    map::Level& level = *game->level;
    // The view rides a rail: tx, ty travels from one camera point to the next, and the hero only
    // shifts the view around it. After the last point the function returns early and the view
    // stands still.
    if (level.hasFlag(BigThing) && camPoints) {
        if (curPoint >= int32_t(camPoints->size())) return;
        if (game->heroApi && game->heroApi->isLocked())
            autoScrollSpeed = 0;
        else
            autoScrollSpeed = std::min(autoScrollSpeed + 0.0005 * dt, 0.03);
        const map::Trigger& P = *(*camPoints)[size_t(curPoint)];
        double angle = std::atan2(P.y - ty, P.x - tx);
        tx += dt * autoScrollSpeed * std::cos(angle);
        ty += dt * autoScrollSpeed * std::sin(angle);
        double viewW = double(game->sfx->width) / level.cellSize, viewH = double(game->sfx->height) / level.cellSize;
        // The slack is half of what the view lacks of a 26 by 18 tile area. A view 20 wide leaves
        // 3 tiles, and a hero at its right edge moves the aim by just those 3. A larger view has
        // no slack.
        double mx = std::max(26 - viewW, 0.0) / 2, my = std::max(18 - viewH, 0.0) / 2;
        double q = std::pow(0.9, dt);
        if (game->hero) {
            decalX = ease(decalX, mx * (game->hero->sprite->x - tx) / (viewW / 2), q);
            decalY = ease(decalY, my * (game->hero->sprite->y - ty) / (viewH / 2), q);
        }
        double r = std::pow(0.85, dt);
        x = ease(x, tx + decalX, r);
        y = ease(y, ty + decalY, r);
        // Only x decides that a point is reached, which relies on setScrollCamera having sorted
        // the points from left to right.
        if (tx >= P.x) curPoint++;
        return;
    }
    if (futur() && level.id() == rt::String("WindvalleyClimb")) {
        followRule(dt, -1);
        return;
    }
    ordinaryPlatform(dt);
}

// Side view with collision. Two final-boss levels have scrolling of their own; the others follow
// x, or scroll by themselves, and ease y towards the last footing.
void Scroll::ordinaryPlatform(double dt) {
    using scroll_camera::ease;
    minTop_ = 7;
    if (!follow || !follow->sprite) return;
    map::Level& level = *game->level;
    ent::FighterBase* hero = game->hero.get();
    ent::HeroApi* api = game->heroApi;
    bool followsHero = hero && follow.get() == hero;
    if (hero) {
        double hy = hero->sprite->y;
        // lastY is the height of the hero's last footing, with y growing downwards. With lastY at
        // 20, a plain jump to 17 keeps 20, so the view does not bob, while a fall to 22 is
        // followed at once. Climbing, water, lifts and flying have no such footing and are tracked
        // directly.
        if (!lastY || (api && (api->isClimbing() || api->underWater() || api->get_onGround())) || hy > *lastY ||
            (api && (api->onLift || api->flying)))
            lastY = hy;
    }
    if (!followsHero) lastY = follow->sprite->y;
    bool climbing = api && api->isClimbing(), onLift = api && api->onLift;
    rt::String id = level.id();
    double viewW = double(game->sfx->width) / level.cellSize, viewH = double(game->sfx->height) / level.cellSize;
    if (id == rt::String("PFinalBoss")) {
        y -= 0.035 * dt * game->speed;
        for (auto& e : level.triggers) {
            // Once the view climbs to the End anchor, it and the sprites of the game's entities
            // move down by the same distance to Start, so the climb loops unseen. With End at 10
            // and Start at 50, everything shifts by 40.
            if (!scroll_camera::isAnchor(*e, "End") || y > e->y) continue;
            for (auto& s : level.triggers) {
                if (!scroll_camera::isAnchor(*s, "Start")) continue;
                double d = s->y - e->y;
                y += d;
                for (auto& ent : game->entities)
                    if (ent && ent->sprite) ent->sprite->set_y(ent->sprite->y + d);
            }
        }
        if (hero) {
            double W = level.width;
            x += (viewW / 2 + hero->sprite->x * (W - viewW) / W - x) * 0.2;
        }
    } else if (id == rt::String("SFinalBoss")) {
        if (hero) {
            double H = level.height;
            y += (viewH / 2 + hero->sprite->y * (H - viewH) / H - y) * 0.2;
        }
    } else {
        if (level.hasFlag(AutoScroll)) {
            x += dt * autoScrollSpeed;
            if (api && api->isDead()) autoScrollSpeed *= std::pow(0.95, dt);
        } else {
            x = ease(x, follow->sprite->x, std::pow(0.7, dt));
        }
        double aim = lastY.value_or(0) - 1.5;
        double d = aim - y, k = std::pow(0.8, dt);
        // Downward moves ease freely, so a falling hero stays in view. A plain rise after landing
        // higher goes at a steady 0.1 tile per unit of dt and stops at the aim.
        double ny = d > 0 || climbing || onLift || !followsHero ? ease(y, aim, k) : y + std::max(d, -0.1 * dt);
        // Caps the eased rises too. With the aim 2 tiles up and dt 1, easing alone would give 0.4;
        // climbing is held to 0.1 and a lift to 0.3.
        double lim = dt * (onLift ? 0.3 : 0.1);
        if (ny - y < -lim) ny = y - lim;
        y = ny;
    }
    // With collision turned off the hero can go anywhere, so the view sits on him without easing.
    if (!collide() && followsHero) {
        x = hero->sprite->x;
        y = hero->sprite->y;
        lastY = hero->sprite->y;
    }
}

// Pushes the view rectangle out of the scroll-stop triggers it overlaps, moving its centre by the
// same amount. Triggers are taken in list order, each against the rectangle as already pushed;
// touching edges do not count as overlap.
void Scroll::scrollStopPush(View& v, bool useDoScrollStop) const {
    if (!game || !game->level || !collide() || (useDoScrollStop && !doScrollStop)) return;
    for (auto& tr : game->level->triggers) {
        const map::Trigger& t = *tr;
        if (!scroll_camera::isAction(t, Action::ScrollStop)) continue;
        if (!(v.left < t.x + t.width && v.top < t.y + t.height && v.left + v.width > t.x && v.top + v.height > t.y))
            continue;
        // A wide trigger pushes up or down, any other left or right, towards the side the view's
        // centre is on. For a trigger at y 10 of height 1 and a view from 6 to 24 centred on 15,
        // top becomes 11 and the centre 20.
        if (t.height < t.width) {
            double top = v.cy > t.y ? double(t.y + t.height) : t.y - v.height;
            v.cy += top - v.top;
            v.top = top;
        } else {
            double left = v.cx > t.x ? double(t.x + t.width) : t.x - v.width;
            v.cx += left - v.left;
            v.left = left;
        }
    }
}

// The visible rectangle in tiles around a centre; the root's scale divides it, so a level drawn
// twice as large shows half as much. Needs a level with a 2D root, and sfx.
Scroll::View Scroll::view2d(double cx, double cy) const {
    const map::Level& level = *game->level;
    double s = level.root2d->scaleX;
    View v;
    v.width = game->sfx->width / (s * level.cellSize);
    v.height = game->sfx->height / (s * level.cellSize);
    v.left = cx - v.width / 2;
    v.top = cy - v.height / 2;
    v.cx = cx;
    v.cy = cy;
    return v;
}

void Scroll::place2d() {
    map::Level& level = *game->level;
    if (!level.root2d || !game->sfx) return;
    View v = view2d(x, y);
    scrollStopPush(v, true);
    x = v.cx;
    y = v.cy;
    double s = level.root2d->scaleX, cs = level.cellSize;
    double zm = game->sfx->get_zoom();
    // Cut to whole screen pixels so the picture does not shimmer between them: at zoom 3, 10.5
    // becomes 31 / 3.
    double px = std::trunc(v.left * cs * zm) / zm, py = std::trunc(v.top * cs * zm) / zm;
    double sw = game->sfx->width / s, sh = game->sfx->height / s;
    // The far edges are limited first and the near ones last, so a level smaller than the view is
    // held at its left edge and at minTop_.
    if (px + sw > level.width * cs) px = level.width * cs - sw;
    if (py + sh > level.height * cs) py = level.height * cs - sh;
    py = std::max(py, double(minTop_));
    px = std::max(px, 0.0);
    level.root2d->x = -px * s;
    level.root2d->y = -py * s;
    level.root2d->posChanged = true;
}

void Scroll::place3d(double dt, Rule rule) {
    h3d::Camera* c = camera();
    if (!c) return;
    // The distance moves at a constant speed and is clamped at its goal, so it cannot swing past
    // it.
    if (curDist < cameraDistance)
        curDist = std::min(curDist + cameraSpeed * dt, cameraDistance);
    else if (curDist > cameraDistance)
        curDist = std::max(curDist - cameraSpeed * dt, cameraDistance);
    c->fovY = 23;
    double d = curDist;
    map::Level& level = *game->level;
    rt::String id = level.id();
    bool worldMap = id == rt::String("WorldMap");
    auto setUp = [c](double ux, double uy, double uz) { c->up->set(ux, uy, uz, 1); };
    // Drawn back to frame a boss, the world keeps the curve it shows at the standard distance.
    double drawBack = 1;
    if (rule == Rule::Shooter) {
        c->target->set(x, y, z);
        c->pos->set(x, (y + 10) * d, (z + 36) * d);
        setUp(0, 0, 1);
    } else if (rule == Rule::Platform) {
        c->target->set(x, y, z);
        c->pos->set(x, y + -1.4300000000000002 * d, z + 25.465 * d);
        setUp(0, -1, 0);
    } else if (game->mode == Game::TopDown && id == rt::String("SylvesForest")) {
        // The order of these tests matters: a world map with HighCamera takes that branch, and the
        // plain world map's own placing applies only without the flag.
        c->target->set(x, y, z + 0.71);
        c->pos->set(x, y + 15, z + 20);
    } else if (level.hasFlag(HighCamera)) {
        c->target->set(x, y, z + 0.71);
        if (worldMap)
            c->pos->set(x, y + 12.459999999999999 * d + cameraDY, z + 16.460000000000004 * d);
        else
            c->pos->set(x, y + 16.91 * d + cameraDY, z + 16.46 * d);
        setUp(0, 0, 1);
    } else if (level.hasFlag(StreetCamera)) {
        c->fovY = 32.5;
        c->target->set(x, y, z + 1.72);
        c->pos->set(x, y + 8.5, z + 1.72);
        setUp(0, 0, 1);
    } else if (worldMap) {
        c->target->set(x, y, z + 0.71);
        c->pos->set(x, y + 16.91 * 0.8 * d + cameraDY, z + 13.991 * 0.8 * d);
        setUp(0, 0, 1);
    } else {
        // The boss factor belongs to this standard view alone; the other branches leave drawBack
        // at 1.
        d *= bossZoom_;
        drawBack = bossZoom_;
        c->target->set(x, y, z + 0.71);
        c->pos->set(x, y + 16.91 * d + cameraDY, z + 13.991 * d);
        setUp(0, 0, 1);
    }
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(&level); l3 && l3->deform) l3->deform->drawBack = drawBack;
    // camRecal reads the camera's matrix, which must first match the position and target just set.
    c->update();
    camRecal();
}

// Corrects the placed 3D camera against the level's height and the scroll stops. The target is
// projected to find its depth on screen, and screen points unprojected at that depth give the part
// of the level in view. Position and target move by equal amounts, so the viewing angle stays the
// same.
void Scroll::camRecal() {
    h3d::Camera* c = camera();
    if (!c || !game->level) return;
    const h3d::Matrix& m = *c->m;
    const h3d::Vector& t = *c->target;
    double w = t.x * m._14 + t.y * m._24 + t.z * m._34 + m._44;
    double sx = (t.x * m._11 + t.y * m._21 + t.z * m._31 + m._41) / w;
    double sy = (t.x * m._12 + t.y * m._22 + t.z * m._32 + m._42) / w;
    double sz = (t.x * m._13 + t.y * m._23 + t.z * m._33 + m._43) / w;
    // A zero over zero in the projection leaves no usable depth, so the camera stays as placed.
    if (std::isnan(sx)) return;
    rt::Ref<h3d::Vector> L = c->unproject(-1, sy, sz), R = c->unproject(1, sy, sz);
    rt::Ref<h3d::Vector> C = c->unproject(0, 0, sz), Tp = c->unproject(0, 1, sz);
    double cy = C->y - 9, tpy = Tp->y + 9;
    double H = game->level->height;
    if (tpy > H) {
        c->pos->y -= tpy - H;
        c->target->y -= tpy - H;
    }
    if (cy < 0) {
        c->pos->y += -cy;
        c->target->y += -cy;
    }
    // x and y serve as the centre, so the side a stop pushes towards depends on the view point and
    // not on the middle of this rectangle.
    View v{L->x, cy, R->x - L->x, tpy - cy, x, y};
    scrollStopPush(v, false);
    x = v.cx;
    y = v.cy;
    c->pos->x += v.left - L->x;
    c->target->x += v.left - L->x;
    c->pos->y += v.top - cy;
    c->target->y += v.top - cy;
    c->update();
}

// Tells where the view would be centred for a given point. In 3D this is a trial run of update,
// after which x and y are put back; the camera itself keeps the trial's placing until it is next
// moved.
Scroll::Point Scroll::centerRecal(double px, double py) {
    if (futur()) {
        double ox = x, oy = y;
        x = px, y = py;
        // A step of 0 makes the kept fractions 1, as any positive lag to the power 0 is, so easing
        // leaves the trial point where it was put.
        update(0);
        Point r;
        if (h3d::Camera* c = camera()) r = {c->target->x, c->target->y};
        x = ox, y = oy;
        return r;
    }
    if (!game || !game->level || !game->level->root2d || !game->sfx) return {px, py};
    View v = view2d(px, py);
    scrollStopPush(v, true);
    return {v.cx, v.cy};
}

void Scroll::shake(rt::Ref<ent::Entity> source, double amplitude, std::optional<double> duration,
                   rt::Callback<void()> onEnd) {
    if (!game) return;
    // A missing or zero duration becomes a tiny one, which keeps the division by D valid.
    double D = duration && *duration != 0 ? *duration : 0.001;
    // The remaining time is shared, so copies of the queued step count down the same value.
    auto R = std::make_shared<double>(D);
    if (!source) source = game->hero;
    double A = 0;
    if (game->hero && source && source->sprite) {
        double dx = game->hero->sprite->x - source->sprite->x, dy = game->hero->sprite->y - source->sprite->y;
        // Strength falls with the hero's distance when the shake starts: 1 at the source, 0.5 at
        // 15 tiles, nothing from 30 on.
        A = std::max(1 - std::sqrt(dx * dx + dy * dy) / 30, 0.0);
    }
    bool in3d = futur();
    h3d::Camera* c = camera();
    rt::Ref<h3d::Camera> cam(c);
    // These are references to the camera's own vectors, not saved values, so the offsets added to
    // them below move the live view.
    rt::Ref<h3d::Vector> P0 = c ? c->pos : nullptr, T0 = c ? c->target : nullptr;
    Game* g = game;
    event->waitUntil([=](double dt) {
        if (*R < 0) {
            if (in3d && cam) {
                cam->pos = P0;
                cam->target = T0;
            }
            if (onEnd) onEnd();
            return true;
        }
        double theta = 2 * std::numbers::pi * hxd::Math::random();
        // The swing shrinks in proportion to the time left; R loses 1 for every 60 units of dt.
        double a = amplitude * A * *R / D;
        if (!in3d) {
            if (g->level && g->level->root2d && g->sfx) {
                double zm = g->sfx->get_zoom();
                auto& root = *g->level->root2d;
                // Rounded to whole screen pixels, like the root position in place2d.
                root.x += std::floor(a * std::cos(theta) * zm + 0.5) / zm;
                root.y += std::floor(a * std::sin(theta) * zm + 0.5) / zm;
                root.posChanged = true;
            }
        } else if (cam && P0 && T0) {
            double ox = a * std::cos(theta) * dt, oy = a * std::sin(theta) * dt;
            P0->set(P0->x + ox, P0->y + oy, P0->z, 1);
            T0->set(T0->x + ox, T0->y + oy, T0->z, 1);
            cam->pos = P0;
            cam->target = T0;
        }
        *R -= dt / 60;
        return false;
    });
}

// Switches the camera's behaviour. BigThing sets up the rail for platformRule and takes effect at
// once; StreetCamera and any other name queue a timed move under lock, and onEnd is called when
// that move finishes.
void Scroll::setScrollCamera(const rt::String& name, rt::Callback<void()> onEnd) {
    if (!game || !game->level) return;
    map::Level& level = *game->level;
    if (name == rt::String("BigThing")) {
        // The camera points are looked for first, so that a level without any is left unchanged.
        std::vector<rt::Ref<map::Trigger>> points;
        for (auto& t : level.triggers)
            if (scroll_camera::isAction(*t, Action::CamPoint)) points.push_back(t);
        if (points.empty()) rt::throwError("no camera checkpoints found");
        std::stable_sort(points.begin(), points.end(), [](auto& a, auto& b) { return a->x < b->x; });
        level.setFlag(BigThing);
        if (game->heroApi) game->heroApi->setLock(false);
        autoScrollSpeed = 0;
        decalX = decalY = 0;
        // The rail starts from the present view point, so the picture does not jump.
        tx = x, ty = y;
        double hx = game->hero ? game->hero->sprite->x : 0;
        // Points behind the hero are dropped: with points at 10, 30 and 50 and the hero at 25, the
        // ride heads for 30. If none lies ahead, the whole list is kept.
        auto first = std::find_if(points.begin(), points.end(), [hx](auto& p) { return p->x >= hx; });
        if (first != points.end()) points.erase(points.begin(), first);
        camPoints = std::move(points);
        curPoint = 0;
        if (game->hero) {
            // A copy is walked, so that remove may change the game's own list meanwhile.
            std::vector<rt::Ref<ent::FighterBase>> fighters = game->fighters;
            for (size_t i = fighters.size(); i-- > 0;) {
                auto& f = fighters[i];
                if (!f || f.get() == game->hero.get() || !f->sprite) continue;
                // Flying mines are to be spared here once the monster classes exist.
                if (f->sprite->x < hx) f->remove();
            }
        }
        return;
    }
    h3d::Camera* c = camera();
    rt::Ref<h3d::Camera> cam(c);
    // The queue belongs to this camera, so its steps never outlive it.
    Scroll* self = this;
    if (name == rt::String("StreetCamera")) {
        lock = true;
        level.setFlag(StreetCamera);
        double zT = z + 1.72;
        event->waitUntil([self, cam, zT, onEnd](double dt) {
            Scroll& s = *self;
            // update skips its rules while locked, so the step has to move the view point itself.
            if (s.followPos) s.streetRule(dt, s.followLag);
            if (!cam) {
                s.lock = false;
                if (onEnd) onEnd();
                return true;
            }
            if (std::abs(s.y + 8.5 - cam->pos->y) < 0.01 && std::abs(zT - cam->pos->z) < 0.01) {
                cam->target->set(s.x, s.y, zT, 1);
                cam->pos->set(s.x, s.y + 8.5, zT, 1);
                cam->fovY = 32.5;
                // The lock is released before onEnd, so a camera change started from there keeps
                // the lock it sets.
                s.lock = false;
                if (onEnd) onEnd();
                return true;
            }
            cam->target->x = cam->pos->x = s.x;
            double k = 0.1 * dt;
            cam->target->z += (zT - cam->target->z) * k;
            cam->pos->y += (s.y + 8.5 - cam->pos->y) * k;
            cam->pos->z += (zT - cam->pos->z) * k;
            cam->fovY += (32.5 - cam->fovY) * k;
            cam->update();
            return false;
        });
        return;
    }
    lock = true;
    level.unsetFlag(BigThing);
    level.unsetFlag(StreetCamera);
    event->waitUntil([self, cam, onEnd](double dt) {
        using scroll_camera::ease;
        Scroll& s = *self;
        if (!s.follow || !s.follow->sprite) {
            s.lock = false;
            if (cam) cam->fovY = 23;
            if (onEnd) onEnd();
            return true;
        }
        double g = std::pow(0.95, dt), p = std::pow(0.99, dt);
        s.decalX = ease(s.decalX, s.followDecalX, p);
        s.decalY = ease(s.decalY, s.followDecalY, p);
        double ax = s.follow->sprite->x + s.decalX, ay = s.follow->sprite->y + s.decalY, az = s.follow->sprite->get_z();
        s.x = ease(s.x, ax, g);
        s.y = ease(s.y, ay, g);
        s.z = ease(s.z, az, g);
        // Without a camera the angle counts as already reached, and the move ends on the position
        // alone.
        double fov = cam ? cam->fovY : 23;
        if (std::hypot(s.y - ay, s.z - az) < 0.01 && std::abs(23 - fov) < 0.01) {
            s.x = ax, s.y = ay, s.z = az;
            if (cam) cam->fovY = 23;
            s.lock = false;
            if (onEnd) onEnd();
            return true;
        }
        if (!cam) return false;
        // These offsets match place3d's standard view, so the picture does not jump when the lock
        // is released and the normal placing takes over.
        cam->pos->set(s.x, ease(cam->pos->y, s.y + s.curDist * 16.91 + s.cameraDY, g),
                      ease(cam->pos->z, s.z + s.curDist * 13.991, g), 1);
        cam->target->set(s.x, s.y, s.z + 0.71, 1);
        // The share of the way is capped at the whole way: at the developer's fast speeds ((1 - g) dt
        // above 2) the view would otherwise swing further each frame and never settle.
        cam->fovY += (23 - cam->fovY) * std::min(1.0, (1 - g) * dt);
        cam->update();
        s.camRecal();
        return false;
    });
}
