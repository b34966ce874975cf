// The styled widgets without drawing: the component base (box model, classes, rebuild marks,
// styles from sheets), box layouts at two sizes, widget values from synthetic pointer and key
// events through a scene, component queries, the colour picker's parts and the default font.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Interactive.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/col/Point.h"
#include "h2d/comp/Box.h"
#include "h2d/comp/ColorPicker.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Input.h"
#include "h2d/comp/JQuery.h"
#include "h2d/comp/Label.h"
#include "h2d/comp/Select.h"
#include "h2d/comp/Slider.h"
#include "h2d/css/Engine.h"
#include "h2d/css/Fill.h"
#include "h2d/css/Style.h"
#include "hxd/Event.h"
#include "hxd/SceneEvents.h"
#include "hxd/res/DefaultFont.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace widgets_test {

using hxd::Event;
using hxd::EventKind;
using rt::Ref;
using namespace h2d::comp;

namespace {

// An engine of 200 x 200 over the driver that draws nothing, with a memory manager so that colour
// tiles can be made; current while the guard lives, disposed after (its memory manager and buffers
// hold each other until then).
struct WidgetEngine {
    Ref<h3d::Engine> saved = h3d::Engine::CURRENT;
    Ref<h3d::Engine> engine;
    WidgetEngine() {
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::Driver>(), 200, 200);
        engine->mem = rt::create<h3d::impl::MemoryManager>(engine->driver);
        engine->mem->init();
        h3d::Engine::CURRENT = engine;
    }
    ~WidgetEngine() {
        engine->dispose();
        h3d::Engine::CURRENT = saved;
    }
};

// A 200 x 200 scene over that engine, fed by its own scene events.
struct World {
    WidgetEngine engine;
    Ref<h2d::Scene> scene;
    Ref<hxd::SceneEvents> events;

    World() {
        scene = rt::create<h2d::Scene>();
        scene->setFixedSize(200, 200);
        scene->stage = nullptr;
        scene->ctx->engine = h3d::Engine::CURRENT;
        events = rt::create<hxd::SceneEvents>(nullptr);
        events->addScene(scene.get());
        frame();
    }
    ~World() {
        events->removeScene(scene.get());
        scene->dispose();
    }
    // One frame: rebuilds what changed and registers the areas.
    void frame() {
        scene->ctx->frame++;
        scene->sync(*scene->ctx);
    }
    void send(EventKind k, double x, double y, int button = 0) {
        frame();
        auto e = rt::create<Event>(k, x, y);
        e->button = button;
        events->onEvent(e);
        events->checkEvents();
    }
    void click(double x, double y) {
        send(EventKind::EPush, x, y);
        send(EventKind::ERelease, x, y);
    }
    void key(int code, int charCode = 0) {
        frame();
        auto e = rt::create<Event>(EventKind::EKeyDown);
        e->keyCode = code;
        e->charCode = charCode;
        events->onEvent(e);
        auto u = rt::create<Event>(EventKind::EKeyUp);
        u->keyCode = code;
        events->onEvent(u);
        events->checkEvents();
    }
    // The scene position of a component's content origin.
    static std::pair<double, double> at(Component& c) {
        auto p = c.localToGlobal();
        return {p->x, p->y};
    }
};

Ref<Component> block(double w, double h, const Ref<h2d::Sprite>& parent) {
    auto c = rt::create<Component>(rt::String("block"), parent);
    c->addStyleString(rt::String("width:" + std::to_string(w) + "px;height:" + std::to_string(h) + "px"));
    return c;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "";
}

}  // namespace

// ---- component base

TEST(WidgetComponent, BoxModelOfTheMeasuringPass) {
    WidgetEngine engine;
    struct Case {
        const char* style;
        double width, height;
    };
    // Content height 0 unless the style sets one; margins count on both sides.
    const Case cases[] = {
        {"width:100px;padding:2px 5px;border-width:1px", 112, 6},
        {"width:10px;height:4px;margin:3px", 16, 10},
        {"width:10px;height:4px;margin:1px 2px;padding:1px;border-width:2px", 20, 12},
        {"", 0, 0},
    };
    for (auto& c : cases) {
        auto comp = rt::create<Component>(rt::String("thing"));
        comp->addStyleString(rt::String(c.style));
        comp->rebuild(200, 200);
        EXPECT_EQ(comp->width, c.width) << c.style;
        EXPECT_EQ(comp->height, c.height) << c.style;
    }
}

TEST(WidgetComponent, ClassesMarkTheTopmostComponentForRebuild) {
    WidgetEngine engine;
    auto root = rt::create<Box>(std::nullopt);
    auto mid = rt::create<Box>(std::nullopt, root);
    auto leaf = rt::create<Component>(rt::String("leaf"), mid);
    root->rebuild(100, 100);
    ASSERT_FALSE(root->needRebuild || mid->needRebuild || leaf->needRebuild);

    struct Step {
        std::function<void()> act;
        bool marked;
    };
    const Step steps[] = {
        {[&] { leaf->addClass(rt::String("a")); }, true},
        {[&] { leaf->addClass(rt::String("a")); }, false},  // already present
        {[&] { leaf->removeClass(rt::String("b")); }, false},
        {[&] { leaf->removeClass(rt::String("a")); }, true},
        {[&] { leaf->toggleClass(rt::String("a")); }, true},
        {[&] { leaf->toggleClass(rt::String("a")); }, true},
        {[&] { leaf->toggleClass(rt::String("z"), false); }, false},
    };
    int i = 0;
    for (auto& s : steps) {
        root->rebuild(100, 100);
        s.act();
        EXPECT_EQ(leaf->needRebuild, s.marked) << "step " << i;
        EXPECT_EQ(root->needRebuild, s.marked) << "step " << i;
        i++;
    }
    EXPECT_FALSE(leaf->hasClass(rt::String("a")));
}

