/*
 * Gives game objects their common ground: a sprite that holds the position, two boxes, an event
 * queue and membership in the game's lists. construct registers the entity, builds the boxes and
 * calls the virtual init for the sprite; update runs the queue, on which pushes and other timed
 * work wait. add and remove put the entity in and out of play, and remove closes the queue unless
 * a relisting is under way. move lets the level correct a step, and contact tests compare boxes
 * placed at the sprite. A separate list of live entities lets releaseRemoved break reference loops
 * in removed ones.
 */
#include "ent/Entity.h"

#include <algorithm>
#include <cmath>

#include "ent/EntityCensus.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "h2d/Interactive.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "h3d/col/Bounds.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "hxd/Event.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent {

namespace entity_base {
namespace {

// Every live entity, so that a level change can reach the removed ones.
std::vector<Entity*>& live() {
    // Plain pointers, so the list keeps nothing alive; construct appends the entity and the
    // destructor takes it out.
    static std::vector<Entity*> list;
    return list;
}

Game* gameOf() { return Game::inst.get(); }

// While one lives, the entity is being taken out to be put back.
struct Relisting {
    bool& flag;
    bool was;
    explicit Relisting(bool& f) : flag(f), was(f) { flag = true; }
    // Restores the former value instead of false, because reload holds one of these while the add
    // it calls opens another.
    ~Relisting() { flag = was; }
};

// The live entities out of the game's list (every one without a game), held: releasing one may
// free others and shrink the live list.
std::vector<rt::Ref<Entity>> removedOnes() {
    Game* g = gameOf();
    std::vector<rt::Ref<Entity>> out;
    for (Entity* e : live())
        if (!g || std::find(g->entities.begin(), g->entities.end(), rt::Ref<Entity>(e)) == g->entities.end())
            out.push_back(rt::Ref<Entity>(e));
    return out;
}

}  // namespace
}  // namespace entity_base

QV_REFLECT(ent::Entity, "ent.Entity") {
    b.field("mass", &Entity::mass);
    b.field("sprite", &Entity::sprite);
    b.field("targetRotation", &Entity::targetRotation);
    b.field("doRecal", &Entity::doRecal);
    b.field("scriptLock", &Entity::scriptLock);
    b.field("canBeFreeze", &Entity::canBeFreeze);
    b.field("is3D", &Entity::is3D);
    b.field("checkFullMove", &Entity::checkFullMove);
    b.field("realdt", &Entity::realdt);
    b.field("isShaking", &Entity::isShaking);
    b.field("pushingBack", &Entity::pushingBack);
    b.method("setZ", &Entity::setZ);
    b.method("move", &Entity::move);
    b.method("update", &Entity::update);
    b.method("add", &Entity::add);
    b.method("remove", &Entity::remove);
    b.method("stopSounds", &Entity::stopSounds);
    b.method("isRemoved", &Entity::isRemoved);
    b.method("set_isCollide", &Entity::set_isCollide);
    b.method("get_rotation", &Entity::get_rotation);
    b.method("set_rotation", &Entity::set_rotation);
    b.method("get_freezeFactor", &Entity::get_freezeFactor);
    b.method("set_freezeFactor", &Entity::set_freezeFactor);
    b.method("initBounds", &Entity::initBounds);
    b.method("recalNearest", &Entity::recalNearest);
    b.method("isStuckInWall", &Entity::isStuckInWall);
    b.method("reload", &Entity::reload);
}

Entity::Entity() = default;

Entity::~Entity() {
    auto& l = entity_base::live();
    // The last entry fills the gap, which avoids a search: with A, B, C listed and A dying, C
    // moves to slot 0 and takes index 0. The test against this covers an entity whose construct
    // never ran.
    if (liveIndex_ < l.size() && l[liveIndex_] == this) {
        l[liveIndex_] = l.back();
        l[liveIndex_]->liveIndex_ = liveIndex_;
        l.pop_back();
    }
}

