/*
 * Runs one gem battle as a window: it builds both sides, reads keys and touches, hands swaps to
 * Level and passes the turn. `lock` bars input while a move or the opponent's turn plays, and
 * `modeSelect` says what the keys do: 0 swaps gems, 1 browses powers, 2 aims one. Gems flow
 * through collect() into a side's counters, which decide which powers are active; damage and
 * healing change `life`, and nextPlayer() checks it before switching sides. Effects in the
 * window's queue end with the window, while those in the game's queue outlive it and need their
 * own references or a `closedDown` test.
 */
#include "ui/vq/VikingQuest.h"

#include <cmath>
#include <memory>
#include <string>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Sprite.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "ent/FighterBase.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Icon.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Level.h"
#include "ui/vq/Power.h"
#include "ui/vq/Scene.h"

namespace ui::vq {

QV_REFLECT(ui::vq::QuestSide, "QuestSide") {
    b.field("life", &QuestSide::life);
    b.field("maxLife", &QuestSide::maxLife);
    b.field("dmgCoeff", &QuestSide::dmgCoeff);
}

QV_REFLECT(ui::vq::VikingQuest, "ui.vq.VikingQuest") {
    b.field("lock", &VikingQuest::lock);
    b.field("modeSelect", &VikingQuest::modeSelect);
    b.field("cursorX", &VikingQuest::cursorX);
    b.field("cursorY", &VikingQuest::cursorY);
    b.field("powerSelect", &VikingQuest::powerSelect);
    b.field("powerside", &VikingQuest::powerside);
    b.field("id", &VikingQuest::id);
    b.field("sleep", &VikingQuest::sleep);
    b.field("runningAction", &VikingQuest::runningAction);
    b.method("nextPlayer", &VikingQuest::nextPlayer);
    b.method("isEndGame", &VikingQuest::isEndGame);
    b.method("endGame", &VikingQuest::endGame);
    b.method("resetAll", &VikingQuest::resetAll);
    b.method("iaTurn", &VikingQuest::iaTurn);
}

// A colour outside the list counts as 0 instead of failing.
int32_t QuestSide::mana(int32_t i) const { return i >= 0 && size_t(i) < gems.size() ? gems[size_t(i)]->value : 0; }

VikingQuest::VikingQuest() = default;
VikingQuest::~VikingQuest() = default;

namespace {

rt::Ref<h2d::Tile> questSheet() { return resTile("ui/pquest/VQhud.png"); }

// Shifts each frame by the same amount, so that the sprite's position marks a chosen point of the
// picture; -24 on both axes centres a 48 pixel frame.
std::vector<rt::Ref<h2d::Tile>> splitFrames(const rt::Ref<h2d::Tile>& t, int n, int dx, int dy) {
    auto f = t->split(n);
    for (auto& x : f) x->dx += dx, x->dy += dy;
    return f;
}

}  // namespace

// Prices are in the order red, yellow, green, blue, the order of the gem counters built in
// construct(). Thus deza costs 6 green and 3 blue.
const std::vector<VikingQuest::PowerDef>& VikingQuest::heroPowers() {
    static const std::vector<PowerDef> p = {{"deza", {0, 0, 6, 3}}, {"vadid", {6, 4, 0, 0}}, {"rariza", {0, 3, 0, 5}}};
    return p;
}

// Does not check `i`; construct() refuses ids outside the table before it gets here. Each row
// holds the fighter's name, its life, the x of its portrait and its powers with prices. Row 9 is
// the one construct() passes to Level as the boss.
const VikingQuest::Opponent& VikingQuest::opponent(int32_t i) {
    static const std::vector<Opponent> table = {
        {"Viking01", 76, 0, {{"mob0_1", {0, 0, 0, 5}}, {"mob0_2", {3, 0, 3, 0}}}},
        {"Viking02", 72, 16, {{"mob1_2", {0, 5, 0, 0}}, {"mob1_1", {0, 0, 4, 2}}}},
        {"Viking03", 64, 32, {{"mob2_1", {7, 0, 0, 0}}, {"mob2_2", {0, 2, 1, 2}}}},
        {"Viking04", 48, 48, {{"mob3_1", {0, 0, 2, 4}}, {"mob3_2", {6, 6, 0, 0}}}},
        {"Viking05", 80, 0, {{"mob4_1", {0, 1, 4, 0}}, {"mob4_2", {5, 0, 0, 4}}}},
        {"Viking06", 68, 16, {{"mob5_1", {0, 0, 0, 10}}, {"mob5_2", {5, 5, 5, 0}}}},
        {"Viking07", 72, 32, {{"mob6_2", {0, 0, 6, 5}}, {"mob6_1", {5, 0, 0, 2}}}},
        {"Viking08", 80, 48, {{"mob7_1", {4, 3, 0, 0}}, {"mob7_2", {0, 0, 4, 5}}}},
        {"Viking09", 96, 0, {{"mob8_1", {2, 2, 2, 2}}}},
        {"SnowBoss", 160, 64, {{"boss_1", {0, 0, 6, 4}}, {"boss_2", {5, 6, 0, 0}}, {"boss_3", {3, 3, 3, 3}}}},
    };
    return table[size_t(i)];
}

// Scales the damage the hero takes; without a game or its logic the damage stays as it is.
double VikingQuest::damageFactor() {
    Game* g = Game::inst.get();
    return g && g->logic ? g->logic->getDamages() : 1.0;
}

void VikingQuest::construct(int32_t opp, rt::Callback<void(bool)> onEnd, std::optional<int32_t> seed) {
    // An id outside the table would leave the opponent without a fighter for the turn switch.
    if (opp < 0 || opp >= OPPONENTS)
        rt::throwError(rt::Value(rt::String("No Devede quest opponent ") + kit::str(opp) + rt::String(" (0 to 9)")));
    runningAction = 0;
    powerLockMob = powerLockHero = false;
    sleep = false;
    powerTouchDone = false;
    powerSelect = -1;
    powerside = 0;
    modeSelect = 0;
    // Creates the container `cont` that everything below is attached to.
    Window::construct();
    // The board stands over the level: the HUD's status panel is out of the way from the board's
    // first frame, rather than slide away beside it.
    if (game && game->ui) game->ui->hideStatusAtOnce();
    root = cont;
    onGameEnd = std::move(onEnd);
    id = opp;
    inst = this;
    event = rt::create<WaitEvent>();
    cells.clear();
    auto boardTile = resTile("ui/pquest/board.png");
    boardTile->dx = -1, boardTile->dy = -1;
    board = rt::create<h2d::Bitmap>(boardTile, cont);
    scene = rt::create<Scene>();
    cont->addChild(scene->root);
    back = rt::create<h2d::Bitmap>(sheet(388, 102, 10, 15), cont);
    back->setPos(10, 15);
    auto backTouch = rt::create<h2d::Interactive>(10, 15, back);
    VikingQuest* self = this;
    // The finger that pushed is remembered until its release, so repeated pushes from it do not
    // ask the leave question again.
    backTouch->onPush = [self](rt::Ref<hxd::Event> e) {
        if (self->lock || e->fingerId == -1 || e->fingerId == hxd::kNoFinger || e->fingerId == self->backFinger) return;
        self->backFinger = e->fingerId;
        self->endGame();
    };
    backTouch->onRelease = [self](rt::Ref<hxd::Event> e) {
        if (e->fingerId == self->backFinger) self->backFinger = -1;
    };

    State& st = *game->state;
    hero = rt::create<QuestSide>();
    hero->life = hero->maxLife = st.get_maxLife();
    hero->dmgCoeff = 1.0;
    leftSide = rt::create<h2d::Bitmap>(questSheet()->sub(0, 0, 63, 43), cont);
    static const Icon::Kind manaIcons[4] = {Icon::RedMana, Icon::YellowMana, Icon::GreenMana, Icon::BlueMana};
    for (int i = 0; i < 4; i++) {
        auto n = rt::create<BigNumber>(0, leftSide);
        n->setPos(11 + 15 * i, 30);
        n->set_align(rt::String("center"));
        n->set_icon(Icon(manaIcons[i]));
        hero->gems.push_back(n);
    }
    auto heart = rt::create<h2d::Bitmap>(questSheet()->sub(0, 370, 15, 12), leftSide);
    heart->setPos(6, 6);
    auto lifeBar = [](const rt::Ref<h2d::Sprite>& parent, int32_t life, double x, double y) {
        auto bar = rt::create<Bar>(BarKind::Life, parent);
        bar->set_value(1.0);
        bar->set_text(kit::str(life));
        bar->set_icon(std::nullopt);
        bar->setPos(x, y);
        return bar;
    };
    hero->lifeBar = lifeBar(leftSide, hero->life, 23, 10);
    for (size_t i = 0; i < heroPowers().size(); i++) {
        // Power::construct() takes the list by reference and may change it, so it gets a copy and
        // the shared table keeps its prices.
        std::vector<int32_t> c(heroPowers()[i].cost.begin(), heroPowers()[i].cost.end());
        auto p = rt::create<Power>(rt::String(heroPowers()[i].kind), c, false, leftSide);
        p->set_y(46 + 28 * double(i));
        p->setPowerTouch(this, 0, int32_t(i));
        hero->powers.push_back(p);
    }
    for (auto& p : hero->powers) p->refresh(hero->gems);
    const std::pair<const char*, std::pair<double, double>> team[4] = {
        {"Hero", {-50, 32}}, {"Deza", {-65, 38}}, {"Vadid", {-80, 28}}, {"Rariza", {-95, 34}}};
    // The order matters: doDamage(), healing() and the win pose all use fighters[0], which is
    // "Hero" here.
    for (auto& [name, pos] : team)
        hero->fighters.push_back(rt::create<Fighter>(ent::EntityKind::npc(rt::String(name)), this, pos.first, pos.second));

    const Opponent& o = opponent(id);
    mob = rt::create<QuestSide>();
    mob->life = mob->maxLife = rt::clampToInt(std::ceil(o.life));
    mob->dmgCoeff = 1.0;
    // The right panel is the left one mirrored; the width is added to the offset to bring the
    // mirrored picture back to the right of its origin.
    auto flipped = questSheet()->sub(0, 0, 63, 43);
    flipped->flipX();
    flipped->dx += flipped->width;
    rightSide = rt::create<h2d::Bitmap>(flipped, cont);
    for (int i = 0; i < 4; i++) {
        auto n = rt::create<BigNumber>(0, rightSide);
        n->setPos(6 + 15 * i, 30);
        n->set_align(rt::String("center"));
        mob->gems.push_back(n);
        auto mark = rt::create<h2d::Bitmap>(questSheet()->sub(0, 338 + 7 * i, 7, 7), rightSide);
        mark->setPos(6 + 15 * i - 3, 22);
    }
    auto portrait = rt::create<h2d::Bitmap>(resTile("ui/pquest/mobsPortrait.png")->sub(o.portraitX, 0, 16, 16), rightSide);
    portrait->setPos(1, 5);
    mob->lifeBar = lifeBar(rightSide, mob->life, 18, 10);
    mob->fighters.push_back(rt::create<Fighter>(ent::EntityKind::npc(rt::String(o.name)), this, 50, 32));
    for (size_t i = 0; i < o.powers.size(); i++) {
        // A copy again, and here it counts: flipped prices can rise by half, and writing into the
        // static table would raise them anew with each battle.
        std::vector<int32_t> c(o.powers[i].cost.begin(), o.powers[i].cost.end());
        auto p = rt::create<Power>(rt::String(o.powers[i].kind), c, true, rightSide);
        p->set_y(46 + 28 * double(i));
        p->setPowerTouch(this, 1, int32_t(i));
        p->refresh(mob->gems);
        mob->powers.push_back(p);
    }
    // Adding the board a second time moves it in front of the scene and the side panels; `over`,
    // created next, lies above it and carries the cursors.
    cont->addChild(board);
    over = rt::create<h2d::Sprite>(cont);
    cursor = rt::create<h2d::Anim>(splitFrames(resTile("ui/pquest/cursor.png"), 2, -24, -24), 8.0, over);
    if (game->input && game->input->useTouch) cursor->set_visible(false);
    auto selTile = resTile("ui/pquest/select.png");
    select = rt::create<h2d::Anim>(splitFrames(selTile, selTile->width / 48, -24, -24), 6.0, over);
    select->set_visible(false);
    level = rt::create<Level>(this, id == 9, seed);
    // Must come before the arrow is placed, because the arrow takes its position from the left
    // panel.
    onResize();
    turnArrow = rt::create<h2d::Anim>(resTile("ui/arrowTurn.png")->split(6), 15.0, root);
    turnArrow->setPos(leftSide->x + 9, leftSide->y - 3);
    // The turn is handed over from the opponent, so the hero gets the first one through the
    // ordinary switch.
    currPlayer = mob;
    nextPlayer();
}

// Centres the 128 pixel board and hangs the panels on its sides. For a width of 320 the board is
// at x 96, the left panel at 32 and the right one at 225; the 63 pixel left panel ends one pixel
// short of the board.
void VikingQuest::onResize() {
    int32_t W = game && game->ui ? game->ui->width : 320;
    scene->root->set_x(double(W / 2));
    board->set_x((W - Level::W * 16) * 0.5);
    board->set_y(Scene::H + 1);
    over->setPos(board->x, board->y);
    leftSide->setPos(board->x - 64, board->y - 1);
    rightSide->setPos(board->x + 129, board->y - 1);
}

void VikingQuest::remove() {
    rt::Ref<VikingQuest> keep(this);  // the HUD's window list may hold the last reference
    // A second call still reaches Window::remove() but skips the rest of the closing work. The
    // flag is set before that call, so code run from inside it already sees the battle as closed.
    bool first = !closedDown;
    closedDown = true;
    Window::remove();
    if (!first) return;
    if (inst == this) inst = nullptr;
    if (level) level->windowClosed = true;
    // The window's queue dies with it; the game's queue runs its callbacks to their end.
    event->clear(true);
    // Runs over a copy, so the loop holds even if the list of cells changes meanwhile.
    for (auto& c : std::vector<rt::Ref<Cell>>(cells)) c->event->clear(true);
    onGameEnd = nullptr;
}

// A keyboard in use alongside touch counts as not only touch, and the cursor is then shown.
bool VikingQuest::onlyTouch() const { return game->input && game->input->useTouch && !(game->keys && game->keys->useKeyboard); }

void VikingQuest::showCursor() {
    if (!onlyTouch()) cursor->set_visible(true);
}

// Ends the turn of `currPlayer`; with `extra` the same side plays again. The damage factor is
// reset at once, but the switch waits in the queue until `sleep` is false. The side that ends its
// turn is captured now, since `currPlayer` changes inside the callback.
void VikingQuest::nextPlayer(bool extra) {
    if (!currPlayer || closedDown) return;
    currPlayer->dmgCoeff = 1.0;
    rt::Ref<QuestSide> ending = currPlayer;
    VikingQuest* self = this;  // the window's own queue runs only while it is open
    event->waitUntil([self, extra, ending](double) {
        VikingQuest& w = *self;
        if (w.sleep) return false;
        w.unsetPowerInfo();
        // out() clears the browsed or chosen look, while a locked side has its powers made
        // inactive instead.
        for (auto& p : w.hero->powers)
            if (w.powerLockHero) p->set_active(false); else p->out();
        for (auto& p : w.mob->powers)
            if (w.powerLockMob) p->set_active(false); else p->out();
        // Checked before the switch, so a beaten side gets no further turn. isEndGame() has then
        // already started the closing sequence.
        if (w.isEndGame()) {
            w.lock = true;
            return true;
        }
        bool opponentTurn = false;
        if (extra) {
            if (ending == w.hero) {
                w.modeSelect = 0;
                w.showCursor();
                w.level->resetTip();
                w.lock = false;
            } else {
                w.level->resetTip();
                opponentTurn = true;
            }
        } else if (ending == w.hero) {
            w.currPlayer = w.mob;
            // Freezes count the owner's own turns, and just those that really pass to the other
            // side: the extra turn branch above leaves them alone.
            for (auto& p : w.hero->powers) p->unfreeze();
            w.level->resetTip();
            w.set_powerLockHero(false);
            w.turnArrow->set_x(w.rightSide->x + 4);
            opponentTurn = true;
        } else {
            w.currPlayer = w.hero;
            for (auto& p : w.mob->powers) p->unfreeze();
            w.level->resetTip();
            w.set_powerLockMob(false);
            w.turnArrow->set_x(w.leftSide->x + 9);
            w.modeSelect = 0;
            w.showCursor();
            w.lock = false;
        }
        if (opponentTurn) w.startOpponentTurn();
        // Clears the colour tint of the side that is not to move by setting it to zero.
        auto zero = [](Fighter& f) { f.anim->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0, 0)); };
        if (w.currPlayer == w.hero)
            zero(*w.mob->fighters[0]);
        else
            for (auto& f : w.hero->fighters) zero(*f);
        return true;
    });
}