TEST(WidgetComponent, StylesComeFromTheSheetOfTheTopmostComponent) {
    WidgetEngine engine;
    auto sheet = rt::create<h2d::css::Engine>();
    sheet->addRules(rt::String("* { color: #010203 } box label { color: red } .warn { color: yellow } #main { padding: 4px }"));
    auto root = rt::create<Box>(std::nullopt);
    root->styleSheet = sheet;
    root->id = rt::String("main");
    auto inside = rt::create<Label>(rt::String("a"), root);
    auto alone = rt::create<Label>(rt::String("b"));
    auto warned = rt::create<Label>(rt::String("c"), root);
    warned->addClass(rt::String("warn"));
    auto own = rt::create<Label>(rt::String("d"), root);
    own->addClass(rt::String("warn"));
    own->addStyleString(rt::String("color: blue"));
    root->rebuild(200, 200);
    alone->styleSheet = sheet;
    alone->rebuild(200, 200);
    EXPECT_EQ(*inside->style->color, 0xFF0000u);
    EXPECT_EQ(*alone->style->color, 0x010203u);
    EXPECT_EQ(*warned->style->color, 0xFFFF00u);
    EXPECT_EQ(*own->style->color, 0x0000FFu);
    EXPECT_EQ(*root->style->paddingLeft, 4);
    EXPECT_EQ(inside->styleSheet.get(), sheet.get());
    // Without a sheet of its own, a tree takes a new engine of the default sheet.
    auto plain = rt::create<Box>(std::nullopt);
    plain->rebuild(10, 10);
    ASSERT_TRUE(plain->styleSheet);
    EXPECT_EQ(*plain->style->layout, h2d::css::Layout::Inline);
    EXPECT_EQ(*plain->style->horizontalSpacing, 5);
    EXPECT_NE(Context::getDefaultCss().get(), Context::getDefaultCss().get());
}

TEST(WidgetComponent, PlacingFollowsOffsetsAbsoluteLayoutsAndDisplay) {
    World w;
    auto holder = rt::create<h2d::Sprite>(w.scene);
    holder->setPos(50, 50);
    auto root = rt::create<Box>(h2d::css::Layout::Absolute, holder);
    auto kept = block(5, 5, root);
    kept->setPos(7, 9);
    auto pinned = block(5, 5, root);
    pinned->addStyleString(rt::String("position:absolute; offset:10px 20px; margin:2px; padding:1px 3px"));
    auto hidden = block(5, 5, root);
    hidden->addStyleString(rt::String("display:none"));
    w.frame();
    EXPECT_EQ(kept->x, 7);
    EXPECT_EQ(kept->y, 9);
    // The margin box starts at scene (10, 20): the content 2 + 3 and 2 + 1 further.
    EXPECT_EQ(World::at(*pinned), std::make_pair(15.0, 23.0));
    EXPECT_FALSE(hidden->visible);
    hidden->addStyleString(rt::String("display:block"));
    w.frame();
    EXPECT_TRUE(hidden->visible);
}

TEST(WidgetComponent, ComponentListsFollowTheTree) {
    World w;
    auto a = rt::create<Box>(std::nullopt, w.scene);
    auto b = rt::create<Box>(std::nullopt, w.scene);
    // A plain node between two components is skipped.
    auto between = rt::create<h2d::Sprite>(a);
    auto c = rt::create<Label>(rt::String("x"), between);
    w.frame();
    ASSERT_EQ(c->parentComponent, a.get());
    ASSERT_EQ(a->components.size(), 1u);
    c->remove();
    EXPECT_EQ(c->parentComponent, nullptr);
    EXPECT_TRUE(a->components.empty());
    b->addChild(c);
    EXPECT_EQ(c->parentComponent, b.get());
    EXPECT_TRUE(b->needRebuild);
    ASSERT_EQ(b->components.size(), 1u);
    // Outside a scene, a removal leaves the component list too (nothing stale stays).
    auto loose = rt::create<Box>(std::nullopt);
    auto kid = rt::create<Label>(rt::String("k"), loose);
    ASSERT_EQ(loose->components.size(), 1u);
    loose->removeChild(kid);
    EXPECT_TRUE(loose->components.empty());
    EXPECT_EQ(kid->parentComponent, nullptr);
}

