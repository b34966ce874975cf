// The debug console: command lines split, checked and run (the log's texts and colours), help,
// history browsing, opening from the slash and closing, and the log's scrolling and fading. Keys
// and text arrive as platform events through a stage, the scene events and the input line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h2d/Bitmap.h"
#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TextInput.h"
#include "hxd/SceneEvents.h"
#include "hxd/Stage.h"
#include "rt/Error.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_console_test {

using h2d::Console;
using h2d::ConsoleArg;
using hxd::Event;
using hxd::EventKind;
using rt::Ref;

namespace {

double fakeClock = 1000;
double fakeClockNow() { return fakeClock; }

// Printable ASCII, each glyph 5 wide; line height 12.
Ref<h2d::Font> consoleFont() {
    auto f = rt::create<h2d::Font>(rt::String("console"), 10);
    f->lineHeight = 12;
    f->baseLine = 9;
    for (int c = 32; c < 127; c++)
        f->glyphs[c] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, 5, 8), 5);
    return f;
}

std::string str(const rt::Value& v) { return v.isNull() ? "null" : v.toString().utf8(); }

// A 200 x 200 scene with a console, on a stage without window whose events reach the scene
// events and the console as the program's would.
struct World {
    Ref<hxd::Stage> stage;
    Ref<h2d::Scene> scene;
    Ref<hxd::SceneEvents> events;
    Ref<Console> console;

    explicit World(bool commands = true) {
        scene2dtest::nullEngine();
        fakeClock = 1000;
        Console::clock = &fakeClockNow;
        stage = rt::create<hxd::Stage>(rt::String("test"), 200, 200, false);
        scene = rt::create<h2d::Scene>();
        scene->setFixedSize(200, 200);
        scene->stage = stage.get();
        events = rt::create<hxd::SceneEvents>(stage.get());
        events->addScene(scene.get());
        console = rt::create<Console>(consoleFont(), scene);
        if (commands) addCommands();
        frame();
    }
    ~World() {
        console->remove();
        events->removeScene(scene.get());
        events->dispose();
        scene->dispose();
        Console::clock = savedClock;
    }
    static inline double (*savedClock)() = Console::clock;

    void addCommands() {
        Console* c = console.get();
        auto logArgs = [c](std::span<const rt::Value> a) {
            std::string s;
            for (auto& v : a) s += (s.empty() ? "" : " ") + str(v);
            c->log(rt::String(s));
            return rt::Value();
        };
        console->addCommand("add", nullptr, {{"a", {ConsoleArg::AInt, {}}}, {"b", {ConsoleArg::AInt, {}}}},
                            rt::varargs([c](std::span<const rt::Value> a) {
                                c->log(rt::String(std::to_string(a[0].toInt() + a[1].toInt())));
                                return rt::Value();
                            }));
        console->addCommand("say", "Repeat", {{"text", {ConsoleArg::AString, {}}}},
                            rt::varargs([c](std::span<const rt::Value> a) {
                                c->log(rt::String("[") + a[0].asString() + "]");
                                return rt::Value();
                            }));
        console->addCommand("mix", nullptr,
                            {{"n", {ConsoleArg::AFloat, {}}},
                             {"flag", {ConsoleArg::ABool, {}}},
                             {"mode", ConsoleArg::Enum({"fast", "slow"})},
                             {"opt", {ConsoleArg::AInt, {}}, true}},
                            rt::varargs(logArgs));
        console->addCommand("boom", nullptr, {}, rt::varargs([](std::span<const rt::Value>) -> rt::Value {
                                rt::throwError(rt::Value(rt::String("bad thing")));
                            }));
        console->addCommand("crash", nullptr, {}, rt::varargs([](std::span<const rt::Value>) -> rt::Value {
                                rt::throwError(rt::Value(42));
                            }));
        console->addCommand("nop", nullptr, {}, rt::varargs([](std::span<const rt::Value>) { return rt::Value(); }));
    }
    void frame(double elapsed = 0) {
        scene->ctx->frame++;
        scene->ctx->elapsedTime = elapsed;
        scene->sync(*scene->ctx);
    }
    // One platform event through the stage, then the frame's dispatch.
    void send(const Ref<Event>& e) {
        stage->event(e);
        frame();
        events->checkEvents();
    }
    void type(const std::string& s) {
        const rt::String units(s);
        for (char16_t c : units.view()) {
            auto e = rt::create<Event>(EventKind::ETextInput);
            e->charCode = c;
            send(e);
        }
    }
    void key(int code) {
        auto e = rt::create<Event>(EventKind::EKeyDown);
        e->keyCode = code;
        send(e);
        auto up = rt::create<Event>(EventKind::EKeyUp);
        up->keyCode = code;
        send(up);
    }
    // The log's lines as shown; error lines (dark red) start with "!".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::u16string s(console->logTxt->text.view());
        const std::u16string open = u"<font color=\"#", close = u"</font><br/>";
        for (size_t p = 0; (p = s.find(open, p)) != std::u16string::npos;) {
            std::u16string color = s.substr(p + open.size(), 6);
            size_t start = s.find(u'>', p) + 1, end = s.find(close, start);
            std::u16string shown = h2d::HtmlText::htmlToText(std::u16string_view(s).substr(start, end - start));
            out.push_back((color == u"C00000" ? "!" : color == u"FFFFFF" ? "" : "?") + rt::String(shown).utf8());
            p = end;
        }
        return out;
    }
};

