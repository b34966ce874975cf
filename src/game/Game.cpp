#include "game/Game.h"

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <cstdio>
#include <functional>
#include <string>

#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/dd/Hero.h"
#include "ent/p/Hero.h"
#include "ent/s/Hero.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Data.h"
#include "rt/Log.h"
#include "game/GameFacts.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Defaults.h"
#include "h3d/scene/Scene.h"
#include "hxd/Event.h"
#include "hxd/File.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/Stage.h"
#include "hxd/System.h"
#include "rt/Startup.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/fs/NotFound.h"
#include "hxd/impl/Tmp.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Manager.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/Level.h"
#include "map/PWorldMap.h"
#include "map/WorldMap3d.h"
#include "map/ShootLevel3d.h"
#include "map/ZLevel3d.h"
#include "map/Platform3d.h"
#include "map/PlatformLevel.h"
#include "map/ZFinalBoss.h"
#include "map/ZLevel2d.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "mobile/Audio.h"
#include "mobile/Social.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/Dialog.h"
#include "ui/Title.h"
#include "ui/UI.h"

QV_REFLECT(Game, "Game") {
    b.field("mode", &Game::mode);
    b.field("speed", &Game::speed);
    b.field("canSave", &Game::canSave);
    b.field("started", &Game::started);
    b.method("currentLevelId", &Game::currentLevelId);
    b.method("period", &Game::period);
    b.method("heroX", &Game::heroX);
    b.method("heroY", &Game::heroY);
    b.method("heroLife", &Game::heroLife);
    b.method("gold", &Game::gold);
    b.method("hasFlag", &Game::hasFlag);
    b.method("changeLevel", &Game::changeLevel);
    b.method("save", &Game::save);
    b.staticField("inst", &Game::inst);
    b.staticField("Props", &GameProps::Props);
    b.staticField("DEFAULT_PROPS", &GameProps::DEFAULT_PROPS);
    b.staticField("TOUCH", &Game::TOUCH);
}

std::function<double()> Game::random = [] { return hxd::Math::random(); };

namespace game_object {
namespace {

// The title, the first application object, lives until it hands over.
rt::Ref<hxd::App> titleApp;

bool endsWith(const rt::String& s, const char* tail) {
    std::string a = s.utf8(), b = tail;
    return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
}
bool oneOf(const rt::String& s, std::initializer_list<const char*> l) {
    for (auto* x : l)
        if (s == rt::String(x)) return true;
    return false;
}
rt::Value prop(const char* name) { return GameProps::Props->get(rt::String(name)); }

// A new title. One still showing is disposed first, before the new one takes the engine's handlers:
// its pad and stage callbacks hold it, so a title replaced undisposed (the title asked for twice)
// would stay alive with its scenes for good.
void openTitleApp(bool skipLogo) {
    if (titleApp && !titleApp->isDisposed) titleApp->dispose();
    titleApp = nullptr;
    titleApp = rt::create<ui::Title>(rt::Callback<void(rt::Ref<State>)>(&Game::startGame), skipLogo);
}

// A delayed call that must not keep the game alive: it acts only while this game is current.
bool isCurrent(const Game* g) { return Game::inst.get() == g; }

// A set-up step that reads files the game cannot run without (the interface's font and sheets,
// the touch pad's configuration): a failure ends the program with its one line, naming the file,
// and a failing status, since nothing would be left to play or draw.
void essential(const std::function<void()>& step) {
    try {
        step();
    } catch (const rt::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rt::inputFailure("qornval", "", e.message().utf8()).c_str());
        hxd::System::exit(1);
    }
}

}  // namespace
}  // namespace game_object


// ---------------------------------------------------------------------------------------------
// Start-up

void Game::mountPacks() {
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    startReading = rt::String("res.pak");
    fs->loadPak(startReading);
    for (int n = 1; hxd::File::exists(rt::String("res" + std::to_string(n) + ".pak")); n++) {
        startReading = rt::String("res" + std::to_string(n) + ".pak");
        fs->loadPak(startReading);
    }
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
}

void Game::main() {
    hxd::snd::Manager::BUFFER_STREAM_SPLIT = 16;
    hxd::Timer::wantedFPS = 60;
    hxd::Timer::maxDeltaTime = 1.0 / 15;
    hxd::Timer::tmod_factor = 0;
    mountPacks();
    start();
    mobile::Social::init([](bool ok, bool) {
        if (ok) mobile::Social::authenticate();
    });
}

void Game::start() {
    Sfx::LOG = game_object::prop("sfxLog").isTrue();
    startReading = rt::String("sfxConfig.cdb");
    Sfx::init();
    startReading = rt::String("data.cdb");
    rt::Ref<rt::Bytes> cdb = hxd::Res::load(rt::String("data.cdb"))->entry->getBytes();
    Data::loadUtf8(std::string_view(reinterpret_cast<const char*>(cdb->data.data()), cdb->data.size()),
                   rt::String("data.cdb"));
    startReading = rt::String("");  // the texts name their own files
    Texts::init();
    openTitle();
}

void Game::openTitle() {
    game_object::openTitleApp(false);
}

void Game::gotoTitle(bool skipLogo) {
    rt::MainLoop::delay(
        [skipLogo] {
            if (inst) inst->dispose();
            inst = nullptr;
            game_object::openTitleApp(skipLogo);
        },
        0);
}

void Game::gotoPlayersTitle(bool skipLogo) {
    ui::Title::quickStart.reset();
    ui::Title::quickState = nullptr;
    gotoTitle(skipLogo);
}

void Game::startGame(rt::Ref<State> s) {
    game_object::titleApp = nullptr;
    inst = rt::create<Game>(s);
    if (s && mobile::Social::isSignedIn) s->unlockPrevAch();
}

void Game::logError(const rt::Value& v) { rt::trace(v); }