TEST(WidgetComponent, InteractiveEventsAndDisabledArea) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto b = rt::create<Button>(rt::String("Go"), root);
    std::string log;
    b->onClick = [&] { log += "click "; };
    b->onMouseUp = [&] { log += "up "; };
    b->onMouseDown = [&] { log += "down "; };
    b->onMouseOver = [&] { log += "over "; };
    b->onRightClick = [&] { log += "right "; };
    w.frame();
    auto [x, y] = World::at(*b);
    w.click(x + 1, y + 1);
    EXPECT_EQ(log, "down over click up ");
    EXPECT_TRUE(b->hasClass(rt::String(":hover")));
    log.clear();
    w.send(EventKind::EPush, x + 1, y + 1, 1);
    w.send(EventKind::ERelease, x + 1, y + 1, 1);
    EXPECT_EQ(log, "right ");
    // A release without a push still reports up, not click.
    log.clear();
    w.send(EventKind::ERelease, x + 1, y + 1);
    EXPECT_EQ(log, "up ");
    b->addClass(rt::String(":disabled"));
    w.frame();
    EXPECT_FALSE(b->input->visible);
}

TEST(WidgetComponent, RoundedCornersAddRingsAndDiscs) {
    WidgetEngine engine;
    struct Case {
        const char* style;
        int quads;
    };
    // Square box: 4 border quads and 1 fill. Rounded: the straight border parts (4), 4 rings of
    // n quads, 4 discs of m quads, 5 fill rectangles.
    const Case cases[] = {
        {"border: 1px solid red; background-color: blue", 5},
        {"border-radius: 1px; background-color: blue", 4 * 4 + 5},
        {"border-radius: 1px; border: 1px solid red; background-color: blue", 4 + 4 * 4 + 4 * 4 + 5},
        {"border-radius: 1px; border-width: 0; border-color: red; background-color: blue", 4 * 3 + 4 * 4 + 5},
    };
    for (auto& c : cases) {
        auto comp = rt::create<Component>(rt::String("thing"));
        comp->addStyleString(rt::String(std::string("width:10px;height:10px;") + c.style));
        comp->rebuild(100, 100);
        EXPECT_EQ(comp->bg->count(), c.quads) << c.style;
    }
}

TEST(WidgetComponent, AnAreaTakenOutByItsOwnHandlerLeavesNothingDangling) {
    World w;
    std::string log;
    {
        auto under = rt::create<h2d::Interactive>(50, 50, w.scene);
        under->onPush = [&](Ref<Event>) { log += "under "; };
        auto top = rt::create<h2d::Interactive>(50, 50, w.scene);
        h2d::Interactive* self = top.get();
        // Asks for the push to go on to the area below, after taking itself out of the scene.
        top->onPush = [&log, self](Ref<Event> e) {
            log += "top ";
            e->propagate = true;
            self->remove();
        };
    }
    w.send(EventKind::EPush, 10, 10);
    EXPECT_EQ(log, "top ");  // the search does not go on past an area that left
    EXPECT_EQ(w.scene->interactive.size(), 1u);
    w.send(EventKind::ERelease, 10, 10);
    w.send(EventKind::EPush, 10, 10);
    EXPECT_EQ(log, "top under ");
}

// ---- box layout

TEST(WidgetBox, NestedBoxesAtTwoSizes) {
    // Each case: an outer box of a layout holding blocks (and a nested inline box of two 30 x 10
    // blocks), laid out at two widths; the expected content origins of the children.
    struct Case {
        const char* name;
        h2d::css::Layout layout;
        const char* outerStyle;
        double width;
        std::vector<std::pair<double, double>> expect;  // blocks 0..2, then the nested box's two
        std::pair<double, double> size;                  // the outer box's outer size
    };
    using L = h2d::css::Layout;
    const Case cases[] = {
        {"row wide", L::Horizontal, "", 200, {{0, 0}, {15, 0}, {40, 0}, {75, 0}, {110, 0}}, {140, 20}},
        // The row keeps its room; the nested box gets none and wraps its second block.
        {"row narrow", L::Horizontal, "", 60, {{0, 0}, {15, 0}, {40, 0}, {75, 0}, {75, 15}}, {60, 25}},
        {"column", L::Vertical, "", 200, {{0, 0}, {0, 15}, {0, 40}, {0, 60}, {35, 60}}, {65, 70}},
        {"inline wide", L::Inline, "", 200, {{0, 0}, {15, 0}, {40, 0}, {75, 0}, {110, 0}}, {140, 20}},
        {"inline narrow", L::Inline, "", 60, {{0, 0}, {15, 0}, {0, 25}, {0, 45}, {0, 60}}, {35, 70}},
        {"padded row", L::Horizontal, "padding:3px;border-width:1px", 200,
         {{4, 4}, {19, 4}, {44, 4}, {79, 4}, {114, 4}}, {148, 28}},
    };
    for (auto& c : cases) {
        World w;
        auto outer = rt::create<Box>(c.layout, w.scene);
        outer->addStyleString(rt::String(c.outerStyle));
        std::vector<Ref<Component>> kids = {block(10, 10, outer), block(20, 20, outer), block(30, 15, outer)};
        auto nested = rt::create<Box>(std::nullopt, outer);
        kids.push_back(block(30, 10, nested));
        kids.push_back(block(30, 10, nested));
        outer->rebuild(c.width, 200);
        for (size_t i = 0; i < kids.size(); i++) {
            auto p = World::at(*kids[i]);
            EXPECT_EQ(p, c.expect[i]) << c.name << " child " << i << " at " << p.first << "," << p.second;
        }
        EXPECT_EQ(std::make_pair(outer->width, outer->height), c.size) << c.name;
    }
}

