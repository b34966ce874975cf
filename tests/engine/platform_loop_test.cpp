// The frame loop and the application object: a failing update is reported and the next frame
// runs; the error box's buttons; quit, background and engine readiness.
#include <SDL.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "hxd/App.h"
#include "hxd/Key.h"
#include "hxd/System.h"
#include "platform_fixture.h"
#include "rt/MainLoop.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_loop_test {

using namespace qvtest;
using hxd::System;

namespace {

class Unprintable : public rt::Object {
public:
    rt::String toString() const override { rt::throwError("no text"); }
};

class TestApp : public hxd::App {
public:
    int inits = 0;
    int updates = 0;
    int renders = 0;
    std::function<void(TestApp&)> onUpdate;
    void init() override { inits++; }
    void update(double) override {
        updates++;
        if (onUpdate) onUpdate(*this);
    }
    void render(hxd::EngineApi& e) override {
        renders++;
        App::render(e);
    }
};

struct Loop : ::testing::Test {
    FakeEngine* engine = nullptr;
    rt::Ref<TestApp> app;
    std::vector<std::string> boxes;
    int answer = 0;

    void SetUp() override {
        engine = &platform();
        engine->ready = true;
        sdl::Sdl::messageBoxHook = [this](const std::string& title, const std::string& text,
                                          const std::vector<std::string>& buttons) {
            std::string b;
            for (auto& s : buttons) b += "[" + s + "]";
            boxes.push_back(title + ": " + text + " " + b);
            return answer;
        };
        app = rt::create<TestApp>();
        // The engine exists already: set-up waits for the next iteration's delayed calls.
        EXPECT_EQ(app->inits, 0);
    }
    void TearDown() override {
        app->dispose();
        hxd::Key::dispose();
        System::loopFunc = nullptr;
        System::dismissErrors = false;
        System::appInBackground = false;
        sdl::Sdl::messageBoxHook = nullptr;
        engine->setOnReady(nullptr);
        engine->setOnResized(nullptr);
    }
};

}  // namespace

TEST_F(Loop, AFailingUpdateIsReportedAndTheNextFrameRuns) {
    app->onUpdate = [](TestApp& a) {
        if (a.updates == 2) rt::throwError("boom");
    };
    testing::internal::CaptureStdout();
    EXPECT_TRUE(System::runIteration());  // set-up with its first frame, then a failing frame
    EXPECT_TRUE(System::runIteration());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->inits, 1);
    EXPECT_EQ(app->updates, 3);
    EXPECT_EQ(app->renders, 2);  // the failed frame drew nothing
    EXPECT_EQ(out.rfind("boom\nCalled from ", 0), 0u) << out;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Uncaught Exception: boom [Continue][Dismiss all][Exit]"}));
}

TEST_F(Loop, StandardExceptionsAreReportedLikeTheRuntimesOwn) {
    // A bad index, an exhausted memory and an exception of no known kind, one frame each.
    app->onUpdate = [](TestApp& a) {
        if (a.updates == 2) (void)std::vector<int>().at(3);
        if (a.updates == 3) throw std::bad_alloc();
        if (a.updates == 4) throw 7;
    };
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; i++) EXPECT_TRUE(System::runIteration());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->updates, 5);  // the loop went on after each
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].rfind("Uncaught Exception: vector::_M_range_check", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "Uncaught Exception: Out of memory [Continue][Dismiss all][Exit]");
    EXPECT_EQ(boxes[2], "Uncaught Exception: Unknown exception [Continue][Dismiss all][Exit]");
    EXPECT_NE(out.find("Out of memory\nCalled from "), std::string::npos) << out;
}

TEST_F(Loop, DismissAllPrintsLaterFailuresWithoutABox) {
    app->onUpdate = [](TestApp& a) {
        if (a.updates >= 2) rt::throwError(rt::Value(rt::Ref<rt::Object>(new Unprintable())));
    };
    answer = 1;
    testing::internal::CaptureStdout();
    System::runIteration();
    System::runIteration();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(System::dismissErrors);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(out.rfind("????\nCalled from ", 0), 0u) << out;
    EXPECT_NE(out.find("\n????\nCalled from "), std::string::npos) << out;
}

