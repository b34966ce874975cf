/*
 * Keeps one side of the duel: its life and gold, and its cards as they pass from deck to hand to
 * board to discard and back into the deck. The moves are animated, and the callbacks given to them
 * carry the turn forward, so the lists are often changed at the end of an animation and not at the
 * call. handId ties these steps together: selling and placing empty the hand slot it names, so it
 * must still point at the card when they finish. leftSide marks the hero and decides the
 * positions, the digits used and how cards are revealed.
 */
#include "logic/cg/Player.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "cdb/Parser.h"
#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Math.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace logic::cg {

QV_REFLECT(logic::cg::Player, "logic.cg.Player") {
    b.field("life", &Player::life);
    b.field("gold", &Player::gold);
    b.field("leftSide", &Player::leftSide);
}

namespace player_detail {
namespace {

h3d::mat::Material* firstMaterial(h3d::scene::Object* o) {
    if (!o) return nullptr;
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    o->getMaterials(mats);
    return mats.empty() ? nullptr : mats[0].get();
}

// Gives null when the object, its material or the shader is missing; showValue then skips that
// digit.
h3d::shader::UVDelta* deltaOf(h3d::scene::Object* o) {
    auto* m = firstMaterial(o);
    return m ? m->mainPass()->getShader<h3d::shader::UVDelta>() : nullptr;
}

rt::Ref<h3d::Vector> vec(const CardGame::Pos& p) { return rt::create<h3d::Vector>(p.x, p.y, p.z); }

}  // namespace
}  // namespace player_detail

Player::Player() = default;
Player::~Player() = default;

// The pile is filled with whole passes over the collection until it holds at least 10 cards, as in
// setDeck: 4 cards give 12, 10 give 10 and none gives 0.
int32_t Player::heroPileSize(int32_t collection) {
    if (collection <= 0) return 0;
    int32_t n = 0;
    while (n < 10) n += collection;
    return n;
}

// The order matters: lifeMax bounds set_life, and the digits need the shader from prepareDigit
// before set_life and set_gold can write to it.
void Player::construct(CardGame* c, bool left) {
    cg = c;
    leftSide = left;
    cardCount = 0;
    lifeMax = 20;
    game = Game::inst.get();
    for (const char* n : leftSide ? std::array<const char*, 4>{"life01", "life02", "gold01", "gold02"}
                                  : std::array<const char*, 4>{"life03", "life04", "gold03", "gold04"})
        prepareDigit(n);
    set_life(lifeMax);
    set_gold(0);
}

void Player::prepareDigit(const char* name) {
    if (!cg || !cg->bg || !cg->bg->obj) return;
    auto o = cg->bg->obj->getObjectByName(rt::String(name));
    auto* m = player_detail::firstMaterial(o.get());
    if (!m) return;
    if (auto t = Card::texture(rt::String("extra/font/cardValues.png"))) m->set_texture(t);
    auto* p = m->mainPass();
    while (auto* d = p->getShader<h3d::shader::UVDelta>()) p->removeShader(rt::Ref<hxsl::Shader>(d));
    p->addShader(rt::create<h3d::shader::UVDelta>(0.0, 0.0, 1.0, 1.0));
}

// 27 sets the offsets 0.2 and 0.7. Below 10 the first digit stands alone and the second is hidden.
// There is room for two digits, so values should stay at 99 or less.
void Player::showValue(const char* first, const char* second, int32_t v) {
    if (!cg || !cg->bg || !cg->bg->obj) return;
    auto a = cg->bg->obj->getObjectByName(rt::String(first));
    auto b = cg->bg->obj->getObjectByName(rt::String(second));
    std::string s = std::to_string(v);
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    if (auto* d = player_detail::deltaOf(a.get())) d->uvDelta->set((v < 10 ? v : digit(s[0])) / 10.0, 0, 0, 1);
    if (v > 9)
        if (auto* d = player_detail::deltaOf(b.get())) d->uvDelta->set(digit(s[1]) / 10.0, 0, 0, 1);
    if (b) b->set_visible(v > 9);
}

int32_t Player::set_life(double v) {
    // A life of 5 hit for 8 gives -3 and is stored as 0. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    life = std::clamp(rt::clampToInt(v), 0, std::max(lifeMax, 0));
    showValue(leftSide ? "life01" : "life03", leftSide ? "life02" : "life04", life);
    return life;
}

