// The one-line text input fed with synthetic pointer, key and text events through the scene
// events, as the platform delivers them: editing, cursor moves, selections, undo and redo, read-only
// fields, clicks and drags, scrolling inside a fixed width and the cursor's blink.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TextInput.h"
#include "hxd/Key.h"
#include "hxd/SceneEvents.h"
#include "rt/MainLoop.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_textinput_test {

using hxd::Event;
using hxd::EventKind;
using rt::Ref;

namespace {

double fakeTime = 100;
double fakeNow() { return fakeTime; }

// Glyphs a..z, space and U+00E9, each 5 wide (6 with the letter spacing); no 'Q'.
Ref<h2d::Font> inputFont() {
    auto f = rt::create<h2d::Font>(rt::String("input"), 10);
    f->lineHeight = 12;
    f->baseLine = 9;
    auto add = [&](int code) {
        f->glyphs[code] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, 5, 10), 5);
    };
    for (int c = 'a'; c <= 'z'; c++) add(c);
    add(' ');
    add(0xE9);
    return f;
}

// A scene of 200 x 200 units with one text input at (10, 10), fed by its own scene events.
struct Field {
    Ref<h2d::Scene> scene;
    Ref<hxd::SceneEvents> events;
    Ref<h2d::TextInput> input;
    int changes = 0;

    Field() {
        scene2dtest::nullEngine();
        fakeTime = 100;
        h2d::TextInput::now = &fakeNow;
        hxd::Key::keyPressed.clear();
        scene = rt::create<h2d::Scene>();
        scene->setFixedSize(200, 200);
        scene->stage = nullptr;
        events = rt::create<hxd::SceneEvents>(nullptr);
        events->addScene(scene.get());
        input = rt::create<h2d::TextInput>(inputFont(), scene);
        input->setPos(10, 10);
        input->onChange = [this] { changes++; };
        frame();
    }
    ~Field() {
        events->removeScene(scene.get());
        scene->dispose();
        hxd::Key::keyPressed.clear();
        h2d::TextInput::now = &rt::stamp;
    }
    void frame() {
        scene->ctx->frame++;
        scene->sync(*scene->ctx);
    }
    void send(const Ref<Event>& e) {
        frame();
        events->onEvent(e);
        events->checkEvents();
    }
    void pointer(EventKind k, double x, double y) { send(rt::create<Event>(k, x, y)); }
    void click(double x) {
        pointer(EventKind::EPush, x, 15);
        pointer(EventKind::ERelease, x, 15);
    }
    // Sets the text and gives the field the focus with the cursor at index.
    void start(const char* text, int index) {
        input->set_text(rt::String(text));
        input->focus();  // an empty field has no width to click on
        input->cursorIndex = index;
        changes = 0;
    }
    void modifier(int code, bool down) {
        auto e = rt::create<Event>(down ? EventKind::EKeyDown : EventKind::EKeyUp);
        e->keyCode = code;
        hxd::Key::onEvent(e);
    }
    void key(int code) {
        auto e = rt::create<Event>(EventKind::EKeyDown);
        e->keyCode = code;
        send(e);
        auto up = rt::create<Event>(EventKind::EKeyUp);
        up->keyCode = code;
        send(up);
    }
    void type(const std::string& utf8) {
        const rt::String units(utf8);
        for (char16_t c : units.view()) {
            auto e = rt::create<Event>(EventKind::ETextInput);
            e->charCode = c;
            send(e);
        }
    }
    // Runs a script of space-separated steps: t=TEXT types, L R H E B D ret press Left, Right,
    // Home, End, Backspace, Delete and Enter; S-k holds Shift and C-k Ctrl around key k; +N lets N
    // seconds pass.
    void run(const std::string& script) {
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            if (step.rfind("t=", 0) == 0) {
                type(step.substr(2));
                continue;
            }
            if (step[0] == '+') {
                fakeTime += std::stod(step.substr(1));
                continue;
            }
            int mod = 0;
            if (step.rfind("S-", 0) == 0) mod = hxd::Key::SHIFT;
            if (step.rfind("C-", 0) == 0) mod = hxd::Key::CTRL;
            if (mod) step = step.substr(2);
            int code = step == "L" ? 37 : step == "R" ? 39 : step == "H" ? 36 : step == "E" ? 35 : step == "B" ? 8
                     : step == "D" ? 46 : step == "ret" ? 13 : step == "Z" ? 90 : step == "Y" ? 89 : -1;
            ASSERT_NE(code, -1) << step;
            if (mod) modifier(mod, true);
            key(code);
            if (mod) modifier(mod, false);
        }
    }
    std::string selection() const {
        auto& s = input->selectionRange;
        return s ? std::to_string(s->start) + "," + std::to_string(s->length) : "-";
    }
};

}  // namespace