TEST(WidgetBox, DockedChildrenShareTheRoom) {
    World w;
    auto outer = rt::create<Box>(h2d::css::Layout::Dock, w.scene);
    outer->addStyleString(rt::String("width:100px;height:80px"));
    auto top = block(100, 10, outer);
    top->addStyleString(rt::String("dock:top"));
    auto left = block(20, 10, outer);
    left->addStyleString(rt::String("dock:left"));
    auto right = block(30, 10, outer);
    right->addStyleString(rt::String("dock:right"));
    auto bottom = block(10, 5, outer);
    bottom->addStyleString(rt::String("dock:bottom"));
    auto full = block(10, 10, outer);
    auto wide = block(500, 10, outer);
    wide->addStyleString(rt::String("dock:left"));
    auto after = block(10, 10, outer);
    after->addStyleString(rt::String("dock:right"));
    outer->rebuild(200, 200);
    EXPECT_EQ(World::at(*top), std::make_pair(0.0, 0.0));
    EXPECT_EQ(World::at(*left), std::make_pair(0.0, 10.0));
    EXPECT_EQ(World::at(*right), std::make_pair(70.0, 10.0));  // 20 used left + (80 - 30)
    EXPECT_EQ(World::at(*bottom), std::make_pair(20.0, 75.0));
    // Full: centred in 50 x 65 left over.
    EXPECT_EQ(World::at(*full), std::make_pair(20.0 + 20, 10.0 + 27));
    // A child wider than the room leaves none (not a negative room).
    EXPECT_EQ(World::at(*after), std::make_pair(520.0 - 10, 10.0));
    EXPECT_EQ(outer->width, 100);
}

TEST(WidgetBox, InvisibleChildrenAndBackgroundCatcher) {
    World w;
    auto row = rt::create<Box>(h2d::css::Layout::Horizontal, w.scene);
    auto a = block(10, 10, row);
    auto gone = block(50, 50, row);
    gone->addStyleString(rt::String("display:none"));
    auto b = block(10, 10, row);
    w.frame();
    EXPECT_EQ(World::at(*b).first, 15);
    EXPECT_EQ(row->width, 25);
    EXPECT_EQ(row->height, 10);
    // The default sheet makes boxes transparent: no catcher. A panel has one over its area.
    EXPECT_FALSE(row->input);
    row->addClass(rt::String("panel"));
    w.frame();
    ASSERT_TRUE(row->input);
    EXPECT_EQ(row->input->width, 25);
    row->removeClass(rt::String("panel"));
    w.frame();
    EXPECT_FALSE(row->input);
}

// ---- widgets

TEST(WidgetSlider, StepsFromPointerAndCode) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto s = rt::create<Slider>(root);
    std::vector<double> changes;
    s->onChange = [&](double v) { changes.push_back(v); };
    w.frame();
    // Default look: a track 100 wide with a border of 1 and a knob 6 wide, so the content's x
    // pixel p is the value p / 100.
    auto [x, y] = World::at(*s);
    struct Case {
        const char* style;
        double start;
        double pixel;  // pushed at this x of the content (NaN: gotoValue(to) by code)
        double to;
        double value;
        bool reported;
    };
    const double byCode = std::nan("");
    const Case cases[] = {
        {"", 0, 50, 0, 0.5, true},
        {"", 0.5, 80, 0, 0.8, true},
        {"", 0.2, -3, 0, 0, true},  // before the start of the track: the minimum
        {"increment: 0.25", 0, byCode, 0.3, 0.25, true},
        {"increment: 0.25", 0, byCode, 0.375, 0.5, true},  // halves round up
        {"max-increment: 0.1", 0, 100, 0, 0.1, true},
        {"", 0.4, byCode, 0.4, 0.4, false},  // no move, no report
        {"", 1, byCode, 2, 1, false},         // clamped to the current value
    };
    for (auto& c : cases) {
        s->setStyle(nullptr);
        s->addStyleString(rt::String(c.style));
        s->set_value(c.start);
        w.frame();
        changes.clear();
        if (std::isnan(c.pixel)) {
            s->gotoValue(c.to);
        } else {
            w.send(EventKind::EPush, x + c.pixel, y);
            w.send(EventKind::ERelease, x + c.pixel, y);
        }
        EXPECT_NEAR(s->value, c.value, 1e-9) << c.style << " " << c.pixel << " " << c.to;
        EXPECT_EQ(changes.size(), c.reported ? 1u : 0u) << c.style << " " << c.pixel;
    }
    // Dragging with a maximum increment: each move steps by at most 0.1.
    s->setStyle(nullptr);
    s->addStyleString(rt::String("max-increment: 0.1"));
    s->set_value(0);
    w.frame();
    w.send(EventKind::EPush, x + 100, y);
    w.send(EventKind::EMove, x + 100, y);
    w.send(EventKind::EMove, x + 100, y);
    w.send(EventKind::ERelease, x + 100, y);
    EXPECT_NEAR(s->value, 0.3, 1e-9);
    // set_value from code clamps and reports nothing.
    changes.clear();
    EXPECT_EQ(s->set_value(2), 1);
    EXPECT_TRUE(changes.empty());
    // The knob follows the value: its margin box starts half a knob before the position.
    s->set_value(0.5);
    w.frame();
    EXPECT_EQ(World::at(*s->cursor).first - s->cursor->leftExtent(), x + 50 - 3);
}

