/*
 * Turns the keyboard, game pad and touch pad into one set of held actions and their edges, then
 * acts on those that belong to no single screen. Each frame `update` first fills `down`, then
 * derives `pressed` by comparing it with the flags kept from the frame before, and only then
 * switches allies, toggles the pause and runs the developer keys. Key taps are found by comparing
 * the keyboard's press count with `seenPresses`, which therefore moves forward only at the end of
 * a frame or in a reset. The pad and its button layout are static, shared by every instance, while
 * the edge flags belong to the instance.
 */
#include "game/Keys.h"

#include <cmath>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/State.h"
#include "game/Vector2.h"
#include "h2d/Scene.h"
#include "hxd/Key.h"
#include "hxd/Pad.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "ent/FighterBase.h"
#include "ent/dd/Fighter.h"
#include "ent/l/Hero.h"
#include "ent/p/Hero.h"
#include "ent/s/Hero.h"
#include "ent/sf/Fighter.h"
#include "rt/ClassCast.h"
#include "ent/z/Hero.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"
#include "ui/UI.h"
#include "ui/Window.h"

QV_REFLECT(Keys, "Keys") {
    b.field("usePad", &Keys::usePad);
    b.field("useKeyboard", &Keys::useKeyboard);
    b.field("next", &Keys::next);
    b.field("prev", &Keys::prev);
    b.method("reset", &Keys::reset);
    b.method("actionDone", &Keys::actionDone);
    b.method("setQuality", &Keys::setQuality);
}

rt::Ref<hxd::Pad> Keys::pad;
Keys::PadConfig Keys::padConfig;

QV_STATIC_INIT("Keys") {
    Keys::pad = nullptr;
    Keys::padConfig = Keys::loadPadConfig();
}

namespace keys_input {
namespace {

// Key codes of the built-in keyboard table.
enum : int32_t {
    BACKSPACE = 8, TAB = 9, ENTER = 13, SHIFT = 16, CTRL = 17, ESCAPE = 27, SPACE = 32, LEFT = 37, UP = 38,
    RIGHT = 39, DOWN = 40, DIGIT_1 = 49,
};

bool padButton(int32_t i) { return Keys::pad && Keys::pad->isDown(i); }
double padValue(int32_t i) { return Keys::pad ? Keys::pad->value(i) : 0.0; }
// An index outside the list reads as not pressed. This matters because the pad lists are empty
// after a reset and are sized only once `readActions` has run.
bool entry(const std::vector<bool>& v, int32_t i) { return i >= 0 && size_t(i) < v.size() && v[size_t(i)]; }

bool developerMode() { return GameProps::developerMode(); }

// A null result is what selects the built-in key table in `readActions`.
rt::Ref<rt::Array> keyConfig() {
    return GameProps::Props ? GameProps::Props->get(rt::String("keyConfig")).as<rt::Array>() : nullptr;
}

// Entry i of the remapped keys; an index past the end reads key code 0.
int32_t configCode(const rt::Ref<rt::Array>& kc, int i) { return i < kc->length() ? kc->items[size_t(i)].toInt() : 0; }

void toggleProp(const char* name) {
    rt::String n(name);
    GameProps::Props->set(n, !GameProps::Props->get(n).isTrue());
}

}  // namespace
}  // namespace keys_input

Keys::PadConfig Keys::defaultPadConfig() {
    rt::Ref<rt::Anon> a = hxd::Pad::defaultPadConfig();
    auto i = [&](const char* f) { return a->get(rt::String(f)).toInt(); };
    PadConfig c;
    c.L = i("L"), c.R = i("R"), c.analogX = i("analogX"), c.analogY = i("analogY");
    c.analogYInv = a->get(rt::String("analogYInv")).isTrue();
    c.attack = i("attack"), c.cancel = i("cancel"), c.confirm = i("confirm"), c.ddrUp = i("ddrUp");
    c.down = i("down"), c.left = i("left"), c.menu = i("menu"), c.right = i("right"), c.up = i("up");
    return c;
}