RestrictTime Entity::eraOfTime(std::optional<int32_t> t) {
    // No time, 0 and 3 all mean the past, 1 is the present and other numbers are the future.
    if (!t || *t == 0 || *t == 3) return RestrictTime::Past;
    return *t == 1 ? RestrictTime::Present : RestrictTime::Futur;
}

RestrictTime Entity::era() {
    Game* g = entity_base::gameOf();
    return eraOfTime(g && g->state ? g->state->currentTime : std::nullopt);
}

void Entity::construct(const EntityKind& k, double x, double y) {
    auto& l = entity_base::live();
    // Runs once for an entity: the live list gets one entry here and the destructor clears one.
    liveIndex_ = l.size();
    l.push_back(this);
    pushingBack = 0;
    realdt = 1.0;
    checkFullMove = false;
    doRecal = true;
    scriptLock = canBeFreeze = is3D = false;
    targetRotation = 0;
    mass = 1.0;
    game = entity_base::gameOf();
    event = rt::create<WaitEvent>();
    kind = k;  // before the list, which counts the monsters
    if (game) game->listEntity(rt::Ref<Entity>(this));
    fxs.clear();
    is3D = era() == RestrictTime::Futur;
    collideBounds = rt::create<h2d::col::Bounds>();
    // Both boxes start one tile wide and high with the feet at the bottom middle: at (5, 5) they
    // cover 4.5 to 5.5 across and 4 to 5 down.
    collideBounds->set(-0.5, -1, 0.5, 0);
    hitBounds = rt::create<h2d::col::Bounds>();
    hitBounds->set(-0.5, -1, 0.5, 0);
    // An override has to leave a sprite behind, since the following lines use it unchecked. It
    // runs before the entity has its place.
    init();
    sprite->set_x(x);
    sprite->set_y(y);
    // getHeight is handed the current height, so the first ground query starts from 1000; without
    // a level the sprite stays there.
    sprite->set_z(1000);
    setZ();
    sprite->set_freezeFactor(1);
    isShaking = false;
    channels.clear();
}

void Entity::init() {
    // The era is read from the state now, not from is3D.
    if (era() == RestrictTime::Futur)
        sprite = rt::create<Sprite3d>(kind);
    else
        sprite = rt::create<Sprite>(kind);
    sprite->play(rt::String("move"));
}

void Entity::setZ() {
    if (game && game->level) sprite->set_z(game->level->getHeight(sprite->x, sprite->y, sprite->get_z()));
}

void Entity::update(double dt) {
    realdt = game ? game->dt : 1.0;
    event->update(dt);
    if (touchZone && touchZone->visible) placeTouch(touchZone->width, touchZone->height);
}

double Entity::set_rotation(double a) { return sprite->set_rotation(a); }
double Entity::get_rotation() const { return sprite->rotation; }

void Entity::add() {
    {
        // Taking the entity out first prevents a double listing. remove also turns collision off
        // and lets attached effects go, and this method does not itself bring those back.
        entity_base::Relisting relisting(relisting_);
        remove();
    }
    event->open();
    sprite->add();
    if (touchZone && game && game->ui && game->ui->s2d) game->ui->s2d->addChildAt(touchZone, 1);
    if (game) game->listEntity(rt::Ref<Entity>(this));
}

void Entity::remove() {
    rt::Ref<Entity> keep(this);  // the lists may hold the last reference
    if (sprite) sprite->remove();
    stopSounds();
    // The list is emptied before the effects are removed, so code reached from their remove finds
    // no half-walked list.
    std::vector<rt::Ref<Entity>> attached;
    attached.swap(fxs);
    for (auto& f : attached) f->remove();
    if (touchZone) touchZone->remove();
    if (game) {
        auto& list = game->entities;
        auto it = std::find(list.begin(), list.end(), keep);
        if (it != list.end()) game->unlistEntity(it);
    }
    set_isCollide(false);
    // A removed entity is no longer updated, so its queue would never run: what it holds, and what
    // is queued on it from now on (a blow's fading tint on a box it broke), closures on the entity
    // itself among them, would keep the entity alive. Taken out to be put back, it keeps its queue.
    if (!relisting_) event->close();
}

