// qornval-frames: the frame catalogue over the packs of the working directory ("res.pak", ...; without
// them, the game's resource folder).
//   qornval-frames KIND [--style N] [--period P]     the animations of a kind: keys, frame counts,
//                                                    first frame's rectangle and drawing offset
//   qornval-frames --all                             every row of the catalogue cut from the packs
//   qornval-frames KIND --anim NAME [--frames N] [--screenshot OUT.png]
//                                                    the sprite playing NAME with its shadow, in a
//                                                    window (the listing and --all open none)
// KIND is the kind's text form: EHero, EMob(ZBat), ENpc(Deza), EActive(Chest), EProjectile(PArrow),
// EFx(FxImpact), EMisc(ILift), EDrop(Life), ESlot, ENull, EDamage(3). The style is the level kind
// (0 top-down, 1 platform, 2 world map, 3 shoot-em-up, 4 brawler; 0 by default), the period the
// time period (0 past, 1 present, 2 futur, 3 antik; 1 by default). A kind without frames, a
// missing sheet or row prints one line with the catalogue's error and status 1; a wrong command
// line gives status 2.
#include <cstdio>
#include <string>
#include <vector>

#include "WorkingPacks.h"
#include "app/StartupOrder.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "game/FrameCoverage.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"
#include "hxd/App.h"
#include "hxd/CommandLine.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "hxd/res/Loader.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"
#include "sdl/GL.h"
#include "sdl/Sdl.h"
#include "ui/UI.h"