void Game::construct(rt::Ref<State> s) {
    // A game that becomes current ends the one it replaces. The program disposes it first (restart,
    // the title); a caller that does not would leave it held by the stage's event target, the
    // engine's callbacks and its level runner, which holds it back: none of it would be freed.
    if (inst && inst.get() != this && !inst->isDisposed) inst->dispose();
    canHeroDie = true;
    speed = 1.0;
    canSave = true;
    state = std::move(s);
    state->init();
    // Copies never nest: a kept state holds no earlier copy of its own.
    prevStates = {state->serializeWithoutPrevSave()};
    hxd::snd::Manager::get()->stopAll();
    GameProps::ensureGfx();
    inst = rt::Ref<Game>(this);
    // What play-tests read of the game in progress: whichever game is current when they ask.
    GameFacts::addReader("game", [](GameFacts& f) {
        Game* g = inst.get();
        if (!g || !g->state) return;
        f.gold = g->gold();
        if (g->state->globalFlags) {
            std::map<std::string, std::string> flags;
            g->state->globalFlags->map.forEach(
                [&](const rt::String& k, const rt::Value& v) { flags[k.utf8()] = v.toString().utf8(); });
            f.flags = std::move(flags);
        }
        if (!g->level) return;
        f.level = g->currentLevelId().utf8();
        f.period = g->period();
        if (g->hero) f.hero = GameFacts::Position{g->heroX(), g->heroY(), 0};
        if (g->heroApi) f.life = g->heroLife();
    });
    if (hxd::Stage* stage = hxd::Stage::getInstance()) {
        appsListener_ = rt::bind(this, &Game::listenAppsEvent);
        stage->addEventTarget(appsListener_);
    }
    App::construct();
}

void Game::listEntity(const rt::Ref<ent::Entity>& e) {
    e->listedAsMonster = e->isKind(ent::EntityKind::EMob);
    monstersListed_ += e->listedAsMonster;
    entities.push_back(e);
}

void Game::unlistEntity(std::vector<rt::Ref<ent::Entity>>::iterator it) {
    // Counted as it was listed: a kind swapped for a while must not make the count drift.
    if ((*it)->listedAsMonster) monstersListed_--;
    entities.erase(it);
}

void Game::clearEntities() {
    entities.clear();
    monstersListed_ = 0;
}

void Game::init() {
    hxd::res::Resource::LIVE_UPDATE = GameProps::developerMode();
    // The world scene replaces the base's 2D scene, and takes no scene events.
    if (s2d) {
        sevents->removeScene(s2d.get());
        s2d->dispose();
    }
    sfx = rt::create<map::fx::Scene>();
    s2d = hxd::IRef<hxd::AppScene>(sfx.get());
    set_view(rt::create<SceneView>(s3d));
    // Every 3D picture of the game goes through its renderer; it draws nothing in 2D eras.
    if (auto* scene3d = dynamic_cast<h3d::scene::Scene*>(s3d.get())) scene3d->set_renderer(rt::create<map::fx::Composite>());
    view->addPass(hxd::IRef<hxd::AppScene>(sfx.get()));
    env = rt::create<map::fx::Env>();
    hxd::impl::Tmp::outOfMemory = [] { Sprite3d::outOfMemory(); };
    event = rt::create<WaitEvent>();
    logic = rt::create<logic::Logic>();
    if (engine) engine->setOnContextLost(rt::bind(this, &Game::onLost));
    game_object::essential([this] {
        ui = rt::create<ui::UI>();
        ui->init();
    });
    clearEntities();
    collides.clear();
    fighters.clear();
    keys = rt::create<Keys>();
    scroll = rt::create<Scroll>();
    if (TOUCH) {
        game_object::essential([this] {
            input = rt::create<Input>();
            input->init();
        });
    }
    // A first level that fails to load sends the player back to the title (changeLevel).
    changeLevel();
    h3d::mat::Defaults::loadingTextureColor = 0;
    started = true;
}

void Game::mainLoop() {
    // A level that failed to load left nothing to play or draw; the title takes over next.
    if (levelFailed) return;
    if (!LOG_ERRORS) return App::mainLoop();
    try {
        App::mainLoop();
    } catch (const rt::Error& e) {
        logError(e.value());
    }
}

void Game::render(hxd::EngineApi& e) {
    if (view) view->render(e);
}

void Game::dispose() {
    // A rhythm duel still running (the hero lost it) goes with the game: its notes hold it.
    if (DDR) DDR->dispose();
    DDR = nullptr;
    // So does a retro minigame: its poll on the queue holds its controller.
    if (oldGame) oldGame->dispose();
    oldGame = nullptr;
    // The touch pad leaves the passes and event scenes before they go.
    if (input) input->dispose();
    input = nullptr;
    App::dispose();
    if (logic) logic->dispose();
    if (hxd::Stage* stage = hxd::Stage::getInstance())
        if (appsListener_) stage->removeEventTarget(appsListener_);
    appsListener_ = nullptr;  // it holds this object
    if (level) level->dispose();
    if (auto* e = dynamic_cast<h3d::Engine*>(engine)) e->backgroundColor = 0;
    if (ui) ui->dispose();
    sfx = nullptr;
    s3d = nullptr;
    s2d = nullptr;
    ui = nullptr;
    level = nullptr;
    hero = nullptr;
    heroApi = nullptr;
    scroll = nullptr;
    keys = nullptr;
    clearEntities();
    fighters.clear();
    collides.clear();
    // A battle left unfinished (back to the title) goes too: its controller holds its units.
    tacticsIA = nullptr;
    if (laboModeIA) laboModeIA->release();
    laboModeIA = nullptr;
    // Every entity lets go of its own queue and hooks now, which would keep it alive through
    // itself: no update of this game runs again to do it.
    ent::Entity::releaseRemoved();
    env = nullptr;
    event = nullptr;
    script = nullptr;
    logic = nullptr;
    logic::Script::collect();
    tweens.clear();
    hxd::System::setLoop(nullptr);
}

void Game::restart(rt::Ref<State> s, bool saveOld, bool immediate) {
    rt::Ref<Game> self(this);
    auto action = [self, s, saveOld] {
        self->dispose();
        inst = rt::create<Game>(s);
        // Saved through the old game: its state is the one the caller passed.
        if (saveOld) self->doSave();
    };
    if (immediate) {
        action();
        return;
    }
    Game* raw = this;
    rt::MainLoop::delay(
        [raw, action] {
            if (game_object::isCurrent(raw)) action();
        },
        1);
}