void Entity::stopSounds() {
    std::vector<rt::Ref<hxd::snd::Channel>> old;
    old.swap(channels);
    for (auto& c : old) c->stop();
}

void Entity::addFx(const rt::Ref<Entity>& fx) {
    // Effects that have ended leave the list (a hero swinging all game long would pile them up).
    std::erase_if(fxs, [](const rt::Ref<Entity>& f) { return f->isRemoved(); });
    fxs.push_back(fx);
}

bool Entity::set_isCollide(bool v) {
    // Keeps a removed entity from getting back into the game's collision list, which would hold a
    // reference to it.
    if (v && isRemoved()) return false;
    if (!game) return isCollide = v;
    auto& list = game->collides;
    if (v) {
        if (isCollide) return true;
        // Monsters go to the front, so a walk from the start of the list meets them before the
        // rest.
        if (kind.tag == EntityKind::EMob)
            list.insert(list.begin(), rt::Ref<Entity>(this));
        else
            list.push_back(rt::Ref<Entity>(this));
    } else if (isCollide) {
        auto it = std::find(list.begin(), list.end(), rt::Ref<Entity>(this));
        if (it != list.end()) list.erase(it);
    }
    return isCollide = v;
}

bool Entity::isRemoved() {
    // An entity counts as removed only when its sprite is gone and it is also off the game's list.
    if (sprite && !sprite->isRemoved()) return false;
    if (!game) return true;
    auto& list = game->entities;
    return std::find(list.begin(), list.end(), rt::Ref<Entity>(this)) == list.end();
}

void Entity::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    Sprite::PlayOptions o = options ? *options : Sprite::PlayOptions{};
    setAnimOptions(name, o);
    sprite->play(name, o);
}

double Entity::get_freezeFactor() const { return sprite->freezeFactor; }
double Entity::set_freezeFactor(double f) { return sprite->set_freezeFactor(f); }

rt::String Entity::toString() const {
    std::string cls = getClass()->name().utf8();
    size_t dot = cls.rfind('.');
    if (dot != std::string::npos) cls = cls.substr(dot + 1);
    return rt::String(cls) + rt::String("(") + kind.toString() + rt::String(")");
}

// ---- movement, contact, hits

bool Entity::knockBackStep(double dx, double dy) {
    // False means the step would enter an exit and was not taken; a step stopped by a wall still
    // gives true.
    if (game && game->level && game->level->entersExit(sprite->x, sprite->y, sprite->x + dx, sprite->y + dy)) return false;
    move(dx, dy);
    return true;
}

bool Entity::move(double dx, double dy) {
    if (dx == 0 && dy == 0) return false;
    double x0 = sprite->x, y0 = sprite->y;
    sprite->set_x(x0 + dx);
    sprite->set_y(sprite->y + dy);
    // The level may correct the place here, which is why the result below is measured from the
    // sprite and not taken from dx and dy.
    if (doRecal && game && game->level) game->level->recal(*this, dx, dy);
    // A step of more than half a tile up or down is refused in the 3D levels that walk on heights.
    if (game && game->level && era() == RestrictTime::Futur && game->mode != Game::Shooter &&
        !game->level->hasFlag(8) && !game->forcePlatform) {
        double z0 = sprite->get_z();
        setZ();
        if (std::abs(sprite->get_z() - z0) > 0.5) {
            sprite->set_x(x0);
            sprite->set_y(y0);
            sprite->set_z(z0);
        }
    }
    double mx = sprite->x - x0, my = sprite->y - y0;
    // Squared lengths are compared, so 0.99 asks for about 99.5 percent of the way and 1e-8 for a
    // ten-thousandth. Asked for 0.2 and moved 0.1, the step fails with checkFullMove (0.01 against
    // 0.0396) and passes without it.
    double k = checkFullMove ? 0.99 : 1e-8;
    return mx * mx + my * my > (dx * dx + dy * dy) * k;
}

