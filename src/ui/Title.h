// The title screen: the application object that runs before play. Logos over the sky, the title
// music, the cloud synchronisation of the slots, the menus (main menu, slot choice, options, the
// hidden debug menu and repair tool), then a fade-out that hands the chosen state to `onEnd`.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <memory>

#include "game/InputData.h"
#include "game/State.h"
#include "hxd/App.h"

class Keys;
class WaitEvent;
namespace h2d {
class Bitmap;
class HtmlText;
class Interactive;
class ScaleGrid;
class Sprite;
class Text;
class Tile;
}  // namespace h2d
namespace hxd {
class Event;
namespace snd {
class Channel;
}
}  // namespace hxd

namespace ui {

class Cursor;
struct TouchEditor;

class Title : public hxd::App {
    QV_CLASS(Title, hxd::App)
public:
    static constexpr int W = 960;
    static constexpr int H = 540;
    static inline const char* SAVENAME = "Qornval2";
    static constexpr double RATE_ME_MIN_TIME = 2400;
    static constexpr double RATE_ME_NEXT_TIME = 5400;

    // A page's entry: its text, what choosing it runs (none: a line that cannot be chosen) and
    // what a push left or right runs with the step -1 or +1 (none: no such change).
    struct Entry {
        rt::Ref<h2d::HtmlText> t;
        std::function<void()> callb;
        std::function<void(int)> move;
    };

    // Set before the title is made (play-tests that start in a slot): the title hands that slot's
    // state (a new game there when the slot is empty) to its completion as soon as it is set up.
    static inline std::optional<int32_t> quickStart;
    // With a quick start, the state handed over instead of the slot's (the program's --chapter and
    // --level, as the debug menu's "Play choosen state" hands its chapter over).
    static inline std::function<rt::Ref<State>()> quickState;
    // The title on screen, if any (tests read it).
    static inline Title* current = nullptr;

    rt::Callback<void(rt::Ref<State>)> onEnd;
    rt::Ref<hxd::snd::Channel> music;
    rt::Ref<h2d::Sprite> cont;
    rt::Ref<h2d::Bitmap> clouds, tavsk, brindlemoor, logo, white, black;
    int32_t step = 0;
    rt::Ref<Cursor> cursor;
    int32_t choice = 0;
    std::vector<rt::Ref<h2d::Bitmap>> buttons;
    std::vector<Entry> texts;
    rt::Ref<Keys> keys;
    int32_t menuCount = 4;
    bool showLogo = true;
    rt::Ref<h2d::HtmlText> tyes, tno;
    rt::Ref<h2d::HtmlText> version;
    bool askChoice = false;
    std::function<void(bool)> askEnd;
    std::function<void()> onChange;
    rt::Ref<State> gameState;
    bool skipLogo = false;
    bool inOption = false;
    bool inMainMenu = false;
    // The hidden debug button, the repair button and the hidden input's touch zones.
    rt::Ref<h2d::Sprite> debugPosition, saveExtractorSprite;
    rt::Ref<h2d::HtmlText> debugText, saveExtractorTxt;
    rt::Ref<h2d::Bitmap> debugButton;
    rt::Ref<h2d::Interactive> debugTouch, leftDebugI, rightDebugI, topDebugI, cancelDebugI;
    std::vector<rt::String> debugSequence;
    bool hasSyncCloud = false;
    rt::Ref<WaitEvent> waitEvent;
    bool isTouchEnabled = false;
    bool reloadMenu = false;
    bool canChangeGFX = true;
    bool hasControllerConnected = false;
    int32_t debugOptionIndex = 0, currentSaveIndex = 0, mergeStateIndex = 0;
    // The game type the touch-pad pages edit, and the editor while it is open.
    InputState currentModifiedState = InputState::EXPLORATION;
    // The configuration page's frame while it is shown, the content its mask clips and scrolls,
    // and how far up the content may go (below 0: it fits and stays at 0).
    rt::Ref<h2d::ScaleGrid> currentScaleGrid;
    rt::Ref<h2d::Sprite> configContent;
    double configScrollLimit = 0;
    std::shared_ptr<TouchEditor> editor;
    // Speed of the logo's slide off and back onto the screen around that page, per sixtieth.
    double logoSpeed = 0;
    bool escDown = false;
    // The zoom of the last layout (scene pixels per artwork pixel / 2).
    int32_t zoom = 1;

    Title();
    ~Title() override;
    void construct(rt::Callback<void(rt::Ref<State>)> onEnd, bool skipLogo = false);
    void init() override;
    void update(double dt) override;
    void onResize() override;
    void dispose() override;

    void onControllerChanged();
    void checkAudioEnable();
    void listenAppsEvent(rt::Ref<hxd::Event> e);
    void setTouchEnabled(bool enabled);
    void startMusic();
    // The cloud synchronisation's completion: the main menu on screen is rebuilt from the slots.
    void onCloudSynced();

    // The layout's integer zoom for a back buffer of w x h pixels, the back buffer's size after
    // it (each side that is not a multiple of the zoom grows to the next one) and the 2D scene's
    // fixed size.
    struct Zoom {
        int z, bufferW, bufferH, sceneW, sceneH;
    };
    static Zoom zoomFor(int w, int h);