TEST(Scene2dTextInput, EditsFromKeyAndTextEvents) {
    struct Case {
        const char* what;
        const char* text;
        int cursor;
        const char* script;
        const char* expectText;
        int expectCursor;
        const char* expectSel;
        int expectChanges;
        bool readOnly = false;
    } cases[] = {
        {"typing inserts at the cursor", "abcd", 2, "t=xy", "abxycd", 4, "-", 2},
        {"a non-ASCII character", "ab", 2, "t=\xc3\xa9", "ab\xc3\xa9", 3, "-", 1},
        {"a character the font lacks is ignored", "ab", 2, "t=Q", "ab", 2, "-", 0},
        {"Backspace and Delete remove around the cursor", "abcd", 2, "B D", "ad", 1, "-", 2},
        {"Backspace at 0 and Delete at the end change nothing", "ab", 0, "B E D", "ab", 2, "-", 0},
        {"Left, Right, Home, End stay inside the text", "abc", 1, "L L L R", "abc", 1, "-", 0},
        {"Home", "abc", 2, "H", "abc", 0, "-", 0},
        {"End", "abc", 1, "E", "abc", 3, "-", 0},
        {"Shift+Left twice selects two", "abcdefg", 5, "S-L S-L", "abcdefg", 3, "3,2", 0},
        {"then Shift+Right shrinks from the cursor side", "abcdefg", 5, "S-L S-L S-R", "abcdefg", 4, "4,1", 0},
        {"Shift+Right across the anchor turns the selection", "abcdefg", 5, "S-L S-R S-R", "abcdefg", 6, "5,1",
         0},
        {"Shift+Home selects to the start", "abcde", 3, "S-H", "abcde", 0, "0,3", 0},
        {"a move without Shift drops the selection", "abcdefg", 5, "S-L S-L L", "abcdefg", 2, "-", 0},
        {"typing replaces the selection", "abcdefg", 5, "S-L S-L t=x", "abcxfg", 4, "-", 1},
        {"Backspace removes the selection", "abcdefg", 5, "S-L S-L B", "abcfg", 3, "-", 1},
        {"Delete removes the selection", "abcdefg", 2, "S-R D", "abdefg", 2, "-", 1},
        {"keystrokes within a second are one undo step", "", 0, "t=abc C-Z", "", 0, "-", 3},
        {"a pause starts a new undo step", "", 0, "t=a +2 t=bc C-Z", "a", 1, "-", 3},
        {"redo after undo", "", 0, "t=abc C-Z C-Y", "abc", 3, "-", 3},
        {"undo restores the selection with the cursor at its end", "abcdefg", 5, "S-L S-L t=x C-Z", "abcdefg", 5,
         "3,2", 1},
        {"Z without Ctrl is not undo", "", 0, "t=ab Z", "ab", 2, "-", 2},
        {"Enter ends the editing; later keys are ignored", "abc", 1, "ret t=x L", "abc", -1, "-", 0},
        {"read-only: Backspace keeps the selection", "abcdefg", 5, "S-L S-L B", "abcdefg", 3, "3,2", 0, true},
        {"read-only: typing inserts nothing", "abc", 1, "t=x D", "abc", 1, "-", 0, true},
        {"read-only: the cursor still moves", "abc", 1, "R R", "abc", 3, "-", 0, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        f.start(c.text, c.cursor);
        f.input->canEdit = !c.readOnly;
        f.run(c.script);
        EXPECT_EQ(f.input->text.utf8(), c.expectText);
        EXPECT_EQ(f.input->cursorIndex, c.expectCursor);
        EXPECT_EQ(f.selection(), c.expectSel);
        EXPECT_EQ(f.changes, c.expectChanges);
    }
}

TEST(Scene2dTextInput, FocusCursorAndForwardedEvents) {
    Field f;
    std::string log;
    auto rec = [&](const char* what) {
        return h2d::TextInput::Handler([&log, what](Ref<Event> e) { log += std::string(what) + " "; });
    };
    f.input->onPush = rec("push");
    f.input->onFocus = rec("focus");
    f.input->onFocusLost = rec("lost");
    f.input->onKeyDown = rec("down");
    f.input->onKeyUp = rec("up");
    f.input->onTextInput = rec("text");
    f.input->set_text(rt::String("abcdef"));
    EXPECT_EQ(f.input->cursorIndex, -1);
    f.type("x");  // no focus: nothing reaches the field
    EXPECT_EQ(f.input->text.utf8(), "abcdef");
    // Each glyph is 6 wide: x 10 + 13 is inside the third character.
    f.pointer(EventKind::EPush, 23, 15);
    EXPECT_TRUE(f.input->hasFocus());
    EXPECT_EQ(f.input->cursorIndex, 2);
    f.pointer(EventKind::ERelease, 23, 15);
    f.type("x");
    f.run("L");
    EXPECT_EQ(f.input->text.utf8(), "abxcdef");
    f.run("ret");
    EXPECT_FALSE(f.input->hasFocus());
    EXPECT_EQ(log, "push focus focus text down up down lost ");
    // A right-button push only reaches onPush.
    auto right = rt::create<Event>(EventKind::EPush, 23, 15);
    right->button = 1;
    f.input->interactive->enableRightButton = true;
    f.send(right);
    EXPECT_FALSE(f.input->hasFocus());
    // Refusing the focus from onFocus leaves the field idle.
    f.input->interactive->enableRightButton = false;
    f.input->onFocus = [](Ref<Event> e) { e->cancel = true; };
    f.pointer(EventKind::EPush, 23, 15);
    EXPECT_EQ(f.input->cursorIndex, -1);
    EXPECT_FALSE(f.input->hasFocus());
    // Setting a shorter text keeps the cursor inside it.
    f.input->onFocus = nullptr;
    f.click(52);  // the area ends with the cursor, one unit after the text
    EXPECT_EQ(f.input->cursorIndex, 7);
    f.input->set_text(rt::String("ab"));
    EXPECT_EQ(f.input->cursorIndex, 2);
}

TEST(Scene2dTextInput, DragSelectsAndDoubleClickSelectsAll) {
    Field f;
    f.input->set_text(rt::String("abcdefgh"));
    f.pointer(EventKind::EPush, 47, 15);  // index 6
    f.pointer(EventKind::EMove, 23, 15);  // index 2
    EXPECT_EQ(f.selection(), "2,4");
    EXPECT_EQ(f.input->cursorIndex, 2);
    f.pointer(EventKind::EMove, 47, 15);
    EXPECT_EQ(f.selection(), "-");
    f.pointer(EventKind::EMove, 200, 15);  // past the end
    f.pointer(EventKind::ERelease, 200, 15);
    EXPECT_EQ(f.selection(), "6,2");
    f.pointer(EventKind::EMove, 11, 15);  // the drag has ended
    EXPECT_EQ(f.selection(), "6,2");

    struct Case {
        double gap;
        const char* expectSel;
    } cases[] = {{0.2, "0,8"}, {0.4, "-"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.gap);
        fakeTime += 10;
        f.click(20);
        fakeTime += c.gap;
        f.click(20);
        EXPECT_EQ(f.selection(), c.expectSel);
    }
}

TEST(Scene2dTextInput, HistoryKeepsTheNewestStates) {
    Field f;
    f.start("", 0);
    for (int i = 0; i < 101; i++) {
        fakeTime += 2;
        f.type("a");
    }
    ASSERT_EQ(f.input->undo.size(), 100u);
    EXPECT_EQ(f.input->undo.front().t.utf8(), "a");  // the empty text went first
    EXPECT_EQ(f.input->undo.back().t.length(), 100);
}

TEST(Scene2dTextInput, ScrollsToTheCursorAndBlinks) {
    Field f;
    f.input->inputWidth = 100;
    f.start("aaaaaaaaaaaaaaaaaaaaaaaaa", 25);  // the cursor at pixel 150
    f.scene->render(scene2dtest::nullEngine());
    EXPECT_EQ(f.input->cursorX, 150);
    EXPECT_EQ(f.input->scrollX, 51);
    f.run("H");
    f.scene->render(scene2dtest::nullEngine());
    EXPECT_EQ(f.input->scrollX, 0);
    EXPECT_LE(f.input->get_textWidth(), 100);

    f.input->cursorBlink = 0;
    const bool shown[] = {true, false, false, true, true};  // after 0.25, 0.5, 0.75, 1.0, 1.25 s
    for (bool s : shown) EXPECT_EQ(f.input->blinkStep(0.25), s) << f.input->cursorBlink;
}

}  // namespace scene2d_textinput_test
