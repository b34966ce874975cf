// The title application: construction, scene, the frame update with its steps, layout, game
// controllers and audio on return to the foreground. The pages are in TitleMenus.cpp,
// TitleOptions.cpp and TitleDebug.cpp.
#include "ui/Title.h"

#include <cmath>

#include "game/CloudSave.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/Stage.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "mobile/Audio.h"
#include "mobile/Backend.h"
#include "mobile/Social.h"
#include "mobile/Utils.h"
#include "rt/MainLoop.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Cursor.h"

namespace ui {

// Drives the title as a state machine on `step`: 0 fades the logos, 1 fades a white flash, 2 runs
// the menu, 99 a yes/no question and 6 the fade-out that passes `gameState` to `onEnd`. `update`
// runs the current step, then the work shared by the steps: menu rebuilds, cloud drift and cursor
// visibility. `init` either builds the scene or, with `quickStart`, schedules the hand-over
// without one, so a null `cont` means there is nothing to draw or lay out. The listeners and
// global hooks set up on the way are taken down in `dispose`, which runs before `onEnd`.
QV_REFLECT(ui::Title, "ui.Title") {
    b.field("step", &Title::step);
    b.field("choice", &Title::choice);
    b.field("inOption", &Title::inOption);
    b.field("inMainMenu", &Title::inMainMenu);
    b.field("skipLogo", &Title::skipLogo);
}

namespace title_app {
namespace {

rt::Ref<h2d::Tile> tile(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}
rt::Value prop(const char* name) { return GameProps::Props->get(rt::String(name)); }

}  // namespace
}  // namespace title_app

Title::Title() = default;
Title::~Title() = default;

void Title::construct(rt::Callback<void(rt::Ref<State>)> end, bool skip) {
    buttons.clear();
    texts.clear();
    showLogo = true;
    menuCount = 4;
    canChangeGFX = true;
    logoSpeed = 5;
    onChange = [] {};
    Game::VERSION = versionLine(mobile::Utils::getVersion(), mobile::Utils::getBuildNumber());
    App::construct();
    current = this;
    onEnd = std::move(end);
    if (!skip)
        if (auto* e = dynamic_cast<h3d::Engine*>(engine)) e->set_fullScreen(true);
    skipLogo = skip;
    waitEvent = rt::create<WaitEvent>();
    mobile::Audio::setAmbientAudio();
    // `music` is normally still null here, so this settles the `musicVolume` property that
    // `startMusic` reads later.
    checkAudioEnable();
    if (hxd::Stage* stage = hxd::Stage::getInstance()) {
        // The bound callback is kept in a member because `dispose` must pass the same one to
        // remove it.
        appsListener_ = rt::bind(this, &Title::listenAppsEvent);
        stage->addEventTarget(appsListener_);
    }
    debugSequence.clear();
}

// Version "1.2" with build "34" gives "v1.2 (34)"; with a null or empty build it gives "v1.2".
rt::String Title::versionLine(const rt::String& version, const rt::String& build) {
    rt::String line = rt::String("v") + version;
    // A build without a number (an installed one) shows its version alone.
    return build.isNull() || build.empty() ? line : line + rt::String(" (") + build + rt::String(")");
}

void Title::init() {
    controllerCallback_ = rt::bind(this, &Title::onControllerChanged);
    hxd::Pad::addControllerChangedCallback(controllerCallback_);
    keys = rt::create<Keys>();
    if (quickStart) {
        // Straight into the game: the slot's state, as the slot choice would hand it over.
        int32_t slot = *quickStart;
        // The reference keeps the title alive until the delayed call has run.
        rt::Ref<Title> self(this);
        rt::MainLoop::delay(
            [self, slot] {
                // The title may be disposed before the delay fires; `onEnd` is then not called
                // from here.
                if (self->isDisposed) return;
                // `quickState` takes precedence over the slot and its result skips the new-game
                // branch below, so it must return a non-null state: `saveIndex` is written to it.
                rt::Ref<State> s = quickState ? quickState() : CloudSave::load(slot);
                if (!quickState && (!s || !s->saveIndex)) {
                    // A quick start (the play-tests' way in) begins a new game in the yard, after
                    // the opening cutscene that the title's "New game" plays.
                    s = State::get(Step::Pre);
                    if (!s->doneRtc) s->doneRtc = rt::create<rt::StringMap>();
                    s->doneRtc->set(rt::String("MagiMachines_pre"), rt::Value(true));
                }
                s->saveIndex = slot;
                self->gameState = s;
                // No fade follows this step: `cont` is null, so `update` returns before its switch
                // and `stepEnd`, which needs `black`, is not reached.
                self->step = 6;
                self->dispose();
                self->onEnd(s);
            },
            0);
        return;
    }
    buildScene();
}

// The sky, clouds, foreground and flash go into `cont`, which `onResize` shifts as one block. The
// three logos are children of the scene root, added after `cont`, so they draw over it and are
// placed in scene coordinates.
void Title::buildScene() {
    using title_app::tile;
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    rt::Ref<h2d::Sprite> root(scene);
    cont = rt::create<h2d::Sprite>(root);
    rt::create<h2d::Bitmap>(tile("ui/titleScreen/sky.png"), cont);
    cloudsTile_ = tile("ui/titleScreen/clouds.png");
    clouds = rt::create<h2d::Bitmap>(cloudsTile_, cont);
    // The second copy is a child of the first, one tile width to its right, so moving `clouds`
    // moves both and the wrap in `update` shows no gap.
    auto second = rt::create<h2d::Bitmap>(cloudsTile_, rt::Ref<h2d::Sprite>(clouds));
    second->set_x(cloudsTile_->width);
    rt::create<h2d::Bitmap>(tile("ui/titleScreen/foreground.png"), cont);
    logo = rt::create<h2d::Bitmap>(tile("ui/titleScreen/qornLogo.png"), root);
    tavsk = rt::create<h2d::Bitmap>(tile("ui/titleScreen/tavskLogo.png"), root);
    brindlemoor = rt::create<h2d::Bitmap>(tile("ui/titleScreen/brindlemoorLogo.png"), root);
    canChangeGFX = mobile::Utils::isDevicePowerful();
    if (title_app::prop("firstTimeLaunch").isTrue()) GameProps::Props->set("firstTimeLaunch", false);
    GameProps::checkProps();
    isTouchEnabled = hxd::Pad::controllerCount() == 0;
    initDebugMenu();
    initSaveExtractor();
    initDebugCheat();
    rt::Ref<Title> self(this);
    // This closure owns a reference to the title, so `dispose` has to clear it or the title would
    // stay alive through the global hook.
    mobile::Social::onAuthenticatedChange = [self](bool) { self->reloadMenu = true; };
    // This machine's game service shows its achievements screen as a page of the title.
    Title* page = this;
    // Here the pointer is raw and keeps nothing alive; the hook must be cleared before the title
    // goes away.
    mobile::Backend::achievementsPage = [page](const std::map<std::string, double>& earned) { page->achievementsPage(earned); };
    white = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, W, H), cont);
    white->blendMode = h2d::BlendMode::Add;
    white->alpha = 1;
    logo->alpha = 0;
    tavsk->alpha = 0;
    brindlemoor->alpha = 0;
    // With both bitmaps off the scene, `stepLogos` goes straight to the main logo. The music
    // starts here because its usual trigger, the end of the second logo's fade, will not occur.
    if (skipLogo) {
        tavsk->remove();
        brindlemoor->remove();
        startMusic();
    }
    onResize();
}