void Entity::repell(Entity* other) {
    double dx = other->sprite->x - sprite->x, dy = other->sprite->y - sprite->y;
    double d2 = dx * dx + dy * dy;
    double r = ((collideBounds->xMax - collideBounds->xMin) + (other->collideBounds->xMax - other->collideBounds->xMin)) *
                   0.5 +
               0.5;
    if (!(d2 < r * r * 0.99)) return;
    // k is negative within range, so dx * k points away from the other. Two boxes one tile wide
    // give r = 1.5; at 1 tile apart with equal masses k is -0.5 and both move 0.25, ending 1.5
    // apart. The heavier one moves less, and two entities on the same point stay there because dx
    // and dy are 0.
    double k = std::sqrt(d2) - r;
    double share = other->mass / (other->mass + mass);
    move(dx * k * share, dy * k * share);
    other->move(-dx * k * (1 - share), -dy * k * (1 - share));
}

bool Entity::collide(Entity* other, std::optional<double> x, std::optional<double> y) {
    // Outside 3D the height lifts the entity along the y axis, so it is subtracted to get the y
    // the box is tested at. A full point goes before other, and touching edges count.
    double sx = sprite->x, ey = is3D ? sprite->y : sprite->y - sprite->get_z();
    auto& b = *collideBounds;
    if (x && y) return sx + b.xMin <= *x && *x <= sx + b.xMax && ey + b.yMin <= *y && *y <= ey + b.yMax;
    if (other) {
        double ox = other->sprite->x;
        double oy = other->is3D ? other->sprite->y : other->sprite->y - other->sprite->get_z();
        auto& o = *other->collideBounds;
        return sx + b.xMax >= ox + o.xMin && ox + o.xMax >= sx + b.xMin && ey + b.yMax >= oy + o.yMin &&
               oy + o.yMax >= ey + b.yMin;
    }
    rt::throwError(rt::Value(rt::String("hit(): missing parameters ")));
}

// Works like collide but on the hit boxes, and in 3D heights more than 1.3 apart miss. The last
// argument has no effect in this base version.
bool Entity::hit(Entity* other, std::optional<double> x, std::optional<double> y, std::optional<double> z,
                 std::optional<bool>) {
    double sx = sprite->x, ey = is3D ? sprite->y : sprite->y - sprite->get_z();
    auto& b = *hitBounds;
    if (x && y) {
        if (z && is3D && std::abs(*z - sprite->get_z()) > 1.3) return false;
        return sx + b.xMin <= *x && *x <= sx + b.xMax && ey + b.yMin <= *y && *y <= ey + b.yMax;
    }
    if (other) {
        // The other's height is read by this entity's era, as the original test does.
        double ox = other->sprite->x, oy = is3D ? other->sprite->y : other->sprite->y - other->sprite->get_z();
        if (is3D && std::abs(other->sprite->get_z() - sprite->get_z()) > 1.3) return false;
        auto& o = *other->hitBounds;
        return sx + b.xMax >= ox + o.xMin && ox + o.xMax >= sx + b.xMin && ey + b.yMax >= oy + o.yMin &&
               oy + o.yMax >= ey + b.yMin;
    }
    rt::throwError(rt::Value(rt::String("hit(): missing parameters ")));
}

bool Entity::hitWith(const h2d::col::Bounds& box, double dx, double dy, double dz) {
    // The height is subtracted in every era here.
    double x = sprite->x, y = sprite->y - sprite->get_z();
    auto& b = *hitBounds;
    // The box is placed at (dx, dy) with its height dz taken off; the four tests look for a gap on
    // one side each, and touching edges still hit.
    if (dx + box.xMax < x + b.xMin) return false;
    if (x + b.xMax < dx + box.xMin) return false;
    if (dy - dz + box.yMax < y + b.yMin) return false;
    return y + b.yMax >= dy - dz + box.yMin;
}