void Keys::construct() {
    usePad = useKeyboard = false;
    paintWin = rt::Value();
    game = Game::inst.get();
    // The pad is static, so only the first instance sets it up; later ones keep the pad already
    // connected. The dummy stands in until the callback puts a real pad in its place.
    if (!pad) {
        pad = hxd::Pad::createDummy();
        hxd::Pad::wait(rt::Callback<void(rt::Ref<hxd::Pad>)>([](rt::Ref<hxd::Pad> p) { Keys::pad = std::move(p); }));
    }
    reset();
}

// The second test catches a key pressed and let go between two updates, which `isDown` alone would
// miss.
bool Keys::keyHeld(int32_t code) const { return hxd::Key::isDown(code) || hxd::Key::pressedSince(code, seenPresses); }
bool Keys::keyPressed(int32_t code) const { return hxd::Key::pressedSince(code, seenPresses); }

void Keys::reset() {
    seenPresses = hxd::Key::pressCount();  // what was pressed before counts no more
    inventory = next = prev = false;
    shortCut.reset();
    padPressed.clear();
    padDown.clear();
    // With the flags emptied, an action still held after the reset counts as newly begun in the
    // next update and shows in `pressed` again. Taps read through `keyPressed` do not come back,
    // as their count was taken above.
    pressedFlags.clear();
    down = {};
    pressed = {};
    if (game) game->speed = 1.0;
}

// The order matters: `readActions` fills `down` and the pad edges, `updateState` needs `down`, and
// the shoulder actions need the pad edges. The time step is not used.
void Keys::update(double) {
    using namespace keys_input;
    updates++;
    // While the console is open, every frame ends in a reset, so typed letters neither move the
    // hero nor stay behind as presses once it closes. The game speed is also held at 1.
    if (game && game->ui && game->ui->consoleActive) {
        reset();
        return;
    }
    bool dev = developerMode();
    readActions(dev);
    updateState();
    rt::Ref<rt::Array> kc = keyConfig();
    prev = entry(padPressed, padConfig.L) || (kc && keyPressed(configCode(kc, 8)));
    // Tab goes to the next ally only outside developer mode; in developer mode the built-in table
    // uses it for the menu.
    next = entry(padPressed, padConfig.R) || (!dev && keyPressed(TAB)) || (kc && keyPressed(configCode(kc, 9)));
    if (game) dispatch(dev);
    if (dev && game) developerKeys();
    // Taken last, so that every `keyPressed` test of this frame compares with the same earlier
    // count. Taken sooner, it would hide this frame's taps from the tests after it.
    seenPresses = hxd::Key::pressCount();
}