    // The menu step's frame: selection moves (no wrap; lines without callb are skipped), cancel
    // taking the last entry, confirm, left and right.
    void menuLoop();
    // The index the selection reaches from `from` in direction d (+1 down, -1 up) among entries,
    // of which those with `choosable` set can be chosen: it never wraps.
    static int32_t moveChoice(const std::vector<bool>& choosable, int32_t from, int d);

    // Menus (pages of entries under the logo).
    void addMenu(const rt::String& text, std::function<void()> callb, std::function<void(int)> move = nullptr);
    void addCustomText(const rt::String& text, double x, double y, rt::Ref<h2d::Sprite> parent = nullptr,
                       double scale = 1.5);
    void addCustomMenu(const rt::String& text, std::function<void()> callb, std::function<void(int)> move, double x,
                       double y, rt::Ref<h2d::Sprite> parent = nullptr, double scale = 1.5);
    static rt::Ref<h2d::Tile> loadImage(const rt::String& name);
    void clearMenu();
    void mainMenu();
    void chooseGame(bool newGame);
    // The achievements screen of this machine's game service: a page of the title listing the
    // game's achievements, four at a time, those earned marked, with their share for counted ones.
    void achievementsPage(const std::map<std::string, double>& earned, int32_t page = 0);
    void chooseMode(int32_t slot);
    rt::Ref<h2d::HtmlText> getText(const rt::String& text, rt::Ref<h2d::Sprite> parent, std::optional<bool> answer = {});
    void ask(const rt::String& question, std::function<void(bool)> onResult);
    // The open question answered: its closure is taken out of `askEnd` before it runs, so that
    // clearing the question frees no closure still running.
    void answer(bool yes);
    void startGame(rt::Ref<State> state);
    static rt::String fmtTime(double seconds);
    // The version line the main menu shows: "v" + version, then the build in brackets when there
    // is one.
    static rt::String versionLine(const rt::String& version, const rt::String& build);
    // Whether the review prompt is due with t seconds played and the last request at r.
    static bool rateMeDue(double t, double r);
    void showRateMe();

    // Options.
    void initOptions();
    void sfxOptions();
    void changeLang(int d);
    void changeQuality(int d, bool confirm);
    void saveConfig();

    // Touch-pad configuration page and editor.
    // Opens the page: the logo slides up off the screen first, then the page is built.
    void initConfigInputOptions();
    void buildConfigInputPage();
    void initVisualInputOptions();
    void closeVisualInputOptions();
    void putCustomImageOnDisplay(const rt::Ref<h2d::Sprite>& parent, InputState state, InputType type);
    void editorPush(TouchEditor& e, hxd::Event& ev);
    void editorMove(TouchEditor& e, hxd::Event& ev);
    // The configuration page's content scrolled to y, kept within [-limit, 0] (the lower bound
    // first, so content that fits stays at 0).
    static double clampScroll(double y, double limit);

    // Debug menu and repair tool.
    void initDebugMenu();
    void initSaveExtractor();
    void initDebugCheat();
    bool isDebugActivated() const;
    bool showSaveRepair() const;
    void debugOptions();
    void socialMenu();
    void saveExtractorMenu();
    // A chapter index stepped past either end of the 60 chapters: wraps to the other end.
    static int32_t wrapChapter(int32_t i);
    // Appends a mark of the hidden input; `clear` empties it.
    void pushDebugMark(const char* mark);
    void clearDebugSequence() { debugSequence.clear(); }
    // The recorded hidden input in its text form, "[a,b,...]".
    rt::String debugSequenceText() const;

    // Text of the interface texts: group.key, or a top-level key with group null.
    static rt::Value textValue(const char* group, const char* key);
    static rt::String text(const char* group, const char* key);

private:
    void buildScene();
    void stepLogos(double dt);
    void stepFlash(double dt);
    bool stepEnd(double dt);
    void questionLoop();
    void rebuild(std::function<void()> page);
    rt::Ref<h2d::HtmlText> menuText(const rt::String& text, const rt::Ref<h2d::Sprite>& parent, int color);
    void layoutButton(const rt::Ref<h2d::HtmlText>& t, const rt::Ref<h2d::Sprite>& parent, bool custom,
                      bool choosable, std::function<void()> callb);

    rt::Callback<void()> controllerCallback_;
    rt::Callback<void(rt::Ref<hxd::Event>)> appsListener_;
    rt::Ref<h2d::Tile> cloudsTile_;
    void removeConfigFrame();
    std::vector<rt::Ref<h2d::Sprite>> frameSprites_;
    // The page's entries laid under the logo (addMenu), with their frames: a page with more of them
    // than its spacing was planned for is laid again closer, so that the last stays on screen.
    struct MenuRow {
        rt::Ref<h2d::HtmlText> t;
        rt::Ref<h2d::Sprite> holder, frame;
    };
    std::vector<MenuRow> menuRows_;
    // The achievements the screen was opened with, for its next pages.
    std::map<std::string, double> achievementsShown_;
    int debugFinger_ = 0;
    int64_t debugFingerId_ = 0;
    // The entry cancel chooses when it is not the last one (the repair tool's cancel entry).
    std::optional<int32_t> cancelIndex_;
};

}  // namespace ui