void Entity::pushBack(Entity* attacker, double power, rt::Callback<void()> onEnd) {
    auto speed = makeCell<double>(power);
    // Fixed at the start, so the push keeps its line if the attacker moves. Without an attacker
    // getAngTo gives 0 and the push goes towards negative x.
    double angle = getAngTo(attacker) + M_PI;
    pushingBack++;
    rt::Ref<Entity> self(this);
    auto finish = [self, onEnd] {
        self->pushingBack--;
        if (onEnd) onEnd();
    };
    event->waitUntil([self, speed, angle, finish](double) {
        // The step is capped while the stored speed decays by 0.8: at realdt 1, power 1 runs five
        // steps at 0.35 (1, 0.8, 0.64, 0.512, 0.41) before 0.33 falls below the cap.
        double p = std::min(speed->value, 0.35);
        double sx = p * std::cos(angle) * self->realdt, sy = p * std::sin(angle) * self->realdt;
        if (std::abs(sx) < 0.01 && std::abs(sy) < 0.01) return finish(), true;
        double tx = self->sprite->x + sx, ty = self->sprite->y + sy;
        if (!self->move(sx, sy)) return finish(), true;
        // How far the entity ended from its target. At p 0.35 and realdt 1 the push stops once
        // this passes 0.187 tile, the root of 0.035.
        double ex = self->sprite->x - tx, ey = self->sprite->y - ty;
        if (ex * ex + ey * ey > p * self->realdt * 0.1) return finish(), true;
        speed->value *= std::pow(0.8, self->realdt);
        return false;
    });
}

bool Entity::isStuckInWall() {
    if (!game || !game->level) return false;
    auto& lv = *game->level;
    auto& b = *collideBounds;
    double x = sprite->x, y = sprite->y;
    auto blocked = [&](double px, double py) { return lv.fcollide(px, py, this, true); };
    // Platform play also probes both sides between the corners, at a quarter, half and three
    // quarters of the height: a box from -2 to 0 is tested at -1.5, -1 and -0.5.
    if (game->forcePlatform)
        for (int i = 1; i <= 3; i++) {
            double py = y + b.yMin + (b.yMax - b.yMin) * i * 0.25;
            if (blocked(x + b.xMin, py) || blocked(x + b.xMax, py)) return true;
        }
    if (blocked(x + b.xMin, y + b.yMin) || blocked(x + b.xMax, y + b.yMin) || blocked(x + b.xMin, y + b.yMax) ||
        blocked(x + b.xMax, y + b.yMax) || blocked(x + (b.xMin + b.xMax) * 0.5, y + (b.yMin + b.yMax) * 0.5))
        return true;
    // Ground more than half a tile above the entity also counts as stuck, the same limit move uses
    // for a step.
    return lv.getHeight(x, y, sprite->get_z()) - sprite->get_z() > 0.5;
}

bool Entity::recalNearest() {
    double x0 = sprite->x, y0 = sprite->y;
    // Rings grow from radius 0, which tests the present place first, to just below 2. The number
    // of points grows with the radius, 6 at 0 and 38 at 1, to keep them close together. The sprite
    // stays at the first free point; on failure it goes back.
    for (double r = 0; r < 2; r = r * 1.01 + 0.01) {
        int n = int(32 * r + 6);
        for (int i = 0; i < n; i++) {
            double a = i * 2 * M_PI / n;
            sprite->set_x(x0 + r * std::cos(a));
            sprite->set_y(y0 + r * std::sin(a));
            if (!isStuckInWall()) return true;
        }
    }
    sprite->set_x(x0);
    sprite->set_y(y0);
    return false;
}

double Entity::getAngTo(Entity* other, std::optional<double> x, std::optional<double> y) {
    // An entity goes before a point; with neither, or with half a point, the answer is 0, which is
    // also a real angle.
    if (other) return std::atan2(other->sprite->y - sprite->y, other->sprite->x - sprite->x);
    if (x && y) return std::atan2(*y - sprite->y, *x - sprite->x);
    return 0;
}