void Keys::readActions(bool dev) {
    using namespace keys_input;
    using hxd::Key;
    const PadConfig& c = padConfig;
    Input* touch = game ? game->input.get() : nullptr;
    bool up, dn, left, right, attackV, confirmV, cancelV, menuV;
    // A remapped list replaces the built-in table as a whole and is read by position: 0 to 3 are
    // up, down, left and right, 4 confirm, 5 attack, 6 cancel and 7 menu. Entries 8 and 9, the
    // ally keys, are read in `update`.
    if (rt::Ref<rt::Array> kc = keyConfig()) {
        auto k = [&](int i) { return keyHeld(configCode(kc, i)); };
        up = k(0), dn = k(1), left = k(2), right = k(3);
        confirmV = k(4), attackV = k(5), cancelV = k(6), menuV = k(7);
    } else {
        auto held = [&](std::initializer_list<int32_t> codes) {
            for (int32_t c : codes)
                if (keyHeld(c)) return true;
            return false;
        };
        up = held({UP, 'Z', 'O', 'W'});
        dn = held({DOWN, 'S', 'L'});
        left = held({LEFT, 'Q', 'A', 'K'});
        right = held({RIGHT, 'D', 'M'});
        // In developer mode Shift is the fast-forward key, so it must not attack as well.
        bool shift = !dev && keyHeld(SHIFT);
        attackV = held({'F', CTRL}) || shift;
        confirmV = held({'G', SPACE, ENTER});
        cancelV = held({ESCAPE, BACKSPACE});
        menuV = keyHeld('P') || (dev && keyPressed(TAB));
        // Once set, this stays set until `construct`. It is worked out before the touch buttons
        // are mixed in, so that a touch is not taken for a key, and it tests Shift by itself
        // because developer mode leaves it out of the attack.
        if (!useKeyboard)
            useKeyboard = up || dn || left || right || attackV || confirmV || cancelV || keyHeld('P') || keyHeld(SHIFT);
        if (touch) {
            attackV = attackV || touch->attack->isPressed;
            confirmV = confirmV || touch->action->isPressed;
            cancelV = cancelV || touch->cancel->isPressed;
            menuV = menuV || touch->ddrUp->isPressed;
        }
        // Read here and cleared at the end of `dispatch`, so one request from the interface acts
        // as an attack for a single update.
        attackV = attackV || ui::UI::extraAction;
    }

    // Directions: keys and the pad's cross first, then the stick beyond its dead zone; the touch
    // point replaces both. Diagonals longer than 1 are cut to length 1.
    down.xAxis = down.yAxis = 0;
    // In developer mode Ctrl+S saves the game, and S is also a down key; with Ctrl held the axes
    // stay 0, so the shortcut does not move the hero.
    if (!(dev && keyHeld(CTRL))) {
        double y = 0, x = 0;
        // When opposite directions are held, up wins over down and, below, left over right. Stick
        // values up to 0.4 count as 0 and larger ones pass unscaled, so 0.5 stays 0.5.
        if (up || padButton(c.up))
            y = -1;
        else if (dn || padButton(c.down))
            y = 1;
        else if (double v = padValue(c.analogY); std::abs(v) > 0.4)
            y = c.analogYInv ? -v : v;
        if (left || padButton(c.left))
            x = -1;
        else if (right || padButton(c.right))
            x = 1;
        else if (double v = padValue(c.analogX); std::abs(v) > 0.4)
            x = v;
        if (touch)
            if (rt::Ref<Vector2> p = touch->getPosWithDeadZone()) {
                x = p->x;
                y = c.analogYInv ? p->y : -p->y;
            }
        // Up and right together give (1, -1) of length about 1.41, cut to about (0.71, -0.71), so
        // keys are no faster on the diagonal. A stick at (0.5, 0.5) has length 0.71 and is left
        // alone.
        if (x != 0 && y != 0) {
            double len = std::sqrt(x * x + y * y);
            if (len > 1) x /= len, y /= len;
        }
        down.xAxis = x, down.yAxis = y;
    }

    // Pad button edges.
    size_t n = pad ? pad->buttons.size() : 0;
    if (padPressed.size() < n) padPressed.resize(n, false);
    if (padDown.size() < n) padDown.resize(n, false);
    // A button held for three frames gives `padPressed` true, false, false, while `padDown` stays
    // true until it is released.
    for (size_t i = 0; i < n; i++) {
        padPressed[i] = false;
        if (!pad->buttons[i])
            padDown[i] = false;
        else if (!padDown[i])
            padPressed[i] = padDown[i] = true;
    }

    down.attack = padButton(c.attack) || attackV;
    down.confirm = padButton(c.confirm) || confirmV;
    // A key or touch press wins over the pad. In the second branch the action can only have come
    // from the pad, and when nothing is pressed the last answer stands.
    if (confirmV || attackV)
        usePad = false;
    else if (down.attack || down.confirm)
        usePad = true;
    // During a rhythm duel the menu keys and the touch pad's up button play the up lane instead,
    // so they cannot open the pause menu.
    bool rhythm = game && game->get_inDDR();
    down.menu = !rhythm && (entry(padPressed, c.menu) || menuV);
    down.cancel = cancelV || padButton(c.cancel);
    down.ddrUp = padButton(c.ddrUp) || (menuV && rhythm);
}

void Keys::updateState() {
    // Slots 0 and 1 belong to the axes and 2 to 6 to the buttons, in the order of the calls below.
    if (pressedFlags.size() < 7) pressedFlags.resize(7, false);
    // An axis reports its value once and must return to exactly 0 before it reports again: -1, -1,
    // 0, 1 gives -1, 0, 0, 1. Going straight from -1 to 1 gives no new press.
    auto axis = [&](double d, double& p, size_t i) {
        if (d == 0) {
            p = 0;
            pressedFlags[i] = false;
        } else if (pressedFlags[i]) {
            p = 0;
        } else {
            p = d;
            pressedFlags[i] = true;
        }
    };
    axis(down.xAxis, pressed.xAxis, 0);
    axis(down.yAxis, pressed.yAxis, 1);
    // True only in the first frame of a hold: up, down, down, up, down gives false, true, false,
    // false, true.
    auto button = [&](bool d, bool& p, size_t i) {
        p = d && !pressedFlags[i];
        pressedFlags[i] = d;
    };
    button(down.confirm, pressed.confirm, 2);
    button(down.attack, pressed.attack, 3);
    button(down.menu, pressed.menu, 4);
    button(down.cancel, pressed.cancel, 5);
    button(down.ddrUp, pressed.ddrUp, 6);
}