// Unlike life, gold is stored as given; the limits are up to the callers.
int32_t Player::set_gold(int32_t v) {
    gold = v;
    showValue(leftSide ? "gold01" : "gold03", leftSide ? "gold02" : "gold04", v);
    return v;
}

void Player::doDamage(int32_t amount) {
    // The sign is turned because showDamage takes losses as negative. The full amount is shown
    // even if less life is left.
    showDamage(-amount);
    set_life(double(life) - amount);
}

void Player::showDamage(int32_t amount) {
    auto* scene = dynamic_cast<h3d::scene::Scene*>(game->s3d.get());
    auto s = rt::create<Sprite3d>(ent::fx::modelKind("cardgame/damage.FBX"));
    if (!s->obj) return;
    s->obj->remove();
    if (scene) scene->addChild(s->obj);
    s->set_x(leftSide ? -2.0 : 2.0);
    s->set_y(-3.0);
    s->obj->set_z(0.05);
    s->obj->setScale(0.08);
    s->set_blendMode(Sprite::BlendMode::Alpha);
    auto tex = [](const char* p) { return Card::texture(rt::String(p)); };
    // Zero or less shows the damage picture, a positive amount the heal picture.
    if (auto* m = player_detail::firstMaterial(s->obj->getObjectByName(rt::String("FX")).get()))
        if (auto t = tex(amount <= 0 ? "cardgame/damage[ALPHA].png" : "cardgame/heal[ALPHA].png")) m->set_texture(t);
    if (auto* m = player_detail::firstMaterial(s->obj->getObjectByName(rt::String("Plane001")).get())) {
        if (auto t = tex("extra/font/cardValues.png")) m->set_texture(t);
        auto* p = m->mainPass();
        while (auto* d = p->getShader<h3d::shader::UVDelta>()) p->removeShader(rt::Ref<hxsl::Shader>(d));
        // The sign is dropped for the digit: -7 gives the offset 0.7.
        p->addShader(rt::create<h3d::shader::UVDelta>(std::abs(amount) / 10.0, 0.0, 1.0, 1.0));
    }
    Game* g = game;
    g->event->wait(0.5, [g, s] {
        // After the pause the figure fades by 0.05 per unit of dt, and returning true ends the
        // wait. The lambda's reference keeps the sprite alive until it is removed.
        g->event->waitUntil([s](double dt) {
            s->set_alpha(s->get_alpha() - 0.05 * dt);
            if (s->get_alpha() >= 0) return false;
            s->remove();
            return true;
        }, false);
    }, false);
}

// All hand cards are put out before the chosen one is raised, so no second card stays raised. The
// opponent's choice is stored but not shown.
void Player::set_handId(std::optional<int32_t> place) {
    for (auto& c : hand)
        if (c) c->out();
    if (place && leftSide && hand[size_t(*place)]) hand[size_t(*place)]->over(true);
    handId = place;
}

// A card that is not in the hand leaves the selection as it was.
void Player::selectCard(Card* c) {
    for (int32_t i = 0; i < 3; i++)
        if (c && hand[size_t(i)].get() == c) {
            set_handId(i);
            return;
        }
}

// Starts after the selected place and skips empty ones. With cards in places 0 and 2 and place 0
// selected, it passes 1 and picks 2. A lone card finds itself again, and an empty hand gives null
// with handId unchanged.
Card* Player::nextCard() {
    int32_t i = handId ? (*handId + 1) % 3 : 0;
    for (int k = 0; k < 3 && !hand[size_t(i)]; k++) i = (i + 1) % 3;
    if (hand[size_t(i)]) set_handId(i);
    return hand[size_t(i)].get();
}

Card* Player::prevCard() {
    int32_t i = handId ? (*handId == 0 ? 2 : *handId - 1) : 0;
    for (int k = 0; k < 3 && !hand[size_t(i)]; k++) i = i == 0 ? 2 : i - 1;
    if (hand[size_t(i)]) set_handId(i);
    return hand[size_t(i)].get();
}

bool Player::canPlay(const Card& c) const { return gold >= c.get_cost(); }