namespace frames_tool {
namespace {

using K = ent::EntityKind;

// The command line's choices, filled in by main() before either the listing or the window starts
// and only read after that.
std::string kindText, animName, screenshot;
int style = 0;
std::optional<int> period = 1;
bool all = false;

// The kind from its text form, or an error naming what is wrong.
K parseKind(const std::string& text) {
    // Without parentheses the whole text is the constructor and the argument stays empty.
    std::string ctor = text, arg;
    size_t open = text.find('(');
    if (open != std::string::npos) {
        if (text.back() != ')') rt::throwError(rt::Value(rt::String(("bad kind: " + text).c_str())));
        ctor = text.substr(0, open);
        // Leaves out both parentheses: in "EMob(ZBat)" the open one is at 4 and the size is 10, so
        // 10 - 4 - 2 = 4 characters are taken from 5.
        arg = text.substr(open + 1, text.size() - open - 2);
    }
    rt::String a(arg.c_str());
    // Looks the argument up among an enum's constructor names. An unknown name raises an error
    // here, so the casts below only see a valid index.
    auto enumIndex = [&](rt::EnumInfo& info) {
        int i = info.indexOf(a);
        if (i < 0) rt::throwError(rt::Value(rt::String(("unknown " + ctor + " argument: " + arg).c_str())));
        return i;
    };
    if (ctor == "EHero") return K::hero();
    // The names of mobs, and of the two kinds below, are passed on as written; this function does
    // not check that they exist.
    if (ctor == "EMob") return K::mob(a);
    if (ctor == "ENpc") return K::npc(a);
    if (ctor == "EActive") return K::active(a);
    if (ctor == "EFx") return K::of(ent::FxKind(enumIndex(rt::EnumLink<ent::FxKind>::info())));
    if (ctor == "EMisc") return K::of(ent::MiscKind(enumIndex(rt::EnumLink<ent::MiscKind>::info())));
    if (ctor == "EProjectile")
        return K::of(ent::ProjectileKind{ent::ProjectileKind::Tag(enumIndex(ent::ProjectileKind::info())), {}});
    if (ctor == "EDrop") return K::of(ent::DropKind{ent::DropKind::Tag(enumIndex(ent::DropKind::info())), 0});
    // "EDamage" alone means 0, "EDamage(3)" means 3.
    if (ctor == "EDamage") return K::damage(arg.empty() ? 0 : std::stoi(arg));
    for (auto t : {K::ESlot, K::ENull})
        if (K::nameOf(t) == rt::String(ctor.c_str())) return K::plain(t);
    rt::throwError(rt::Value(rt::String(("unknown kind: " + text).c_str())));
}

// Sets the period alone and leaves the rest of the context at its defaults. Both catalogue calls
// in list() use it, so they answer for the same period.
FrameContext context() {
    FrameContext c;
    c.currentTime = period;
    return c;
}

int list() {
    K kind = parseKind(kindText);
    // The choice supplies only the sheet's name for the heading; the animations come from load().
    // Either may raise an error, which listOrCheckAll() prints with the kind.
    auto choice = FrameCatalogue::choose(kind, style, context());
    auto set = FrameCatalogue::load(kind, style, context());
    std::printf("%s in style %d, period %s: sheet \"%s\", %zu animations\n", kind.toString().utf8().c_str(), style,
                period ? std::to_string(*period).c_str() : "none", choice.settings.sheet.isNull() ? "" : choice.settings.sheet.utf8().c_str(),
                set.size());
    for (const auto& [key, a] : set) {
        std::printf("%-24s %3zu", key.utf8().c_str(), a.t ? a.t->size() : 0);
        // Null when the animation has no frame list, an empty one, or a null first frame; the row
        // then says "(empty)".
        const h2d::Tile* t = a.t && !a.t->empty() ? a.t->front().get() : nullptr;
        if (t)
            std::printf("  %d,%d %dx%d  offset %d,%d\n", t->x, t->y, t->width, t->height, t->dx, t->dy);
        else
            std::printf("  (empty)\n");
    }
    return 0;
}

// Starts from a default context rather than context(), so --style and --period have no effect on
// it. A failed row is printed and counted, and the run goes on; one failure is enough for status
// 1.
int coverage() {
    FrameContext base;
    int passed = 0, failed = 0;
    for (const auto& c : FrameCoverage::cases(base)) {
        std::string why = FrameCoverage::check(c);
        if (why.empty()) {
            passed++;
            continue;
        }
        failed++;
        std::printf("FAILED %s: %s\n", FrameCoverage::describe(c).c_str(), why.c_str());
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

// The sprite in a level of its own, its pivot at the middle of the window, four times its size.
class FramesApp : public hxd::App {
public:
    rt::Ref<Game> game;
    rt::Ref<Sprite> sprite;
    // Frames drawn so far, counted in render() and compared there with the frame limit.
    int frames = 0;

    // Sets up just the parts of a game that are filled in below, with no level loaded, then
    // creates the sprite among them. An error from the sprite is printed and ends the program with
    // status 1.
    void init() override {
        auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
        if (!scene) rt::throwError(rt::Value(rt::String("no 2D scene")));
        h3d::Engine::CURRENT->backgroundColor = int(0xFF406080);
        game = rt::createEmpty<Game>();
        game->state = rt::createEmpty<State>();
        game->state->currentTime = period;
        game->level = rt::createEmpty<map::Level>();
        game->level->cellSize = 16;
        game->level->root2d = rt::create<h2d::Layers>(rt::Ref<h2d::Sprite>(scene));
        auto entry = rt::create<rt::Anon>();
        entry->set(rt::String("id"), rt::Value(rt::String("FramesTool")));
        game->level->entry = rt::Value(entry);
        game->event = rt::create<WaitEvent>();
        game->env = rt::create<map::fx::Env>();
        game->mode = style;
        // Set before the sprite is created: its constructor is given only the kind, so the level,
        // period and style have to be in place by then.
        Game::inst = game;
        auto& root = *game->level->root2d;
        root.setScale(4);
        root.setPos(scene->width / 2, scene->height / 2);
        try {
            sprite = rt::create<Sprite>(parseKind(kindText));
            if (!sprite->anim) rt::throwError(rt::Value(rt::String("no 2D sprite in this period (the futur draws models)")));
            // The shadow of the present era, for every kind shown here.
            if (!sprite->shadow) {
                // The animation is played once here just to have a current tile, whose size gives
                // the shadow's. A tile of 24 by 32 gives a shadow 24 wide and 9 high (32 * 0.3 =
                // 9.6, cut to 9); without a tile it is 16 by 4.
                Sprite::PlayOptions o;
                sprite->play(rt::String(animName), o);
                auto t = sprite->getCurrentTile();
                sprite->setShadow(t ? t->width : 16, t ? rt::truncToInt(t->height * 0.3) : 4);
            }
            // Played after the shadow is settled, and also when the sprite already had one, so
            // both cases go on from the same call.
            sprite->play(rt::String(animName));
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval-frames: %s: %s\n", kindText.c_str(), e.message().utf8().c_str());
            hxd::System::exit(1);
        }
        std::printf("playing \"%s\" (%s), %d frames; pivot at %d,%d\n", animName.c_str(),
                    sprite->get_currentAnim().utf8().c_str(), sprite->get_frameCount(), int(root.x), int(root.y));
    }

    void update(double dt) override {
        hxd::Timer::tmod = 2;  // 1/30 s a frame at the 60 Hz time base, whatever the speed
        if (game && game->event) game->event->update(dt);
    }

    void render(hxd::EngineApi& e) override {
        hxd::App::render(e);
        frames++;
        int limit = hxd::CommandLine::frameLimit();
        // With --frames 10, frames 1 to 9 return here and the tenth is written. Without a limit
        // the last frame cannot be known in advance, so each frame overwrites the file and the
        // final one remains.
        if (screenshot.empty() || (limit > 0 && frames < limit)) return;
        auto* engine = h3d::Engine::CURRENT.get();
        // The scene is drawn a second time, into a texture of the window's size with a depth
        // buffer of its own, and the picture is read from there.
        auto t = rt::create<h3d::mat::Texture>(engine->width, engine->height,
                                               std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        t->depthBuffer = rt::create<h3d::mat::DepthBuffer>(engine->width, engine->height);
        engine->pushTarget(t);
        engine->clear(engine->backgroundColor, 1.0);
        if (s2d) s2d->render(e);
        // Restores the previous target; each push needs its pop, or later frames would go on
        // drawing into this texture.
        engine->popTarget();
        h3d::impl::FrameCapture::writePng(*t->capturePixels(), screenshot);
        // Released at once, because without a frame limit a new pair is made on every frame.
        t->depthBuffer->dispose();
        t->dispose();
    }

    // Takes things down from the inside out: the sprite leaves while the game is still reachable
    // through Game::inst, then the shadows and the game are dropped, and the base class finishes
    // last.
    void dispose() override {
        if (sprite) sprite->remove();
        sprite = nullptr;
        Sprite::SHADOWS.clear();  // its tiles hold the shadow sheet's texture
        Game::inst = nullptr;
        game = nullptr;
        hxd::App::dispose();
    }
};

// Keeps the application alive after the start-up function that creates it has returned; main()
// clears it.
rt::Ref<FramesApp> frameApp;

// The listing and the coverage: cutting frames needs the engine's textures, not a window, so they
// run on a hidden GL context, with neither a window nor sound.
int listOrCheckAll() {
    return rt::runWithStack(rt::kGameStackSize, [&]() -> int {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(::app::startupOrder());
        try {
            // The order matters: the driver needs a current GL context, and cutting frames from
            // the packs needs the engine. The 64 by 64 size has no effect on the listing, which
            // draws nothing.
            sdl::GL::makeOffscreenContext();
            auto engine = rt::create<h3d::Engine>(rt::Ref<h3d::impl::Driver>(rt::create<h3d::impl::GlDriver>()), 64, 64);
            engine->init();
            engine->begin();
            tools::mountWorkingPacks();
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval-frames: %s\n", e.message().utf8().c_str());
            return 1;
        }
        // Kept apart from the start-up above so that errors met while listing or checking are
        // printed with the kind's text.
        try {
            return all ? coverage() : list();
        } catch (const rt::Error& e) {
            // Puts the rows already listed ahead of the error when both streams go to the same
            // place.
            std::fflush(stdout);
            std::fprintf(stderr, "qornval-frames: %s: %s\n", kindText.c_str(), e.message().utf8().c_str());
            return 1;
        }
    });
}

const char* const kUsage =
    "usage: qornval-frames KIND [--style N] [--period P]\n"
    "       qornval-frames --all\n"
    "       qornval-frames KIND --anim NAME [--frames N] [--screenshot OUT.png] [--style N] [--period P]\n";

// Returns the status of a wrong command line, so that a caller can print and leave in one
// statement.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("Lists the animations the frame catalogue cuts for a kind from the packs of the working directory\n"
               "(or, when it has none, the game's resource folder): keys, frame counts, the first frame's\n"
               "rectangle and drawing offset; checks every row of the catalogue (--all), or shows the sprite\n"
               "playing an animation with its shadow in a window (--anim), writing the last frame drawn with\n"
               "--screenshot. The listing and --all open no window.\n"
               "KIND is EHero, EMob(ZBat), ENpc(Deza), EActive(Chest), EProjectile(PArrow), EFx(FxImpact),\n"
               "EMisc(ILift), EDrop(Life), ESlot, ENull or EDamage(3).\n"
               "  --style N      the level kind: 0 top-down (default), 1 platform, 2 world map, 3 shoot-em-up, 4 brawler\n"
               "  --period P     the time period: 0 past, 1 present (default), 2 futur, 3 antik\n"
               "  --anim NAME    the animation to draw\n"
               "  --frames N     end after N frames (1/30 s each)\n"
               "  --screenshot OUT.png   write the last frame drawn\n",
               stdout);
    return 0;
}

// Accepts the text only when all of it is a number: "12" stops at its end, while "2x" stops at the
// x and is refused. Empty or too large text makes stoi throw, which also gives false. After a
// refusal out may have changed, so it is to be used only on true.
bool number(const char* s, int& out) {
    try {
        size_t n = 0;
        out = std::stoi(s, &n);
        return s[n] == 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace
}  // namespace frames_tool

int main(int argc, char** argv) {
    using namespace frames_tool;
    return rt::guardMain("qornval-frames", [&]() -> int {
        std::vector<std::string> rest;
        for (int i = 1; i < argc; i++) {
            std::string a = argv[i];
            // Moves i on to the option's value, so the loop does not read it again as an argument
            // of its own; null when the line ends at the option.
            auto value = [&]() -> const char* { return ++i < argc ? argv[i] : nullptr; };
            // Answers as soon as it is reached, whatever follows; a mistake before it still gives
            // the usage error.
            if (a == "--help" || a == "-h") return help();
            if (a == "--all") {
                all = true;
            } else if (a == "--style" || a == "--period") {
                const char* v = value();
                int n = 0;
                if (!v || !number(v, n)) return usage();
                if (a == "--style") style = n;
                else period = n;
            } else if (a == "--anim") {
                const char* v = value();
                if (!v) return usage();
                animName = v;
            } else if (a == "--screenshot") {
                const char* v = value();
                if (!v) return usage();
                screenshot = v;
            } else if (a == "--frames") {
                const char* v = value();
                if (!v) return usage();
                // Passed on as a pair for hxd::CommandLine to parse, which then holds the limit
                // that render() and the start-up below ask for.
                rest.push_back(a);
                rest.push_back(v);
            } else if (a.rfind("--", 0) == 0) {
                // Comes after the known options, so only unknown ones arrive here. A word with a
                // single dash, other than -h, is taken as the kind.
                return usage();
            } else if (kindText.empty()) {
                kindText = a;
            } else {
                return usage();
            }
        }
        // Exactly one of --all and a kind must be given. With neither this compares false with
        // true, with both true with false, and either way the usage is shown.
        if (all != kindText.empty()) return usage();
        // A screenshot is taken of the window's sprite, so it needs an animation to play.
        if (!screenshot.empty() && animName.empty()) return usage();
        try {
            hxd::CommandLine::parse(rest);
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval-frames: %s\n", e.message().utf8().c_str());
            return usage();
        }
        if (animName.empty()) {
            int status = listOrCheckAll();
            // There may be no engine, if start-up failed before one was created.
            if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
            return status;
        }
        int status = 0;
        try {
            status = rt::startProgram(argc, argv, ::app::startupOrder(), [&] {
                try {
                    tools::mountWorkingPacks();
                } catch (const rt::Error& e) {
                    std::fprintf(stderr, "qornval-frames: %s\n", e.message().utf8().c_str());
                    hxd::System::exit(1);
                }
                // The same number ends the program and picks the frame in render(), so the
                // screenshot is of the last one.
                hxd::System::frameLimit = hxd::CommandLine::frameLimit();
                frameApp = rt::create<FramesApp>();
            });
        } catch (const sdl::ExitRequest& e) {
            // A requested exit, such as one after an error, arrives here as an exception; its
            // status becomes the program's, and the clean-up below still runs.
            status = e.status;
        }
        // Dropped before the engine is disposed, so that what the application still holds is let
        // go while the engine exists.
        frameApp = nullptr;
        if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
        return status;
    });
}