void Game::onLost() {
    if (!level || !level->collideTag) return;
    // The rebuild makes the collision and the 3D heights from the level's data again: what the
    // game changed since (bridges, cells of scripts and objects) is set aside and put back.
    auto tags = level->collideTag, extra = level->extraCollide;
    auto* l3 = dynamic_cast<map::ZLevel3d*>(level.get());
    std::vector<int32_t> heights, lowHeights;
    std::vector<double> bridgeHeight;
    std::vector<std::optional<map::Curve>> curves;
    if (l3) heights = l3->heights, lowHeights = l3->lowHeights, bridgeHeight = l3->bridgeHeight, curves = l3->curves;
    level->reload = true;
    level->init();
    level->reload = false;
    level->collideTag = tags;
    level->extraCollide = extra;
    if (l3) {
        l3->heights = std::move(heights);
        l3->lowHeights = std::move(lowHeights);
        l3->bridgeHeight = std::move(bridgeHeight);
        l3->curves = std::move(curves);
    }
    // The touch pad's controls are made again (a reset alone would leave none, not even the tap
    // zone that brings them back).
    if (input) input->enableTouchInputs(input->useTouch);
}

void Game::listenAppsEvent(rt::Ref<hxd::Event> e) {
    switch (e->kind) {
        case hxd::EventKind::EWillEnterBackground:
            if (ui && !ui->isPaused()) ui->togglePause();
            break;
        case hxd::EventKind::EWillEnterForeground:
            checkAudioEnable();
            if (ui && !ui->isPaused()) ui->togglePause();
            break;
        default: break;
    }
}

void Game::checkAudioEnable() {
    rt::Value v = mobile::Audio::silenceAudio() ? rt::Value(0) : game_object::prop("oldMusicVolume");
    GameProps::Props->set(rt::String("musicVolume"), v);
    if (logic) logic->set_volume(logic->get_volume());
}

void Game::cleanTextures() {
    if (auto* e = dynamic_cast<h3d::Engine*>(engine))
        if (e->mem) e->mem->wipeTextures();
}

void Game::set_view(rt::Ref<SceneView> v) {
    view = std::move(v);
    if (view->s3d) s3d = view->s3d;
}

// ---------------------------------------------------------------------------------------------
// Level change

Game::Era Game::eraOf(std::optional<int32_t> t) {
    switch (t.value_or(0)) {
        case 1: return Present;
        case 2: return Futur;
        default: return Past;
    }
}

rt::String Game::timeName(std::optional<int32_t> t) {
    switch (t.value_or(0)) {
        case 0: return rt::String("past");
        case 1: return rt::String("present");
        case 2: return rt::String("futur");
        case 3: return rt::String("antik");
        default: return rt::String();
    }
}

rt::String Game::getTimeString(std::optional<int32_t> t) const {
    return timeName(t ? t : (state ? state->currentTime : std::nullopt));
}

int32_t Game::timeFromString(const rt::String& name) {
    for (int t = 0; t < 4; t++)
        if (timeName(t) == name) return t;
    rt::throwError(rt::Value(rt::String("Invalid time '") + name + rt::String("'")));
}

rt::String Game::levelClassName(int kind, const rt::String& id, int dataTime, Era era) {
    switch (kind) {
        case TopDown:
            if (id == rt::String("ZFinalBoss")) return rt::String("map.ZFinalBoss");
            return rt::String(dataTime == 2 ? "map.ZLevel3d" : "map.ZLevel2d");
        case Platform: return rt::String(era == Futur ? "map.Platform3d" : "map.PlatformLevel");
        case WorldMap: return rt::String(era == Present ? "map.PWorldMap" : era == Futur ? "map.WorldMap3d" : "map.ZLevel2d");
        case Shooter: return era == Futur ? rt::String("map.ShootLevel3d") : rt::String();
        case Brawler: return rt::String(dataTime == 2 ? "map.ZLevel3d" : "map.ZLevel2d");
        default: return rt::String();
    }
}

bool Game::healsAndSaves(const rt::String& prevId, std::optional<int> prevKind, const rt::String& newId, int newMode,
                         const rt::String& startAnchor) {
    bool hadLevel = !prevId.isNull();
    bool destCalm = newMode == WorldMap || game_object::endsWith(newId, "Interior") || newId == rt::String("Library");
    bool originCalm = hadLevel && (prevKind == WorldMap || game_object::endsWith(prevId, "Interior"));
    if (hadLevel && destCalm && prevKind != Shooter && startAnchor != rt::String("boat")) return true;
    return originCalm && !game_object::oneOf(newId, {"Pyramid", "MagiIsland", "Glitch", "BigThing"});
}

struct Game::Destination {
    rt::String id;                      // the level identifier, after the progress variants
    std::optional<int32_t> time;        // the time period the level is entered in
    bool enterSylves = false;           // entering "Sylves": its time is kept aside
    rt::Value entry, data;
    rt::String cls;
};

// Every look-up that can fail, before anything of the current level is removed: a door to a
// missing level leaves the game in the level it was in.
Game::Destination Game::resolveDestination(const rt::String& prevId) const {
    Destination d;
    d.id = state->currentLevel;
    d.time = state->currentTime;
    int t = d.time.value_or(0);
    if (t == 2 && d.id == "Windvalley" && logic->hasFlag(rt::String("Windvalley.gaveWing"))) d.id = "Windvalley2";
    if (t == 0 && d.id == "DemonCamp" && (state->heroFlags.value_or(0) & 8)) d.id = "DemonCamp2";
    if (Data::levelEntry) d.entry = Data::levelEntry->resolve(rt::Value(d.id), true);
    if (d.entry.isNull()) rt::throwError(rt::Value(rt::String("Missing level ") + d.id));
    if (d.id == rt::String("Sylves")) {
        d.enterSylves = true;
        d.time = 1;
    } else if (prevId == rt::String("Sylves") && d.id == rt::String("WorldMap")) {
        d.time = state->sylvesTime;
    }
    rt::String entryId = cdb::member(d.entry, "id").asString();
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == entryId && cdb::member(row, "time").toInt() == d.time.value_or(0)) {
            d.data = row;
            break;
        }
    if (d.data.isNull()) rt::throwError(rt::Value(entryId + rt::String(".") + periodName(d.time) + rt::String(" does not exists")));
    // A damaged row is named here, while the level in play is still whole.
    Data::checkRow(rt::String("levelEntry"), d.entry, entryId);
    Data::checkRow(rt::String("levelData"), d.data, entryId + rt::String(" (") + periodName(d.time) + rt::String(")"));
    // Every level style draws and collides through its layers: a row without them is no level.
    if (cdb::member(d.data, "layers").isNull())
        rt::throwError(rt::Value(rt::String("Missing column layers in sheet levelData, row ") + entryId + rt::String(" (") +
                                 periodName(d.time) + rt::String(")")));
    int kind = cdb::member(d.entry, "kind").toInt();
    d.cls = levelClassName(kind, entryId, cdb::member(d.data, "time").toInt(), eraOf(d.time));
    if (d.cls.isNull())
        rt::throwError(rt::Value("No level class for " + entryId + " of kind " + rt::Value(kind).toString() + " in " +
                                 periodName(d.time)));
    return d;
}

