// Scene objects: world matrices through a three-level tree (row vectors: local transforms apply
// first), the lazy posChanged rule, tree operations and their live/removed notifications, the
// per-frame walks, and that dropping a tree frees every node.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

#include "geom_test_util.h"
#include "h3d/scene/Object.h"
#include "rt/Error.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene_object_test {

using geomtest::expectMatrix;
using h3d::scene::Object;
using h3d::scene::SceneContext;
using rt::Ref;

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

void expectWorld(Object& o, double x, double y, double z) {
    auto p = o.localToGlobal();
    EXPECT_NEAR(p->x, x, 1e-9);
    EXPECT_NEAR(p->y, y, 1e-9);
    EXPECT_NEAR(p->z, z, 1e-9);
}

// Records its notifications and what it emitted or synchronised.
class Probe : public Object {
public:
    std::string* log = nullptr;
    std::string tag;
    std::function<void()> onSync;
    void onAdd() override {
        if (log) *log += tag + "+";
        Object::onAdd();
    }
    void onRemove() override {
        if (log) *log += tag + "-";
        Object::onRemove();
    }
    void onParentChanged() override {
        if (log) *log += tag + "~";
        Object::onParentChanged();
    }
    void sync(SceneContext&) override {
        if (log) *log += "s" + tag;
        if (onSync) onSync();
    }
    void emit(SceneContext&) override {
        if (log) *log += "e" + tag;
    }
};

Ref<Probe> probe(std::string* log, std::string tag, Object* parent = nullptr) {
    auto p = rt::create<Probe>();
    p->log = log;
    p->tag = std::move(tag);
    if (parent) parent->addChild(p);
    return p;
}

// A live root, as the scene will be.
Ref<Object> liveRoot() {
    auto r = rt::create<Object>();
    r->onAdd();
    return r;
}

}  // namespace

TEST(SceneObject, ThreeLevelWorldMatrices) {
    auto a = rt::create<Object>();
    auto b = rt::create<Object>(a.get());
    auto c = rt::create<Object>(b.get());
    a->set_x(10);
    b->setRotate(0, 0, kHalfPi);  // x turns to y
    b->setScale(2);
    c->set_x(1);
    // C's origin: (1, 0, 0) scaled by B to (2, 0, 0), turned to (0, 2, 0), moved by A to (10, 2, 0).
    expectWorld(*c, 10, 2, 0);
    expectMatrix(*c->getAbsPos(), {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 10, 2, 0, 1});

    // A change high up reaches the leaf through syncPos.
    a->set_z(-3);
    expectWorld(*c, 10, 2, -3);
    b->set_scaleZ(5);
    c->set_z(1);
    expectWorld(*c, 10, 2, 2);
    // A turns about its own origin before its translation: C, at (0, 2, 5) from A, goes to
    // (-2, 0, 5), then moves by (10, 0, -3).
    a->rotate(0, 0, kHalfPi);
    expectWorld(*c, 8, 0, 2);

    // The inverse follows and maps the world point back to the origin.
    auto back = c->globalToLocal(c->localToGlobal());
    EXPECT_NEAR(back->x, 0, 1e-9);
    EXPECT_NEAR(back->y, 0, 1e-9);
    EXPECT_NEAR(back->z, 0, 1e-9);
    c->set_y(4);
    auto q = c->globalToLocal(c->localToGlobal());
    EXPECT_NEAR(q->x, 0, 1e-9);

    // detachTransform ignores the parent; a default transform acts first, in local space.
    c->setFlag(Object::FDetachTransform, true);
    c->set_posChanged(true);
    expectWorld(*c, 1, 4, 1);
    auto d = rt::create<h3d::Matrix>();
    d->identity();
    d->_41 = 5;
    c->set_defaultTransform(d);
    expectWorld(*c, 6, 4, 1);
}

TEST(SceneObject, WorldMatrixIsLazyAndSharedRotation) {
    auto o = rt::create<Object>();
    o->set_x(7);
    EXPECT_EQ(o->absPos->_41, 0);  // not yet synchronised
    EXPECT_TRUE(o->get_posChanged());
    EXPECT_EQ(o->getAbsPos()->_41, 7);
    EXPECT_FALSE(o->get_posChanged());

    auto q = rt::create<h3d::Quat>();
    o->setRotationQuat(q);
    q->initRotate(0, 0, kHalfPi);
    o->set_posChanged(true);
    EXPECT_NEAR(o->getAbsPos()->_12, 1, 1e-12);  // the object kept q itself

    // Following: posChanged cannot be cleared, and with translation only the own rotation stays.
    auto leader = rt::create<Object>();
    leader->setPosition(1, 2, 3);
    leader->setRotate(kHalfPi, 0, 0);
    o->set_follow(leader);
    o->set_followTranslationOnly(true);
    o->getAbsPos();
    EXPECT_TRUE(o->get_posChanged());
    expectMatrix(*o->absPos, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 8, 2, 3, 1});
    o->set_follow(nullptr);
    o->set_posChanged(false);
    EXPECT_FALSE(o->get_posChanged());
}