// A deck id takes cards and life from the data table; a null id builds the pile from the hero's
// collection and leaves lifeMax alone.
void Player::setDeck(const rt::String& id) {
    deck.clear();
    auto pos = getDeckPos();
    auto add = [&](const rt::String& cardId) { deck.push_back(rt::create<Card>(cardId, this, pos->x, pos->y, pos->z)); };
    if (!id.isNull()) {
        rt::Value row = Data::deck ? Data::deck->resolve(rt::Value(id), true) : rt::Value();
        rt::Value l = cdb::member(row, "life");
        if (!l.isNull()) {
            lifeMax = l.toInt();
            set_life(lifeMax);
        }
        if (auto list = cdb::member(row, "list").as<rt::Array>())
            for (auto& e : list->items) {
                // An entry without a card (a damaged row) adds nothing.
                rt::Value cid = cdb::member(e, "cardId");
                if (cid.isNull()) continue;
                // The reference may be a plain id or an already resolved row, whose own id is then
                // used.
                if (cid.isString())
                    add(cid.asString());
                else
                    add(cdb::member(cid, "id").toString());
            }
    } else if (game && game->state && !game->state->cards.empty()) {
        // An empty collection gives an empty pile rather than a loop that never ends.
        while (deck.size() < 10)
            for (auto& c : game->state->cards) add(c);
    }
    // Fixed here as the full size of the pile; deckSortZ compares the later piles with it.
    cardCount = int32_t(deck.size());
    shuffle();
}

void Player::shuffle() {
    Sfx::playIfPresent(rt::String("sfxBank/cards/shuffle.ogg"));
    auto copy = deck;
    deck.clear();
    while (!copy.empty()) {
        size_t i = size_t(hxd::Math::random() * double(copy.size()));
        // Keeps the index inside the list should the product come out equal to the size.
        if (i >= copy.size()) i = copy.size() - 1;
        deck.push_back(copy[i]);
        copy.erase(copy.begin() + std::ptrdiff_t(i));
    }
    deckSortZ();
}

// With 10 cards, 3 of them in the hand, a step is 0.02 and top is 0.14, so the pile sinks as cards
// leave it. The discard lies below the deck in the same stack.
void Player::deckSortZ() {
    // Also keeps the division below from running with a count of zero.
    if (cardCount <= 0) return;
    auto pos = getDeckPos();
    double step = 0.2 / cardCount;
    double top = 0.2 - step * (cardCount - int32_t(deck.size()) - int32_t(discard.size()));
    for (size_t i = 0; i < deck.size(); i++) deck[i]->obj->set_z(top + pos->z - step * double(i));
    for (size_t j = 0; j < discard.size(); j++) discard[j]->obj->set_z(top + pos->z - step * double(deck.size() + j));
    // Only the top of the stack shows: the cards under it would only cost draws.
    for (size_t i = 0; i < deck.size(); i++) deck[i]->set_visible(i == 0);
    for (size_t j = 0; j < discard.size(); j++) discard[j]->set_visible(deck.empty() && j == 0);
}

void Player::fillHand(std::function<void(const TouchState&)> handler, rt::Callback<void()> onDone) {
    for (auto& c : deck) c->reset();
    for (auto& c : hand)
        if (c) c->light(rt::String());
    // Counts the draws still under way; the last one to finish calls onDone.
    auto pending = rt::create<rt::Cell<int>>();
    rt::Ref<Player> self(this);
    int k = 0;
    for (int32_t place : {2, 1, 0}) {
        if (hand[size_t(place)]) continue;
        pending->value++;
        // k counts just the places being filled, so the draws start 0.2 apart without gaps for
        // cards already held.
        game->event->wait(k * 0.2, [self, place, handler, pending, onDone] {
            Sfx::playIfPresent(rt::String("sfxBank/cards/choose.ogg"));
            self->drawCard(place, handler, [pending, onDone] {
                if (--pending->value == 0 && onDone) onDone();
            });
        }, false);
        k++;
    }
    // With a full hand nothing is drawn, so the callback has to be made here or the caller would
    // wait for it in vain.
    if (k == 0 && onDone) onDone();
}