TEST_F(Loop, ExitEndsTheLoopWithStatusZero) {
    app->onUpdate = [](TestApp& a) {
        if (a.updates == 2) rt::throwError("fatal");
    };
    answer = 2;
    testing::internal::CaptureStdout();
    try {
        System::runIteration();
        ADD_FAILURE() << "no exit";
    } catch (const sdl::ExitRequest& e) {
        EXPECT_EQ(e.status, 0);
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(Loop, QuitEndsBeforeTheFrameRuns) {
    System::runIteration();
    int updates = app->updates;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(System::runIteration());
    EXPECT_EQ(app->updates, updates);
}

TEST_F(Loop, NothingAdvancesInTheBackgroundAndNothingIsPresentedBeforeReady) {
    System::runIteration();
    int updates = app->updates, presents = engine->presents;
    System::appInBackground = true;
    System::runIteration();
    EXPECT_EQ(app->updates, updates);
    System::appInBackground = false;
    engine->ready = false;
    System::runIteration();
    EXPECT_EQ(app->updates, updates + 1);
    EXPECT_EQ(engine->presents, presents + 1);  // only the ready frame presented
}

TEST_F(Loop, AnUpdateThatDisposesSkipsTheRender) {
    System::runIteration();
    app->onUpdate = [](TestApp& a) { a.dispose(); };
    int renders = app->renders;
    System::runIteration();
    EXPECT_TRUE(app->isDisposed);
    EXPECT_EQ(app->renders, renders);
    System::runIteration();  // still installed, stops after the event dispatch
    EXPECT_EQ(app->updates, 3);
}

TEST(PlatformSystem, SmallServices) {
    EXPECT_EQ(System::get_lang(), rt::String("C"));
    EXPECT_TRUE(System::getValue(hxd::SystemValue::IsWindowed));
    EXPECT_FALSE(System::getValue(hxd::SystemValue::IsTouch));
    EXPECT_EQ(System::get_screenDPI(), 72);
    EXPECT_EQ(System::get_platform(), 4);
    // The cursor already current does nothing, not even showing a hidden one.
    System::setNativeCursor(hxd::Cursor::get(hxd::Cursor::Hide));
    EXPECT_FALSE(System::cursorVisible);
    System::setNativeCursor(hxd::Cursor::get(hxd::Cursor::Hide));
    EXPECT_FALSE(System::cursorVisible);
    System::setNativeCursor(hxd::Cursor::get(hxd::Cursor::Default));
    EXPECT_TRUE(System::cursorVisible);
    std::vector<hxd::CustomCursor::Frame> two(2);
    auto animated = hxd::Cursor::custom(rt::create<hxd::CustomCursor>(two, 1.0, 0, 0));
    try {
        System::setNativeCursor(animated);
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message(), rt::String("Animated cursor not supported"));
    }
    System::currentNativeCursor = hxd::Cursor::get(hxd::Cursor::Default);
}

// Under the off-screen driver no one can answer a box: none is shown, even where a display could
// show one, and the error's box reads as its first button ("Continue"). The display here is a
// server of this test's own on the loopback, which counts the connections a box would open and
// closes them at once.
TEST_F(Loop, NoBoxIsShownUnderTheOffscreenDriver) {
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    sdl::Sdl::messageBoxHook = nullptr;
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int display = -1;
    for (int d = 40; d < 100 && display < 0; d++) {
        at.sin_port = htons(uint16_t(6000 + d));
        if (::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) display = d;
    }
    ASSERT_GE(display, 0) << "no free display port";
    ASSERT_EQ(::listen(server, 4), 0);
    std::atomic<int> connections{0};
    std::atomic<bool> done{false};
    std::thread serve([&] {
        while (!done) {
            pollfd p{server, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(server, nullptr, nullptr);
            if (c < 0) continue;
            connections++;
            ::close(c);
        }
    });
    const char* before = std::getenv("DISPLAY");
    std::string kept = before ? before : "";
    ::setenv("DISPLAY", ("127.0.0.1:" + std::to_string(display)).c_str(), 1);
    bool exited = false;
    testing::internal::CaptureStdout();  // the error's own line
    try {
        System::reportError(rt::Error(rt::Value(rt::String("boom"))));
        sdl::Sdl::message("Note", "nobody reads this", 2);
    } catch (const sdl::ExitRequest&) {
        exited = true;
    }
    testing::internal::GetCapturedStdout();
    if (before)
        ::setenv("DISPLAY", kept.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    done = true;
    serve.join();
    ::close(server);
    EXPECT_FALSE(exited) << "the box answered Exit";
    EXPECT_FALSE(System::dismissErrors) << "the box answered Dismiss all";
    EXPECT_EQ(connections.load(), 0) << "a box was opened on the display";
}

// A box no one answers does not hold off the end of the program: SIGTERM ends it while the box
// waits, as it ends the game at any other time (the library's own handler only queues a quit,
// which nothing reads while the box is up). After the box the library's handler is back.
TEST(ErrorBox, SigtermEndsTheProgramWhileTheBoxWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failAndWait = [] {
        try {
            rt::throwError("boom");
        } catch (const rt::Error& e) {
            System::reportError(e);
        }
    };
    EXPECT_EXIT(
        {
            SDL_InitSubSystem(SDL_INIT_EVENTS);  // the library's handlers, as the game has them
            sdl::Sdl::messageBoxHook = [](const std::string&, const std::string&, const std::vector<std::string>&) {
                ::raise(SIGTERM);
                return 0;  // "Continue", had the signal been held off
            };
            failAndWait();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            SDL_InitSubSystem(SDL_INIT_EVENTS);
            sdl::Sdl::messageBoxHook = [](const std::string&, const std::string&, const std::vector<std::string>&) { return 0; };
            failAndWait();
            ::raise(SIGTERM);  // now a quit in the queue, as the game reads it
            SDL_Event e;
            std::_Exit(SDL_PollEvent(&e) && e.type == SDL_QUIT ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace platform_loop_test