TEST(WidgetSelect, PopupFlow) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto sel = rt::create<Select>(root);
    sel->addOption(rt::String("One"), rt::String("1"));
    sel->addOption(rt::String("Two"));
    sel->addOption(rt::String("Three"), rt::String("3"));
    std::string log;
    sel->onChange = [&](rt::String v) { log += "change:" + v.utf8() + " "; };
    sel->onItemOver = [&](rt::String v) { log += "over:" + (v.isNull() ? std::string("null") : v.utf8()) + " "; };
    w.frame();
    EXPECT_EQ(sel->value.utf8(), "1");
    auto [x, y] = World::at(*sel);

    w.click(x + 2, y + 2);
    ASSERT_TRUE(sel->list) << "the click opened the list";
    EXPECT_EQ(sel->list->parentComponent, root.get());
    EXPECT_EQ(sel->list->selected, 0);
    w.frame();
    ASSERT_EQ(sel->list->inputs.size(), 3u);
    // The list's items, in scene coordinates, under the pointer.
    auto item = [&](int i) {
        auto& a = *sel->list->inputs[size_t(i)];
        auto p = a.localToGlobal(rt::create<h2d::col::Point>(a.width / 2, a.height / 2));
        return std::make_pair(p->x, p->y);
    };
    auto two = item(1);
    w.send(EventKind::EMove, two.first, two.second);
    EXPECT_EQ(log, "over:null ");  // the second option has no value
    log.clear();
    w.send(EventKind::EPush, two.first, two.second);
    w.send(EventKind::ERelease, two.first, two.second);
    EXPECT_EQ(log, "change:Two ");
    EXPECT_EQ(sel->selectedIndex, 1);
    EXPECT_FALSE(sel->list);
    w.frame();
    EXPECT_EQ(root->components.size(), 1u) << "the pop-up is gone";

    // Opened again, a release elsewhere closes it without a change.
    log.clear();
    w.click(x + 2, y + 2);
    ASSERT_TRUE(sel->list);
    w.send(EventKind::EPush, 190, 190);
    w.send(EventKind::ERelease, 190, 190);
    EXPECT_FALSE(sel->list);
    EXPECT_EQ(log.find("change"), std::string::npos);

    struct Case {
        const char* given;
        int index;
        const char* value;
    };
    const Case cases[] = {{"3", 2, "3"}, {"Two", 1, "Two"}, {"One", 0, "1"}, {"nothing", -1, ""}};
    for (auto& c : cases) {
        EXPECT_EQ(sel->setValue(rt::String(c.given)).utf8(), c.value) << c.given;
        EXPECT_EQ(sel->selectedIndex, c.index) << c.given;
    }
    // Without options nothing opens.
    auto empty = rt::create<Select>(root);
    empty->popup();
    EXPECT_FALSE(empty->list);
}

TEST(WidgetItemList, SelectionAndWheel) {
    World w;
    auto list = rt::create<ItemList>(w.scene);
    for (const char* t : {"a", "b", "c"}) rt::create<Label>(rt::String(t), list);
    std::vector<int> changes;
    list->onChange = [&](int i) { changes.push_back(i); };
    list->set_selected(0);
    w.frame();
    auto push = [&](int i) {
        auto& a = *list->inputs[size_t(i)];
        auto p = a.localToGlobal(rt::create<h2d::col::Point>(2, a.height / 2));
        w.send(EventKind::EPush, p->x, p->y);
        w.send(EventKind::ERelease, p->x, p->y);
    };
    push(0);
    EXPECT_TRUE(changes.empty());
    push(2);
    EXPECT_EQ(changes, std::vector<int>({2}));
    EXPECT_EQ(list->selected, 2);
    auto wheel = rt::create<Event>(EventKind::EWheel);
    wheel->wheelDelta = -1;  // upwards: would scroll past the top
    list->onWheel(*wheel);
    EXPECT_EQ(list->scrollY, 0);
    wheel->wheelDelta = 1;
    list->onWheel(*wheel);
    EXPECT_EQ(list->scrollY, -(list->components[0]->height + 3));
}

TEST(WidgetCheckbox, ClickTogglesAndCodeDoesNotReport) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto cb = rt::create<Checkbox>(root);
    std::vector<bool> changes;
    cb->onChange = [&](bool b) { changes.push_back(b); };
    w.frame();
    auto [x, y] = World::at(*cb);
    struct Step {
        bool byCode;
        bool value;
        bool checked;
        size_t reports;
    };
    const Step steps[] = {{false, false, true, 1}, {false, false, false, 2}, {true, true, true, 2}, {false, false, false, 3}};
    for (auto& s : steps) {
        if (s.byCode)
            cb->set_checked(s.value);
        else
            w.click(x + 2, y + 2);
        EXPECT_EQ(cb->checked, s.checked);
        EXPECT_EQ(cb->hasClass(rt::String(":checked")), s.checked);
        EXPECT_EQ(changes.size(), s.reports);
    }
    // Checked, the tick adds one quad to the box.
    int before = (w.frame(), cb->bg->count());
    cb->set_checked(true);
    w.frame();
    EXPECT_EQ(cb->bg->count(), before + 1);
}

