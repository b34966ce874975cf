// The heads-up display of the game in progress (`ui.UI`): its own 2D scene with an integer zoom
// (about 180 pixels high), the status and gold panels, the gauges, tips, countdown and Fame
// counter, the open windows it runs every frame, the pause menu with its dimming and muting, and
// the operations every window uses for its texts, icons and boxes.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "ui/Icon.h"

class Game;
class SceneView;
namespace ent {
class Entity;
}
namespace h2d {
class Bitmap;
class Console;
class Font;
class HtmlText;
class Interactive;
class ScaleGrid;
class Scene;
class Sprite;
class Text;
class Tile;
}  // namespace h2d
namespace hxd::snd {
class Channel;
}
namespace h3d::shader {
class ColorMatrix;
}

namespace ui {

class Bar;
class BigNumber;
class Window;

class UI : public rt::Object {
    QV_CLASS(UI, rt::Object)
public:
    struct Pause {
        rt::Ref<h2d::Sprite> root;
        bool visible = false;
        std::vector<std::pair<rt::Ref<hxd::snd::Channel>, double>> volumes;
        rt::Ref<Window> win;
    };
    struct OldPos {
        rt::Ref<h2d::Sprite> elmts;
        double x = 0, y = 0;
    };
    struct EnergyBar {
        rt::Ref<h2d::Sprite> root;
        rt::Ref<h2d::Bitmap> ico, bg;
        std::vector<rt::Ref<h2d::Bitmap>> fg;  // segments 1 to 3, then the cool-down
        rt::Ref<BigNumber> num;
        int32_t cur = -1;
        double charge = 0, time = 0;
        rt::Ref<h3d::shader::ColorMatrix> shader;  // the hero's glow while charging
    };
    struct AirBar {
        rt::Ref<Bar> root;
        double charge = 0;
    };

    Game* game = nullptr;
    rt::Ref<h2d::Scene> s2d;
    rt::Ref<SceneView> view;  // the render passes its scene was added to
    rt::Ref<h2d::Text> gameInfo;
    rt::Ref<h2d::Console> console;
    bool consoleActive = false;  // the debug console takes the keys
    rt::Ref<h2d::Sprite> debugLayer;
    std::vector<rt::Ref<Window>> windows;  // the open windows, in registration order
    double powerRecoverSpeed = 0;
    int32_t width = 0, height = 0;
    int32_t zoom = 1;  // HUD pixels are zoom x zoom screen pixels
    bool showGold = false;
    bool visible = false;
    static inline bool extraAction = false;  // the action label was touched: counts as the action
    rt::Ref<h2d::Text> loadingText;
    rt::Ref<h2d::Bitmap> loadingImg;
    rt::Ref<h2d::Sprite> statusBg, goldBg;
    rt::Ref<Bar> life, xp;
    rt::Ref<BigNumber> gold;
    double goldTimer = 0;
    rt::Ref<h2d::HtmlText> actionTip;
    rt::Ref<h2d::Interactive> actionTipInteractive;
    std::optional<EnergyBar> energyBar;
    rt::Ref<h2d::Sprite> tacticsGrid;  // the battle grid over the level (a tile group)
    rt::Ref<h2d::Text> curTip;
    std::optional<Pause> pause;
    std::optional<double> currentTimer;  // minutes left of the countdown
    double lowLifeTimer = 0;
    rt::Ref<Bar> bossBar;
    AirBar airBar;
    rt::Ref<h2d::Sprite> menuIcon;
    rt::Ref<h2d::Interactive> menuButton;
    rt::Ref<Bar> shootBar;
    int32_t nbFameEnAttente = 0;
    rt::Ref<h2d::Sprite> windowFame;
    rt::Ref<BigNumber> fame;
    std::vector<OldPos> oldPos;
    bool cancelHide = false, cancelShow = false;
    bool lockEntities = false;
    double coolDown = 0, coolMax = 0;
    bool didStartVibration = false;
    double wait = 0;
    bool oldUnderwater = false;
    bool addingFame = false;
    int32_t pauseToggles = 0;  // pause menu openings and closings, for tests and play-tests
    // The battle modes' callback handed to the tactics switch (null: tactics off), for tests.
    rt::Callback<void()> tacticsInit;