// Input is locked at once and the opponent acts 0.8 seconds later. The wait sits in the game's
// queue, which goes on after the window closes, hence the reference and the test of `closedDown`.
void VikingQuest::startOpponentTurn() {
    if (!onlyTouch()) cursor->set_visible(false);
    rt::Ref<VikingQuest> self(this);
    game->event->wait(0.8, [self] {
        if (!self->closedDown) self->iaTurn();
    });
    lock = true;
}

// More than a question: when a side has no life left it locks the board, changes the music and
// schedules the win poses and the closing. A caller that gets true must not go on with the turn,
// and each further call would schedule the ending again.
bool VikingQuest::isEndGame() {
    if (hero->life > 0 && mob->life > 0) return false;
    lock = true;
    if (game->logic) {
        auto loader = hxd::Res::get_loader();
        rt::String m("music/theme/no.ogg");
        if (loader && loader->exists(m)) game->logic->playMusic(loader->loadCache<hxd::res::Sound>(m));
    }
    // If both sides are at 0 the battle counts as lost.
    bool won = hero->life > 0;
    VikingQuest* self = this;
    event->wait(0.5, [self, won] {
        kit::sound(won ? "sfxBank/ui/enigma_win.ogg" : "sfxBank/ui/enigma_loose.ogg");
        self->hero->fighters[0]->win(won);
        self->mob->fighters[0]->win(!won);
    });
    event->wait(3, [self, won] {
        // Holds the window through the callback and remove(), either of which may drop other
        // references to it.
        rt::Ref<VikingQuest> keep(self);
        if (self->game->ui) self->game->ui->showStatus(true);
        if (self->onGameEnd) {
            // Called through a copy, because remove() clears the field and the callback itself
            // might close the window.
            auto f = self->onGameEnd;
            f(won);
        }
        self->remove();
    });
    return true;
}

