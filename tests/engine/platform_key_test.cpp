// Keyboard state stamps, fed through the real pump and stage.
#include <gtest/gtest.h>

#include "hxd/Key.h"
#include "platform_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_key_test {

using namespace qvtest;
using hxd::Key;

namespace {
struct Keys : ::testing::Test {
    FakeEngine* engine = nullptr;
    void SetUp() override {
        engine = &platform();
        engine->frameCount = 10;
        Key::initialize();
    }
    void TearDown() override { Key::dispose(); }
    // Ends the frame the events belonged to.
    void nextFrame() { engine->frameCount++; }
};
}  // namespace

TEST_F(Keys, NothingIsDownBeforeAnyEvent) {
    for (int code : {0, 5, 6, 16, 65, 2047, 5000, -1}) {
        EXPECT_FALSE(Key::isDown(code));
        EXPECT_FALSE(Key::isPressed(code));
        EXPECT_FALSE(Key::isReleased(code));
    }
}

// The state is the keyboard's as the events left it: a key let go is up, even when it went down in
// the same pump. The press is still numbered, so a reader that kept the count finds the tap.
TEST_F(Keys, PressAndReleaseWithinOnePumpReadsAsReleasedAndIsCounted) {
    uint64_t seen = Key::pressCount();
    push(keyEvent(SDL_KEYDOWN, SDLK_a));
    push(keyEvent(SDL_KEYUP, SDLK_a));
    pump();
    EXPECT_FALSE(Key::isDown(65));
    EXPECT_FALSE(Key::isPressed(65));
    EXPECT_TRUE(Key::isReleased(65));
    EXPECT_TRUE(Key::pressedSince(65, seen));
    EXPECT_FALSE(Key::pressedSince(66, seen));
    EXPECT_EQ(Key::pressCount(), seen + 1);
    seen = Key::pressCount();
    EXPECT_FALSE(Key::pressedSince(65, seen));
    nextFrame();
    EXPECT_FALSE(Key::isReleased(65));
    // A repeat of a held key is no new press; a press after a release is.
    push(keyEvent(SDL_KEYDOWN, SDLK_a));
    push(keyEvent(SDL_KEYDOWN, SDLK_a, 1));
    pump();
    EXPECT_EQ(Key::pressCount(), seen + 1);
    // The count goes on across a new start of the keyboard state, so a kept count stays valid.
    Key::dispose();
    Key::initialize();
    EXPECT_EQ(Key::pressCount(), seen + 1);
    EXPECT_FALSE(Key::pressedSince(65, 0));
}

TEST_F(Keys, HoldingIsPressedForOneFrameAndRepeatsDoNotRenewIt) {
    push(keyEvent(SDL_KEYDOWN, SDLK_LSHIFT));
    pump();
    for (int code : {16, 272}) {
        EXPECT_TRUE(Key::isPressed(code)) << code;
        EXPECT_TRUE(Key::isDown(code)) << code;
    }
    nextFrame();
    push(keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, 1));
    pump();
    EXPECT_FALSE(Key::isPressed(272));
    EXPECT_TRUE(Key::isDown(272));
    push(keyEvent(SDL_KEYUP, SDLK_LSHIFT));
    pump();
    EXPECT_TRUE(Key::isReleased(16));
    EXPECT_FALSE(Key::isDown(272));
}

TEST_F(Keys, TouchesAndWheelStampTheirButtons) {
    push(fingerEvent(SDL_FINGERDOWN, 0.5f, 0.5f));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;  // handed on as -1: wheel up
    push(wheel);
    pump();
    EXPECT_TRUE(Key::isPressed(Key::MOUSE_LEFT));
    EXPECT_TRUE(Key::isPressed(Key::MOUSE_WHEEL_UP));
    nextFrame();
    EXPECT_TRUE(Key::isDown(Key::MOUSE_LEFT));
    EXPECT_FALSE(Key::isPressed(Key::MOUSE_WHEEL_UP));
    EXPECT_TRUE(Key::isDown(Key::MOUSE_WHEEL_UP));  // no release stamp for the wheel
    push(fingerEvent(SDL_FINGERUP, 0.5f, 0.5f));
    pump();
    EXPECT_TRUE(Key::isReleased(Key::MOUSE_LEFT));
}

TEST_F(Keys, DisposeStopsListening) {
    Key::dispose();
    push(keyEvent(SDL_KEYDOWN, SDLK_a));
    pump();
    EXPECT_FALSE(Key::isDown(65));
    Key::initialize();
}

}  // namespace platform_key_test