rt::String Game::periodName(std::optional<int32_t> t) {
    rt::String name = timeName(t);
    return name.isNull() ? rt::String("period ") + rt::Value(t.value_or(0)).toString() : name;
}

void Game::changeLevel() {
    rt::String prevId = level ? level->id() : rt::String();
    Destination dest;
    try {
        dest = resolveDestination(prevId);
    } catch (...) {
        // Nothing of the level in play is gone yet: the game stays in it, its state back on it.
        if (!level) {
            // A slot naming what the game lacks: the title follows, the slot's file untouched.
            leaveFailedLevel();
            if (state->saveIndex) {
                std::string slot = std::to_string(*state->saveIndex);
                rt::throwError(rt::Value(rt::String("Can't load slot " + slot + " (" +
                                                    hxd::Save::savePath(State::slotPath(*state->saveIndex)).utf8() +
                                                    "): " + rt::currentFailure().message().utf8() +
                                                    "; the slot is kept as it is, and the title follows")));
            }
        } else {
            state->currentLevel = placedLevel_;
            state->currentTime = placedTime_;
            state->startAnchor = rt::String();
        }
        throw;
    }
    auto started = std::chrono::steady_clock::now();
    try {
        enterLevel(dest, prevId);
    } catch (...) {
        // Part of the old level or of the new one is gone: nothing is left to play in. The failure
        // is reported once, by the frame loop, naming the level; the title follows.
        rt::Error e = rt::currentFailure();
        leaveFailedLevel();
        rt::throwError(rt::Value(rt::String("Can't load level ") + dest.id + rt::String(" (") + periodName(dest.time) +
                                 rt::String("): ") + e.message()));
    }
    placedLevel_ = state->currentLevel;
    placedTime_ = state->currentTime;
    // The final boss's hand-over clears it for the flying stage only: any other level gives it back.
    if (!(level && level->id() == rt::String("SFinalBoss"))) canHeroDie = true;
    // Shown under --verbose: what entering a level costs in the running program.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", ms);
    rt::log::info("qornval: level " + dest.id.utf8() + " (" + periodName(dest.time).utf8() + ") entered in " + took + " ms");
}

void Game::leaveFailedLevel() {
    levelFailed = true;
    rt::Ref<Game> self(this);
    rt::MainLoop::delay(
        [self] {
            if (inst != self) return;
            inst->dispose();
            inst = nullptr;
            // A quick start into the same slot would fail the same way: this title is the player's.
            ui::Title::quickStart.reset();
            game_object::openTitleApp(true);
        },
        0);
}

void Game::enterLevel(Destination& dest, const rt::String& prevId) {
    // A speech box spoken by one of the leaving entities closes with its speaker: it would hold
    // that entity past its level. Its end belongs to the old level's script, so it is not called.
    if (ui) {
        std::vector<rt::Ref<ui::Window>> open = ui->windows;  // a box leaves the list as it closes
        for (auto& w : open) {
            auto* box = dynamic_cast<ui::Dialog*>(w.get());
            if (!box || !box->who || box->isRemoved()) continue;
            box->onEnd = nullptr;
            box->remove();
            box->who = nullptr;
        }
    }
    while (!entities.empty()) {
        rt::Ref<ent::Entity> e = entities.front();
        e->remove();
        // An entity that would not leave must not hang the level change.
        if (!entities.empty() && entities.front() == e) unlistEntity(entities.begin());
    }
    // The old level's entities hold themselves through their own queues and hooks.
    ent::Entity::releaseRemoved();
    rt::Ref<map::Level> prevLevel = level;
    std::optional<int> prevKind;
    if (prevLevel) prevKind = cdb::member(prevLevel->entry, "kind").toInt();
    rt::String anchorAtStart = state->startAnchor;
    // A level's script may raise the monsters' strength; it ends with the level.
    ent::z::Mob::POWER() = 1;
    initLevel(dest, prevId);

    bool savedPosition = state->heroX >= 0 && state->heroY >= 0 && state->startAnchor.isNull();
    if (!savedPosition) {
        std::optional<map::StartPoint> p = level->getStartPoint(state->startAnchor);
        if (!p && !state->startAnchor.isNull())
            rt::throwError(rt::Value(rt::String("Missing anchor#") + state->startAnchor + rt::String(" for ") + level->id()));
        if (!p) p = map::StartPoint{level->width * 0.5, level->height * 0.5, std::nullopt};
        state->heroX = p->x + 0.5;
        state->heroY = p->y + (mode == Platform ? 1.0 : 0.9);
        state->heroZ = 0;
        state->startAnchor = rt::String();
        if (p->d) {
            static const int codes[] = {4, 6, 1, 9};  // Left, Right, Up, Down
            state->heroDir = codes[int(*p->d)];
        }
    }
    initHero(state->heroDir.value_or(0), state->heroX, state->heroY);
    if (savedPosition && hero) unstick();
    if (mode == WorldMap) {
        state->heal();
        ui->coolDown = 0;
    }
    if (heroApi) heroApi->set_life(state->life);
    Era era = eraOf(state->currentTime);
    rt::String id = level->id();
    if (id == rt::String("GhostForestCave") && era == Present) state->unlockAch(rt::String("tombr"));
    if (id == rt::String("WorldMap")) state->unlockAch(rt::String(era == Futur ? "future" : "worldmap"));
    if (input) input->initLevel();
    if (hero) {
        scroll->set(hero->sprite->x, hero->sprite->y + (mode == Platform ? -1.5 : 0), hero->sprite->get_z());
        scroll->reset();
    }
    if (sfx) sfx->set_visible(era != Futur);
    onResize();
    if (healsAndSaves(prevId, prevKind, id, mode, anchorAtStart)) {
        state->heal();
        ui->coolDown = 0;
        if (heroApi) heroApi->set_life(state->life);
        save();
    }
    env->goto_(rt::String(), prevLevel ? 3 : 0);
    initScript();
    hxd::Timer::skip();
    if (Keys::pad) Keys::pad->buttons.clear();  // no pad button counts as held into the new level
}

