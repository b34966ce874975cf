// Game controllers: each connected controller's axes and buttons as arrays in a fixed layout
// (0-5 sticks and triggers, 6 + n the library's button n), the registry of connected pads, and
// the button snapshot taken before each frame's events.
#pragma once

#include <map>
#include <vector>

#include "rt/Array.h"
#include "rt/Function.h"
#include "sdl/Event.h"
#include "sdl/GameController.h"

namespace hxd {

class Pad : public rt::Object {
    QV_CLASS(Pad, rt::Object)
public:
    // Layout indexes of the arrays, with a display name each.
    struct Config {
        int32_t analogX, analogY, ranalogX, ranalogY, LT, RT, A, B, X, Y, back, start, analogClick, ranalogClick, LB,
            RB, dpadUp, dpadDown, dpadLeft, dpadRight;
        std::vector<rt::String> names;  // null for the guide button
    };
    struct Thresholds {
        double press, release;
    };

    bool connected = false;
    int32_t index = 0;
    double xAxis = 0;
    double yAxis = 0;  // as the library reports it: positive down
    std::vector<bool> buttons;
    std::vector<double> values;  // both y axes inverted (positive up)
    std::vector<bool> prevButtons;
    rt::Callback<void()> onDisconnect;
    rt::Ref<sdl::GameController> d;

    static Config CONFIG_SDL;
    static Thresholds ANALOG_BUTTON_THRESHOLDS;
    static Config DEFAULT_CONFIG;
    static bool initDone;
    static std::map<int32_t, rt::Ref<Pad>> pads;  // by instance id
    static rt::Callback<void(rt::Ref<Pad>)> waitPad;
    static std::vector<rt::Callback<void()>> controllerChanged;

    void construct();
    bool isDown(int i) const { return i >= 0 && size_t(i) < buttons.size() && buttons[size_t(i)]; }
    // Pressed during the current frame: down now, not before the frame's events.
    bool isPressed(int i) const { return isDown(i) && !(size_t(i) < prevButtons.size() && prevButtons[size_t(i)]); }
    double value(int i) const { return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : 0; }
    // Sets axis i from a reading of -1 to 1, with the digital state's hysteresis.
    void setAxis(int i, double v);

    static rt::Ref<Pad> createDummy();
    static void wait(rt::Callback<void(rt::Ref<Pad>)> onPad);
    static void initPad(int deviceIndex);
    static void onEvent(const sdl::Event& e);
    static void syncPads();
    static void updateCurrentPad(rt::Ref<Pad> p);
    static int controllerCount();
    static void addControllerChangedCallback(rt::Callback<void()> f);
    static void removeControllerChangedCallback(const rt::Callback<void()>& f);
    static void onControllerChanged();
    // The game's default pad mapping (action to layout index), built from DEFAULT_CONFIG.
    static rt::Ref<rt::Anon> defaultPadConfig();

private:
    void setButton(int i, bool down);
    void disconnect();
};

}  // namespace hxd