    UI();
    ~UI() override;
    void construct();
    // Builds the panels, gauges and texts; the game calls it right after the constructor.
    void init();
    void update(double dt);
    void onResize();
    void setSize(int32_t w, int32_t h) { width = w, height = h; }
    // The zoom of the HUD scene for a screen of w x h pixels (1 at least).
    static int zoomFor(int w, int h);
    bool set_visible(bool v);
    void showStatus(bool show);
    // Puts the status panel where a finished hide leaves it, for a screen that opens over it;
    // showStatus(true) slides it back.
    void hideStatusAtOnce();
    void enableLoading(bool on);
    void togglePause();
    bool isPaused() const { return pause.has_value(); }
    bool isLocked() const;
    bool areEntitiesLocked() const;
    void forceRefreshLife();
    void updateDebug();
    bool hasGoldBar() const { return goldBg && goldTimer > 0; }
    void dispose();

    // Ally power gauge.
    void updateEnergy(double dt);
    // Empties the charge and takes the glow off the hero.
    void cancelCharge();
    // Level by whole seconds of charge, maximum charge by unlock index, cool-down by power level.
    static int32_t levelForCharge(double charge);
    static double maxCharge(int32_t unlock);
    static double coolDownFor(int32_t level);
    int32_t unlockSounds = 0;  // charge levels reached, for tests
    // Air, shoot-em-up and boss gauges, battle modes.
    void updateAir(double dt);
    double getAirCharge() const { return airBar.charge; }
    void updateShoot();
    void setShootBar(double v);
    void initBossLife(const rt::Ref<ent::Entity>& monster, bool show = true);
    void removeBossBar();
    bool hasBossBar() const { return bool(bossBar); }
    void switchTactics(rt::Callback<void()> onDone);
    void switchLaboMode();
    // Action label, tips, countdown, Fame.
    void setActionTip(const rt::String& text);
    void setTip(const rt::String& text, const rt::String& kind = rt::String());
    void startTimer(rt::Callback<void()> onEnd, double minutes);
    void removeTip();
    void playFame(rt::Callback<void()> onDone, double delay);
    void addFame();
    void sendFame();
    bool hasAchieve() const;
    void hideAchieve();
    // Texts, icons and boxes.
    rt::Ref<h2d::Font> getFont();
    rt::Ref<h2d::HtmlText> getText(const rt::String& text = rt::String(), rt::Ref<h2d::Sprite> parent = nullptr,
                                   rt::Ref<h2d::Font> font = nullptr);
    rt::Ref<h2d::HtmlText> getTextIco(const Icon& icon, const rt::String& text = rt::String(),
                                      rt::Ref<h2d::Sprite> parent = nullptr, rt::Ref<h2d::Font> font = nullptr);
    rt::Ref<h2d::Bitmap> getIcon(const Icon& icon, rt::Ref<h2d::Sprite> parent = nullptr);
    rt::Ref<h2d::Tile> loadImage(const rt::String& ref);
    rt::Ref<h2d::ScaleGrid> box(int width, int height, rt::Ref<h2d::Sprite> parent = nullptr);
    rt::Ref<h2d::Tile> getAllyIcon();
    // The touch rule of the HUD's areas: a push by the invalid finger or by the finger already
    // held is ignored, the held finger's release forgets it; so a finger pushes once.
    static void fingerRule(h2d::Interactive& area, rt::Callback<void()> onPush, rt::Callback<void()> onRelease = nullptr);

private:
    // The charging hero's glow: attached on first use, its matrix set from the charge every frame.
    void updateGlow(int32_t level);
    void dropGlow();
    // The end of a cool-down flashes the 2D hero white.
    void flashHero();
    // The start of a hide: records the shown places and puts the menu button on the icon alone.
    void recordStatusForHide();
    // Whether a hidden status panel leaves the menu icon (the pause) at the screen's left: in a
    // tactics or laboratory battle and in a minigame, which can be paused.
    bool menuIconStays() const;
};

}  // namespace ui