// Asks before leaving and keeps the board locked meanwhile. Yes reports the battle as lost through
// `onGameEnd`; no restores the touch input state and unlocks the board.
void VikingQuest::endGame() {
    lock = true;
    if (game->input) game->input->rollbackInputState();
    rt::Ref<VikingQuest> self(this);
    game->logic->ask(kit::text("vquest", "exit"), [self](bool yes) {
        // The window may have been closed while the question was open, and then the answer no
        // longer matters.
        if (self->closedDown) return;
        if (yes) {
            if (self->game->ui) self->game->ui->showStatus(true);
            if (self->onGameEnd) {
                auto f = self->onGameEnd;
                f(false);
            }
            self->remove();
        } else {
            if (self->game->input) self->game->input->setInputState(InputState::FULLTOUCH);
            self->lock = false;
        }
    }, nullptr, false, true);
}

// Takes the highlight and the shadow off each gem; empty squares of the grid are passed over.
void VikingQuest::resetAll() {
    for (auto& col : level->grid)
        for (auto& c : col)
            if (c) {
                c->out();
                c->set_shadow(false);
            }
}

void VikingQuest::moveCursor(bool) {
    auto& k = game->keys->pressed;
    // Moves one square and stops at the edges without wrapping; the sound plays at an edge as
    // well.
    auto step = [](int32_t& v, double axis, int32_t max) {
        if (axis < 0 && v > 0) {
            v--;
            kit::sound("sfxBank/ui/cursor.wav");
        } else if (axis < 0) {
            kit::sound("sfxBank/ui/cursor.wav");
        }
        if (axis > 0 && v < max) {
            v++;
            kit::sound("sfxBank/ui/cursor.wav");
        } else if (axis > 0) {
            kit::sound("sfxBank/ui/cursor.wav");
        }
    };
    step(cursorX, k.xAxis, Level::W - 1);
    step(cursorY, k.yAxis, Level::H - 1);
}