// Without the file `music` stays null, which the other users of it test for. Playback loops from
// volume 0 and fades up to a tenth of the setting, so a setting of 5 ends at 0.5.
void Title::startMusic() {
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(rt::String("music/title.ogg"))) return;
    music = loader->loadCache<hxd::res::Sound>(rt::String("music/title.ogg"))->play(true, 0);
    if (music) music->fadeTo(GameProps::volume("musicVolume") / 10.0);
}

void Title::update(double dt) {
    // Fades advance by a hundredth of `dt`, so going from 0 to 1 takes a total `dt` of 100.
    double p = dt * 0.01;
    if (keys) keys->update(dt);
    if (!cont) return;  // the quick start: nothing shown
    switch (step) {
    case 0:
        stepLogos(p);
        break;
    case 1:
        stepFlash(dt);
        break;
    case 2:
        menuLoop();
        break;
    case 6:
        // True means the title has been disposed, so the rest of the frame must not touch its
        // scene.
        if (stepEnd(dt)) return;
        break;
    case 99:
        questionLoop();
        break;
    default:
        break;
    }
    if (waitEvent) waitEvent->update(dt);
    // Callbacks only raise the flag and the page is rebuilt here, outside the menu step. The flag
    // is cleared even if neither page is showing, so such a request is dropped; options win if
    // both flags are set.
    if (reloadMenu) {
        reloadMenu = false;
        // A page rebuilt over the touch-pad page must not leave that page's frame on screen.
        if (inOption || inMainMenu) removeConfigFrame();
        if (inOption)
            initOptions();
        else if (inMainMenu)
            mainMenu();
    }
    clouds->set_x(clouds->x - dt * 0.25);
    // With a tile 1000 wide, x = -1000.25 becomes -0.25, where the first copy takes the exact
    // place of the second.
    if (clouds->x < -cloudsTile_->width) clouds->set_x(clouds->x + cloudsTile_->width);
    if (isDebugActivated() && debugPosition && !debugPosition->visible) debugPosition->set_visible(true);
    if (cursor) cursor->set_visible(!isTouchEnabled || keys->useKeyboard);
    if (saveExtractorSprite) saveExtractorSprite->set_visible(showSaveRepair());
}