TEST(WidgetInput, KeysEditTheFocusedField) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto in = rt::create<Input>(root);
    std::vector<std::string> changes;
    in->onChange = [&](rt::String v) { changes.push_back(v.utf8()); };
    w.frame();
    // Keys reach nothing until the field has the focus; a push gives it.
    w.key(0, 'x');
    EXPECT_EQ(in->value.utf8(), "");
    auto [x, y] = World::at(*in);
    w.click(x + 2, y + 2);
    ASSERT_TRUE(in->input->hasFocus());
    EXPECT_TRUE(in->hasClass(rt::String(":focus")));
    EXPECT_TRUE(in->cursor->visible);

    struct Step {
        int key, charCode;
        const char* value;
        int cursor;
        bool reported;
    };
    const Step steps[] = {
        {0, 'a', "a", 1, true},       {0, 'c', "ac", 2, true},   {37, 0, "ac", 1, false},  // left
        {0, 'b', "abc", 2, true},     {36, 0, "abc", 0, false},  // home
        {8, 0, "abc", 0, false},                                 // backspace at the start
        {46, 0, "bc", 0, true},       {35, 0, "bc", 2, false},   // delete, end
        {46, 0, "bc", 2, true},                                  // delete at the end still reports
        {39, 0, "bc", 2, false},      {8, 0, "b", 1, true},
    };
    for (auto& s : steps) {
        changes.clear();
        w.key(s.key, s.charCode);
        EXPECT_EQ(in->value.utf8(), s.value) << "key " << s.key << " char " << s.charCode;
        EXPECT_EQ(in->cursorPos, s.cursor) << "key " << s.key;
        EXPECT_EQ(changes.size(), s.reported ? 1u : 0u) << "key " << s.key;
    }
    // While control is held nothing is typed; its release ends that.

    {
        w.frame();
        auto down = rt::create<Event>(EventKind::EKeyDown);
        down->keyCode = 17;
        w.events->onEvent(down);
        auto typed = rt::create<Event>(EventKind::EKeyDown);
        typed->keyCode = 86;
        typed->charCode = 'v';
        w.events->onEvent(typed);
        w.events->checkEvents();
        EXPECT_EQ(in->value.utf8(), "b");
        w.key(17);
        w.key(0, 'v');
        EXPECT_EQ(in->value.utf8(), "bv");
    }
    // Setting the value from code reports nothing; enter gives up the focus.
    changes.clear();
    in->set_value(rt::String("zz"));
    EXPECT_TRUE(changes.empty());
    w.key(13);
    EXPECT_FALSE(in->input->hasFocus());
    EXPECT_FALSE(in->hasClass(rt::String(":focus")));
    EXPECT_FALSE(in->cursor->visible);
    // An index outside the text is brought back at the next measuring pass.
    in->cursorPos = 99;
    in->set_needRebuild(true);
    w.frame();
    EXPECT_EQ(in->cursorPos, 2);
}

TEST(WidgetInput, LongTextKeepsTheCursorInside) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto in = rt::create<Input>(root);
    in->set_value(rt::String("a long line of text that is much wider than the field"));
    w.frame();
    in->focus();
    EXPECT_LE(in->cursor->x, in->width - 4 + 1e-9);
    EXPECT_LT(in->tf->x, 0);
}

// ---- queries

TEST(WidgetQuery, SelectReadAndWrite) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto form = rt::create<Box>(std::nullopt, root);
    form->addClass(rt::String("form"));
    auto name = rt::create<Input>(form);
    auto check = rt::create<Checkbox>(form);
    auto slider = rt::create<Slider>(form);
    auto title = rt::create<Label>(rt::String("Title"), root);
    auto go = rt::create<Button>(rt::String("Go"), form);
    auto sel = rt::create<Select>(form);
    sel->addOption(rt::String("A"), rt::String("a"));
    sel->addOption(rt::String("B"), rt::String("b"));
    auto swatch = rt::create<Color>(form);

    // Built on a deep component, a query still searches from the top.
    auto q = rt::create<JQuery>(Ref<Component>(swatch), rt::Value(rt::String(".form input")));
    ASSERT_EQ(q->select.size(), 1u);
    EXPECT_EQ(q->select[0].get(), name.get());

    struct Case {
        const char* query;
        rt::Value write;
        std::string read;  // the value read back, as text
    };
    const Case cases[] = {
        {"input", rt::Value(rt::String("hello")), "hello"},
        {"checkbox", rt::Value(1), "true"},
        {"checkbox", rt::Value(false), "false"},
        {"checkbox", rt::Value(), "false"},
        {"slider", rt::Value(0.25), "0.25"},
        {"select", rt::Value(rt::String("B")), "b"},
        {"color", rt::Value(0x123456), std::to_string(0x123456)},
        {"label", rt::Value(rt::String("x")), "null"},  // no value for labels
    };
    for (auto& c : cases) {
        auto s = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String(c.query)));
        s->_set_val(c.write);
        EXPECT_EQ(s->_get_val().toString().utf8(), c.read) << c.query;
    }
    auto texts = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("label, button")));
    EXPECT_EQ(texts->select.size(), 3u);  // the slider's knob is a button too
    texts->_set_text(rt::String("Same"));
    EXPECT_EQ(title->text.utf8(), "Same");
    EXPECT_EQ(go->text.utf8(), "Same");
    auto none = rt::create<JQuery>(Ref<Component>(root), rt::Value());
    EXPECT_TRUE(none->_get_val().isNull());
    EXPECT_EQ(none->_get_text().utf8(), "");

    // find, filter and not.
    auto all = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("box")));
    EXPECT_EQ(all->select.size(), 2u);
    EXPECT_EQ(all->find(rt::Value(rt::String("input")))->select.size(), 2u);  // reached from both boxes
    EXPECT_EQ(all->filter(rt::Value(rt::String(".form")))->select.size(), 1u);
    EXPECT_EQ(all->notQuery(rt::Value(rt::String(".form")))->select[0].get(), root.get());

    // show, hide, toggle (unset counts as hidden, so toggle shows).
    auto lab = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("label")));
    lab->toggle();
    EXPECT_EQ(title->customStyle->display, std::optional<bool>(true));
    lab->hide();
    w.frame();
    EXPECT_FALSE(title->visible);
    lab->_set_style(rt::String("color: red"));
    EXPECT_EQ(*title->customStyle->color, 0xFF0000u);

    // click: every selected component must take clicks.
    std::string clicked;
    auto buttons = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("button")));
    buttons->click([&](Ref<JQuery> one) { clicked = one->_get_text().utf8(); });
    go->onClick();
    EXPECT_EQ(clicked, "Same");
    EXPECT_EQ(errorOf([&] { lab->click([](Ref<JQuery>) {}); }), "label(h2d.comp.Label) is not interactive");
    EXPECT_EQ(errorOf([&] { rt::create<JQuery>(Ref<Component>(root), rt::Value(3)); }), "Invalid JQuery 3");
    auto mixed = rt::Array::of({rt::Value(Ref<rt::Object>(title)), rt::Value(1)});
    EXPECT_NE(errorOf([&] { rt::create<JQuery>(Ref<Component>(root), rt::Value(Ref<rt::Object>(mixed))); }).find("Invalid JQuery"),
              std::string::npos);
    EXPECT_EQ(buttons->iterator().size(), 2u);
}