// `down` and the flags stay as they are, so a button still held does not count as a new press in
// the next frame.
void Keys::actionDone() { pressed.attack = pressed.confirm = false; }

void Keys::setQuality(int32_t level) {
    if (level < 0 || level > 2 || !GameProps::Props) return;
    // Has to come before the read below, since the options object is then used without a null
    // test.
    GameProps::ensureGfx();
    rt::Ref<rt::Anon> g = GameProps::Props->get(rt::String("gfx")).as<rt::Anon>();
    bool high = level == 0;
    g->set(rt::String("fxaa"), high);
    // Every level casts shadows, the lower ones the smallest map: without one the 3D figures float.
    g->set(rt::String("shadowsQuality"), high ? 3 : 1);
    g->set(rt::String("dofQuality"), high ? 3 : 0);
    g->set(rt::String("waterHD"), high);
    // The only option in which the medium and low levels differ.
    g->set(rt::String("lowRes"), level == 2);
    g->set(rt::String("fog"), high);
}

// Runs after the edges are known and may consume some of them, so whatever reads `pressed` later
// in the frame sees what is left.
void Keys::dispatch(bool dev) {
    using namespace keys_input;
    ui::UI* ui = game->ui.get();
    State* st = game->state.get();
    bool paused = ui && ui->isPaused();
    if (st) {
        auto teamSize = int32_t(st->team.size());
        if (prev && !paused) {
            if (game->get_inLaboMode())
                game->laboModeIA->switchAllies(false);
            else if (game->get_inTactics())
                game->tacticsIA->scrollToNextAlly();
            else if (teamSize > 0) {
                // An empty team keeps the index: there is no ally to wrap to.
                st->currentAlly -= 1;
                // In a team of three, going back from ally 0 gives -1 and then 2.
                if (st->currentAlly < 0) st->currentAlly += teamSize;
            }
        }
        if (next && !paused) {
            if (game->get_inLaboMode())
                game->laboModeIA->switchAllies(true);
            else if (game->get_inTactics())
                game->tacticsIA->scrollToPreviousAlly();
            else if (teamSize > 0)
                st->currentAlly = (st->currentAlly + 1) % teamSize;
        }
        // Digit 1 selects index 0, and digits beyond the team's size do nothing. Unlike the
        // shoulder actions, these work while paused too.
        for (int32_t i = 0; i < teamSize; i++)
            if (keyPressed(DIGIT_1 + i)) st->currentAlly = i;
    }
    if (ui) {
        bool ending = st && st->heroFlags && ((*st->heroFlags >> int(EntityFlag::FEnd)) & 1);
        // The card game shows through the 3D renderer, which knows it is on.
        auto* s3d = dynamic_cast<h3d::scene::Scene*>(game->s3d.get());
        // Stays null without a 3D scene or with another kind of renderer, which then counts as no
        // card game.
        auto* comp = s3d ? dynamic_cast<map::fx::Composite*>(s3d->renderer.get()) : nullptr;
        bool cardGame = comp && comp->cardGame;
        bool canPause = !ending && !cardGame && !game->get_inDDR();
        // Escape pauses unless a window other than a street fight is open (it takes the cancel).
        bool escape = keyPressed(ESCAPE) && !dev;
        // One window of another class, or a null entry, is enough to keep Escape from pausing;
        // with no windows open it stays allowed.
        for (auto& w : ui->windows)
            if (!w || !w->getClass() || w->getClass()->name() != rt::String("logic.StreetFighter")) escape = false;
        if (canPause && (escape || pressed.menu || (paused && pressed.cancel))) {
            // The press that toggled the pause is used up here, so it cannot also act as a cancel
            // or menu press later in the frame.
            pressed.cancel = pressed.menu = false;
            ui->togglePause();
        }
    }
    ui::UI::extraAction = false;
}

