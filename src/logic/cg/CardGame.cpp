/*
 * Runs a duel as a chain of states on top of the normal game. Starting it saves what it is about
 * to change (time, view, deform amount), builds its own scene and enters the first state. Entering
 * a state does that state's work, mostly through delayed steps, and the last of these enters the
 * next: a player's turn leads to a battle, and the battle to the other side's turn or to the end.
 * Since delayed steps can come due after the duel is over, they test endGame before acting.
 * Finishing releases the cards, puts the saved things back and then reports the result.
 */
#include "logic/cg/CardGame.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Interactive.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/SceneEvents.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardUI.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "rt/Reflect.h"
#include "game/Texts.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace logic::cg {

QV_REFLECT(logic::cg::CardGame, "logic.cg.CardGame") {
    b.field("endGame", &CardGame::endGame);
    b.field("lockKeys", &CardGame::lockKeys);
}

namespace card_game_detail {
namespace {

// Null when the current level is not a 3D one, so callers must test it.
map::ZLevel3d* level3d(Game& g) { return dynamic_cast<map::ZLevel3d*>(g.level.get()); }

}  // namespace
}  // namespace card_game_detail

CardGame::CardGame() = default;
// A duel dropped unfinished (its game disposed, back to the title) leaves no current duel behind.
CardGame::~CardGame() {
    // A later duel may already be the current one, and it must not be cleared.
    if (current == this) current = nullptr;
}

// Gives the field of view and the height the camera looks at. A ratio of exactly NARROW counts as
// wide.
std::pair<double, double> CardGame::cameraFor(double ratio) { return ratio < NARROW ? std::pair{34.0, -0.2} : std::pair{32.0, 0.1}; }

void CardGame::construct(const rt::String& deck, rt::Callback<void(bool)> done) {
    namespace cd = card_game_detail;
    removeCardFromActive = isCardSetDiscard = backPressed = endGame = false;
    game = Game::inst.get();
    Game& g = *game;
    // Saved before the next line overwrites it; finish puts it back.
    keptTime = g.state->currentTime;
    g.state->currentTime = 2;
    if (g.logic)
        g.logic->playMusic(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("music/theme/cardgame.ogg")));
    if (g.ui) g.ui->showStatus(false);
    cardMoveDelta = Point{1.0, 1.0};
    Sfx::playIfPresent(rt::String("sfxBank/cards/shuffle.ogg"));
    // Keys stay locked until the hero's first cards are drawn.
    lockKeys = true;
    if (auto* l3 = cd::level3d(g); l3 && l3->deform) {
        // Recorded separately so that finish writes the amount back only if it was changed here.
        keptDeform = true;
        keptAmount = l3->deform->amount;
        l3->deform->amount = 0;
    }
    completion = std::move(done);
    // The duel stores this function itself, so a counted reference in it would keep the duel alive
    // for good.
    CardGame* raw = this;  // the duel calls its own end
    onEnd = [raw](bool won) { raw->finish(won); };
    current = this;
    // Must come before the first state, which already needs the board to set its two sides.
    init();
    set_state(State::start(deck));
    rt::Ref<CardGame> self(this);
    // This callback holds the duel and drives it each frame. Once endGame is set it returns true,
    // and its hold on the duel ends.
    g.event->waitUntil([self](double dt) {
        if (self->endGame) return true;
        self->update(dt);
        return false;
    }, false);
}