// ---- colour picker and swatch

TEST(WidgetColorPicker, PartsFollowTheirColours) {
    World w;
    auto picker = rt::create<ColorPicker>(w.scene);
    w.frame();
    // A gauge of 140: the channel 128 is at 70 (140 * 128 / 255 = 70.27), written as 127.
    struct Case {
        int width, channel;
        double cursor;
        const char* text;
    };
    const Case cases[] = {{140, 128, 70, "127"}, {140, 255, 140, "255"}, {140, 0, 0, "0"}};
    for (auto& c : cases) {
        picker->gaugeRed->set_color(ColorPicker::RGBtoINT(c.channel, 0, 0));
        EXPECT_EQ(picker->gaugeRed->cursor->x, c.cursor) << c.channel;
        EXPECT_EQ(picker->gaugeRed->input->value.utf8(), c.text) << c.channel;
    }
    // The hex field: seven characters are cut to six and not applied; six set the colour.
    auto& hex = *picker->finalColor->input;
    picker->change = picker::ChangeState::SNone;
    uint32_t before = picker->finalColor->color;
    hex.set_value(rt::String("12345ab"));
    picker->finalColor->onHexChange();
    EXPECT_EQ(hex.value.utf8(), "12345A");
    EXPECT_EQ(picker->finalColor->color, before);
    picker->finalColor->onHexChange();
    EXPECT_EQ(picker->finalColor->color, 0xFF12345Au);
    EXPECT_EQ(picker->change, picker::ChangeState::SColor);
    hex.set_value(rt::String("zz"));
    picker->finalColor->onHexChange();
    EXPECT_EQ(picker->finalColor->color, 0xFF12345Au);
    hex.set_value(rt::String(""));
    picker->finalColor->onHexChange();
    EXPECT_EQ(picker->finalColor->color, 0xFF000000u);

    // Black has no hue: the shades take it at the bottom edge, with no NaN anywhere.
    picker->setColor(0xFF000000);
    EXPECT_EQ(picker->chart->color, 0xFF000000u);
    EXPECT_FALSE(std::isnan(picker->chart->cursor->x));
    // A colour with a full top byte is found back on the chart.
    picker->setColor(0xFF3366CC);
    EXPECT_EQ(picker->chart->color & 0xFFFFFF, 0x3366CCu);

    // Updates: a hex entry reports through onChange on every update until a release.
    std::vector<int> reported;
    picker->onChange = [&](int c) { reported.push_back(c); };
    hex.set_value(rt::String("00FF00"));
    picker->finalColor->onHexChange();
    picker->doUpdate();
    picker->doUpdate();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(uint32_t(reported[0]) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(picker->gaugeGreen->cursor->x, 140);
    // The timer runs only while the picker is in a scene.
    EXPECT_TRUE(picker->timer);
    picker->remove();
    EXPECT_FALSE(picker->timer);
}

TEST(WidgetColorPicker, SwatchOpensThePickerOnAPressedRelease) {
    World w;
    auto root = rt::create<Box>(std::nullopt, w.scene);
    auto swatch = rt::create<Color>(root);
    swatch->set_value(0x336699);
    std::vector<int> changes;
    swatch->onChange = [&](int c) { changes.push_back(c); };
    w.frame();
    auto [x, y] = World::at(*swatch);
    auto modals = [&] {
        return rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("box.modal")))->select.size();
    };
    // A release without a push since the pointer entered opens nothing.
    w.send(EventKind::EMove, x + 2, y + 2);
    w.send(EventKind::ERelease, x + 2, y + 2);
    EXPECT_EQ(modals(), 0u);
    w.click(x + 2, y + 2);
    ASSERT_EQ(modals(), 1u);
    auto picker = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("colorpicker")))->select.at(0);
    auto* p = dynamic_cast<ColorPicker*>(picker.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->chart->color & 0xFFFFFF, 0x336699u);
    p->onChange(0x112233);
    EXPECT_EQ(swatch->value, 0x112233);
    EXPECT_EQ(changes, std::vector<int>({0x112233}));
    p->onClose();
    EXPECT_EQ(modals(), 0u);
    // The modal box fills the scene.
    w.click(x + 2, y + 2);
    w.frame();
    auto box = rt::create<JQuery>(Ref<Component>(root), rt::Value(rt::String("box.modal")))->select.at(0);
    EXPECT_EQ(box->width, 200);
}