// Gives the centre of the square, relative to `over`, which lies on the board's corner: square (3,
// 5) becomes (56, 88).
void VikingQuest::placeCursor() {
    double px = (cursorX + 0.5) * 16, py = (cursorY + 0.5) * 16;
    cursor->setPos(px, py);
    select->setPos(px, py);
}

void VikingQuest::update(double dt) {
    // The queue and the gems advance even when locked; the switch that lifts the lock runs from
    // this queue, so leaving earlier would leave the board locked.
    event->update(dt);
    for (auto& c : std::vector<rt::Ref<Cell>>(cells)) c->update(dt);
    if (lock || closedDown) return;
    Keys& keys = *game->keys;
    auto& k = keys.pressed;
    if (k.cancel) {
        endGame();
        return;  // nothing else acts under the leave question
    }
    // In developer mode this leaves the opponent with one point: 76 life takes 75 damage, which is
    // not scaled for that side.
    if (GameProps::developerMode() && hxd::Key::isPressed(78)) doDamage(mob.get(), mob->life - 1);
    // Attack goes from mode 0 to 1, from 1 back to 0, and from 2 back to 1 with the aimed power
    // still selected. The prev and next keys switch just from mode 0, because in mode 1 they step
    // through the powers.
    if (k.attack || (modeSelect == 0 && (keys.prev || keys.next))) {
        if (modeSelect == 1) {
            cursor->set_visible(true);
            for (auto* side : {hero.get(), mob.get()})
                for (auto& p : side->powers) p->out();
            modeSelect = 0;
            unsetPowerInfo();
        } else {
            cursor->set_visible(false);
            select->set_visible(false);
            if (modeSelect == 2) {
                if (powerSelect >= 0 && size_t(powerSelect) < hero->powers.size()) {
                    hero->powers[size_t(powerSelect)]->over();
                    setPowerInfo(hero->powers[size_t(powerSelect)]->getFormattedTexts());
                }
            } else {
                swapCell = nullptr;
            }
            for (auto& c : cells) {
                c->out();
                c->set_shadow(false);
            }
            powerside = 0;
            modeSelect = 1;
        }
        kit::sound("sfxBank/vq/swap_mode.wav");
    }
    // Clears the highlights before lighting the gem under the cursor, so no trail stays behind;
    // with both cursors hidden none is lit.
    auto highlight = [this] {
        placeCursor();
        for (auto& c : cells) c->out();
        if (cursor->visible || select->visible)
            if (Cell* c = level->at(cursorX, cursorY)) c->over();
    };
    if (modeSelect == 0) {
        // Swapping takes two steps: confirm picks the gem under the cursor, then a direction swaps
        // it with its neighbour, or a second confirm drops it.
        if (!swapCell) {
            if (cursor->visible) {
                moveCursor(true);
                if (k.confirm) {
                    cursor->set_visible(false);
                    select->set_visible(true);
                    kit::sound("sfxBank/ui/confirm.wav");
                    swapCell = rt::Ref<Cell>(level->at(cursorX, cursorY));
                    if (swapCell) swapCell->shine();
                }
            }
        } else {
            int dx = 0, dy = 0;
            // One direction per swap, horizontal before vertical. A push against the board's edge
            // gives no step, so swap() gets a neighbour inside the grid.
            if (k.xAxis < 0 && cursorX > 0) dx = -1;
            else if (k.xAxis > 0 && cursorX < Level::W - 1) dx = 1;
            else if (k.yAxis < 0 && cursorY > 0) dy = -1;
            else if (k.yAxis > 0 && cursorY < Level::H - 1) dy = 1;
            if (dx || dy) {
                // Locked before the swap starts, so no further key acts on the board until the
                // turn code lifts the lock. The cursor was hidden when the gem was picked and
                // returns with showCursor().
                lock = true;
                level->swap(cursorX, cursorY, dx, dy);
                select->set_visible(false);
                swapCell = nullptr;
            } else if (k.confirm) {
                cursor->set_visible(true);
                select->set_visible(false);
                kit::sound("sfxBank/ui/cancel.wav");
                swapCell = nullptr;
            }
        }
        highlight();
    } else if (modeSelect == 1) {
        if (k.xAxis != 0) {
            kit::sound("sfxBank/ui/cursor.wav");
            powerSelect = 0;
            // Changes column and starts at its first power; done before `list` is taken below, so
            // that is already the new column.
            powerside = 1 - powerside;
            for (auto* side : {hero.get(), mob.get()})
                for (auto& p : side->powers) p->out();
            unsetPowerInfo();
        }
        auto& list = powerside == 1 ? mob->powers : hero->powers;
        int32_t n = int32_t(list.size());
        int32_t old = powerSelect;
        if (k.yAxis < 0 || keys.prev) {
            // Wraps at both ends: with three powers, up from 0 gives 0 - 1 + 3 = 2, and down from
            // 2 gives 3 % 3 = 0.
            powerSelect = old - 1 + (old <= 0 ? n : 0);
        } else if (k.yAxis > 0 || keys.next) {
            powerSelect = n == 0 ? 0 : (old + 1) % n;
        }
        if (powerSelect != old) {
            kit::sound("sfxBank/ui/cursor.wav");
            for (auto& p : list) p->out();
            unsetPowerInfo();
        }
        if (powerSelect >= 0 && powerSelect < n) {
            rt::Ref<Power> p = list[size_t(powerSelect)];
            p->over();
            setPowerInfo(p->getFormattedTexts());
            // The opponent's powers can be browsed and read, but confirm works on the hero's
            // column alone.
            if (k.confirm && powerside == 0) {
                if (p->active) {
                    if (p->kind == "deza" || p->kind == "vadid") {
                        p->over2();
                        cursor->set_visible(true);
                        // Aiming begins on the next update, since this one has already taken the
                        // mode 1 branch; the same confirm therefore cannot also fire the power.
                        modeSelect = 2;
                    } else {
                        usePower(p);
                    }
                    unsetPowerInfo();
                } else {
                    kit::sound("sfxBank/ui/cancel.wav");
                }
            }
        }
    } else if (modeSelect == 2) {
        moveCursor(false);
        placeCursor();
        // Shades the whole board first; take() then lights the gems the power would hit.
        for (auto& c : cells) {
            c->out();
            c->set_shadow(true);
        }
        if (Cell* c = level->at(cursorX, cursorY)) c->over();
        std::vector<rt::Ref<Cell>> targets;
        rt::String kind = powerSelect >= 0 && size_t(powerSelect) < hero->powers.size() ? hero->powers[size_t(powerSelect)]->kind : rt::String("");
        // Squares outside the grid are skipped, so an area at the edge is smaller: vadid covers
        // nine gems in the middle of the board but four with the cursor in a corner, while deza
        // takes the full row of eight.
        auto take = [&](int32_t x, int32_t y) {
            if (Cell* c = level->at(x, y)) {
                c->over();
                c->set_shadow(false);
                targets.push_back(rt::Ref<Cell>(c));
            }
        };
        if (kind == "deza") {
            for (int32_t x = 0; x < Level::W; x++) take(x, cursorY);
        } else if (kind == "vadid") {
            for (int32_t x = cursorX - 1; x <= cursorX + 1; x++)
                for (int32_t y = cursorY - 1; y <= cursorY + 1; y++) take(x, y);
        }
        // A finished touch stands in for confirm. It is cleared here so that it fires one power
        // and not the next one aimed.
        if (k.confirm || powerTouchDone) {
            powerTouchDone = false;
            cursor->set_visible(false);
            useSetPower(targets);
        }
    }
}