double Entity::getDistTo(Entity* other, std::optional<double> x, std::optional<double> y) {
    if (other) return std::hypot(other->sprite->x - sprite->x, other->sprite->y - sprite->y);
    if (x && y) return std::hypot(*x - sprite->x, *y - sprite->y);
    return 0;
}

int32_t Entity::dirOfVector(double dx, double dy) {
    // The smaller component is dropped; on a tie the horizontal one.
    if (dx != 0 && dy != 0) {
        if (std::abs(dx) > std::abs(dy))
            dy = 0;
        else
            dx = 0;
    }
    int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    // Gives 6 for right, 4 for left, 9 for down, 1 for up and 5 for no direction. The vector (1,
    // 1) loses its x and so gives 9.
    return (sx + 1) + (sy + 1) * 4;
}

int32_t Entity::getDirTo(Entity* other) {
    auto& a = *hitBounds;
    auto& o = *other->hitBounds;
    double dx = other->sprite->x + (o.xMin + o.xMax) * 0.5 - (sprite->x + (a.xMin + a.xMax) * 0.5);
    double dy = other->sprite->y + (o.yMin + o.yMax) * 0.5 - (sprite->y + (a.yMin + a.yMax) * 0.5);
    return dirOfVector(dx, dy);
}

rt::Ref<rt::Anon> Entity::defaultWeapon(double pushback) { return Const::defaultWeapon(pushback); }

// ---- boxes, the touch zone, the screen

void Entity::initBounds(double w, double h, double hitW, double hitH, bool centered) {
    // Boxes that are not centred stand on the feet: 0.6 by 0.6 gives -0.3 to 0.3 across and -0.6
    // to 0 down. The sprite has to exist by now.
    if (centered) {
        collideBounds->set(-w / 2, -h / 2, -w / 2 + w, -h / 2 + h);
        hitBounds->set(-hitW / 2, -hitH / 2, -hitW / 2 + hitW, -hitH / 2 + hitH);
    } else {
        collideBounds->set(-w / 2, -h, -w / 2 + w, -h + h);
        hitBounds->set(-hitW / 2, -hitH, -hitW / 2 + hitW, -hitH + hitH);
    }
    sprite->set_debugBounds(nullptr);
}

void Entity::boundsFromSprite() {
    if (is3D) {
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        if (!s3) rt::throwError(rt::Value(rt::String("Null access")));
        auto b = s3->getBounds();
        collideBounds->set(b->xMin - sprite->x, b->yMin - sprite->y, b->xMax - sprite->x, b->yMax - sprite->y);
    } else {
        auto t = sprite->getCurrentTile();
        if (!t) rt::throwError(rt::Value(rt::String("Null access")));
        // Pixels become tiles: a picture 16 wide at dx -8 with cell size 16 spans -0.5 to 0.5.
        // Without a level 16 is assumed.
        double c = game && game->level ? game->level->cellSize : 16;
        double x0 = t->dx / c, y0 = t->dy / c;
        collideBounds->set(x0, y0, x0 + t->width / c, y0 + t->height / c);
    }
    hitBounds->load(*collideBounds);
    sprite->set_debugBounds(nullptr);
}

double Entity::root2dToLocalX(double x) const {
    return x + (game && game->level && game->level->root2d ? game->level->root2d->x : 0);
}
double Entity::root2dToLocalY(double y) const {
    return y + (game && game->level && game->level->root2d ? game->level->root2d->y : 0);
}

void Entity::placeTouch(double w, double h) {
    // Centred on the entity with the lower edge at its feet, at 16 pixels a tile: a 32 by 48 zone
    // at (10, 5) lands at (144, 32) before the root's offset.
    touchZone->set_x(root2dToLocalX(sprite->x * 16 - w * 0.5));
    touchZone->set_y(root2dToLocalY(sprite->y * 16 - h));
}