void Player::drawCard(int32_t place, std::function<void(const TouchState&)> handler, rt::Callback<void()> onEnd) {
    if (deck.empty()) {
        if (discard.empty()) {
            // Nothing left to draw: the place stays empty, but the callback still runs so that
            // fillHand's count reaches zero.
            if (onEnd) onEnd();
            return;
        }
        deck.insert(deck.end(), discard.begin(), discard.end());
        // Cleared before shuffle, because deckSortZ at its end counts both lists and would count
        // these cards twice.
        discard.clear();
        shuffle();
    }
    rt::Ref<Card> c = deck.front();
    deck.erase(deck.begin());
    if (!deck.empty()) deck.front()->set_visible(true);  // the next card is the stack's top
    c->set_visible(true);
    if (handler) c->cardEventCallb = handler;
    // The place is taken before the animation begins, so the hand already counts as filled.
    hand[size_t(place)] = c;
    auto hp = getHandPos();
    // Places are 1.8 apart, starting at -1.22: place 2 lies at 2.38.
    double hx = hp->x, hy = hp->y + 1.8 * place;
    if (leftSide) {
        // The hero's card turns over once it arrives and then settles. The opponent's card just
        // moves to its place; it is turned in playCard.
        c->moveTo(hx, hy, 0.5, 0.0, 0.25, [c, onEnd] {
            c->reverse([c, onEnd] { c->toZ(onEnd, 0.01); });
        });
    } else {
        c->moveTo(hx, hy, 0.01, 0.0, 0.25, onEnd);
    }
}

// Changes the card's look and takes neither gold nor the hand slot. For the hero the callback runs
// at once; for the opponent it follows after the card has risen and turned over.
void Player::playCard(Card* c, rt::Callback<void()> onEnd) {
    if (leftSide) c->light(rt::String("green"));
    c->showPart("slot_mana", false);
    c->showPart("Plane001", false);
    if (leftSide) {
        if (onEnd) onEnd();
        return;
    }
    rt::Ref<Card> card(c);
    c->toZ([card, onEnd] { card->reverse(onEnd); }, 0.5);
}

// Undoes playCard for the hero and slides the card to the place handId names. On the opponent's
// side it returns without running the callback.
void Player::restoreCard(Card* c, rt::Callback<void()> onEnd) {
    if (!leftSide) return;
    c->showPart("slot_mana", true);
    c->showPart("Plane001", true);
    auto hp = getHandPos();
    int32_t place = handId.value_or(0);
    c->moveTo(hp->x, hp->y + 1.8 * place, 0.2, std::nullopt, 0.25, onEnd);
}

// Does not check the price or the slot; the caller must have done so. Gold and board change at
// once, the hand after the short move.
void Player::activeCard(Card* c, int32_t column, int32_t row, rt::Callback<void()> onEnd) {
    set_gold(gold - c->get_cost());
    board[size_t(row)][size_t(column)] = rt::Ref<Card>(c);
    rt::Ref<Player> self(this);
    rt::Ref<Card> card(c);
    c->toZ([self, card, onEnd] {
        // Done before onEnd, because handStep reads the hand to pick the next card or end the
        // turn.
        self->hand[size_t(self->handId.value_or(0))] = nullptr;
        self->set_handId(std::nullopt);
        card->light(rt::String());
        if (onEnd) onEnd();
    }, 0.01);
}

void Player::sellCard(Card* c, rt::Callback<void()> onEnd) {
    // Whole-number division plus one: a cost of 7 brings 2 + 1 = 3 gold, and the total is capped
    // at 99.
    int32_t value = c->get_cost() / 3;
    set_gold(gold + value + 1);
    if (gold > 99) set_gold(99);
    c->light(rt::String());
    Sfx::playIfPresent(rt::String("sfxBank/cards/sell.ogg"));
    // With the sound above, this makes one sound for each gold piece, 0.2 apart.
    for (int32_t i = 1; i <= value; i++)
        game->event->wait(0.2 * i, [] { Sfx::playIfPresent(rt::String("sfxBank/cards/sell.ogg")); }, false);
    double outX = c->x + (leftSide ? -1.0 : 1.0);
    c->moveTo(outX, c->y, c->get_z(), 0.0, 0.001);
    // The sale ends with its fade: the slide alone would hold the turn for about a minute.
    rt::Ref<Player> self(this);
    rt::Ref<Card> card(c);
    game->event->waitUntil([self, card, onEnd](double dt) {
        card->set_alpha(card->get_alpha() - 0.1 * dt);
        if (card->get_alpha() > 0) return false;
        auto pos = self->getDeckPos();
        // The targets are set along with the position, so that the card has no distance left to
        // travel once it lies on the deck.
        card->tx = pos->x, card->ty = pos->y, card->tz = 0;
        card->set_x(pos->x);
        card->set_y(pos->y);
        card->obj->set_z(0);
        self->discard.push_back(card);
        card->reset();
        self->hand[size_t(self->handId.value_or(0))] = nullptr;
        self->set_handId(std::nullopt);
        self->deckSortZ();
        if (onEnd) onEnd();
        return true;
    }, false);
}