// The first four cell types double as indexes of the mana counters. Gold goes to the player's
// purse at 3 per gem, so 4 gems give 12, whichever side made the run; other types add nothing
// here.
void VikingQuest::collect(QuestSide* side, CellType t, int32_t n) {
    int32_t i = int32_t(t);
    if (i <= 3) {
        auto& c = side->gems[size_t(i)];
        c->set_value(c->value + n);
        c->playFx(2.0);
    } else if (t == CellType::Gold) {
        game->state->gold += 3 * n;
    }
    bool locked = (side == mob.get() && powerLockMob) || (side == hero.get() && powerLockHero);
    // Runs after the counters change, so new gems can light up a power at once; a locked side
    // stays inactive however much it holds.
    for (auto& p : side->powers)
        if (locked) p->set_active(false); else p->refresh(side->gems);
}

// The number climbs while its speed falls from 0.3 to below 0.1, about 27 steps at dt 1, and then
// fades out over about ten more. `onFaded` runs once, after the number is removed; it does not run
// if the window's queue is cleared first.
void VikingQuest::floatNumber(int32_t amount, double x, double y, double r, double g, double b, rt::Callback<void()> onFaded) {
    auto num = rt::create<BigNumber>(amount, scene->arena);
    num->set_align(rt::String("center"));
    num->setPos(x, y);
    num->set_color(rt::create<h3d::Vector>(r, g, b, 1));
    auto speed = std::make_shared<double>(0.3);
    event->waitUntil([num, speed, onFaded](double dt) {
        if (*speed >= 0.1) {
            num->set_y(num->y - *speed);
            *speed *= std::pow(0.96, dt);
            return false;
        }
        *speed = 0;
        num->alpha -= 0.1 * dt;
        if (num->alpha > 0) return false;
        num->remove();
        if (onFaded) onFaded();
        return true;
    });
}