void Game::initLevel(Destination& d, const rt::String& prevId) {
    cleanTextures();
    if (state->currentLevel != rt::String("Glitch")) forcePlatform = false;
    bool hadLevel = bool(level);
    if (level) {
        level->dispose();
        level = nullptr;
    }
    if (sfx) sfx->clearPasses();
    if (!state->pendingRtc.empty()) {
        if (state->doneRtc)
            for (auto& n : state->pendingRtc) state->doneRtc->remove(n);
        state->pendingRtc.clear();
    }
    // The destination's look-ups are done: the state takes the level it names.
    state->currentLevel = d.id;
    if (d.enterSylves) {
        state->sylvesTime = state->currentTime;
        state->currentTime = 1;
        if (state->sylvesTime != 1) logic->setFlag(rt::String("fromAnotherTime"));
    } else {
        state->currentTime = d.time;
    }
    rt::String id = cdb::member(d.entry, "id").asString();
    // The model sprites' caches live on through the Sylves forest.
    if (state->currentLevel != rt::String("SylvesForest")) Sprite3d::cleanup();
    if (id == rt::String("SylvesForest")) {
        SylvesRecord copy;
        if (state->sylves) copy = *state->sylves;
        auto dr = rt::create<rt::IntMap>();
        if (copy.dr)
            for (auto& k : copy.dr->map.keys()) dr->set(k, copy.dr->get(k));
        copy.dr = dr;
        sylvesState = copy;
    }
    rt::Ref<map::Level> l;
    if (d.cls == rt::String("map.PlatformLevel"))
        l = rt::create<map::PlatformLevel>(d.entry, d.data);
    else if (d.cls == rt::String("map.PWorldMap"))
        l = rt::create<map::PWorldMap>(d.entry, d.data);
    else if (d.cls == rt::String("map.ZLevel3d"))
        l = rt::create<map::ZLevel3d>(d.entry, d.data);
    else if (d.cls == rt::String("map.Platform3d"))
        l = rt::create<map::Platform3d>(d.entry, d.data);
    else if (d.cls == rt::String("map.WorldMap3d"))
        l = rt::create<map::WorldMap3d>(d.entry, d.data);
    else if (d.cls == rt::String("map.ShootLevel3d"))
        l = rt::create<map::ShootLevel3d>(d.entry, d.data);
    else if (d.cls == rt::String("map.ZFinalBoss"))
        l = rt::create<map::ZFinalBoss>(d.entry, d.data);
    else
        l = rt::create<map::ZLevel2d>(d.entry, d.data);
    level = l;
    mode = cdb::member(d.entry, "kind").toInt();
    level->init();
    logic->event = rt::Value();
    if (!ui->currentTimer) ui->setTip(rt::String());
    level->set_debugCollide(game_object::prop("showCollide").isTrue());
    if (auto* e = dynamic_cast<h3d::Engine*>(engine)) {
        Era era = eraOf(state->currentTime);
        int flags = cdb::member(d.data, "flags").toInt();
        int color = cdb::member(d.data, "backgroundColor").toInt();
        if (era == Futur && !(flags & 4))
            e->backgroundColor.reset();
        else
            e->backgroundColor = era == Futur ? color : int(uint32_t(color) | 0xFF000000u);
    }
    if (canSave) playLevelMusic(d.entry, prevId, hadLevel);
}

rt::String Game::levelMusic(const rt::Value& entry) const {
    rt::String music = cdb::member(entry, "music").isNull() ? rt::String() : cdb::member(entry, "music").asString();
    rt::String path;
    if (!music.isNull()) {
        std::string m = music.utf8();
        path = rt::String((m.size() >= 4 ? m.substr(0, m.size() - 4) : std::string()) + ".ogg");
    }
    rt::String id = cdb::member(entry, "id").asString();
    int t = state->currentTime.value_or(0);
    int flags = state->heroFlags.value_or(0);
    auto flag = [&](const char* n) { return logic->hasFlag(rt::String(n)); };
    const char* fixed = nullptr;
    if (game_object::oneOf(id, {"Capital", "CapitalInterior"})) {
        if (t == 0 && !logic->getFlag(rt::String("CapitalInterior.childJob")).isNull()) fixed = "music/theme/cardgame.ogg";
        else if (t == 0 && logic->getFlag(rt::String("CapitalInterior.nobleJob")).equals(rt::Value(4)))
            fixed = "music/theme/cardgame.ogg";
        else if (t == 1 && !((flags & 8) && !(flags & 16))) fixed = "music/happy forest.ogg";
    } else if (id == rt::String("CapitalRunner")) {
        if (t == 1) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("CenterIsland")) {
        if (!flag("arrival")) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("FirstVillageInterior")) {
        if (t == 1 && !flag("introDone")) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("Forest")) {
        if (t == 0 && !flag("firstTime")) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("GhostForest")) {
        if (t == 1 || t == 2) fixed = "music/haunted_future.ogg";
        else if (t == 0 && !logic->hasRTC(rt::String("enterGhost"))) fixed = "music/wind.ogg";
    } else if (id == rt::String("GhostForestCave")) {
        if (t == 1 || t == 2) fixed = "music/haunted_future.ogg";
    } else if (id == rt::String("Harbor")) {
        if (t == 0) fixed = "music/happy forest.ogg";
    } else if (id == rt::String("MagiMachines")) {
        if (t == 3 && !logic->hasRTC(rt::String("pre"))) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("PirateHideout")) {
        if (t == 1 && !flag("vadidHelp")) fixed = "music/theme/no.ogg";
    } else if (id == rt::String("WorldMap")) {
        if (t == 3) fixed = "music/antiquity-worldmap.ogg";
    }
    return fixed ? rt::String(fixed) : path;
}

