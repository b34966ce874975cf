// The window layer: library events pushed through the real pump into the shared record, the
// frame lock's sleep, the context test.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform_fixture.h"
#include "sdl/GL.h"
#include "sdl/Window.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_sdl_test {

using namespace qvtest;

namespace {

struct Rec {
    int type, keyCode;
    bool keyRepeat;
    int mouseX, mouseY, wheelDelta, fingerIdHigh, fingerIdLow, state;
};

// Pushes one event and returns the record the pump made of it (type -1 when it was dropped).
Rec pumpOne(SDL_Event e) {
    platform();
    push(e);
    sdl::Event& rec = *sdl::Sdl::event;
    rec.type = -1;
    bool got = sdl::Sdl::pollEvent();
    Rec out;
    out.type = got ? rec.type : -1;
    out.keyCode = rec.keyCode;
    out.keyRepeat = rec.keyRepeat;
    out.mouseX = rec.mouseX;
    out.mouseY = rec.mouseY;
    out.wheelDelta = rec.wheelDelta;
    out.fingerIdHigh = rec.fingerIdHigh;
    out.fingerIdLow = rec.fingerIdLow;
    out.state = rec.state;
    return out;
}

SDL_Event textEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event wheelEvent(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.x = 0;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

}  // namespace

TEST(PlatformPump, KeysAndTextArePackedIntoTheRecord) {
    struct Row {
        SDL_Event in;
        int type;
        int keyCode;
    };
    const Row rows[] = {
        {keyEvent(SDL_KEYDOWN, SDLK_a), 7, 'a'},
        {keyEvent(SDL_KEYUP, SDLK_KP_5), 8, int(SDLK_KP_5)},
        {textEvent("A"), 9, 65},
        {textEvent("\xC3\xA9"), 9, 0xA9C3},           // é
        {textEvent("\xE2\x82\xAC" "x"), 9, 0x78AC82E2},  // €x: four bytes
        {textEvent(""), 9, 0},
    };
    for (auto& r : rows) {
        auto got = pumpOne(r.in);
        EXPECT_EQ(got.type, r.type);
        EXPECT_EQ(got.keyCode, r.keyCode) << std::hex << r.keyCode;
    }
    EXPECT_TRUE(pumpOne(keyEvent(SDL_KEYDOWN, SDLK_b, 1)).keyRepeat);
    EXPECT_FALSE(pumpOne(keyEvent(SDL_KEYDOWN, SDLK_b, 0)).keyRepeat);
}

TEST(PlatformPump, FingersAreHundredthsAndWheelsKeepTheirSign) {
    auto f = pumpOne(fingerEvent(SDL_FINGERDOWN, 0.999f, 1.0f, (SDL_FingerID(5) << 32) | 7));
    EXPECT_EQ(f.type, 200);
    EXPECT_EQ(f.mouseX, 99);
    EXPECT_EQ(f.mouseY, 100);
    EXPECT_EQ(f.fingerIdHigh, 5);
    EXPECT_EQ(f.fingerIdLow, 7);
    EXPECT_EQ(pumpOne(fingerEvent(SDL_FINGERMOTION, 0.5f, 0.25f)).type, 202);
    EXPECT_EQ(pumpOne(fingerEvent(SDL_FINGERUP, 0.5f, 0.25f)).type, 201);

    auto w = pumpOne(wheelEvent(2, true));
    EXPECT_EQ(w.type, 5);
    EXPECT_EQ(w.wheelDelta, -2);
    EXPECT_EQ(w.mouseY, 2);
    EXPECT_EQ(pumpOne(wheelEvent(1, false)).wheelDelta, 1);
}

TEST(PlatformPump, DroppedEventsLeaveTheWindowCode) {
    platform();
    SDL_Event sized{};
    sized.type = SDL_WINDOWEVENT;
    sized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    push(sized);
    push(motion);
    sdl::Sdl::event->type = -1;
    EXPECT_FALSE(sdl::Sdl::pollEvent());  // both dropped, queue empty
    EXPECT_EQ(sdl::Sdl::event->type, 6);

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    auto got = pumpOne(focus);
    EXPECT_EQ(got.type, 6);
    EXPECT_EQ(got.state, 11);
}

TEST(PlatformPump, QuitStopsThePumpOnlyWhenAccepted) {
    platform();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    push(keyEvent(SDL_KEYDOWN, SDLK_x));
    int seen = 0;
    EXPECT_TRUE(sdl::Sdl::processEvents([&](sdl::Event&) {
        seen++;
        return false;
    }));
    EXPECT_EQ(seen, 2);

    push(quit);
    push(keyEvent(SDL_KEYDOWN, SDLK_x));
    seen = 0;
    EXPECT_FALSE(sdl::Sdl::processEvents([&](sdl::Event&) {
        seen++;
        return true;
    }));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(sdl::Sdl::pollEvent());  // the key is still queued
    EXPECT_EQ(sdl::Sdl::event->type, 7);
}

TEST(PlatformPump, BackgroundStopsPresents) {
    platform();
    SDL_Event bg{};
    bg.type = SDL_APP_DIDENTERBACKGROUND;
    EXPECT_EQ(pumpOne(bg).type, 403);
    EXPECT_TRUE(sdl::Sdl::inBackground());
    SDL_Event fg{};
    fg.type = SDL_APP_DIDENTERFOREGROUND;
    EXPECT_EQ(pumpOne(fg).type, 405);
    EXPECT_FALSE(sdl::Sdl::inBackground());
}

TEST(PlatformWindow, FrameLockSleepsWhatIsLeftLessTwoMilliseconds) {
    struct Row {
        double elapsed;
        uint32_t fps;
        double sleep;
    };
    const Row rows[] = {
        {0.010, 60, 1.0 / 60 - 0.010 - 0.002},  // about 4.67 ms
        {0.015, 60, 0},                          // 1.67 ms left: not above the margin
        {0.020, 60, 0},                          // late already
        {0.0001, 30, 1.0 / 30 - 0.0021},         // the first present: almost a whole frame
        {-0.001, 60, 0},                         // a counter going back does not sleep longer than a frame
    };
    for (auto& r : rows) EXPECT_NEAR(sdl::Window::lockSleep(r.elapsed, r.fps), r.sleep, 1e-6) << r.elapsed;
}

TEST(PlatformWindow, ContextVersionChoice) {
    struct Row {
        const char* glsl;
        bool es;
        int version;
    };
    const Row rows[] = {
        {"OpenGL ES GLSL ES 3.20", true, 100}, {"OpenGL ES GLSL ES 1.00", true, 100}, {"0.995", true, 100},
        {nullptr, true, 120},                  {"4.60 NVIDIA", false, 460},
        {"1.20", false, 150},                  {"none", false, 130},
    };
    for (auto& r : rows) EXPECT_EQ(sdl::Window::shaderVersion(r.glsl, r.es), r.version) << (r.glsl ? r.glsl : "null");
}

TEST(PlatformWindow, TheWindowHasAWorkingEsContext) {
    platform();
    auto& w = *hxd::Stage::inst->window;
    ASSERT_NE(w.win, nullptr);
    ASSERT_NE(w.glctx, nullptr);
    EXPECT_TRUE(w.vsync);
    EXPECT_NE(std::strstr(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "ES"), nullptr);
    EXPECT_TRUE(sdl::Window::testGL());
    EXPECT_GT(w.get_width(), 0);
    // Mode 2 is refused and leaves the mode as it was.
    EXPECT_EQ(w.set_displayMode(2), 0);
    EXPECT_EQ(sdl::Sdl::glContextErrorText(),
              "The application was unable to create an OpenGL context\nfor your Unknown video card.\n"
              "OpenGL 3.2+ is required, please update your driver.");
}

TEST(PlatformWindow, TheContextTestCallsGlThroughTheTable) {
    platform();
    {
        sdl::GLTrace trace;
        trace.setLogging(true);
        EXPECT_TRUE(sdl::Window::testGL());
        std::string calls;
        for (auto& c : trace.take()) calls += c.substr(0, c.find('(')) + " ";
        for (const char* name : {"glGetString", "glCreateShader", "glCompileShader", "glCreateProgram", "glLinkProgram",
                                 "glDeleteShader"})
            EXPECT_NE(calls.find(name), std::string::npos) << name << " in " << calls;
        // A shader that does not compile, as the table answers it, fails the test.
        trace.inner().GetShaderiv = [](GLuint, GLenum, GLint* out) { *out = 0; };
        EXPECT_FALSE(sdl::Window::testGL());
    }
}

TEST(PlatformWindow, HighResolutionFollowsTheDeviceFacts) {
    platform();
    auto& w = *hxd::Stage::inst->window;
    int plainWidth = sdl::Sdl::getScreenWidth();
    sdl::Sdl::deviceFacts = {[] { return true; }, [] { return 2436; }, [] { return 1125; }};
    sdl::Sdl::initLibrary();
    EXPECT_TRUE(sdl::Sdl::highDpi());
    EXPECT_EQ(sdl::Sdl::getScreenWidth(), 2436);
    EXPECT_EQ(sdl::Sdl::getScreenHeight(), 1125);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w.win, &dw, &dh);
    EXPECT_EQ(w.get_width(), dw);  // the drawable size
    EXPECT_EQ(w.get_height(), dh);
    // An old model asks for no high-resolution drawing: the display mode's size again.
    sdl::Sdl::deviceFacts.allowsHighDpi = [] { return false; };
    sdl::Sdl::initLibrary();
    EXPECT_FALSE(sdl::Sdl::highDpi());
    EXPECT_EQ(sdl::Sdl::getScreenWidth(), plainWidth);
    sdl::Sdl::deviceFacts = {};
    sdl::Sdl::initLibrary();
}

}  // namespace platform_sdl_test