// Damage to the hero is scaled by damageFactor() and rounded up, so 5 at a factor of 1.5 costs 8;
// the opponent takes the plain amount. Reaching 0 does not end the battle here: nextPlayer() finds
// that out.
void VikingQuest::doDamage(QuestSide* side, int32_t amount) {
    bool isHero = side == hero.get();
    if (isHero) amount = rt::clampToInt(std::ceil(amount * damageFactor()));
    rt::Ref<Fighter> f = side->fighters[0];
    f->anim->set_colorAdd(rt::create<h3d::Vector>(1, 0, 0, 0));
    game->event->wait(0.1, [f] { f->anim->set_colorAdd(nullptr); });
    if (isHero) {
        auto loader = hxd::Res::get_loader();
        rt::String s("sfxBank/fight/hero_hurt.wav");
        if (kit::onSound) kit::onSound("sfxBank/fight/hero_hurt.wav");
        if (loader && loader->exists(s)) Sfx::play(loader->loadCache<hxd::res::Sound>(s), game->hero.get());
    } else {
        kit::sound("sfxBank/vq/hit_viking.ogg");
    }
    // Life stops at 0, though the floating number below still shows the full damage.
    side->life = std::max(0, side->life - amount);
    side->lifeBar->set_value(double(side->life) / side->maxLife);
    side->lifeBar->set_text(kit::str(side->life));
    f->play(rt::String("hurt"));
    double x0 = f->x, s = isHero ? -1 : 1;
    auto phase = std::make_shared<double>(0);
    game->event->waitUntil([f, x0, s, phase](double dt) {
        // Half a sine wave pushes the fighter up to 12 pixels away, the hero to the left and the
        // opponent to the right, and back in about 16 steps at dt 1. The exact start is then
        // restored, so rounding leaves no drift.
        if (*phase <= M_PI) {
            f->set_x(x0 + std::sin(*phase) * 12 * s);
            *phase += 0.2 * dt;
            return false;
        }
        f->set_x(x0);
        f->play(rt::String("stance"), 0.25 + hxd::Math::random() * 0.02, true);
        return true;
    });
    floatNumber(amount, f->x, f->y - 20, 1, 72.0 / 255, 0);
}