void Game::playLevelMusic(const rt::Value& entry, const rt::String& prevId, bool hadLevel) {
    try {
        startLevelMusic(entry, prevId, hadLevel);
    } catch (...) {
        // A track that is missing or does not decode: the level plays without music, and the
        // failure is reported once per track, not at every entry into a level that uses it.
        rt::Error e = rt::currentFailure();
        logic->playMusic(nullptr);
        static std::set<std::string> reported;
        if (reported.insert(levelMusic(entry).utf8()).second) hxd::System::reportError(e);
    }
}

void Game::startLevelMusic(const rt::Value& entry, const rt::String& prevId, bool hadLevel) {
    rt::String path = levelMusic(entry);
    rt::String id = cdb::member(entry, "id").asString();
    auto load = [](const rt::String& p) { return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(p); };
    // The final bosses carry the playing music's position over to theirs.
    if (logic->currentMusic && !path.isNull() && game_object::oneOf(id, {"PFinalBoss", "SFinalBoss"})) {
        bool intro = false;
        if (logic->currentSound && logic->currentSound->entry)
            intro = logic->currentSound->entry->name.utf8().find("intro") != std::string::npos;
        double pos = logic->currentMusic->position;
        if (id == rt::String("PFinalBoss")) {
            std::string p = path.utf8();
            if (intro) p = p.substr(0, p.size() - 4) + "-intro" + p.substr(p.size() - 4);
            logic->playMusic(load(rt::String(p)));
            if (logic->currentMusic) logic->currentMusic->set_position(pos);
            return;
        }
        if (!intro) {
            logic->playMusic(load(path));
            if (logic->currentMusic) logic->currentMusic->set_position(pos);
            return;
        }
    }
    logic->playMusic(path.isNull() ? nullptr : load(path));
    if (hadLevel && prevId != id) hxd::snd::Manager::get()->cleanCache();
}

void Game::unstick() {
    auto& sp = *hero->sprite;
    if (!level->recal(*hero, 0, 0)) return;
    double x0 = sp.x, y0 = sp.y;
    if (mode == Platform) {
        // Straight above; the wobble only sets the side the push-out goes to.
        for (double t = 0; t < 2;) {
            t += 0.05;
            double dx = (random() * 2 - 1) * t / 4;
            sp.set_x(x0);
            sp.set_y(y0 - t);
            if (!level->recal(*hero, dx, 0)) return;
        }
        sp.set_x(x0);
        sp.set_y(y0);
        return;
    }
    if (level->id() == rt::String("VikingVillage") && state->heroX == 25.5) return;
    // Each try tests a new point, a step away from the saved one. Tested at the saved point
    // itself, every try would find the same overlap: the search could never stop on a free place.
    for (double r = 0.01;;) {
        double a = random() * 2 * M_PI, f = random();
        double dx = r * f * std::cos(a), dy = r * f * std::sin(a);
        sp.set_x(x0 + dx);
        sp.set_y(y0 + dy);
        bool stuck = level->recal(*hero, dx, dy);
        r += 0.001;
        if (!stuck || r >= 0.5) return;
    }
}

void Game::initHero(int32_t dir, double x, double y) {
    hero = nullptr;
    heroApi = nullptr;
    switch (mode) {
        case Platform: {
            auto h = rt::create<ent::p::Hero>(x, y);
            hero = h, heroApi = h.get();
            break;
        }
        case Shooter: {
            auto h = rt::create<ent::s::Hero>(x, y);
            hero = h, heroApi = h.get();
            break;
        }
        case Brawler: {
            auto h = rt::create<ent::dd::Hero>(x, y);
            hero = h, heroApi = h.get();
            break;
        }
        case TopDown:
        case WorldMap: {
            auto h = rt::create<ent::z::Hero>(x, y);
            h->setDir(dir);
            hero = h, heroApi = h.get();
            break;
        }
        default: break;
    }
    restartDefault = false;
}

void Game::initScript() {
    rt::String name = state->currentLevel;
    if (name == rt::String("Shooter") && logic->hasFlag(rt::String("reboss"))) name = name + rt::String("2");
    rt::String period = name == rt::String("SylvesForest") ? rt::String("present") : getTimeString();
    rt::String path = rt::String("extra/script/") + period + rt::String("/") + name + rt::String(".js");
    rt::String text;
    try {
        rt::Ref<hxd::res::Any> r = hxd::Res::load(path);
        text = r->toText();
        if (GameProps::developerMode()) {
            // Developer mode: a changed script runs again while this game and level are current.
            Game* self = this;
            map::Level* lvl = level.get();
            r->watch([self, lvl] {
                if (game_object::isCurrent(self) && self->level.get() == lvl) self->initScript();
            });
        }
    } catch (const rt::Error& e) {
        if (!e.as<hxd::fs::NotFound>()) throw;
        path = rt::String();  // no script for this level is no failure
    }
    script = rt::create<logic::Script>(state->currentLevel, path);
    logic::Script::collect();  // the runner left behind, when nothing holds its functions
    script->load(text);
    if (level) level->preloadCreated(script->createdClasses);
}

// ---------------------------------------------------------------------------------------------
// Frame update

int Game::subSteps(double b) {
    int n = 1;
    while (b / n > 1 + 3.0 / (n + 2)) n++;
    return n;
}

void Game::update(double s) {
    // Level runners left behind are freed once nothing holds their functions. The walk over a
    // runner's objects is long, so it runs twice a second of play, not every frame.
    if (++updatesSinceCollect >= 30) {
        updatesSinceCollect = 0;
        logic::Script::collect();
    }
    double b = speed * s;
    hxd::Timer::tmod *= speed;
    hxd::Timer::deltaT *= speed;
    dt = b;
    if (ui->consoleActive)
        keys->reset();
    else
        keys->update(b);
    if (ui->isPaused()) {
        hxd::Timer::tmod = 0;
    } else {
        event->update(b);
        // Held for the call: a trigger's script may change the level, and the old one must outlive
        // its own update.
        if (rt::Ref<map::Level> l = level) l->update(b);
        if (ui->areEntitiesLocked()) {
            auto* scene3d = dynamic_cast<h3d::scene::Scene*>(s3d.get());
            if (!scene3d || !scene3d->camera || !scene3d->camera->follow) hxd::Timer::tmod = 0;
        } else {
            updateEntities(b);
        }
        scroll->update(b);
        if (rt::Ref<map::Level> l = level) l->sync(b);
        env->update(b);
    }
    ui->update(b);
    if (input) input->update(b);
    updateStats();
    if (!tweens.empty()) {
        std::vector<rt::Ref<logic::Tween>> copy = tweens;
        for (auto& t : copy) t->update(b);
    }
}