void Keys::developerKeys() {
    using namespace keys_input;
    using hxd::Key;
    // V ends a tactics battle's player phase; N hurts what is on screen with the hero (the
    // top-down, laboratory, platform, shoot-em-up and brawler heroes, the tactics hero's blow on the
    // enemy units, a knock-out for the versus opponent), and during a rhythm duel switches its
    // automatic play.
    double& speed = game->speed;
    if (keyPressed(8)) restartFromDeveloperSave();
    if (keyPressed(112) || keyPressed('I')) {
        toggleProp("showInfos");
        if (game->ui && game->ui->gameInfo)
            game->ui->gameInfo->set_visible(GameProps::Props->get(rt::String("showInfos")).isTrue());
    }
    if (keyPressed(113) && game->ui && game->ui->s2d) game->ui->s2d->set_visible(!game->ui->s2d->visible);
    if (keyPressed('R')) speed = speed == 1 ? 0.03 : 1;
    // T steps through 1, 2, 3 and back to 1, and Y through 1, 0.6, 0.3 and back. The exact
    // comparisons hold because the speed was stored from the same literals; any other speed goes
    // back to 1.
    if (keyPressed('T')) speed = speed == 1 ? 2 : speed == 2 ? 3 : 1;
    if (keyPressed('Y')) speed = speed == 1 ? 0.6 : speed == 0.6 ? 0.3 : 1;
    // Fast-forward lasts as long as Shift is held, so it needs the release as well as the press.
    // Letting go sets the speed to 1, even if another key had changed it before.
    if (Key::isPressed(SHIFT) && !Key::isDown(CTRL))
        speed = 8;
    else if (Key::isReleased(SHIFT))
        speed = 1;
    if ((entry(padPressed, hxd::Pad::DEFAULT_CONFIG.Y) && !game->get_inDDR()) || keyPressed('B')) {
        rt::Value collide = GameProps::Props->get(rt::String("showCollide"));
        rt::Value hit = GameProps::Props->get(rt::String("showHit"));
        // Each press moves one step round a cycle: nothing shown, then collision shapes, then hit
        // shapes, then nothing. Both old values are read before either is written.
        bool toShapes = !collide.isTrue() && !hit.isTrue();
        bool toHits = collide.isTrue();
        GameProps::Props->set(rt::String("showCollide"), toShapes);
        GameProps::Props->set(rt::String("showHit"), toHits);
        if (game->level) game->level->set_debugCollide(toShapes);
    }
    if (keyPressed('V') && game->get_inTactics()) game->tacticsIA->devEndPlayerPhase();
    if (keyPressed('C')) toggleProp("collide");
    if (keyPressed('E')) toggleProp("fullEnergy");
    if (keyPressed('N')) {
        if (game->get_inDDR())
            logic::DDR::autoMode = !logic::DDR::autoMode;
        else
            hurtMonstersOnScreen();
    }
    // Escape skips the scene; from the loop's next turn, not from inside the frame update.
    if (keyPressed(ESCAPE) && !game->get_inTactics())
        rt::MainLoop::runInMainThread([] {
            // This runs later than the key press, so the game and its logic are looked up afresh
            // rather than captured, as either may be gone by then.
            if (Game::inst && Game::inst->logic) Game::inst->logic->skip();
        });
    if ((keyPressed(33) || keyPressed(34)) && game->level && game->level->id() == rt::String("SylvesForest"))
        changePeriod(keyPressed(33));
    // Accepts the two keys in either order. Asking for a fresh press of the second one gives one
    // save per chord, not one per frame.
    if ((Key::isDown(CTRL) && Key::isPressed('S')) || (Key::isPressed(CTRL) && Key::isDown('S'))) game->save();
}

void Keys::restartFromDeveloperSave() {
    // Nothing stored under the name (or something else than a state) leaves the game as it is.
    rt::Value v = State::load(rt::Value(), rt::String("save"));
    rt::Ref<State> s = v.as<State>();
    if (s) game->restart(s);
}