TEST(SceneObject, AddRemoveAndReparent) {
    std::string log;
    auto root = liveRoot();
    auto other = liveRoot();
    auto a = probe(&log, "a", root.get());
    auto b = probe(&log, "b", a.get());
    EXPECT_EQ(log, "a+b+");
    EXPECT_EQ(b->parent, a.get());
    EXPECT_TRUE(b->get_allocated());

    // Recursion fails and changes nothing.
    for (Object* target : {a.get(), b.get()}) {
        try {
            target->addChild(a);
            FAIL() << "no error";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.message(), "Recursive addChild");
        }
    }
    EXPECT_EQ(a->parent, root.get());
    EXPECT_EQ(root->numChildren(), 1);

    // Live to live: a move, not a removal and an addition.
    log.clear();
    other->addChild(a);
    EXPECT_EQ(log, "a~b~");
    EXPECT_EQ(root->numChildren(), 0);
    EXPECT_EQ(a->parent, other.get());

    // Live under a parent that is not live: removed from the scene.
    log.clear();
    auto loose = rt::create<Object>();
    loose->addChild(a);
    EXPECT_EQ(log, "a-b-");
    EXPECT_FALSE(b->get_allocated());
    root->addChild(loose);
    EXPECT_EQ(log, "a-b-a+b+");

    // Order and moving within the same parent.
    auto c = rt::create<Object>(loose.get());
    loose->addChildAt(c, 0);
    EXPECT_EQ(loose->getChildAt(0), c);
    loose->addChildAt(c, 99);
    EXPECT_EQ(loose->getChildAt(1), c);
    EXPECT_EQ(loose->numChildren(), 2);

    log.clear();
    loose->removeChild(a.get());
    EXPECT_EQ(log, "a-b-");
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_TRUE(a->get_posChanged());
    loose->removeChild(a.get());  // not a child: nothing
    EXPECT_EQ(log, "a-b-");

    b->name = "door";
    a->addChild(c);
    EXPECT_EQ(a->getObjectByName("door"), b);
    EXPECT_EQ(a->getObjectByName("none"), nullptr);
    EXPECT_EQ(a->toString(), rt::String("Object"));
    EXPECT_EQ(b->toString(), rt::String("Object(door)"));
}

TEST(SceneObject, DroppingATreeFreesEveryNode) {
    long before = rt::Object::liveObjects();
    {
        auto root = liveRoot();
        auto a = rt::create<Object>(root.get());
        auto b = rt::create<Object>(a.get());
        for (int i = 0; i < 5; i++) rt::create<Object>(b.get())->setRotate(i, 0, 0);
        auto c = rt::create<Object>(root.get());
        c->set_follow(b);
        b->getInvPos();
        auto copy = root->clone();
        EXPECT_EQ(copy->getChildAt(0)->getChildAt(0)->numChildren(), 5);
        EXPECT_EQ(copy->getChildAt(0)->parent, copy.get());
        // Moving a subtree and removing another leaves nothing behind.
        c->addChild(b);
        root->removeChild(a.get());
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);

    // A removed node whose parent is dropped first keeps no dangling parent.
    Ref<Object> kept;
    {
        auto p = rt::create<Object>();
        kept = rt::create<Object>(p.get());
    }
    EXPECT_EQ(kept->parent, nullptr);
    kept->set_x(1);
    EXPECT_EQ(kept->getAbsPos()->_41, 1);
}