void Game::updateEntities(double b) {
    int n = subSteps(b);
    double oldDt = dt, oldDeltaT = hxd::Timer::deltaT;
    dt = b / n;
    hxd::Timer::deltaT /= n;
    for (int k = 0; k < n; k++)
        // By index over the live list: an entity made during the pass is updated in it. Held
        // while it updates: its own callbacks may remove it and drop the list's reference.
        for (size_t i = 0; i < entities.size(); i++) {
            rt::Ref<ent::Entity> e = entities[i];
            e->update(b * e->sprite->freezeFactor / n);
        }
    dt = oldDt;
    hxd::Timer::deltaT = oldDeltaT;
}

void Game::updateStats() {
    double d = hxd::Timer::deltaT;
    if (d > 0.5) return;
    if (!pauseDetect) pauseDetect = PauseDetect{};
    auto& pd = *pauseDetect;
    bool active = keys->pressed.confirm || keys->pressed.attack;
    if (hero && (hero->sprite->x != pd.hx || hero->sprite->y != pd.hy)) active = true;
    if (active) {
        pd.t = 0;
        if (hero) pd.hx = hero->sprite->x, pd.hy = hero->sprite->y;
    } else {
        pd.t += d;
    }
    if (pd.t < 20 && level) {
        state->playTime += d;
        rt::Value g = cdb::member(level->entry, "groupWith");
        // An empty group counts as none.
        rt::String group = g.isString() && g.asString().length() > 0 ? g.asString() : level->id();
        int t = state->currentTime.value_or(0);
        size_t i = 0;
        while (i < state->times.size() && !(state->times[i].l == group && state->times[i].t == t)) i++;
        if (i == state->times.size()) {
            TimeEntry e;
            e.l = group;
            e.t = t;
            state->times.push_back(e);
        }
        TimeEntry& rec = state->times[i];
        double before = rec.time;
        rec.time += d;
        if ((heroApi && heroApi->isLocked()) || level->hasFlag(0)) state->lockedTime += d;
        // A frame the clock has not measured has no rate: no infinite figure is kept.
        if (rec.time > 3 && hxd::Timer::calc_tmod > 0) {
            double f = hxd::Timer::wantedFPS / hxd::Timer::calc_tmod;
            if (before <= 3) {
                rec.fpsTime += before * f;
                rec.fpsMin = f;
            }
            rec.fpsTime += f * d;
            if (f < rec.fpsMin) rec.fpsMin = f;
        }
    }
    if (hero && level) {
        auto lr = state->getLevel();
        if (hero->life < lr->minLife) lr->minLife = hero->life;
    }
}

int Game::screenWidth() { return screenOverride ? screenOverride->first : hxd::System::get_width(); }
int Game::screenHeight() { return screenOverride ? screenOverride->second : hxd::System::get_height(); }

int Game::getZoom(bool inTactics) { return zoomFor(screenWidth(), screenHeight(), inTactics); }

int Game::zoomFor(int w, int v, bool inTactics) const {
    Era era = eraOf(state ? state->currentTime : std::nullopt);
    rt::String id = level ? level->id() : rt::String();
    int h = 128;
    switch (mode) {
        case TopDown:
        case Platform:
        case Brawler:
            if (era == Past && !game_object::oneOf(id, {"SylvesForest", "PFinalBoss"})) h = inTactics ? 180 : 128;
            else if (era == Present) h = inTactics ? 200 : 180;
            else h = 180;
            break;
        case WorldMap: h = era == Past ? 192 : 270; break;
        case Shooter: h = 192; break;
        default: h = 128;
    }
    double W = w, V = v;
    // The rhythm duel shows its whole stage: the notes' fall from the top of its lanes, the magus,
    // the strike line and the four players under it (ten and a half tiles).
    if (DDR && mode == TopDown) {
        int z = int(V / RHYTHM_VIEW_HEIGHT);
        return z > 0 ? z : 1;
    }
    if (id == rt::String("CapitalRunner")) {
        int n = 1;
        while (!(W / n < 320)) n++;
        return n - 1;
    }
    int n = 1;
    while (!(V / n < h)) n++;
    int z = n - 1;
    if (h == 128 || h == 180) {
        double minH = h == 128 ? 120 : 172, maxH = h == 128 ? 154 : 210;
        double minW = h == 128 ? 180 : 256, maxW = h == 128 ? 240 : 342;
        auto fits = [&](int k) { return V / k >= minH && V / k <= maxH; };
        if (W / z < minW && W / (z - 1) <= maxW && fits(z - 1)) z = z - 1;
        if (W / z > maxW && W / (z + 1) >= minW && fits(z + 1)) z = z + 1;
    }
    // A brawler's floor fills the view's height: a view taller than the level would show past its
    // bottom edge.
    if (mode == Brawler && era != Futur && level && level->height > 0 && level->cellSize > 0)
        while (z > 0 && V / z > level->height * level->cellSize) z++;
    return z;
}

void Game::onResize() {
    int z = getZoom(bool(tacticsIA));
    ui->onResize();
    int w = screenWidth(), v = screenHeight();
    int hudZoom = ui->s2d ? ui->zoom : 0;
    auto widen = [&](int& x) {
        while ((z != 0 && x % z != 0) || (hudZoom != 0 && x % hudZoom != 0)) x++;
    };
    widen(w);
    widen(v);
    if (auto* e = dynamic_cast<h3d::Engine*>(engine)) {
        auto gfx = game_object::prop("gfx");
        bool lowRes = gfx.isNull() ? true : rt::get(gfx, rt::String("lowRes")).isTrue();
        e->resize(e->width, e->height, lowRes ? 1 : 0);
    }
    if (sfx) {
        if (z != 0)
            sfx->setFixedSize(w / z, v / z);
        else
            sfx->setFixedSize(0, 0);
    }
    if (ui->s2d && hudZoom != 0) {
        ui->s2d->setFixedSize(w / hudZoom, v / hudZoom);
        ui->setSize(ui->s2d->width, ui->s2d->height);
    }
    if (sfx) sfx->clearPasses();
    if (level) level->onResize();
    pixelScale = z;
    if (input) input->onResize();
}