void CardGame::init() {
    Game& g = *game;
    if (g.env) g.env->goto_(rt::String("Cardgame"), 0.5);
    s3d = rt::create<h3d::scene::Scene>();
    // Taken before the new view replaces it, since finish needs it to return to the game.
    oldView = g.view;
    g.set_view(rt::create<SceneView>(hxd::IRef<hxd::AppScene>(s3d.get())));
    if (g.sevents) g.sevents->addScene(s3d.get());
    if (g.input) g.input->bringToFront();
    // Both locks stay on for the whole duel and are undone in finish.
    if (g.scroll) g.scroll->lock = true;
    if (g.ui) g.ui->lockEntities = true;
    auto composite = rt::create<map::fx::Composite>();
    composite->cardGame = true;
    s3d->set_renderer(composite);
    composite->light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(-0.5, 0.5, -0.7), s3d);
    updateCam();
    if (Game::TOUCH && g.input) g.input->setInputState(InputState::FULLTOUCH);
    bg = rt::create<Sprite3d>(ent::fx::modelKind("cardgame/boardtest.FBX"));
    if (bg->obj) {
        bg->obj->remove();
        s3d->addChild(bg->obj);
        bg->obj->set_z(0);
    }
    cardUI = rt::create<CardUI>();
    cardUI->hide();
    board = rt::create<Board>();
    board->hideUI();
    if (g.ui && g.ui->s2d) {
        auto tile = ui::resTile("ui/HUDsheet.png")->sub(388, 102, 10, 15);
        back = rt::create<h2d::Bitmap>(tile, g.ui->s2d);
        back->set_x(10);
        back->set_y(15);
        auto area = rt::create<h2d::Interactive>(10.0, 15.0, back);
        CardGame* self = this;  // the button goes with the duel
        area->onPush = [self](rt::Ref<hxd::Event> e) {
            // A press while keys are locked is dropped, not kept for later.
            if (self->lockKeys) return;
            // Reacts to a real finger and once per touch: a repeated push by the finger already
            // held does nothing until its release.
            if (e->fingerId != -1 && e->fingerId != self->backTouchId) {
                self->backTouchId = e->fingerId;
                self->backPressed = true;
            }
        };
        area->onRelease = [self](rt::Ref<hxd::Event> e) {
            if (e->fingerId == self->backTouchId) self->backTouchId = -1;
        };
        // The duel's view was made with the 3D scene alone, so the interface scene is added as a
        // further pass. finish removes it again.
        g.view->addPass(hxd::IRef<hxd::AppScene>(g.ui->s2d.get()));
    }
}

// Called every frame, so the camera follows a change of window size. A height of 0 falls back to
// the NARROW ratio and avoids a division by zero.
void CardGame::updateCam() {
    int w = Game::screenWidth(), h = Game::screenHeight();
    double ratio = h > 0 ? double(w) / double(h) : NARROW;
    auto [fov, ty] = cameraFor(ratio);
    auto& cam = *s3d->camera;
    cam.fovY = fov;
    cam.target->set(-0.025, ty, 0);
    cam.pos->set(-0.025, 3.6, 12.5);
    cam.zNear = 2;
    cam.zFar = 100;
    cam.screenRatio = ratio;
    cam.update();
}

const State& CardGame::set_state(const State& s) {
    // Entering the state already held does nothing, so its steps are not scheduled twice.
    if (s.same(state)) return state;
    // Stored before the work below, because Start enters Hero from inside this call and the
    // delayed steps compare against this field.
    state = s;
    Game& g = *game;
    rt::Ref<CardGame> self(this);
    showTurnTip(s.tag == State::Hero);
    switch (s.tag) {
    case State::Start:
        hero = rt::create<Player>(this, true);
        hero->setDeck();
        ia = rt::create<Player>(this, false);
        ia->setDeck(s.deck);
        board->left = hero.get();
        board->right = ia.get();
        set_state(State::hero());
        break;
    case State::Hero:
        lockKeys = true;
        g.event->wait(1, [self] {
            // A second has passed since this was queued, so the turn may have changed or the duel
            // ended.
            if (self->state.tag != State::Hero || self->endGame) return;
            auto& h = *self->hero;
            // Gold stops at 99: 98 becomes 99, and 99 stays.
            if (h.gold <= 98) h.set_gold(h.gold + 1);
            // The hero's cards keep this function and the duel keeps the hero, so a plain pointer
            // avoids a circle of references.
            CardGame* cg = self.get();
            h.fillHand([cg](const TouchState& e) { cg->cardEvent(e); }, [self] {
                self->game->event->wait(0.25, [self] {
                    if (self->state.tag != State::Hero || self->endGame) return;
                    self->currCard = rt::Ref<Card>(self->hero->nextCard());
                    // A turn that drew nothing goes straight to the battle.
                    if (self->hero->checkTurnEnd()) {
                        self->set_state(State::battle(self->hero.get(), self->ia.get()));
                        return;
                    }
                    if (self->touchControl() && self->currCard) self->showArrowsFor(self->currCard.get());
                    // Released last, after the draw, the choice of card and the check for an empty
                    // turn.
                    self->lockKeys = false;
                }, false);
            });
        }, false);
        break;
    case State::IA:
        lockKeys = true;
        g.event->wait(1, [self] {
            if (self->state.tag != State::IA || self->endGame) return;
            auto& a = *self->ia;
            if (a.gold <= 98) a.set_gold(a.gold + 1);
            // The computer's cards get no pointer callback, so touching them has no effect on the
            // duel.
            a.fillHand(nullptr, [self] {
                self->game->event->wait(0.25, [self] {
                    if (self->state.tag != State::IA || self->endGame) return;
                    self->currCard = rt::Ref<Card>(self->ia->nextCard());
                    self->iaTurn();
                }, false);
            });
        }, false);
        break;
    case State::Battle: {
        lockKeys = true;
        if (currCard) currCard->out();
        // The state passed in may be a temporary, so both sides are held by reference for the
        // delayed step.
        rt::Ref<Player> att(s.attacker), def(s.defender);
        g.event->wait(0.5, [self, att, def] {
            if (self->endGame) return;
            self->board->resolve(*att, *def, [self, att, def] {
                if (self->endGame) return;
                // Only the defender's life is tested. If it is above 0 the turn goes to the
                // defender: after an attack by the computer the hero plays, and the other way
                // round.
                if (def->life > 0) {
                    self->set_state(att == self->ia ? State::hero() : State::ia());
                } else {
                    // The attacker has won, so the result is true just when that was the hero.
                    bool won = att == self->hero;
                    self->game->event->wait(1, [self, won] {
                        if (!self->endGame) self->set_state(State::end(won));
                    }, false);
                }
            });
        }, false);
        break;
    }
    case State::End: finish(s.won); break;
    }
    return state;
}