void Title::stepLogos(double p) {
    // Tested each frame of this step: `isSyncInProgress` prevents a second start while one runs,
    // and `hasSyncCloud` stops the requests once one has completed.
    if (!CloudSave::isSyncInProgress() && !hasSyncCloud) {
        rt::Ref<Title> self(this);
        CloudSave::syncWithCloud([self] { self->onCloudSynced(); });
    }
    if (hxd::Key::isDown(27)) escDown = true;
    // Raises or lowers the alpha according to `showLogo` and returns true once the logo has faded
    // out and been removed. The peak of 1.1 rather than 1 holds the logo fully opaque for a total
    // `dt` of about 20. Removal sets `showLogo` again so that the next logo starts by fading in.
    auto fade = [&](rt::Ref<h2d::Bitmap>& b) {
        b->alpha += showLogo ? p : -p;
        if (b->alpha > 1.1) {
            b->alpha = 1.1;
            showLogo = false;
        }
        if (b->alpha < 0) {
            b->remove();
            showLogo = true;
            return true;
        }
        return false;
    };
    // The parent test sequences the logos: a bitmap counts as finished once it has left the scene.
    if (tavsk && tavsk->parent) {
        fade(tavsk);
    } else if (brindlemoor && brindlemoor->parent) {
        if (fade(brindlemoor)) startMusic();
    } else {
        logo->alpha += p;
        if (logo->alpha >= 1) {
            logo->alpha = 1;
            step = 1;
            tavsk = nullptr;
        }
    }
}

void Title::stepFlash(double dt) {
    // Escape pressed during the logos counts only if it stays down until the flash ends; releasing
    // it earlier cancels the reset of `keyConfig` below.
    if (escDown && !hxd::Key::isDown(27)) escDown = false;
    white->alpha -= dt * 0.01;
    if (white->alpha >= 0) return;
    white->alpha = 0;
    white->remove();
    step = 2;
    if (escDown) {
        GameProps::Props->set("keyConfig", rt::Value());
        State::saveProps();
    }
    cursor = rt::create<Cursor>(cont);
    cursor->setScale(2);
    cursor->set_visible(!isTouchEnabled || keys->useKeyboard);
    mainMenu();
    showRateMe();
}

