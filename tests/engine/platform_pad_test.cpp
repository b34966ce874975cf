// Game controllers: a virtual controller of the library connects, presses and moves through the
// real pump; the axis hysteresis and the registry rules through the translated records.
#include <gtest/gtest.h>

#include "hxd/Pad.h"
#include "platform_fixture.h"
#include "rt/MainLoop.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_pad_test {

using namespace qvtest;
using hxd::Pad;

namespace {

const sdl::Event& record(int type, int controller, int button = 0, int value = 0) {
    static auto e = rt::create<sdl::Event>();
    e->type = type;
    e->controller = controller;
    e->button = button;
    e->value = value;
    return *e;
}

}  // namespace

TEST(PlatformPad, AVirtualControllerConnectsPressesAndLeaves) {
    platform();
    std::vector<rt::Ref<Pad>> waited;
    Pad::wait([&](rt::Ref<Pad> p) { waited.push_back(p); });
    int changes = 0;
    rt::Callback<void()> changed = [&] { changes++; };
    Pad::addControllerChangedCallback(changed);
    Pad::addControllerChangedCallback(changed);  // kept once

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    if (!SDL_IsGameController(device)) {
        SDL_JoystickDetachVirtual(device);
        GTEST_SKIP() << "the library gives no mapping for virtual controllers";
    }
    pump();
    ASSERT_EQ(waited.size(), 1u);
    rt::Ref<Pad> pad = waited[0];
    ASSERT_TRUE(pad);
    EXPECT_TRUE(pad->connected);
    EXPECT_EQ(Pad::controllerCount(), 1);
    EXPECT_EQ(changes, 1);

    SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad->d->ptr);
    Pad::syncPads();  // the start of a frame-loop iteration
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    SDL_GameControllerUpdate();
    pump();
    EXPECT_TRUE(pad->isDown(Pad::CONFIG_SDL.A));
    EXPECT_TRUE(pad->isPressed(Pad::CONFIG_SDL.A));
    EXPECT_NEAR(pad->yAxis, 16384 / 32767.0, 1e-9);
    EXPECT_NEAR(pad->value(Pad::CONFIG_SDL.analogY), -16384 / 32767.0, 1e-9);
    EXPECT_TRUE(pad->isDown(Pad::CONFIG_SDL.analogY));

    rt::MainLoop::runPass();  // the snapshot runs with the delayed calls
    EXPECT_FALSE(pad->isPressed(Pad::CONFIG_SDL.A));
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_GameControllerUpdate();
    pump();
    EXPECT_FALSE(pad->isDown(Pad::CONFIG_SDL.A));

    bool disconnected = false;
    pad->onDisconnect = [&] { disconnected = true; };
    SDL_JoystickDetachVirtual(device);
    pump();
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(pad->connected);
    EXPECT_EQ(Pad::controllerCount(), 0);
    EXPECT_EQ(changes, 2);
    Pad::removeControllerChangedCallback(changed);
    Pad::waitPad = nullptr;
}

TEST(PlatformPad, AxisHysteresis) {
    auto pad = rt::create<Pad>();
    struct Row {
        double v;
        bool down;
    };
    // Up to 0.5 and back to 0.1: pressed above 0.3 while rising, released below 0.25 while falling.
    const Row rows[] = {{0.1, false}, {0.28, false}, {0.31, true}, {0.5, true}, {0.28, true},
                        {0.28, true}, {0.26, true},  {0.2, false}, {0.1, false}, {0.28, false}};
    for (auto& r : rows) {
        pad->setAxis(0, r.v);
        EXPECT_EQ(pad->isDown(0), r.down) << r.v;
    }
    EXPECT_EQ(pad->xAxis, 0.28);
    // The right stick's y is stored inverted and its state follows the reading.
    pad->setAxis(3, 0.9);
    EXPECT_EQ(pad->value(3), -0.9);
    EXPECT_TRUE(pad->isDown(3));
    pad->setAxis(3, 0.1);
    EXPECT_FALSE(pad->isDown(3));
}

TEST(PlatformPad, EventsForUnknownControllersAndAxes) {
    platform();
    std::vector<rt::Ref<Pad>> waited;
    auto oldWait = Pad::waitPad;
    Pad::waitPad = [&](rt::Ref<Pad> p) { waited.push_back(p); };
    Pad::onEvent(record(102, 9999, 0));
    ASSERT_EQ(waited.size(), 1u);
    EXPECT_FALSE(waited[0]);

    auto pad = rt::create<Pad>();
    pad->index = 4242;
    Pad::pads[4242] = pad;
    Pad::onEvent(record(104, 4242, 7, 32767));  // axis 7 does not exist
    EXPECT_EQ(pad->value(7), 0);
    Pad::onEvent(record(104, 4242, 5, 32767));
    EXPECT_EQ(pad->value(5), 1);
    Pad::onEvent(record(102, 4242, 14));
    EXPECT_TRUE(pad->isDown(Pad::CONFIG_SDL.dpadRight));
    EXPECT_EQ(waited.size(), 4u);
    EXPECT_EQ(Pad::controllerCount(), 0);  // a pad without a controller does not count
    Pad::pads.erase(4242);
    Pad::waitPad = oldWait;

    auto dummy = Pad::createDummy();
    EXPECT_FALSE(dummy->connected);
    auto cfg = Pad::defaultPadConfig();
    EXPECT_EQ(cfg->get("confirm").toInt(), 6);
    EXPECT_EQ(cfg->get("menu").toInt(), 9);
    EXPECT_TRUE(cfg->get("analogYInv").isTrue());
    EXPECT_TRUE(Pad::CONFIG_SDL.names[11].isNull());
    EXPECT_EQ(Pad::CONFIG_SDL.names[20], rt::String("DRight"));
}

}  // namespace platform_pad_test