// ---------------------------------------------------------------------------------------------
// Mode switches

bool Game::switchTacticsMode(bool on, int32_t x, int32_t y, rt::Value a, rt::Value b) {
    if (on == bool(tacticsIA)) return on;
    if (on) {
        tacticsIA = rt::create<logic::TacticsIA>(a.isTrue(), b.isTrue());
        onResize();  // the zoom in tactics differs
        ui->switchTactics(rt::bind(tacticsIA, &logic::TacticsIA::init));
    } else {
        tacticsIA->dispose();
        tacticsIA = nullptr;
        ui->switchTactics(nullptr);
        if (hero) {
            hero->sprite->set_x(x);
            hero->sprite->set_y(y);
        }
    }
    return on;
}

bool Game::switchLaboMode(bool on, rt::Value enemies, bool flag) {
    if (on == bool(laboModeIA)) return on;
    if (on) {
        laboModeIA = rt::create<logic::LaboModeIA>(enemies, flag);
        laboModeIA->init();
        ui->switchLaboMode();
    } else {
        laboModeIA->dispose();
        laboModeIA = nullptr;
        ui->switchLaboMode();
    }
    return on;
}

bool Game::switchOldGame(bool on, rt::Value choice) {
    if (on == bool(oldGame)) return on;
    if (on) {
        oldGame = rt::create<logic::OldGame>(choice.toString());
        inOldGame = true;
        // The console is a screen of its own: the status panel steps out of its way at once (on
        // a 4:3 screen the console, raised above the touch pad, reaches its corner); the menu
        // icon stays, for the pause.
        if (ui) ui->hideStatusAtOnce();
    } else {
        oldGame->dispose();
        oldGame = nullptr;
        inOldGame = false;
        if (ui) ui->showStatus(true);
    }
    return on;
}

bool Game::switchDDR(bool on, int32_t chart) {
    if (on == bool(DDR)) return on;
    if (on) {
        if (TOUCH && input) input->setInputState(InputState::GUITARHERO);
        try {
            DDR = rt::create<logic::DDR>(chart);
        } catch (...) {
            // A duel that cannot start (a bad index, a level without its anchors) gives the pad back.
            if (TOUCH && input) input->rollbackInputState();
            throw;
        }
    } else {
        if (TOUCH && input) input->rollbackInputState();
        DDR->dispose();
        DDR = nullptr;
        inDDR = false;
    }
    onResize();  // the duel's view differs
    return on;
}

// ---------------------------------------------------------------------------------------------
// Saving

void Game::save(bool quiet) {
    if (!canSave) return;
    if (hero) {
        state->heroX = std::trunc(hero->sprite->x * 4) / 4;
        state->heroY = std::trunc(hero->sprite->y * 4) / 4;
        state->heroZ = std::floor(hero->sprite->get_z() * 4 + 0.5) / 4;
    }
    state->life = state->get_maxLife();
    doSave();
    if (quiet) return;
    // Refill: one life point per two sixtieths of a second up to the maximum.
    auto acc = rt::create<rt::Cell<double>>();
    Game* self = this;
    event->waitUntil([self, acc](double b) {
        if (!self->heroApi) return true;
        int life = self->heroApi->get_life();
        if (life == 0 || life >= self->state->get_maxLife()) return true;
        acc->value += b * 0.5;
        if (acc->value >= 1) {
            acc->value -= 1;
            self->heroApi->set_life(life + 1);
        }
        return false;
    });
    // The save icon fades in, stays and fades out.
    auto loader = hxd::Res::get_loader();
    rt::String sheet = rt::String("ui/HUDsheet.png");
    if (!ui || !ui->s2d || !loader || !loader->exists(sheet)) return;
    auto tile = loader->loadCache<hxd::res::Image>(sheet)->toTile()->sub(0, 298, 11, 11);
    auto icon = rt::create<h2d::Bitmap>(tile);
    ui->s2d->addChild(icon);
    icon->x = ui->width - tile->width * icon->scaleX - 3;
    icon->y = 3;
    icon->alpha = 0;
    auto speedCell = rt::create<rt::Cell<double>>();
    speedCell->value = 0.1;
    event->waitUntil([self, icon, speedCell](double b) {
        icon->alpha += speedCell->value * b;
        if (self->ui && self->ui->hasGoldBar()) icon->y = 21;
        if (icon->alpha > 4) {
            icon->alpha = 4;
            speedCell->value = -speedCell->value;
        }
        if (icon->alpha < 0) {
            icon->remove();
            return true;
        }
        return false;
    });
}

void Game::doSave() {
    state->heroFlags = state->heroFlags.value_or(0) & ~(64 | 128);
    // The copy of this state that the next save keeps; a state the slot cannot hold is not saved,
    // and the copies stay those of the last save.
    rt::String kept = state->prevSave;
    state->prevSave = rt::String();
    rt::String now;
    try {
        now = hxd::Save::serialize(rt::Value(state));
    } catch (const rt::Error& e) {
        state->prevSave = kept;
        State::refuseSave(*state, e.message());
        return;
    }
    state->prevSave = prevStates.empty() ? now : prevStates.front();
    if (!State::saveGame(state)) {
        state->prevSave = kept;
        return;
    }
    prevStates.push_back(now);
    prevStates.erase(prevStates.begin());
}

// ---------------------------------------------------------------------------------------------
// What the play-test harness reads

rt::String Game::currentLevelId() const { return level ? level->id() : rt::String(); }
int32_t Game::period() const { return state ? state->currentTime.value_or(0) : 0; }
double Game::heroX() const { return hero ? hero->sprite->x : 0; }
double Game::heroY() const { return hero ? hero->sprite->y : 0; }
int32_t Game::heroLife() const { return heroApi ? heroApi->get_life() : 0; }
int32_t Game::gold() const { return state ? state->gold : 0; }
bool Game::hasFlag(const rt::String& name) const { return logic && logic->hasFlag(name); }