// Needs `black` and `gameState` set before step 6 begins. Black rises past 1 first, then the logo
// fades at twice the speed: from an alpha of 1 it takes a total `dt` of about 50 after the 100 for
// black. Returns true only after the hand-over.
bool Title::stepEnd(double dt) {
    black->alpha += dt * 0.01;
    if (black->alpha <= 1) return false;
    logo->alpha -= dt * 0.02;
    if (logo->alpha >= 0) return false;
    dispose();
    onEnd(gameState);
    return true;
}

void Title::dispose() {
    if (controllerCallback_) hxd::Pad::removeControllerChangedCallback(controllerCallback_);
    controllerCallback_ = nullptr;
    if (hxd::Stage* stage = hxd::Stage::getInstance())
        if (appsListener_) stage->removeEventTarget(appsListener_);
    appsListener_ = nullptr;
    mobile::Social::onAuthenticatedChange = nullptr;
    mobile::Backend::achievementsPage = nullptr;
    // Another title may already have taken `current`; only this one's own entry is cleared.
    if (current == this) current = nullptr;
    if (waitEvent) waitEvent->clear(true);
    // Its music ends with it (a title replaced while it shows would otherwise play on under the next).
    if (music) music->stop();
    music = nullptr;
    // The closures of the entries hold this object.
    texts.clear();
    onChange = nullptr;
    askEnd = nullptr;
    App::dispose();
}

// Can arrive after disposal, since the pending closure holds the title. The flag is set in any
// case, but an open options page is left alone. During step 0 no rebuild is needed, as `stepFlash`
// builds the menu later.
void Title::onCloudSynced() {
    hasSyncCloud = true;
    if (isDisposed || inOption) return;
    // The menu on screen is rebuilt too: the slots it was built from may have changed.
    if (step == 1 || (step == 2 && inMainMenu)) mainMenu();
}