void Entity::addTouch(double w, double h, rt::Callback<void(rt::Ref<Entity>)> onTouch) {
    rt::Ref<h2d::Sprite> parent;
    if (game && game->ui && game->ui->s2d) parent = game->ui->s2d;
    touchZone = rt::create<h2d::Interactive>(w, h, parent);
    placeTouch(w, h);
    auto finger = makeCell<int64_t>(-1);
    // The entity is reached through a plain pointer: the zone belongs to it, and holding it from
    // the zone's handler would keep both alive.
    Entity* self = this;
    touchZone->onPush = [finger, self, onTouch](rt::Ref<hxd::Event> e) {
        if (e->fingerId == hxd::kNoFinger || e->fingerId == -1) return;
        // The same finger does not fire again until its release clears the cell.
        if (e->fingerId == finger->value) return;
        finger->value = e->fingerId;
        if (onTouch) onTouch(rt::Ref<Entity>(self));
    };
    touchZone->onRelease = [finger](rt::Ref<hxd::Event> e) {
        if (e->fingerId == finger->value) finger->value = -1;
    };
}

bool Entity::intoScreen(bool full) {
    if (is3D) {
        auto p = sprite->getScreenPos();
        // In 3D one projected point decides, so full makes no difference; without a UI the size
        // stays 0 and the answer is false.
        double w = 0, h = 0;
        if (game && game->ui && game->ui->s2d) w = game->ui->s2d->width, h = game->ui->s2d->height;
        return p->x > 0 && p->x < w && p->y > 0 && p->y < h;
    }
    if (!game || !game->scroll || !game->level || !game->sfx) return false;
    double c = game->level->cellSize;
    // Half the view in tiles: 320 pixels at cell size 16 reach 10 tiles to either side of the
    // scroll position.
    double hw = game->sfx->width * 0.5 / c, hh = game->sfx->height * 0.5 / c;
    double cx = game->scroll->x, cy = game->scroll->y;
    auto inside = [&](double px, double py) { return px >= cx - hw && px <= cx + hw && py >= cy - hh && py <= cy + hh; };
    auto& b = *collideBounds;
    double x = sprite->x, y = sprite->y;
    bool pts[4] = {inside(x + b.xMin, y + b.yMin), inside(x + b.xMin, y + b.yMax), inside(x + b.xMax, y + b.yMin),
                   inside(x + b.xMax, y + b.yMax)};
    if (full) return pts[0] && pts[1] && pts[2] && pts[3];
    return pts[0] || pts[1] || pts[2] || pts[3];
}

void Entity::reload() {
    // The old sprite is held for its place, turn and animation, since init puts a new one in its
    // stead.
    rt::Ref<Sprite> old = sprite;
    // Covers the direct remove below too, so the queue is not closed by the reload.
    entity_base::Relisting relisting(relisting_);
    remove();
    init();
    add();
    sprite->set_x(old->x);
    sprite->set_y(old->y);
    sprite->set_rotation(old->rotation);
    sprite->play(old->get_currentAnim());
}

// ---- lifetimes

void Entity::releaseCallbacks() {
    event->clear(true);
    if (touchZone) touchZone->onPush = touchZone->onRelease = nullptr;
    // An animation played with an end handler on this entity (a slime's landing) holds it through
    // its sprite: left removed mid-animation, the two would keep each other. A 3D model's animation
    // may be a blend or a transition holding the handler's animation, so the model stops outright.
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj && s3->obj->currentAnimation)
        s3->obj->stopAnimation(false);
    if (sprite && sprite->anim) sprite->anim->onAnimEnd = nullptr;
}

void Entity::releaseRemoved() {
    // releaseCallbacks is virtual, so a subclass such as Actionable can let go of its own hooks
    // here as well.
    for (auto& e : entity_base::removedOnes()) e->releaseCallbacks();
}

// Counts removed entities that something still refers to as well as those in play.
size_t Entity::liveCount() { return entity_base::live().size(); }

std::map<std::string, int> removedEntityCensus() {
    std::map<std::string, int> out;
    for (auto& e : entity_base::removedOnes()) out[e->getClass()->name().utf8()]++;
    return out;
}

}  // namespace ent