void Keys::hurtMonstersOnScreen() {
    // Strictly inside the HUD.
    int w = game->ui && game->ui->s2d ? game->ui->s2d->width : 0, h = game->ui ? game->ui->height : 0;
    // Reads the sprite without a test, so callers check it first. Without an interface both sizes
    // are 0 and nothing counts as in view.
    auto inView = [w, h](ent::FighterBase& f) {
        auto p = f.sprite->getScreenPos();
        return p->x > 0 && p->y > 0 && p->x < w && p->y < h;
    };
    if (game->mode == Game::Brawler) {
        // The brawler's blow: 100 hit units from the hero to every fighter on the screen.
        auto* hero = rt::classCast<ent::dd::Fighter>(game->hero.get());
        if (!hero) return;
        auto fighters = game->fighters;
        for (auto& f : fighters) {
            auto* t = rt::classCast<ent::dd::Fighter>(f.get());
            if (t && t != hero && t->canBeHit() && t->sprite && inView(*t)) t->ddHurt(hero, 100);
        }
        return;
    }
    if (game->get_inTactics()) {
        game->tacticsIA->devHurtEnemiesOnScreen(w, h);
        return;
    }
    if (game->mode == Game::Platform || game->mode == Game::Shooter) {
        // The platform and shoot-em-up heroes' own blow, their weapon's, on every fighter on the screen.
        ent::FighterBase* hero = game->mode == Game::Platform ? static_cast<ent::FighterBase*>(dynamic_cast<ent::p::Hero*>(game->hero.get()))
                                                              : dynamic_cast<ent::s::Hero*>(game->hero.get());
        if (!hero) return;
        auto fighters = game->fighters;  // a hurt fighter may leave the list
        for (auto& f : fighters) {
            if (f.get() != hero && f->canBeHit() && f->sprite && inView(*f)) f->hurt(hero, hero->W);
        }
        return;
    }
    if (game->mode != Game::TopDown) return;
    // In the laboratory battle the blow is the laboratory hero's, on the robots; the versus opponent
    // takes a knock-out blow during the match, whose hero is no top-down one.
    ent::FighterBase* hero = nullptr;
    // The hero may stay null here, as in the versus match. The loop still runs, because the
    // knock-out blow needs no hero; only the ordinary blow is skipped.
    if (game->laboModeIA)
        hero = rt::classCast<ent::l::Hero>(game->hero.get());
    else
        hero = dynamic_cast<ent::z::Hero*>(game->hero.get());
    auto fighters = game->fighters;  // a hurt fighter may leave the list
    for (auto& f : fighters) {
        if (f.get() == game->hero.get() || !f->canBeHit() || !f->sprite) continue;
        const ent::EntityKind& k = f->kind;
        if (k.tag == ent::EntityKind::EHero || k.tag == ent::EntityKind::ENpc) continue;
        if (!inView(*f)) continue;
        if (k.tag == ent::EntityKind::EMob && k.name == rt::String("SFProphet")) {
            if (auto* sf = rt::classCast<ent::sf::Fighter>(f.get())) sf->doDamage(10000);
        } else if (hero) {
            f->hurt(hero, hero->W);
        }
    }
}

void Keys::changePeriod(bool forward) {
    State& st = *game->state;
    int old = st.currentTime.value_or(-1);
    // The three periods in turn; from any other, forwards to the first, backwards to the second.
    st.currentTime = old >= 0 && old <= 2 ? (old + (forward ? 1 : 2)) % 3 : (forward ? 0 : 1);
    if (game->hero && game->hero->sprite) st.heroDir = game->hero->sprite->dir;
    // Done while `game->level` is still the level being left, before `changeLevel` below.
    if (old == 2)
        if (auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get())) l3->keepTextures();
    // The position is saved now and put back after the level change, so that the hero stays on the
    // same spot. The hero is then read from the game again instead of being kept in a variable
    // across the change.
    double x = game->hero && game->hero->sprite ? game->hero->sprite->x : 0;
    double y = game->hero && game->hero->sprite ? game->hero->sprite->y : 0;
    game->changeLevel();
    if (game->env) game->env->goto_(rt::String());
    if (game->hero && game->hero->sprite) {
        game->hero->sprite->set_x(x);
        game->hero->sprite->set_y(y);
    }
    // Comes after the hero has its position back; the update with a zero step applies the new
    // scroll without letting time pass.
    if (game->scroll) {
        game->scroll->toTarget();
        game->scroll->update(0);
    }
}