TEST(SceneObject, PerFrameWalks) {
    std::string log;
    // The walks read only the frame and the elapsed time: no engine is needed.
    auto ctx = rt::createEmpty<SceneContext>();
    ctx->elapsedTime = 1.0 / 60;
    auto root = probe(&log, "r");
    auto a = probe(&log, "a", root.get());
    auto b = probe(&log, "b", root.get());
    auto c = probe(&log, "c", root.get());
    auto a1 = probe(&log, "1", a.get());

    // a's sync removes its later sibling b and appends a new one: every child still runs once.
    auto d = probe(&log, "d");
    bool done = false;
    a->onSync = [&] {
        if (done) return;
        done = true;
        root->removeChild(b.get());
        root->addChild(d);
    };
    ctx->frame = 1;
    ctx->visibleFlag = true;
    root->set_x(2);
    root->syncRec(*ctx);
    EXPECT_EQ(log, "srsas1scsd");
    EXPECT_NEAR(a1->absPos->_41, 2, 1e-12);
    EXPECT_TRUE(ctx->visibleFlag);

    // Invisible: nothing of the subtree emits; cullSelf alone hides only the object.
    log.clear();
    a->set_visible(false);
    c->setFlag(Object::FCullSelf, true);
    root->emitRec(*ctx);
    EXPECT_EQ(log, "ered");
    log.clear();
    a->set_visible(true);
    a->setFlag(Object::FCullSelf, true);
    root->emitRec(*ctx);
    EXPECT_EQ(log, "ere1ed");
    log.clear();
    a->setFlag(Object::FCullChildren, true);
    root->emitRec(*ctx);
    EXPECT_EQ(log, "ered");

    // emitRec brings a moved object up to date.
    root->set_y(3);
    root->emitRec(*ctx);
    EXPECT_NEAR(d->absPos->_42, 3, 1e-12);
    a->onSync = nullptr;
}

namespace {

// Plays for `length` seconds in steps of at most `step`, counting its updates and poses.
class StepAnimation : public h3d::anim::Animation {
public:
    double length = 0, step = 0;
    int updates = 0, poses = 0;
    std::function<void()> onUpdate;
    void construct() { Animation::construct("step", 10, 1); }
    double update(double dt) override {
        updates++;
        if (onUpdate) onUpdate();
        double used = std::min({dt, step, length});
        length -= used;
        pause = length <= 0;
        return dt - used;
    }
    void sync(bool) override { poses++; }
};

}  // namespace

TEST(SceneObject, AnimationsInTheFrameWalk) {
    auto ctx = rt::createEmpty<SceneContext>();
    auto root = rt::create<Object>();
    auto o = rt::create<Object>(root);
    auto child = rt::create<Object>(o);
    auto anim = rt::create<StepAnimation>();
    anim->length = 10;
    anim->step = 0.25;
    o->switchToAnimation(anim);

    // One second in steps of a quarter: four updates; the pose is applied only when visible.
    ctx->frame = 1;
    ctx->elapsedTime = 1;
    ctx->visibleFlag = true;
    root->syncRec(*ctx);
    EXPECT_EQ(anim->updates, 4);
    EXPECT_EQ(anim->poses, 1);
    o->set_visible(false);
    ctx->frame = 2;
    root->syncRec(*ctx);
    EXPECT_EQ(anim->poses, 1);
    o->set_syncWhenHidden(true);
    ctx->frame = 3;
    root->syncRec(*ctx);
    EXPECT_EQ(anim->poses, 2);

    // An animation event that removes its object ends that object's walk for the frame.
    anim->onUpdate = [&] { root->removeChild(o); };
    child->lastFrame = 0;
    ctx->frame = 4;
    root->syncRec(*ctx);
    EXPECT_EQ(child->lastFrame, 0);
    EXPECT_EQ(o->lastFrame, 3);
    anim->onUpdate = nullptr;

    o->stopAnimation(true);
    EXPECT_EQ(o->currentAnimation, nullptr);
}

TEST(SceneObject, FlagsAsPropertiesAndBounds) {
    auto o = rt::create<Object>();
    for (const char* name : {"cullSelf", "syncWhenHidden", "cullChildren", "noCollide", "detachTransform"}) {
        rt::set(rt::Value(o), name, rt::Value(true));
        EXPECT_EQ(rt::get(rt::Value(o), name), rt::Value(true)) << name;
    }
    EXPECT_EQ(o->flags & 0xEC6, 0xEC6 & (Object::FVisible | Object::FCullSelf | Object::FSyncWhenHidden |
                                         Object::FCullChildren | Object::FNoCollide | Object::FDetachTransform));
    rt::set(rt::Value(o), "x", rt::Value(3.0));
    EXPECT_TRUE(o->get_posChanged());
    auto b = o->getBounds();
    EXPECT_TRUE(b->isEmpty());
    EXPECT_FALSE(o->get_posChanged());
    EXPECT_EQ(o->absPos->_41, 3);
}

}  // namespace scene_object_test