void Title::questionLoop() {
    // A push either way toggles the answer, so left and right do the same.
    if (std::abs(keys->pressed.xAxis) > 0.2) {
        if (auto s = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/ui/cursor.wav"))) Sfx::play(s);
        askChoice = !askChoice;
    }
    auto& t = askChoice ? tyes : tno;
    if (t && cursor) cursor->setPos(t->x, t->y + 4);
    if (keys->pressed.confirm)
        answer(askChoice);
    else if (keys->pressed.cancel)
        answer(false);
}

// Picks the smallest zoom that leaves under 200 artwork rows, then steps back if that leaves under
// 160 rows or 280 columns; the limit of 480 columns is applied last and so has the final say. For
// 1920 x 1080, z = 6 gives 320 x 180. A height of 300 first gets z = 2, but 150 rows are too few,
// so the height test returns it to 1.
Title::Zoom Title::zoomFor(int w, int h) {
    int z = 1;
    while (double(h) / z >= 200) z++;
    if (z >= 2) {
        if (double(h) / z < 160) z--;
        while (z >= 2 && double(w) / z < 280) z--;
    }
    while (double(w) / z > W / 2) z++;
    Zoom r{z, w, h, w / z, h / z};
    // Rounds up so that no partial artwork pixel remains at the edge: 1366 x 768 has z = 4 and
    // 1366 / 4 leaves 2, so the buffer becomes 1368 wide and the scene 342.
    if (w % z != 0) {
        r.bufferW = z * (w / z + 1);
        r.sceneW++;
    }
    if (h % z != 0) {
        r.bufferH = z * (h / z + 1);
        r.sceneH++;
    }
    return r;
}

void Title::onResize() {
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    auto* e = dynamic_cast<h3d::Engine*>(engine);
    if (!scene || !e || !cont) return;
    Zoom zm = zoomFor(e->width, e->height);
    zoom = zm.z;
    // Sizes that already divide evenly are not resized, so laying out again at 1368 x 768 leaves
    // the engine alone.
    if (zm.bufferW != e->width || zm.bufferH != e->height) {
        auto gfx = title_app::prop("gfx");
        bool lowRes = !gfx.isNull() && rt::get(gfx, rt::String("lowRes")).isTrue();
        e->resize(zm.bufferW, zm.bufferH, lowRes ? 1 : 0);
    }
    // The scene has two units per artwork pixel: 320 x 180 becomes 640 x 360.
    scene->setFixedSize(2 * zm.sceneW, 2 * zm.sceneH);
    int sw = scene->width, sh = scene->height;
    // Centres the 960 x 540 backdrop horizontally and aligns it to the bottom, so a small scene
    // loses the top of the sky: at 640 x 360 the position is (-160, -180).
    cont->setPos(-((W - sw) >> 1), sh - H);
    // Right-aligns a button 10 units from the edge using its scaled text size, with `above` as the
    // gap to the bottom. Buttons not built yet are skipped.
    auto placeButton = [&](const rt::Ref<h2d::Sprite>& c, const rt::Ref<h2d::HtmlText>& t, int above) {
        if (!c || !t) return;
        c->setPos(sw - t->get_textWidth() * t->scaleX * c->scaleX - 10,
                  sh - t->get_textHeight() * t->scaleY * c->scaleY - above);
    };
    placeButton(debugPosition, debugText, 10);
    placeButton(saveExtractorSprite, saveExtractorTxt, 40);
    logo->setPos((sw - logo->tile->width) >> 1, rt::clampToInt(std::floor(0.3 * (sh - logo->tile->height))) >> 2);
    for (auto* b : {tavsk.get(), brindlemoor.get()}) {
        if (!b || !b->parent) continue;
        // A scene unit covers z / 2 screen pixels, so a scale of 1 / z makes each logo pixel half
        // a screen pixel at any zoom.
        double s = 1.0 / zm.z;
        b->setScale(s);
        b->setPos(int((sw - s * b->tile->width) * 0.5), int((sh - s * b->tile->height) * 0.5));
    }
    if (version) version->setPos(10, sh - version->get_textHeight() - 10);
    if (topDebugI && leftDebugI && rightDebugI && cancelDebugI) {
        topDebugI->setPos((sw - topDebugI->width) * 0.5, 0);
        leftDebugI->setPos(0, (sh - leftDebugI->height) * 0.5);
        rightDebugI->setPos(sw - rightDebugI->width, (sh - rightDebugI->height) * 0.5);
        cancelDebugI->setPos(0, 0);
    }
}

// Acts only when the presence of a controller changes the input mode; plugging in a second one
// does not run `onChange` again.
void Title::onControllerChanged() {
    hasControllerConnected = hxd::Pad::controllerCount() > 0;
    if (hasControllerConnected && isTouchEnabled)
        setTouchEnabled(false);
    else if (!hasControllerConnected && !isTouchEnabled)
        setTouchEnabled(true);
}

void Title::setTouchEnabled(bool enabled) {
    isTouchEnabled = enabled;
    if (onChange) onChange();
    // Holds only until the next `update`, which also shows the cursor when the keyboard is in use.
    if (cursor) cursor->set_visible(!enabled);
}

// `musicVolume` is overwritten on each call, so a volume that should survive a return to the
// foreground must also be in `oldMusicVolume`.
void Title::checkAudioEnable() {
    if (mobile::Audio::silenceAudio())
        GameProps::Props->set("musicVolume", 0);
    else
        GameProps::Props->set("musicVolume", title_app::prop("oldMusicVolume"));
    if (music) music->fadeTo(GameProps::volume("musicVolume") / 10.0);
}

void Title::listenAppsEvent(rt::Ref<hxd::Event> e) {
    if (e && e->kind == hxd::EventKind::EWillEnterForeground) checkAudioEnable();
}

// Null when the texts are not loaded or the group is missing, so callers need only one test.
rt::Value Title::textValue(const char* group, const char* key) {
    if (!Texts::DATA) return rt::Value();
    if (!group) return Texts::DATA->get(rt::String(key));
    rt::Value g = Texts::DATA->get(rt::String(group));
    return g.isNull() ? rt::Value() : rt::get(g, rt::String(key));
}

// A missing text shows its key instead of an empty label.
rt::String Title::text(const char* group, const char* key) {
    rt::Value v = textValue(group, key);
    return v.isNull() ? rt::String(key) : v.toString();
}

}  // namespace ui