// The meteor starts 32 pixels left of and 64 above the target and flies straight at it, so the
// angle is about 63 degrees and the fall takes about 24 steps at dt 1. The hit comes once it has
// passed the target's y, not at the call.
void VikingQuest::meteor(QuestSide* target, int32_t damage) {
    rt::Ref<Fighter> f = target->fighters[0];
    auto sheet = resTile("past/fx/hybridMeteor.png");
    auto m = rt::create<h2d::Anim>(splitFrames(sheet->sub(0, 32, 192, 32), 4, -32, -16), 20.0, scene->arena);
    m->setPos(f->x - 32, f->y - 64);
    double angle = std::atan2(f->y - m->y, f->x - m->x);
    m->set_rotation(angle);
    rt::Ref<QuestSide> side(target);
    rt::Ref<VikingQuest> self(this);
    event->waitUntil([self, m, f, side, damage, angle, sheet](double dt) {
        if (m->y <= f->y) {
            m->setPos(m->x + std::cos(angle) * 3 * dt, m->y + std::sin(angle) * 3 * dt);
            return false;
        }
        m->set_y(f->y);
        // A shield takes the whole hit, whatever the damage, and is used up by it.
        if (f->hasShield)
            f->removeShield();
        else
            self->doDamage(side.get(), damage);
        self->scene->shakeArena();
        auto boom = rt::create<h2d::Anim>(splitFrames(sheet->sub(0, 128, 160, 32), 5, -16, -32), 15.0, self->scene->arena);
        boom->loop = false;
        boom->setPos(f->x, f->y);
        // A plain pointer, because a counted reference stored in the animation's own callback
        // would keep the animation alive.
        h2d::Anim* b = boom.get();
        boom->onAnimEnd = [b] { b->remove(); };
        kit::sound("sfxBank/vq/vadid_meteor.wav");
        Fighter& o = *self->mob->fighters[0];
        self->burst(0xFF3000, 50, o.x, o.y - 10, 3, nullptr, o.y);
        m->remove();
        return true;
    });
}

