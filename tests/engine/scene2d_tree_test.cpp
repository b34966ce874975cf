// The 2D scene graph without drawing: absolute transforms and bounds of nested nodes, tree
// operations with their live/removed notifications, layers and their orders, the per-frame sync,
// animations, and that disposing a scene frees what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Layers.h"
#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "rt/Error.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_tree_test {

using h2d::Sprite;
using rt::Ref;

namespace {

constexpr double kPi = std::numbers::pi;

// A tile of the given rectangle without texture (bounds need no GPU).
Ref<h2d::Tile> tile(int w, int h, int dx = 0, int dy = 0) { return rt::create<h2d::Tile>(nullptr, 0, 0, w, h, dx, dy); }

Ref<Sprite> node(double x, double y, double sx = 1, double sy = 1, double rot = 0, const Ref<Sprite>& parent = nullptr) {
    auto s = rt::create<Sprite>(parent);
    s->setPos(x, y);
    s->set_scaleX(sx);
    s->set_scaleY(sy);
    s->set_rotation(rot);
    return s;
}

// Records notifications and syncs.
class Probe : public Sprite {
public:
    std::string* log = nullptr;
    std::string tag;
    std::function<void()> onSync;
    void onAdd() override {
        *log += tag + "+";
        Sprite::onAdd();
    }
    void onRemove() override {
        *log += tag + "-";
        Sprite::onRemove();
    }
    void onParentChanged() override {
        *log += tag + "~";
        Sprite::onParentChanged();
    }
    void sync(h2d::RenderContext& ctx) override {
        *log += "s" + tag;
        Sprite::sync(ctx);
        if (onSync) onSync();
    }
};

Ref<Probe> probe(std::string* log, const std::string& tag, const Ref<Sprite>& parent = nullptr) {
    auto p = rt::create<Probe>();
    p->log = log;
    p->tag = tag;
    if (parent) parent->addChild(p);
    return p;
}

std::string names(const Sprite& s) {
    std::string r;
    for (auto& c : s.children) r += c->name.utf8();
    return r;
}

Ref<Sprite> named(const char* n) {
    auto s = rt::create<Sprite>();
    s->name = n;
    return s;
}

void expectBox(const h2d::col::Bounds& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.xMin, x0, 1e-9);
    EXPECT_NEAR(b.yMin, y0, 1e-9);
    EXPECT_NEAR(b.xMax, x1, 1e-9);
    EXPECT_NEAR(b.yMax, y1, 1e-9);
}

}  // namespace