std::vector<std::string> v(std::initializer_list<const char*> l) { return std::vector<std::string>(l.begin(), l.end()); }

}  // namespace

TEST(Scene2dConsole, RunsCommandLinesAndReportsTheirErrors) {
    struct Case {
        const char* line;
        std::vector<std::string> log;
    } cases[] = {
        {"add 1 2", v({"3"})},
        {"  /add 1 2\t", v({"3"})},
        {"//add 1 2", v({"!Unknown command \"/add\""})},
        {"add 1", v({"!Missing argument b"})},
        {"add x 2", v({"!x should be Int for argument a"})},
        {"add 0x10 2abc", v({"18"})},
        {"add -5 +3 99", v({"-2"})},  // extra words are ignored
        {"add 0x1g 1", v({"1"})},     // not hexadecimal through: the decimal digits count
        {"add \"1\"", v({"! should be Int for argument b"})},  // a closing quote leaves an empty word
        {"add ab\"1\"   2", v({"3"})},  // only the quoted part of a word counts
        {"add '1  2", v({"!Bad formated string"})},
        {"/ x", v({"!Unknown command \"\""})},
        {"say  hello \"big\" 'world'  ", v({"[hello \"big\" 'world']"})},
        {"say <b>&amp;", v({"[<b>&amp;]"})},  // the log shows the text as it was
        {"mix 1.5 true fast", v({"1.5 true fast null"})},
        {"mix -2e1 0 slow 7", v({"-20 false slow 7"})},
        {"mix 1.5 yes fast", v({"!yes should be Bool for argument flag"})},
        {"mix 1.5 TRUE fast", v({"!TRUE should be Bool for argument flag"})},
        {"mix abc 1 fast", v({"!abc should be Float for argument n"})},
        {"mix 1 0 medium", v({"!medium should be [fast|slow] for argument mode"})},
        {"mix 1 '0' \"slow\"", v({"! should be Int for argument opt"})},
        {"help nothing", v({"!ERROR Command not found \"nothing\""})},
        {"help add", v({"/add a:Int b:Int"})},
        {"? mix", v({"/mix n:Float flag=0|1 mode=fast|slow [opt:Int]"})},
        {"help ?", v({"/help|? [command] : Show help"})},
        {"help say", v({"/say text : Repeat"})},
        {"boom", v({"!ERROR bad thing"})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        World w;
        w.console->handleCommand(rt::String(c.line));
        EXPECT_EQ(w.lines(), c.log);
    }
}

TEST(Scene2dConsole, HelpHistoryAndExceptions) {
    World bare(false);
    bare.console->handleCommand(rt::String("?"));
    EXPECT_EQ(bare.lines(), v({"/cls : Clear console", "/help|? [command] : Show help"}));
    // An alias may name a missing command; a second alias of the same name replaces the first.
    bare.console->addAlias("x", "nothing");
    bare.console->addAlias("x", "cls");
    bare.console->handleCommand(rt::String("x"));
    EXPECT_TRUE(bare.lines().empty());
    EXPECT_TRUE(bare.console->logs.empty());  // cls empties the history too
    EXPECT_TRUE(bare.console->logTxt->visible);

    World w;
    w.console->show();
    for (const char* line : {"add 1 2", "   ", "/", "  /add 3 4  ", "nope"}) w.console->handleCommand(rt::String(line));
    std::vector<std::string> history;
    for (auto& s : w.console->logs) history.push_back(s.utf8());
    EXPECT_EQ(history, v({"add 1 2", "add 3 4", "nope"}));  // blank lines only close the console
    EXPECT_FALSE(w.console->isActive());
    EXPECT_THROW(w.console->handleCommand(rt::String("crash")), rt::Error);  // not a text: passed on
}

TEST(Scene2dConsole, OpensFromTheSlashAndRunsTheTypedLine) {
    World w;
    EXPECT_FALSE(w.console->isActive());
    w.type("a");  // nothing is focused: ignored
    w.type("/");
    ASSERT_TRUE(w.console->isActive());
    EXPECT_TRUE(w.console->tf->hasFocus());
    w.type("add 2 3");
    EXPECT_EQ(w.console->tf->text.utf8(), "/add 2 3");  // the opening slash reaches the line
    w.key(13);
    EXPECT_EQ(w.lines(), v({"5"}));
    EXPECT_EQ(w.console->tf->text.utf8(), "");
    EXPECT_TRUE(w.console->isActive());  // Enter did not end the line's focus
    EXPECT_TRUE(w.console->tf->hasFocus());
    w.type("nop");
    w.key(27);  // Escape
    EXPECT_FALSE(w.console->isActive());
    EXPECT_EQ(w.console->tf->text.utf8(), "");
    EXPECT_EQ(w.console->tf->cursorIndex, -1);

    // Enter on a command that logs nothing closes it while the log is hidden.
    World quiet;
    quiet.type("/");
    quiet.type("nop");
    quiet.key(13);
    EXPECT_FALSE(quiet.console->isActive());
    // Losing the focus closes it.
    quiet.type("/");
    ASSERT_TRUE(quiet.console->isActive());
    quiet.console->tf->interactive->blur();
    EXPECT_FALSE(quiet.console->isActive());
}

TEST(Scene2dConsole, BrowsesTheHistory) {
    struct Case {
        std::vector<std::string> history;
        const char* keys;  // U: Up, D: Down
        const char* expect;
    } cases[] = {
        {{"one", "two"}, "U", "two"},
        {{"one", "two"}, "UU", "one"},
        {{"one", "two"}, "UUU", "one"},
        {{"one", "two"}, "UUD", "two"},
        {{"one", "two"}, "UD", "x"},  // back to the line being typed
        {{"one", "two"}, "D", "one"},  // not browsing: the oldest
        {{}, "U", "x"},
        {{}, "D", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        World w;
        for (auto& h : c.history) w.console->logs.push_back(rt::String(h));
        w.console->show();
        w.type("x");
        for (const char* k = c.keys; *k; k++) w.key(*k == 'U' ? 38 : 40);
        EXPECT_EQ(w.console->tf->text.utf8(), c.expect);
        EXPECT_EQ(w.console->tf->cursorIndex, w.console->tf->text.length());
    }
}

TEST(Scene2dConsole, PlacesScrollsAndFadesTheLog) {
    World w;
    EXPECT_EQ(w.console->height, 14);
    EXPECT_DOUBLE_EQ(w.console->y, 186);  // at the bottom of the scene
    EXPECT_EQ(w.console->width, 200);
    EXPECT_EQ(w.console->bg->tile->width, 200);
    w.console->log("first", 0x00FF00);
    w.frame();
    EXPECT_DOUBLE_EQ(w.console->logTxt->y, -12);  // its last line ends above the input line
    EXPECT_EQ(w.lines(), v({"?first"}));

    // A wheel step back scrolls at most the log's height; a new line keeps the shown ones in place.
    auto wheel = rt::create<Event>(EventKind::EWheel);
    wheel->wheelDelta = -1;
    w.send(wheel);
    EXPECT_DOUBLE_EQ(w.console->logDY, 12);
    w.console->log("second");
    EXPECT_DOUBLE_EQ(w.console->logDY, 24);
    w.frame();
    EXPECT_DOUBLE_EQ(w.console->logTxt->y, -24 + 24);

    // Fading: not while open, and only 3 s after the last line; a quarter of a second to vanish.
    w.console->show();
    fakeClock += 10;
    w.frame(0.1);
    EXPECT_DOUBLE_EQ(w.console->logTxt->alpha, 1);
    w.console->hide();
    w.console->log("third");
    fakeClock += 2.9;
    w.frame(0.1);
    EXPECT_DOUBLE_EQ(w.console->logTxt->alpha, 1);
    fakeClock += 0.2;
    const double expect[] = {0.6, 0.2};
    for (double a : expect) {
        w.frame(0.1);
        EXPECT_NEAR(w.console->logTxt->alpha, a, 1e-9);
        EXPECT_TRUE(w.console->logTxt->visible);
    }
    w.frame(0.1);
    EXPECT_FALSE(w.console->logTxt->visible);
}

// A console that was used (log, history, focus, a drag of its input line) leaves nothing alive once
// its scene is gone.
TEST(Scene2dConsole, DisposedSceneFreesTheConsole) {
    auto build = [] {
        World w;
        w.type("/");
        w.type("add 1 2");
        w.key(13);
        w.console->tf->set_text(rt::String("abc"));
        w.send(rt::create<Event>(EventKind::EPush, 4, 190));
        w.send(rt::create<Event>(EventKind::ERelease, 4, 190));
        EXPECT_EQ(w.lines(), v({"3"}));
    };
    build();
    const long before = rt::Object::liveObjects();
    build();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace scene2d_console_test
