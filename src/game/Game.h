// The application object of the game in progress (`Game.inst`): it owns the scenes, the level,
// the hero, the entity lists, the rules service, the HUD, the camera, the input objects and the
// callback queue; it enters levels, runs the frame update with its entity sub-steps, saves, and
// holds the program's entry (`main`, `start`, `startGame`). See docs/ARCHITECTURE.md, "The game
// object".
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "game/GameProps.h"
#include "game/State.h"
#include "hxd/App.h"

class SceneView;
class WaitEvent;
class Keys;
class Scroll;
class Input;
namespace ent {
class Entity;
class FighterBase;
class HeroApi;
}  // namespace ent
namespace map {
class Level;
namespace fx {
class Env;
class Scene;
}  // namespace fx
}  // namespace map
namespace logic {
class DDR;
class LaboModeIA;
class OldGame;
class TacticsIA;
class Logic;
class Script;
class Tween;
}  // namespace logic
namespace ui {
class UI;
}
namespace hxd {
class Event;
}

class Game : public hxd::App {
    QV_CLASS(Game, hxd::App)
public:
    // Level kinds (`mode`).
    enum Mode { TopDown = 0, Platform = 1, WorldMap = 2, Shooter = 3, Brawler = 4 };
    // Eras of the time periods: 0 and 3 past, 1 present, 2 future.
    enum Era { Past = 0, Present = 1, Futur = 2 };

    rt::Ref<SceneView> view;
    rt::Ref<map::fx::Scene> sfx;  // the 2D world scene, also s2d
    rt::Ref<State> state;
    rt::Ref<ui::UI> ui;
    rt::Ref<map::Level> level;
    rt::Ref<ent::FighterBase> hero;
    ent::HeroApi* heroApi = nullptr;  // the same object as `hero`
    rt::Ref<Scroll> scroll;
    rt::Ref<Keys> keys;
    std::vector<rt::Ref<ent::Entity>> entities;  // changed only through the three calls below
    std::vector<rt::Ref<ent::FighterBase>> fighters;
    // Keep `entities` and the count of the monsters it lists together: a script's `new` reads
    // the count against the level's bound at each monster it makes.
    void listEntity(const rt::Ref<ent::Entity>& e);
    void unlistEntity(std::vector<rt::Ref<ent::Entity>>::iterator it);
    void clearEntities();
    size_t monstersListed() const { return monstersListed_; }
    std::vector<rt::Ref<ent::Entity>> collides;
    rt::Ref<map::fx::Env> env;
    int32_t mode = 0;
    rt::Ref<WaitEvent> event;
    rt::Ref<logic::Script> script;
    rt::Ref<logic::Logic> logic;
    double dt = 0;
    rt::Ref<Input> input;
    // Mode controllers: a battle mode is on while its controller is held (`get_inTactics`,
    // `get_inLaboMode`).
    rt::Ref<logic::TacticsIA> tacticsIA;
    rt::Ref<logic::LaboModeIA> laboModeIA;
    rt::Value scriptData;
    bool inOldGame = false;
    rt::Ref<logic::OldGame> oldGame;
    bool inDDR = false;
    rt::Ref<logic::DDR> DDR;
    bool forcePlatform = false;
    double speed = 0;
    int32_t updatesSinceCollect = 0;  // frames since old level runners were last looked for
    bool stopTime = false;
    bool canSave = false;
    std::optional<SylvesRecord> sylvesState;
    bool force3D = false;
    bool isLevelingUp = false;
    struct PauseDetect {
        double hx = 0, hy = 0, t = 0;
    };
    std::optional<PauseDetect> pauseDetect;
    std::vector<rt::String> prevStates;  // serialized states, the oldest first
    std::vector<rt::Ref<logic::Tween>> tweens;
    bool canHeroDie = false;
    int32_t pixelScale = 0;
    // Set once the first level change has finished.
    bool started = false;
    // A level change failed after the level in play was gone: the game draws nothing more and
    // hands over to the title.
    bool levelFailed = false;

    static inline rt::String VERSION = rt::String("release");
    // The settings record and its operations live in GameProps; the game's statics forward there.
    static constexpr int32_t PROPS_VERSION = GameProps::PROPS_VERSION;
    static inline rt::Ref<rt::Anon>& Props = GameProps::Props;
    static inline rt::Ref<rt::Anon>& DEFAULT_PROPS = GameProps::DEFAULT_PROPS;
    static void resetProps() { GameProps::resetProps(); }
    static void checkProps() { GameProps::checkProps(); }
    static void upgradeProps(int32_t v) { GameProps::upgradeProps(v); }
    static inline bool TOUCH = true;
    static inline bool restartDefault = false;
    static inline bool LOG_ERRORS = false;
    static inline rt::Ref<Game> inst;
    // The screen size in pixels that zoom and sizes use; the platform's when unset (tests set it).
    static inline std::optional<std::pair<int, int>> screenOverride;
    // The random source of the unstick searches, [0, 1); the general one by default.
    static std::function<double()> random;

