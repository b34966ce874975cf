// Stand-in for the HUD until it lands: its own 2D scene, the pause and entity-lock flags, the
// cool-down, timer and tip, its size, its open windows and the extra action button's flag. It
// shows nothing but what others add to its scene.
#pragma once

#include <vector>

#include "hxd/EngineApi.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class SceneView;
namespace h2d {
class Scene;
}

namespace ui {

class UI : public rt::Object {
    QV_CLASS(UI, rt::Object)
public:
    rt::Ref<h2d::Scene> s2d;
    rt::Ref<SceneView> view;  // the render passes its scene was added to
    bool paused = false;
    bool entitiesLocked = false;
    bool consoleActive = false;  // the debug console is open
    bool goldBar = false;
    double coolDown = 0;
    rt::Value currentTimer;  // null: no timer shown
    rt::String tip;
    int32_t width = 0, height = 0;
    std::vector<rt::Ref<rt::Object>> windows;  // open windows, the oldest first
    static inline bool extraAction = false;     // counts as an attack until the frame's input ends
    double powerRecoverSpeed = 0;  // set to 2 by the level's FastPowerRecover triggers
    int32_t pauseToggles = 0;  // pause menu openings and closings, for tests and play-tests

    void construct();
    // Makes the HUD's scene and adds it to the game's render passes.
    void init();
    bool isPaused() const { return paused; }
    bool areEntitiesLocked() const { return entitiesLocked; }
    bool hasGoldBar() const { return goldBar; }
    void togglePause();
    void setTip(const rt::String& text) { tip = text; }
    void update(double) {}
    void onResize() {}
    void setSize(int32_t w, int32_t h) { width = w, height = h; }
    void dispose();
    // The battle modes' HUD changes: the stand-in only records them.
    rt::Callback<void()> tacticsInit;  // what the tactics switch handed over (null: tactics off)
    int32_t laboSwitches = 0;
    void switchTactics(rt::Callback<void()> init) { tacticsInit = std::move(init); }
    void switchLaboMode() { laboSwitches++; }
};

}  // namespace ui