// Both positions are read before either card moves. The callback hangs on the first card's move,
// and the board's entries are left to the caller.
void Player::swapCard(Card* c, Card* other, rt::Callback<void()> onEnd) {
    double cx = c->x, cy = c->y, ox = other->x, oy = other->y;
    c->moveTo(ox, oy, c->get_z(), std::nullopt, 0.25, onEnd);
    other->moveTo(cx, cy, other->get_z());
}

// The slot is freed at once, while the card itself joins the discard only after its fall. No
// callback reports the end.
void Player::killCard(Card* c) {
    for (auto& row : board)
        for (auto& slot : row)
            if (slot.get() == c) {
                slot = nullptr;
                break;
            }
    rt::Ref<Player> self(this);
    rt::Ref<Card> card(c);
    struct Fall {
        double rx = 0, ry = 0, v = 0.05, t = 0;
    };
    // Shared, because the wait's function outlives this call and carries the values from one step
    // to the next.
    auto f = std::make_shared<Fall>();
    f->t = leftSide ? -0.05 : 0.05;
    bool left = leftSide;
    game->event->waitUntil([self, card, f, left](double dt) {
        card->obj->set_z(card->get_z() + 0.1 * dt);
        card->set_alpha(card->get_alpha() - 0.05 * dt);
        card->obj->setRotate(f->rx, f->ry, 0);
        if (card->sDamage && card->sDamage->obj) card->sDamage->obj->setRotate(f->rx, f->ry, 0);
        f->rx += -0.02 * dt;
        f->ry += f->t * dt;
        card->set_x(card->x + (left ? -f->v : f->v) * dt);
        // The power makes the slowing depend on the time passed and not on the number of steps:
        // one step of 2 and two steps of 1 both give 0.9025.
        f->v *= std::pow(0.95, dt);
        if (card->get_alpha() > 0) return false;
        auto pos = self->getDeckPos();
        card->tx = pos->x, card->ty = pos->y, card->tz = 0;
        card->set_x(pos->x);
        card->set_y(pos->y);
        card->obj->set_z(0);
        // Names the base class, so that its version runs and not one from Card.
        card->Sprite3d::set_rotation(-std::numbers::pi / 2);
        self->discard.push_back(card);
        // Comes after the card has joined the discard, since its height depends on the size of
        // both piles.
        self->deckSortZ();
        card->reset();
        return true;
    }, false);
}

// Selling and placing both empty a hand slot, so the turn ends when all three cards have been used
// one way or the other.
bool Player::checkTurnEnd() const { return !hand[0] && !hand[1] && !hand[2]; }

void Player::releaseCards() {
    auto release = [](const rt::Ref<Card>& c) {
        if (!c) return;
        c->releaseInteractive();
        c->remove();
        // The border is removed on its own, in addition to the card.
        if (c->border) c->border->remove();
    };
    for (auto& c : deck) release(c);
    for (auto& c : hand) release(c);
    for (auto& row : board)
        for (auto& c : row) release(c);
    for (auto& c : discard) release(c);
}

void Player::update(double) {
    for (auto& c : hand)
        if (c) c->update();
}

rt::Ref<h3d::Vector> Player::getDeckPos() const { return player_detail::vec(leftSide ? CardGame::DECK_POS_L : CardGame::DECK_POS_R); }
rt::Ref<h3d::Vector> Player::getHandPos() const { return player_detail::vec(leftSide ? CardGame::HAND_POS_L : CardGame::HAND_POS_R); }
rt::Ref<h3d::Vector> Player::getBoardPos() const { return player_detail::vec(leftSide ? CardGame::BOARD_POS_L : CardGame::BOARD_POS_R); }

}  // namespace logic::cg