    // Program entry: sound and clock settings, the packs, the loader, `start`, the sign-in.
    static void main();
    // Mounts "res.pak", then "res1.pak", "res2.pak", ... up to the first one missing.
    static void mountPacks();
    // The sound-effect table, the game database, the texts, then the title.
    static void start();
    // The title screen at the start, handing its chosen state to `startGame`.
    static void openTitle();
    // The file `main` is reading while it mounts and loads ("" once done, or while reading files
    // whose failures name themselves), so that a damaged one is reported by name.
    static inline rt::String startReading;
    static void startGame(rt::Ref<State> s);
    // Back to the title from play, with or without its logos: the game is disposed and a title
    // opens, on the next turn of the loop (a quick start set then hands its game over again).
    static void gotoTitle(bool skipLogo);
    // The player's way back to the title (the story's end, the pause menu's "Back to the title"):
    // the title that opens is the player's, so a quick start the program began with (--chapter,
    // --level) is over and does not start that game again.
    static void gotoPlayersTitle(bool skipLogo);
    static void logError(const rt::Value& v);

    void construct(rt::Ref<State> s);
    void init() override;
    void mainLoop() override;
    void render(hxd::EngineApi& e) override;
    void dispose() override;
    void onResize() override;
    void update(double step) override;

    void restart(rt::Ref<State> s, bool save = false, bool immediate = false);
    void onLost();
    void listenAppsEvent(rt::Ref<hxd::Event> e);
    void checkAudioEnable();
    void cleanTextures();
    void set_view(rt::Ref<SceneView> v);

    // Level change.
    void changeLevel();
    void initHero(int32_t dir, double x, double y);
    void initScript();
    rt::String getTimeString(std::optional<int32_t> t = std::nullopt) const;
    static rt::String timeName(std::optional<int32_t> t);
    // The period's name, or "period N" for a number that names none (a damaged save).
    static rt::String periodName(std::optional<int32_t> t);
    static int32_t timeFromString(const rt::String& name);
    static Era eraOf(std::optional<int32_t> t);
    // The level class for a level kind: its dotted name; null for a shoot-em-up level outside the
    // future (it has none).
    static rt::String levelClassName(int kind, const rt::String& id, int dataTime, Era era);
    // Whether entering `newId` (of kind `newMode`) from the previous level heals and saves.
    static bool healsAndSaves(const rt::String& prevId, std::optional<int> prevKind, const rt::String& newId,
                              int newMode, const rt::String& startAnchor);
    // The music path of the level entry row for the state's time period and progress.
    rt::String levelMusic(const rt::Value& entry) const;

    // Frame update.
    // The least n >= 1 with step / n <= 1 + 3 / (n + 2).
    static int subSteps(double step);
    // Every entity in sub-steps; allocates nothing.
    void updateEntities(double step);
    void updateStats();
    int getZoom(bool inTactics);
    // The zoom for a screen of w by v pixels.
    int zoomFor(int w, int v, bool inTactics) const;
    // The least height of the view, in the level's pixels, while a rhythm duel is on.
    static constexpr int RHYTHM_VIEW_HEIGHT = 168;
    static int screenWidth();
    static int screenHeight();

    // Mode switches: each takes its on/off flag first and returns it; on while running or off
    // while not does nothing.
    bool switchTacticsMode(bool on, int32_t heroX = 0, int32_t heroY = 0, rt::Value a = rt::Value(),
                           rt::Value b = rt::Value());
    bool switchLaboMode(bool on, rt::Value enemies = rt::Value(), bool flag = false);
    bool switchOldGame(bool on, rt::Value choice = rt::Value());
    bool switchDDR(bool on, int32_t chart = 0);
    bool get_inTactics() const { return bool(tacticsIA); }
    bool get_inLaboMode() const { return bool(laboModeIA); }
    bool get_inOldGame() const { return bool(oldGame); }
    bool get_inDDR() const { return bool(DDR); }

    // Saving.
    void save(bool quiet = false);
    void doSave();

    // What the play-test harness reads.
    rt::String currentLevelId() const;
    int32_t period() const;
    double heroX() const;
    double heroY() const;
    int32_t heroLife() const;
    int32_t gold() const;
    bool hasFlag(const rt::String& name) const;

private:
    struct Destination;
    Destination resolveDestination(const rt::String& prevId) const;
    void initLevel(Destination& d, const rt::String& prevId);
    // The level change itself, once the destination is known.
    void enterLevel(Destination& d, const rt::String& prevId);
    // After a failed level change: nothing more of this game runs; the title follows.
    void leaveFailedLevel();
    void playLevelMusic(const rt::Value& entry, const rt::String& prevId, bool hadLevel);
    void startLevelMusic(const rt::Value& entry, const rt::String& prevId, bool hadLevel);
    void unstick();
    rt::String placedLevel_;  // the level and period the last level change put the game in
    std::optional<int32_t> placedTime_;
    size_t monstersListed_ = 0;
    rt::Callback<void(rt::Ref<hxd::Event>)> appsListener_;
};
