// The card duel's player input: the pad and keys every frame of the player's turn, the cards'
// touch events in the tap-and-swipe and drag-and-drop styles, and the quit question. Every action
// that animates locks the input; its continuation unlocks it or ends the turn.
#include <cmath>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/Texts.h"
#include "logic/Logic.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
#include "rt/Array.h"

namespace logic::cg {

namespace card_input_detail {
namespace {

// The sounds here go through playIfPresent, like those in the Player code.
void play(const char* path) { Sfx::playIfPresent(rt::String(path)); }

// A setting counts as on only if it holds true: with no GameProps::Props or no "gameplayOptions"
// group the answer is false.
bool option(const char* name) {
    if (!GameProps::Props) return false;
    rt::Value opts = GameProps::Props->get(rt::String("gameplayOptions"));
    return !opts.isNull() && rt::getField(opts, rt::String(name)).isTrue();
}

}  // namespace
}  // namespace card_input_detail

// Needs the platform flag, an input object in touch mode and the player's own setting. Drag and
// drop builds on this test, so it is off whenever touch control is off.
bool CardGame::touchControl() const {
    return Game::TOUCH && game->input && game->input->useTouch && card_input_detail::option("cardGameTouch");
}

bool CardGame::dragAndDrop() const { return touchControl() && card_input_detail::option("cardGameWithDragDrop"); }

bool CardGame::get_isCardInHand() const { return !isCardSetDiscard && !board->active; }

// Rows are indexed first and columns second, with column 0 as the front. Without a cursor this
// falls back to row 0.
Player::Row& CardGame::currentRow() { return hero->board[size_t(board->cursor ? board->cursor->y : 0)]; }

// ---- continuations ----

void CardGame::showArrowsFor(Card* c) {
    // show comes first because it sets the card that set_canBePlayed tints; the other way round,
    // the tint would go to the card shown before. A card is playable when the gold covers its cost
    // and the hero's side has a free slot.
    cardUI->show(c);
    cardUI->setSellValue(Player::saleValue(c->get_cost()));
    cardUI->set_canBePlayed(hero->canPlay(*c) && Board::hasFreeSlot(hero->board));
}

// Common last step of a sale and of a placement, run after Player has emptied the hand slot.
// nextCard then selects a remaining card, or returns null when the hand is empty.
void CardGame::handStep(bool touch) {
    currCard = rt::Ref<Card>(hero->nextCard());
    if (touch && currCard && Game::TOUCH) showArrowsFor(currCard.get());
    // With an empty hand the battle state starts and lockKeys stays set, so the input remains
    // closed after the hero's last card.
    if (hero->checkTurnEnd())
        set_state(State::battle(hero.get(), ia.get()));
    else
        lockKeys = false;
}

// The card is still currCard, so it can be chosen again at once. With touch its arrows reopen;
// with the pad they wait for confirm.
void CardGame::backToHand(bool touch) {
    board->set_card(nullptr);
    if (touch && currCard) showArrowsFor(currCard.get());
    lockKeys = false;
}

void CardGame::rowChangeDone() {
    board->showUI(hero->board);
    lockKeys = false;
}

// Second half of playing a card from the hand: it slides to the default slot, and the input opens
// when it arrives. The card is not in hero->board yet; activeCard writes it there.
void CardGame::enterPlacing() {
    board->set_card(currCard.get());
    auto p = board->getDefaultPos(*hero).value_or(Point{});
    // slotPosition subtracts the x offset, so larger offsets lie further left, away from the
    // middle: an x offset of 1 gives -0.67 - 1 = -1.67.
    auto s = slotPosition(p);
    rt::Ref<CardGame> self(this);
    currCard->moveTo(s.x, s.y, 0.1, std::nullopt, 0.25, [self] { self->rowChangeDone(); });
}

// Runs after the swap animation, which moves the cards but not the row's entries. The other card
// takes the front entry and the back one is cleared, because the card being placed is entered only
// by activeCard.
void CardGame::movedBack(Card* placed, Card* other) {
    (void)placed;
    auto& row = currentRow();
    row[0] = rt::Ref<Card>(other);
    row[1] = nullptr;
    board->cursor->x = 1;
    rowChangeDone();
}

// Mirror of movedBack: the other card is now at the back, and the cursor stands on the cleared
// front entry.
void CardGame::movedFront(Card* placed, Card* other) {
    (void)placed;
    auto& row = currentRow();
    row[1] = rt::Ref<Card>(other);
    row[0] = nullptr;
    board->cursor->x = 0;
    rowChangeDone();
}

// Fixes the card in the slot under the cursor. The lock holds from here until handStep, so a
// second confirm cannot pay for the card twice.
void CardGame::activateCurrentCard() {
    card_input_detail::play("sfxBank/cards/move.ogg");
    lockKeys = true;
    board->hideUI();
    currCard->resetCardCallb();
    rt::Ref<CardGame> self(this);
    auto cur = board->cursor.value_or(Point{});
    hero->activeCard(currCard.get(), int32_t(cur.x), int32_t(cur.y), [self] {
        self->board->set_card(nullptr);
        self->handStep(true);
    });
}

// Callers set lockKeys before asking. "No" releases it, while "yes" leaves it set and calls onEnd
// with false, a duel not won. If the text group is missing, the question reads "?".
void CardGame::askQuit() {
    rt::Value group = Texts::DATA ? Texts::DATA->get(rt::String("cards")) : rt::Value();
    rt::String text = group.isObject() ? rt::get(group, rt::String("leave")).toString() : rt::String("?");
    rt::Ref<CardGame> self(this);
    game->logic->ask(text, [self](bool yes) {
        if (yes)
            self->onEnd(false);
        else
            self->lockKeys = false;
    });
}

// Down means a higher row index, up to 2. From row 0, for example, moving down is refused when
// rows 1 and 2 are both full, while one open row among them is enough to allow it.
bool CardGame::canMoveRow(bool down) const {
    int32_t r = int32_t(board->cursor ? board->cursor->y : 0);
    int32_t s = down ? 1 : -1;
    return r != (down ? 2 : 0) && !(Board::isFullRow(hero->board, r + s) && Board::isFullRow(hero->board, r + 2 * s));
}

// Callers check canMoveRow first. Input stays locked during the slide, and rowChangeDone brings
// back the board's UI and unlocks.
void CardGame::moveCursor(bool down) {
    lockKeys = true;
    card_input_detail::play("sfxBank/cards/move.ogg");
    board->hideUI();
    board->backToFront(*hero, nullptr);
    Point p = down ? board->nextPos(*hero) : board->prevPos(*hero);
    auto s = slotPosition(p);
    rt::Ref<CardGame> self(this);
    currCard->moveTo(s.x, s.y, 0.25, std::nullopt, 0.25, [self] { self->rowChangeDone(); });
}

// ---- pad and keys ----

void CardGame::checkKeys() {
    namespace ci = card_input_detail;
    auto& k = game->keys->pressed;
    // Tested before the lock, so a back request is answered even while an action is running. The
    // flag is cleared first, or the question would open again on the next call.
    if (backPressed) {
        ci::play("sfxBank/ui/cancel.wav");
        backPressed = false;
        lockKeys = true;
        askQuit();
        return;
    }
    if (lockKeys || !currCard) return;
    rt::Ref<CardGame> self(this);
    // The continuations below hold this reference, so they act on the card the action began with
    // even if currCard changes.
    rt::Ref<Card> cur = currCard;
    // While a card waits on the board, the pad moves it between slots, confirms it or takes it
    // back; the hand is out of reach until then.
    if (board->active) {
        auto& row = currentRow();
        bool front = board->cursor && board->cursor->x == 0;
        if (k.yAxis > 0 && canMoveRow(true)) {
            moveCursor(true);
        } else if (k.yAxis < 0 && canMoveRow(false)) {
            moveCursor(false);
        } else if (k.xAxis < 0 && front && row[1]) {
            // Left from the front slot with a card behind: the two trade places. With the back
            // slot empty, the same press reaches the last branch and returns the card to the hand.
            rt::Ref<Card> other = row[1];
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            hero->swapCard(cur.get(), other.get(), [self, cur, other] { self->movedBack(cur.get(), other.get()); });
        } else if (k.xAxis > 0 && !front && row[0]) {
            rt::Ref<Card> other = row[0];
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            hero->swapCard(cur.get(), other.get(), [self, cur, other] { self->movedFront(cur.get(), other.get()); });
        } else if (k.confirm && !cur->moving) {
            // Confirm counts once the card has come to rest, so it is not fixed in a slot it is
            // still sliding towards.
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            auto c = board->cursor.value_or(Point{});
            hero->activeCard(cur.get(), int32_t(c.x), int32_t(c.y), [self] {
                self->board->set_card(nullptr);
                // False keeps the arrows closed for the next card: with the pad, confirm opens
                // them.
                self->handStep(false);
            });
        } else if (k.cancel || k.attack || k.xAxis < 0) {
            // No gold has to be given back here, since the cost is taken in activeCard and not in
            // playCard.
            ci::play("sfxBank/cards/move.ogg");
            board->hideUI();
            lockKeys = true;
            hero->restoreCard(cur.get(), [self] { self->backToHand(false); });
            board->backToFront(*hero, nullptr);
        }
        return;
    }
    // With the arrows open, left sells, right plays, and confirm or cancel closes them. The return
    // keeps that same press from also changing the selection or opening the quit question.
    if (cardUI->active) {
        if (k.xAxis < 0) {
            lockKeys = true;
            cardUI->hide();
            hero->sellCard(cur.get(), [self] { self->handStep(false); });
        } else if (k.xAxis > 0) {
            // A card that cannot be played leaves the arrows open, so the player can still sell
            // it.
            if (cardUI->canBePlayed) {
                ci::play("sfxBank/cards/move.ogg");
                cardUI->hide();
                lockKeys = true;
                // For the hero, playCard runs its callback before it returns, so enterPlacing
                // starts within this call.
                hero->playCard(cur.get(), [self] { self->enterPlacing(); });
            }
        } else if (k.confirm) {
            ci::play("sfxBank/ui/confirm.wav");
            cardUI->hide();
        } else if (k.cancel || k.attack) {
            ci::play("sfxBank/ui/cancel.wav");
            cardUI->hide();
        }
        return;
    }
    cardUI->setSellValue(Player::saleValue(cur->get_cost()));
    if (k.yAxis > 0 || k.yAxis < 0) {
        ci::play("sfxBank/ui/cursor.wav");
        // Hand places are stacked upwards, so up takes the next place. The confirm test below
        // reads currCard and not cur, so it opens the arrows for the newly selected card.
        currCard = rt::Ref<Card>(k.yAxis > 0 ? hero->nextCard() : hero->prevCard());
        cardUI->hide();
    }
    if (k.confirm && currCard) {
        ci::play("sfxBank/ui/confirm.wav");
        showArrowsFor(currCard.get());
    }
    // Cancel leads to the quit question only from here, with no card on the board and no arrows
    // open; elsewhere it goes back one step.
    if (k.cancel || k.menu) {
        ci::play("sfxBank/ui/cancel.wav");
        backPressed = false;
        lockKeys = true;
        askQuit();
    }
}

// ---- touch ----

void CardGame::cardEvent(const TouchState& e) {
    // Touches during a locked action are dropped, not queued.
    if (!touchControl() || lockKeys || endGame) return;
    Point p{e.x, e.y};
    switch (e.kind) {
    case TouchState::Push: cardPushEvent(e.card, p); break;
    case TouchState::Release: cardReleaseEvent(e.card, p); break;
    case TouchState::Move: cardMoveEvent(e.card, p); break;
    }
}

void CardGame::cardPushEvent(Card* c, Point p) {
    // The card size is read from the board once and then serves as the unit for the swipe and drop
    // distances.
    if (!cardObjSize) cardObjSize = Point{board->dx, board->dy};
    if (dragAndDrop()) {
        // One card is dragged at a time, and it must already be the current one. Pushing another
        // card does nothing here; its release selects it in cardSelection.
        if (curCardMove || c != currCard.get()) return;
        curCardMove = currCard = rt::Ref<Card>(c);
        c->toZ(nullptr, 0.1);
        cardUI->hide();
        // hide calls over on the card it was showing, so out has to come after it.
        c->out();
        // Gives the card its look for the board without charging gold; no callback is needed, as
        // the finger moves the card.
        hero->playCard(c, nullptr);
    } else {
        cardStartTouchPos = p;
        // A swipe must cover more than a sixth of the card: with a width of 1.2, more than 0.2 to
        // the side. Shorter movements count as a tap.
        cardMoveDelta = Point{cardObjSize->x / 6, cardObjSize->y / 6};
    }
}

void CardGame::cardMoveEvent(Card* c, Point p) {
    if (!cardObjSize) cardObjSize = Point{board->dx, board->dy};
    double w = cardObjSize->x, h = cardObjSize->y;
    const auto& B = BOARD_POS_L;
    if (dragAndDrop()) {
        if (c != curCardMove.get()) return;
        // The drop area spans two columns to the left and three rows upwards, with half a card
        // around the slot centres. With w = 1, x runs from -2.17 to -0.17.
        bool over = B.x - 1.5 * w < p.x && p.x < B.x + 0.5 * w && B.y - 0.5 * h < p.y && p.y < B.y + 2.5 * h;
        board->set_card(over ? c : nullptr);
        // Pulling the card more than half its width left of the hand marks it for sale: with w =
        // 1, beyond x = -4.175.
        isCardSetDiscard = p.x < HAND_POS_L.x - 0.5 * w;
        if (board->active) {
            // The borders lie halfway between slot centres. With w = h = 1, the point (-1.5, 0) is
            // left of -1.17 and between -0.73 and 0.27, so it gives column 1, row 1.
            int32_t col = p.x > B.x - 0.5 * w ? 0 : 1;
            int32_t row = p.y > B.y + 1.5 * h ? 2 : p.y > B.y + 0.5 * h ? 1 : 0;
            // The returned position is not used; the call is made for its effect on the board, and
            // just when the slot differs from the cursor.
            if (!board->cursor || int32_t(board->cursor->x) != col || int32_t(board->cursor->y) != row) board->getPos(col, row);
        }
        c->moveTo(p.x, p.y, 0.1);
    } else if (cardStartTouchPos) {
        // Measured afresh from the starting point on each move, so a finger that returns there
        // cancels its swipe.
        cardHasMovedX = std::abs(p.x - cardStartTouchPos->x) > cardMoveDelta.x;
        cardHasMovedY = std::abs(p.y - cardStartTouchPos->y) > cardMoveDelta.y;
    }
}

void CardGame::cardReleaseEvent(Card* c, Point p) {
    // Drags do not set the swipe flags, so after cardDrop the release goes on to cardSelection,
    // which clears the drag state.
    if (dragAndDrop() && c == curCardMove.get()) cardDrop();
    if (get_cardHasMoved() && c == currCard.get())
        cardDisplaced(p);
    else
        cardSelection(c);
}

// Ends a drag with a sale, a placement or a return to the hand. The first two set a flag that
// keeps cardSelection from treating the same release as a tap.
void CardGame::cardDrop() {
    namespace ci = card_input_detail;
    rt::Ref<CardGame> self(this);
    rt::Ref<Card> cur = currCard;
    if (isCardSetDiscard) {
        lockKeys = true;
        cardUI->hide();
        cur->out();
        hero->sellCard(cur.get(), [self] { self->handStep(true); });
    } else if (board->active) {
        int32_t r = int32_t(board->cursor ? board->cursor->y : 0);
        auto& row = hero->board[size_t(r)];
        if (cardUI->canBePlayed && !Board::isFullRow(hero->board, r)) {
            // The row is not full, so an occupied front slot means the back one is free: the front
            // card is pushed back and the new card takes its place.
            if (board->cursor->x == 0 && row[0]) {
                rt::Ref<Card> front = row[0];
                auto s1 = slotPosition(board->getPos(1, r));
                lockKeys = true;
                // swapCard sends the other card to where this one stands, so this card is first
                // put on the back slot. After the call it is set directly on the front slot, and
                // just the other card is seen to slide.
                cur->set_x(s1.x), cur->set_y(s1.y);
                hero->swapCard(cur.get(), front.get(), [self, front, r] {
                    auto& rw = self->hero->board[size_t(r)];
                    rw[1] = front;
                    rw[0] = nullptr;
                    self->board->cursor->x = 0;
                    self->activateCurrentCard();
                });
                removeCardFromActive = true;
                auto s0 = slotPosition(board->getPos(0, r));
                cur->set_x(s0.x), cur->set_y(s0.y);
            } else {
                // A card dropped at the back of an empty row moves up to the front: column 1
                // becomes 0.
                if (board->cursor->x == 1 && !row[0]) board->cursor->x = 0;
                auto s = slotPosition(board->getPos(int32_t(board->cursor->x), r));
                lockKeys = true;
                cur->moveTo(s.x, s.y, 0.1, std::nullopt, 0.25, [self] { self->activateCurrentCard(); });
                removeCardFromActive = true;
            }
        } else {
            // Too expensive or a full row: with the board cleared, the test below takes the card
            // back to the hand, as it does for a drop outside the board.
            board->set_card(nullptr);
        }
    }
    if (!isCardSetDiscard && !board->active) {
        ci::play("sfxBank/cards/move.ogg");
        lockKeys = true;
        board->hideUI();
        hero->restoreCard(cur.get(), [self] { self->backToHand(true); });
    }
    board->backToFront(*hero, nullptr);
}

void CardGame::cardDisplaced(Point p) {
    namespace ci = card_input_detail;
    // Without a recorded start both distances are 0, and none of the branches below acts.
    double dx = p.x - cardStartTouchPos.value_or(p).x, dy = p.y - cardStartTouchPos.value_or(p).y;
    rt::Ref<CardGame> self(this);
    rt::Ref<Card> cur = currCard;
    if (!board->active) {
        // In the hand a swipe does what the arrows show: left sells, right plays. It needs the
        // arrows to be open, and vertical movement has no effect.
        if (cardUI->active && cardHasMovedX) {
            if (dx < 0) {
                lockKeys = true;
                cardUI->hide();
                cur->out();
                hero->sellCard(cur.get(), [self] { self->handStep(true); });
            } else if (dx > 0 && cardUI->canBePlayed) {
                ci::play("sfxBank/cards/move.ogg");
                cardUI->hide();
                cur->out();
                lockKeys = true;
                hero->playCard(cur.get(), [self] { self->enterPlacing(); });
            }
        }
    } else if (cardHasMovedY) {
        // On the board the vertical direction is tested first, so a diagonal swipe that passes
        // both thresholds counts as a change of row.
        if (dy > 0 && canMoveRow(true))
            moveCursor(true);
        else if (dy < 0 && canMoveRow(false))
            moveCursor(false);
    } else if (cardHasMovedX) {
        auto& row = currentRow();
        bool front = board->cursor && board->cursor->x == 0;
        if (dx < 0 && front && row[1]) {
            rt::Ref<Card> other = row[1];
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            hero->swapCard(cur.get(), other.get(), [self, cur, other] { self->movedBack(cur.get(), other.get()); });
        } else if (dx < 0) {
            // Reached from the back column, or from the front one when there is no card behind to
            // trade with: the card returns to the hand.
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            hero->restoreCard(cur.get(), [self] { self->backToHand(true); });
            board->backToFront(*hero, nullptr);
        } else if (dx > 0 && !front && row[0]) {
            rt::Ref<Card> other = row[0];
            ci::play("sfxBank/cards/move.ogg");
            lockKeys = true;
            board->hideUI();
            hero->swapCard(cur.get(), other.get(), [self, cur, other] { self->movedFront(cur.get(), other.get()); });
        }
    }
    cardStartTouchPos = std::nullopt;
    cardHasMovedX = cardHasMovedY = false;
}

// Handles taps and also finishes each drag. A drop that has already sold or placed its card passes
// through just to have its state cleared.
void CardGame::cardSelection(Card* c) {
    if (removeCardFromActive) board->set_card(nullptr);
    if (board->active) {
        // Tapping the waiting card confirms its slot, once it has stopped moving.
        if (c == currCard.get() && !c->moving) activateCurrentCard();
    } else if (!removeCardFromActive && !isCardSetDiscard) {
        card_input_detail::play("sfxBank/ui/cursor.wav");
        cardUI->hide();
        if (currCard) currCard->out();
        currCard = rt::Ref<Card>(c);
        // Sets the hero's handId, which sellCard, activeCard and restoreCard later use to find the
        // card's place in the hand.
        hero->selectCard(c);
        showArrowsFor(c);
    }
    curCardMove = nullptr;
    cardHasMovedX = cardHasMovedY = false;
    cardStartTouchPos = std::nullopt;
    // Cleared last, because the tests above depend on both flags.
    removeCardFromActive = isCardSetDiscard = false;
}

}  // namespace logic::cg