TEST(WidgetConversions, BothWaysAtTheEdges) {
    struct ToRgb {
        double h, s, l;
        uint32_t c;
    };
    const ToRgb toRgb[] = {{1, 1, 0.5, 0xFFFF0000}, {0, 1, 0.5, 0xFFFF0000}, {0.3, 0, 0.5, 0xFF808080},
                           {1.0 / 3, 1, 0.5, 0xFF00FF00}, {2.0 / 3, 1, 0.5, 0xFF0000FF}, {0, 0, 1, 0xFFFFFFFF}};
    for (auto& c : toRgb) EXPECT_EQ(ColorPicker::HSLtoINT(c.h, c.s, c.l), c.c) << c.h << " " << c.s << " " << c.l;
    struct ToHsl {
        uint32_t c;
        double h, s, l;
    };
    const ToHsl toHsl[] = {{0x00FF00, 1.0 / 3, 1, 0.5}, {0xFFFFFF, 0, 0, 1}, {0x000000, 0, 0, 0}, {0x0000FF, 2.0 / 3, 1, 0.5}};
    for (auto& c : toHsl) {
        auto v = ColorPicker::INTtoHSL(c.c);
        EXPECT_NEAR(v[0], c.h, 1e-12);
        EXPECT_NEAR(v[1], c.s, 1e-12);
        EXPECT_NEAR(v[2], c.l, 1e-12);
    }
    EXPECT_EQ(ColorPicker::complementaryColor(0x12345678), 0xFFCBA987u);
    EXPECT_EQ(ColorPicker::RGBtoINT(1, 2, 3), 0xFF010203u);
    EXPECT_EQ(ColorPicker::RGBtoINT(1, 2, 3, 0), 0x00010203u);
}

TEST(WidgetContext, FontHookIsReplaceable) {
    WidgetEngine engine;
    // The font hook is replaceable; unset, it gives the default font.
    EXPECT_EQ(Context::callGetFont(rt::String("Arial"), 12).get(), hxd::res::DefaultFont::get().get());
    auto mine = rt::create<h2d::Font>(rt::String("mine"), 9);
    Context::getFont = [mine](rt::String, int) { return mine; };
    auto label = rt::create<Label>(rt::String("x"));
    label->rebuild(100, 100);
    EXPECT_EQ(label->tf->font.get(), mine.get());
    Context::getFont = nullptr;
}

// ---- default font

TEST(WidgetDefaultFont, MadeOncePerEngineFromItsOwnAtlas) {
    WidgetEngine engine;
    auto f = hxd::res::DefaultFont::get();
    ASSERT_TRUE(f);
    EXPECT_EQ(f.get(), hxd::res::DefaultFont::get().get());
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(f->lineHeight, 10);
    for (int code : {'A', 'z', '~', ' ', '&', '<'}) {
        auto g = f->getChar(code);
        ASSERT_TRUE(g) << char(code);
        EXPECT_EQ(g->width, 5) << char(code);
    }
    auto a = f->getChar('A');
    EXPECT_EQ(a->t->width, 5);
    EXPECT_EQ(a->t->height, 7);
    // The stored atlas is a 128 x 128 PNG.
    auto png = hxd::res::DefaultFont::atlasPng();
    ASSERT_GT(png->data.size(), 24u);
    auto be32 = [&](size_t at) {
        return uint32_t(png->data[at]) << 24 | uint32_t(png->data[at + 1]) << 16 | uint32_t(png->data[at + 2]) << 8 |
               uint32_t(png->data[at + 3]);
    };
    EXPECT_EQ(be32(16), 128u);
    EXPECT_EQ(be32(20), 128u);
    // A label wider than its room wraps; its content is the wrapped text's size.
    auto longLabel = rt::create<Label>(rt::String("one two three four five"));
    longLabel->rebuild(60, 200);
    EXPECT_LT(longLabel->contentWidth, 23 * 6);
    EXPECT_EQ(longLabel->contentWidth, longLabel->tf->get_textWidth());
    EXPECT_GE(longLabel->contentHeight, 2 * 10 - 3);
    // Widgets measure with it: five letters of 5 and a spacing of 1 after each.
    auto label = rt::create<Label>(rt::String("Hello"));
    label->rebuild(200, 200);
    EXPECT_EQ(label->contentWidth, 5 * 6);
}

}  // namespace widgets_test