void CardGame::update(double dt) {
    updateCam();
    if (state.tag == State::Hero) {
        checkKeys();
        if (hero)
            for (auto& c : hero->hand)
                if (c) c->tintCost(!(hero->canPlay(*c) && Board::hasFreeSlot(hero->board)));
    }
    if (hero) hero->update(dt);
    if (ia) ia->update(dt);
    if (cardUI) cardUI->update(dt);
    if (board) board->update(dt);
}

void CardGame::showTurnTip(bool shown) {
    Game& g = *game;
    // Asking to hide it and having no interface to show it on end the same way: a shown tip is
    // removed.
    if (!shown || !g.ui || !g.ui->s2d) {
        if (turnTip) turnTip->remove();
        turnTip = nullptr;
        return;
    }
    // A tip already up is kept, so repeated calls do not stack plates.
    if (turnTip) return;
    rt::Value group = Texts::DATA ? Texts::DATA->get(rt::String("cards")) : rt::Value();
    rt::Value text = group.isObject() ? rt::get(group, rt::String("turn_tip")) : rt::Value();
    // Without a text for it, the tip is left out.
    if (!text.isString()) return;
    // In the band above the board, centred at the top of the screen: the board fills the screen's
    // height on a wide screen, so a line anywhere below its top edge stood over the cards' numbers
    // (the bottom row's and the hand's last). The small figures' face on a dark strip keeps it
    // within that band.
    auto plate = rt::create<h2d::Sprite>();
    g.ui->s2d->add(plate, 0);
    // Created before the text so that it lies behind it, but drawn after, because its width
    // depends on the measured text.
    auto strip = rt::create<h2d::Graphics>(plate);
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/mini.fnt"))->toFont();
    auto t = g.ui->getText(text.asString(), plate, font);
    t->set_textColor(0xF4E6C4);
    t->setPos(4, -1);
    // The text starts at x = 4, so 8 more leaves 4 at each end. A text 100 wide gives a strip of
    // 108, placed at (320 - 108) / 2 = 106 on an interface 320 wide.
    int w = int(t->get_textWidth()) + 8;
    strip->beginFill(0x000000, 0.6);
    strip->drawRect(0, 0, w, TIP_HEIGHT);
    strip->endFill();
    plate->setPos((int(g.ui->s2d->width) - w) >> 1, 0);
    turnTip = plate;
}