// A point in a child of a parent maps through the child's transform first, then the parent's;
// the child's position is moved by the parent's scale and rotation, not by its own.
TEST(Scene2dTransform, NestedNodesMapPointsToTheScene) {
    struct Case {
        const char* what;
        double px, py, psx, psy, prot;
        double cx, cy, csx, csy, crot;
        double lx, ly;
        double gx, gy;
    };
    const Case cases[] = {
        {"translations add", 10, 20, 1, 1, 0, 5, 6, 1, 1, 0, 1, 1, 16, 27},
        {"parent scale moves and scales the child", 10, 0, 2, 3, 0, 5, 5, 1, 1, 0, 1, 1, 22, 18},
        {"child scale only scales its own points", 0, 0, 1, 1, 0, 5, 5, 2, 4, 0, 1, 1, 7, 9},
        {"parent quarter turn (y down: x goes to y)", 0, 0, 1, 1, kPi / 2, 10, 0, 1, 1, 0, 1, 0, 0, 11},
        {"child turn then parent scale", 0, 0, 2, 1, 0, 0, 0, 1, 1, kPi / 2, 3, 0, 0, 3},
        {"scaled and turned child under a moved parent", 100, 50, 1, 1, 0, 0, 0, 2, 2, kPi, 1, 1, 98, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = node(c.px, c.py, c.psx, c.psy, c.prot);
        auto ch = node(c.cx, c.cy, c.csx, c.csy, c.crot, p);
        auto g = ch->localToGlobal(rt::create<h2d::col::Point>(c.lx, c.ly));
        EXPECT_NEAR(g->x, c.gx, 1e-9);
        EXPECT_NEAR(g->y, c.gy, 1e-9);
        auto back = ch->globalToLocal(g);
        EXPECT_NEAR(back->x, c.lx, 1e-9);
        EXPECT_NEAR(back->y, c.ly, 1e-9);
    }
}

// Moving an ancestor after a first computation reaches the grandchild (posChanged flows down).
TEST(Scene2dTransform, AncestorChangesReachDescendants) {
    auto root = node(0, 0);
    auto mid = node(10, 0, 1, 1, 0, root);
    auto leaf = node(1, 0, 1, 1, 0, mid);
    EXPECT_DOUBLE_EQ(leaf->localToGlobal()->x, 11);
    root->set_x(100);
    EXPECT_DOUBLE_EQ(leaf->localToGlobal()->x, 111);
    mid->set_scaleX(3);
    EXPECT_DOUBLE_EQ(leaf->localToGlobal()->x, 113);
}

TEST(Scene2dBounds, NestedBitmapsInSceneAndRelativeSpaces) {
    auto root = node(10, 20);
    auto a = rt::create<h2d::Bitmap>(tile(32, 16), root);
    auto holder = node(100, 0, 2, 2, 0, root);
    auto b = rt::create<h2d::Bitmap>(tile(8, 8, -4, -4), holder);
    b->setPos(10, 10);
    // Scene space: a at (10,20)-(42,36); b's pivot-centred 8x8 scaled by 2 around (130,40).
    expectBox(*a->getBounds(), 10, 20, 42, 36);
    expectBox(*b->getBounds(), 122, 32, 138, 48);
    expectBox(*root->getBounds(), 10, 20, 138, 48);
    // Relative to root: the same boxes less root's position.
    expectBox(*root->getBounds(root.get()), 0, 0, 128, 28);
    // Relative to holder: b in holder's units.
    expectBox(*b->getBounds(holder.get()), 6, 6, 14, 14);
    // A turned node's box holds its turned corners.
    auto turned = rt::create<h2d::Bitmap>(tile(10, 20));
    turned->set_rotation(kPi / 2);
    expectBox(*turned->getBounds(), -20, 0, 0, 10);
    // Invisible children do not count.
    b->set_visible(false);
    expectBox(*root->getBounds(), 10, 20, 42, 36);
}

TEST(Scene2dBounds, EmptyNodesAndSizes) {
    // Nothing to show: a zero box at the node's origin, in the space asked for.
    auto empty = node(7, 9);
    expectBox(*empty->getBounds(), 7, 9, 7, 9);
    auto parent = node(100, 100);
    auto inner = node(7, 9, 1, 1, 0, parent);
    expectBox(*inner->getBounds(parent.get()), 7, 9, 7, 9);
    // Two invisible children: the union starts from infinities, not from the 1e20 box.
    auto two = node(0, 0);
    rt::create<h2d::Bitmap>(tile(4, 4), two)->set_visible(false);
    rt::create<h2d::Bitmap>(tile(4, 4), two)->set_visible(false);
    h2d::col::Bounds out;
    out.construct();
    two->getBoundsRec(nullptr, out, false);
    EXPECT_TRUE(std::isinf(out.xMin) && out.xMin > 0);
    EXPECT_TRUE(std::isinf(out.xMax) && out.xMax < 0);
    // getSize is relative to the node's own position in its parent.
    auto holder = node(50, 50);
    auto s = node(10, 20, 1, 1, 0, holder);
    rt::create<h2d::Bitmap>(tile(32, 16), s);
    expectBox(*s->getSize(), 0, 0, 32, 16);
    // An area counts for its size only, unless it shows a background colour.
    auto area = rt::create<h2d::Interactive>(10.7, 5.2);
    expectBox(*area->getSize(), 0, 0, 10, 5);
    expectBox(*area->getBounds(), 0, 0, 0, 0);
    area->backgroundColor = 0xFF00FF00;
    expectBox(*area->getBounds(), 0, 0, 10, 5);
}

TEST(Scene2dBounds, MaskClipsItsChildrenButKeepsWhatTheCallerHeld) {
    auto m = rt::create<h2d::Mask>(40, 40);
    auto big = rt::create<h2d::Bitmap>(tile(100, 10), m);
    big->setPos(-20, 5);
    expectBox(*m->getBounds(), 0, 5, 40, 15);
    h2d::col::Bounds out;
    out.set(-50, -50, 60, 60);
    m->getBoundsRec(nullptr, out, false);
    expectBox(out, -50, 5, 60, 15);
}

TEST(Scene2dTree, AddRemoveMoveAndNotifications) {
    scene2dtest::nullEngine();
    std::string log;
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(100, 100);
    auto ctx = scene->ctx;
    scene->sync(*ctx);  // the scene is live from its first sync
    auto a = probe(&log, "a", scene);
    auto b = probe(&log, "b", a);
    EXPECT_EQ(log, "a+b+");
    log.clear();
    // A move inside the live scene is no removal.
    auto c = probe(&log, "c", scene);
    log.clear();
    c->addChild(b);
    EXPECT_EQ(log, "b~");
    EXPECT_EQ(b->parent, c.get());
    EXPECT_TRUE(a->children.empty());
    // An allocated node added to a detached parent is removed from the scene.
    log.clear();
    auto detached = rt::create<Sprite>();
    detached->addChild(b);
    EXPECT_EQ(log, "b-");
    EXPECT_FALSE(b->allocated);
    // Recursive adds fail and change nothing.
    auto child = rt::create<Sprite>(detached);
    EXPECT_THROW(child->addChild(detached), rt::Error);
    EXPECT_THROW(child->addChild(child), rt::Error);
    EXPECT_EQ(detached->numChildren(), 2);
    // Positions are clamped; a re-add to the same parent moves.
    auto p = rt::create<Sprite>();
    auto x = named("x"), y = named("y"), z = named("z");
    p->addChild(x);
    p->addChildAt(y, -5);
    p->addChildAt(z, 99);
    EXPECT_EQ(names(*p), "yxz");
    p->addChildAt(z, 0);
    EXPECT_EQ(names(*p), "zyx");
    p->removeChild(named("q"));  // not a child: nothing happens
    EXPECT_EQ(p->numChildren(), 3);
    // toString: the class name, or the name before it.
    auto bmp = rt::create<h2d::Bitmap>();
    EXPECT_EQ(bmp->toString().utf8(), "h2d.Bitmap");
    bmp->name = "hero";
    EXPECT_EQ(bmp->toString().utf8(), "hero(h2d.Bitmap)");
    scene->dispose();
}

TEST(Scene2dLayers, OrderOfLayersAndMovesInsideThem) {
    scene2dtest::nullEngine();
    auto l = rt::create<h2d::Layers>();
    auto a = named("a"), b = named("b"), c = named("c"), d = named("d"), e = named("e");
    l->add(a, 3);
    EXPECT_EQ(l->layerCount, 4);
    EXPECT_EQ(l->layersIndexes, (std::vector<int>{0, 0, 0, 1}));
    l->add(b, 1);
    l->add(c, 0);
    l->add(d, 1);
    l->addChild(e);  // on top of layer 0
    EXPECT_EQ(names(*l), "cebda");
    EXPECT_EQ(l->layersIndexes, (std::vector<int>{2, 4, 4, 5}));
    // Moving to another layer is no removal.
    std::string log;
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(10, 10);
    scene->sync(*scene->ctx);
    auto pr = probe(&log, "p", nullptr);
    pr->name = "p";
    scene->add(pr, 2);
    scene->add(pr, 0);
    EXPECT_EQ(log, "p+p~");
    // under and over inside the layer; at the ends nothing changes.
    l->under(e.get());
    EXPECT_EQ(names(*l), "ecbda");
    l->under(e.get());
    EXPECT_EQ(names(*l), "ecbda");
    l->over(b.get());
    EXPECT_EQ(names(*l), "ecdba");
    l->over(a.get());
    EXPECT_EQ(names(*l), "ecdba");
    // Removal shifts the ends of the layers above.
    l->removeChild(c);
    EXPECT_EQ(l->layersIndexes, (std::vector<int>{1, 3, 3, 4}));
    scene->dispose();
}

TEST(Scene2dLayers, YsortIsStableAndStaysInItsLayer) {
    auto l = rt::create<h2d::Layers>();
    auto below = named("z");
    below->set_y(-100);
    l->add(below, 0);
    const char* tags[] = {"a", "b", "c", "d"};
    const double ys[] = {5, 3, 3, 1};
    for (int i = 0; i < 4; i++) {
        auto s = named(tags[i]);
        s->set_y(ys[i]);
        l->add(s, 1);
    }
    auto above = named("y");
    above->set_y(-50);
    l->add(above, 2);
    l->ysort(1);
    EXPECT_EQ(names(*l), "zdbcay");
    l->ysort(7);  // no such layer
    EXPECT_EQ(names(*l), "zdbcay");
}

// A child that removes itself during sync makes the parent restart; nobody syncs twice.
TEST(Scene2dSync, ChangesDuringSyncRestartTheWalk) {
    scene2dtest::nullEngine();
    std::string log;
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(10, 10);
    auto a = probe(&log, "a", scene);
    auto b = probe(&log, "b", scene);
    auto c = probe(&log, "c", scene);
    b->onSync = [&] { b->remove(); };
    scene->ctx->frame = 1;
    scene->sync(*scene->ctx);
    EXPECT_EQ(log, "a+b+c+sasbb-sc");
    scene->dispose();
}

TEST(Scene2dAnim, EndAndLoop) {
    std::vector<Ref<h2d::Tile>> frames = {tile(1, 1), tile(2, 2), tile(3, 3), tile(4, 4)};
    // Stopping at the end: the sixteenth frame of 1/60 s at 15 fps reaches 4, reported once.
    auto a = rt::create<h2d::Anim>(frames, 15.0);
    a->loop = false;
    int ends = 0;
    a->onAnimEnd = [&] { ends++; };
    int reachedAt = 0;
    for (int f = 1; f <= 30; f++) {
        a->advance(1.0 / 60);
        if (!reachedAt && a->curFrame == 4) reachedAt = f;
    }
    EXPECT_EQ(reachedAt, 16);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(a->getFrame(), frames[3].get());
    // Looping wraps and reports every wrap.
    auto l = rt::create<h2d::Anim>(frames, 1.0);
    int wraps = 0;
    l->onAnimEnd = [&] { wraps++; };
    l->set_currentFrame(3.9);
    l->advance(0.2);
    EXPECT_NEAR(l->curFrame, 0.1, 1e-9);
    EXPECT_EQ(wraps, 1);
    // Positions wrap both ways; without frames everything is 0 and nothing is shown.
    struct Case {
        double set, expect;
    } cases[] = {{-1, 3}, {9.5, 1.5}, {4, 0}, {2.25, 2.25}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(l->set_currentFrame(c.set), c.expect) << c.set;
    l->play({}, 2);
    EXPECT_EQ(l->curFrame, 0);
    EXPECT_EQ(l->getFrame(), nullptr);
    // Paused: no advance.
    l->play(frames, 1);
    l->pause = true;
    l->advance(1);
    EXPECT_EQ(l->curFrame, 1);
}

// Building a scene with areas, masks, layers and animations and disposing it leaves nothing alive.
// A first build fills what lives for the whole run (the base shader's shared program, the shader
// cache, interned strings); the count is taken after it.
TEST(Scene2dLifetime, DisposedSceneFreesEverything) {
    scene2dtest::nullEngine();
    auto build = [] {
        auto scene = rt::create<h2d::Scene>();
        scene->setFixedSize(64, 64);
        auto layer = rt::create<h2d::Layers>();
        scene->add(layer, 2);
        auto m = rt::create<h2d::Mask>(20, 20, layer);
        auto area = rt::create<h2d::Interactive>(10, 10, m);
        int clicks = 0;
        area->onClick = [&clicks](Ref<hxd::Event>) { clicks++; };
        rt::create<h2d::Anim>(std::vector<Ref<h2d::Tile>>{tile(2, 2)}, 10.0, layer);
        rt::create<h2d::Bitmap>(tile(3, 3), scene);
        scene->sync(*scene->ctx);
        EXPECT_EQ(scene->interactive.size(), 1u);
        scene->dispose();
        EXPECT_TRUE(scene->interactive.empty());
    };
    build();
    const long before = rt::Object::liveObjects();
    build();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace scene2d_tree_test
