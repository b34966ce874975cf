// The base of every world object (`ent.Entity`): its kind, its sprite (which holds the position),
// its collision and hit boxes, its membership in the game's entity and collision lists, its own
// callback queue, its sounds, attached effects and touch zone; movement with the level's push-out,
// hit tests, knock-back, freezing, shaking and the named script actions.
#pragma once

#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
namespace h2d {
class Interactive;
namespace col {
class Bounds;
}
}  // namespace h2d
namespace hxd::snd {
class Channel;
}

namespace ent {

// A shared cell holding v, for closures that change a captured value.
template <class T>
rt::Ref<rt::Cell<T>> makeCell(T v) {
    auto c = rt::create<rt::Cell<T>>();
    c->value = v;
    return c;
}

class Entity : public rt::Object {
    QV_CLASS(Entity, rt::Object)
public:
    Game* game = nullptr;  // the game at construction
    rt::Ref<WaitEvent> event;
    double mass = 0;
    rt::Ref<Sprite> tmp;  // the real sprite while attached ("attach")
    rt::Ref<h2d::col::Bounds> collideBounds;
    rt::Ref<h2d::col::Bounds> hitBounds;
    EntityKind kind;
    bool listedAsMonster = false;  // counted among the game's monsters when it entered its list
    rt::String cachedKindStr;  // the sound-effect table's source key, made on the first sound
    rt::Ref<Sprite> sprite;
    bool isCollide = false;  // in Game.collides; write through set_isCollide
    double targetRotation = 0;
    bool doRecal = false;
    bool scriptLock = false;
    bool canBeFreeze = false;
    bool is3D = false;
    std::vector<rt::Ref<Entity>> fxs;
    bool checkFullMove = false;
    double realdt = 0;  // the game's unscaled step of the current update
    std::vector<rt::Ref<hxd::snd::Channel>> channels;  // looping sounds played for the entity
    bool isShaking = false;
    rt::Ref<h2d::Interactive> touchZone;
    int32_t pushingBack = 0;

    Entity();
    ~Entity() override;
    void construct(const EntityKind& kind, double x, double y);

    // ---- virtual operations, in slot order
    // Puts the sprite on the level's ground height.
    virtual void setZ();
    // Creates the sprite: a 3D model sprite in the Futur era, a 2D one otherwise.
    virtual void init();
    // Moves the sprite, pushed out of walls by the level; whether it really moved.
    virtual bool move(double dx, double dy);
    // One step of a blow's knock-back: the move, unless it would carry the entity into a door out
    // of the level (map::Level::entersExit); false when the knock-back stops there.
    bool knockBackStep(double dx, double dy);
    virtual void push(Entity* by) {}
    // Hit test of the hit boxes, or of a point against this hit box.
    virtual bool hit(Entity* other, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                     std::optional<double> z = std::nullopt, std::optional<bool> flag = std::nullopt);
    virtual void freeze(double factor = 1, double duration = 1, rt::Callback<void()> onEnd = nullptr);
    virtual void update(double dt);
    virtual double set_rotation(double a);
    virtual void add();
    virtual void stopSounds();
    virtual void remove();
    virtual void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) {}
    virtual bool collideWith(Entity* other) { return true; }
    virtual void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt);
    // A named action of the level scripts; onEnd is called once it is over.
    virtual void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd);

    // ---- movement, contact and hits
    bool isStuckInWall();
    bool recalNearest();
    void repell(Entity* other);
    bool collide(Entity* other, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
    bool hitWith(const h2d::col::Bounds& box, double dx = 0, double dy = 0, double dz = 0);
    void pushBack(Entity* attacker, double power, rt::Callback<void()> onEnd = nullptr);
    double getAngTo(Entity* other, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
    double getDistTo(Entity* other, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
    // The direction code from this hit box's centre to the other's.
    int32_t getDirTo(Entity* other);
    // The direction code of a vector: the larger component, the vertical one on ties.
    static int32_t dirOfVector(double dx, double dy);
    static rt::Ref<rt::Anon> defaultWeapon(double pushback = 0.3);
    bool isKind(EntityKind::Tag t) const { return kind.tag == t; }

    // ---- boxes, lists, the touch zone
    void boundsFromSprite();
    void initBounds(double w, double h, double hitW, double hitH, bool centered = false);
    double root2dToLocalX(double x) const;
    double root2dToLocalY(double y) const;
    // A touch area on the HUD standing on the entity; onTouch runs once per new finger.
    void addTouch(double w, double h, rt::Callback<void(rt::Ref<Entity>)> onTouch);
    bool intoScreen(bool full = false);
    void reload();
    bool set_isCollide(bool v);
    bool isRemoved();
    double get_freezeFactor() const;
    double set_freezeFactor(double f);
    double get_rotation() const;
    void addFx(const rt::Ref<Entity>& fx);
    void shake(double amplitude = 1, double duration = 1, rt::Callback<void()> onEnd = nullptr);
    rt::String toString() const override;

    // The era of a time period by the entities' rule: none, 0 and 3 Past, 1 Present, any other
    // Futur (the frame catalogue's `eraOf` counts other numbers as Past).
    static RestrictTime eraOfTime(std::optional<int32_t> time);
    // The era of the state's time period.
    static RestrictTime era();
    // Entities out of the game's list (a level change removed them) let go of what they hold on
    // their own queue and hooks, which would otherwise keep them alive through themselves.
    static void releaseRemoved();
    // The live entities, for tests and the release above.
    static size_t liveCount();

protected:
    // Drops the callbacks that may capture the entity; subclasses drop their hooks too.
    virtual void releaseCallbacks();

private:
    void placeTouch(double w, double h);
    void freezeIce2d(const rt::Ref<rt::Object>& tint);
    void freezeIce3d();
    size_t liveIndex_ = 0;
    // Set while `add` and `reload` take the entity out to put it back: its queue stays open.
    bool relisting_ = false;
};

}  // namespace ent