// Goes through the three hand places in random order, one step each, then starts the battle. A
// step ends by calling the next one, from inside the last animation of the card it handled.
void CardGame::iaTurn() {
    auto places = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1, 2});
    rt::Ref<CardGame> self(this);
    auto step = std::make_shared<std::function<void()>>();
    // The step refers to itself weakly, since a strong reference would form a circle. Between
    // steps, the pending callbacks hold the strong one and keep it alive.
    std::weak_ptr<std::function<void()>> weak = step;
    *step = [self, places, weak] {
        auto next = weak.lock();
        if (self->endGame) return;
        if (places->empty()) {
            self->set_state(State::battle(self->ia.get(), self->hero.get()));
            return;
        }
        self->game->event->wait(0.5, [self, places, next] {
            if (self->endGame) return;
            // With three places, a draw of 0.5 gives index 1, so place 1 is taken and 0 and 2
            // remain. The same draw then gives index 1 again, now place 2. The min keeps the index
            // inside the list should the draw reach 1.
            size_t i = size_t(std::min(int(hxd::Math::random() * double(places->size())), int(places->size()) - 1));
            int32_t place = (*places)[i];
            places->erase(places->begin() + std::ptrdiff_t(i));
            auto& a = *self->ia;
            rt::Ref<Card> c = a.hand[size_t(place)];
            // An empty hand place (both piles ran out) is skipped; the step still counts.
            if (!c) {
                (*next)();
                return;
            }
            a.set_handId(place);
            self->currCard = c;
            // A card that cannot be paid for or has no free slot is sold, so each card found is
            // either played or sold.
            if (Board::hasFreeSlot(a.board) && a.canPlay(*c)) {
                a.playCard(c.get(), [self, c, next] {
                    // The slot is chosen after playCard reports back, and the card flies to the
                    // board's origin plus the slot's offset.
                    Point p = self->board->definePos(*c, *self->ia, *self->hero);
                    c->moveTo(BOARD_POS_R.x + p.x, BOARD_POS_R.y + p.y, 0.1, 0.0, 0.2, [self, c, next] {
                        Sfx::playIfPresent(rt::String("sfxBank/cards/move.ogg"));
                        // Column and row are read from the board's cursor on arrival; without a
                        // cursor they default to 0, 0.
                        auto cur = self->board->cursor.value_or(Point{});
                        self->ia->activeCard(c.get(), int32_t(cur.x), int32_t(cur.y), [next] { (*next)(); });
                    });
                });
            } else {
                a.sellCard(c.get(), [next] { (*next)(); });
            }
        }, false);
    };
    (*step)();
}

void CardGame::finish(bool won) {
    // The end can be reached through the End state and through onEnd, so a second call must do
    // nothing.
    if (finished) return;
    finished = true;
    Game& g = *game;
    if (Game::TOUCH && g.input) g.input->rollbackInputState();
    // Stops the per-frame callback and turns the delayed steps still queued into no-ops.
    endGame = true;
    if (board) board->set_card(nullptr);
    currCard = nullptr;
    curCardMove = nullptr;
    if (hero) hero->releaseCards();
    if (ia) ia->releaseCards();
    if (g.ui) g.ui->showStatus(true);
    rt::Ref<CardGame> self(this);
    auto restore = [self, won] {
        namespace cd = card_game_detail;
        Game& g = *self->game;
        // Has to run while the duel's view is still set, before the old one returns below.
        if (g.view && g.ui && g.ui->s2d) g.view->removePass(hxd::IRef<hxd::AppScene>(g.ui->s2d.get()));
        if (self->s3d) {
            // The scene stops receiving events before it is disposed.
            if (g.sevents) g.sevents->removeScene(self->s3d.get());
            if (self->s3d->parent) self->s3d->remove();
            self->s3d->dispose();
        }
        if (self->back) self->back->remove();
        self->showTurnTip(false);
        if (self->keptDeform)
            if (auto* l3 = cd::level3d(g); l3 && l3->deform) l3->deform->amount = self->keptAmount;
        if (self->oldView) g.set_view(self->oldView);
        self->oldView = nullptr;
        if (g.ui) g.ui->lockEntities = false;
        if (g.scroll) g.scroll->lock = false;
        g.state->currentTime = self->keptTime;
        if (current == self.get()) current = nullptr;
        // Moved out first, so that it can be called once the duel's parts are gone and current is
        // clear. The caller may then start something new from it.
        auto done = std::move(self->completion);
        self->completion = nullptr;
        // The duel's parts go with it: the sides, their cards and the arrows.
        self->hero = self->ia = nullptr;
        self->board = nullptr;
        self->cardUI = nullptr;
        self->bg = nullptr;
        self->s3d = nullptr;
        if (done) done(won);
        self->lockKeys = false;
    };
    // With an environment, the restoring is passed along with the change to "dark"; without one it
    // runs at once.
    if (g.env)
        g.env->goto_(rt::String("dark"), 0.5, restore);
    else
        restore();
}

}  // namespace logic::cg