void VikingQuest::healing(QuestSide* side, int32_t amount) {
    rt::Ref<VikingQuest> self(this);
    rt::Ref<QuestSide> s(side);
    game->event->waitUntil([self, s, amount](double) {
        VikingQuest& w = *self;
        // Waits until no counted action is running and then claims the count itself, so several
        // heals play one after another. The count is given back when the floating number has
        // faded.
        if (w.runningAction > 0) return false;
        w.runningAction++;
        if (w.closedDown) return true;
        rt::Ref<Fighter> f = s->fighters[0];
        auto sheet = resTile("ui/pquest/gemSparkles.png");
        std::vector<rt::Ref<h2d::Tile>> fr;
        for (int i = 0; i < 4; i++) fr.push_back(sheet->sub(5 * i, 10, 5, 5));
        for (int i = 0; i < 12; i++)
            w.event->wait(hxd::Math::random() * 0.5, [self, f, fr] {
                auto a = rt::create<h2d::Anim>(fr, 15.0, self->scene->arena);
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                int dy = int(hxd::Math::random() * 10);
                double dx = hxd::Math::srand(8);
                a->setPos(f->x - 2 + dx, f->y - 4 - dy);
                double rise = hxd::Math::random() * 0.3 + 0.05;
                auto left = std::make_shared<double>(hxd::Math::random() * 40 + 40);
                // Each sparkle rises for 40 to 80 units of dt at full strength and then fades over
                // about 20 more before it is removed.
                self->event->waitUntil([a, rise, left](double dt) {
                    a->set_y(a->y - rise * dt);
                    *left -= dt;
                    if (*left < 0) a->alpha -= 0.05 * dt;
                    if (a->alpha > 0) return false;
                    a->remove();
                    return true;
                });
            });
        kit::sound("sfxBank/heal.ogg");
        w.event->wait(0.5, [self, s, f, amount] {
            // Life is capped at the maximum, but the number shows the whole amount: healing 10 at
            // 70 of 76 gives 76 and still floats 10.
            s->life = std::min(s->maxLife, s->life + amount);
            s->lifeBar->set_value(double(s->life) / s->maxLife);
            s->lifeBar->set_text(kit::str(s->life));
            self->floatNumber(amount, f->x, f->y - 20, 2.0 / 3, 1, 0, [self] { self->runningAction--; });
        });
        return true;
    });
}

// `colour` must be an index of the side's gem counters, 0 to 3. Just the counter changes; which
// powers are active is worked out at the next refresh().
void VikingQuest::setMana(QuestSide* side, int32_t colour, int32_t value) { side->gems[size_t(colour)]->set_value(value); }

}  // namespace ui::vq
