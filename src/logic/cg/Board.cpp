/*
 * Keeps the card board's rules: three rows per player, with column 0 in front and column 1 behind
 * it. The placement methods pick a slot and leave it in the shared cursor, which moveRow() and
 * showUI() read later. resolve() plays one player's attack as a chain of phases: range, melee,
 * heal, then gold. No phase blocks; each queues waits and card animations on the game's event and
 * starts the next from its completion callback. Slots in the players' boards can change before the
 * matching animation has ended.
 */
#include "logic/cg/Board.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "ent/Entity.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "logic/cg/Card.h"
#include "rt/Reflect.h"

namespace logic::cg {

QV_REFLECT(logic::cg::Board, "logic.cg.Board") {
    b.field("dx", &Board::dx);
    b.field("dy", &Board::dy);
    b.field("active", &Board::active);
}

namespace board_detail {
namespace {

// The values are compared directly with Card::type, so both must use the same numbers.
enum Ability { None = 0, Range = 1, Heal = 2, FirstStrike = 3, Trample = 4, Gems = 5 };

void play(const char* path) { Sfx::playIfPresent(rt::String(path)); }

void shake(Game* g) {
    if (g && g->scroll) g->scroll->shake(nullptr, 0.1, 0.3);
}

}  // namespace
}  // namespace board_detail

Board::Board() = default;
Board::~Board() = default;

void Board::construct() {
    game = Game::inst.get();
    dx = 1.22;
    dy = 1.8;
    active = false;
    ang = 0;
    // Entry i turns arrows[i]: up keeps the model's own heading, down is half a turn, left and
    // right are quarter turns.
    const double rot[4] = {0, std::numbers::pi, -std::numbers::pi / 2, std::numbers::pi / 2};
    rt::Ref<Sprite3d>* arrows[4] = {&arrowU, &arrowD, &arrowL, &arrowR};
    auto* scene = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
    for (int i = 0; i < 4; i++) {
        auto a = rt::create<Sprite3d>(ent::fx::modelKind("cardgame/arrow.FBX"));
        if (a->obj) {
            // Detaches the model from its current parent before hanging it in the game's scene;
            // with no scene it stays detached.
            a->obj->remove();
            if (scene) scene->addChild(a->obj);
            a->obj->setScale(0.3);
            a->obj->setRotate(0, 0, rot[i]);
        }
        *arrows[i] = a;
    }
}

// ---- queries ----

bool Board::isFullRow(const Player::Rows& rows, int32_t r) {
    // A row outside the board counts as full, so it is never offered as a place for a card.
    if (r < 0 || r > 2) return true;
    return rows[size_t(r)][0] && rows[size_t(r)][1];
}

// Unlike isFullRow(), this indexes directly: r must be 0 to 2.
bool Board::isEmptyRow(const Player::Rows& rows, int32_t r) { return !rows[size_t(r)][0] && !rows[size_t(r)][1]; }

std::optional<int32_t> Board::getEmptyRow(const Player::Rows& rows) {
    for (int32_t r = 0; r < 3; r++)
        if (isEmptyRow(rows, r)) return r;
    return std::nullopt;
}

// Without a column, either empty slot counts. Column 0 asks for an empty front; column 1 asks for
// an empty back behind an occupied front, so a wholly empty row has no free back slot.
bool Board::hasFreeSlot(const Player::Rows& rows, std::optional<int32_t> column) {
    for (auto& row : rows) {
        if (!column) {
            if (!row[0] || !row[1]) return true;
        } else if (*column == 0) {
            if (!row[0]) return true;
        } else if (row[0] && !row[1]) {
            return true;
        }
    }
    return false;
}

// Finds the card by identity, not by value, and returns x as the column and y as the row. A card
// with no owner, or one not on its owner's board, gives nullopt.
std::optional<Point> Board::getCoord(const Card& c) const {
    if (!c.owner) return std::nullopt;
    for (int32_t r = 0; r < 3; r++)
        for (int32_t k = 0; k < 2; k++)
            if (c.owner->board[size_t(r)][size_t(k)].get() == &c) return Point{double(k), double(r)};
    return std::nullopt;
}

bool Board::hasCard(const Player& p, std::optional<int32_t> type) {
    for (auto& row : p.board)
        for (auto& c : row)
            if (c && (!type || c->type == *type)) return true;
    return false;
}

Player* Board::opponentOf(const Card& c) const { return c.owner == left ? right : left; }

// Returns an index from 0 to count - 1 and needs a count of at least 1. The min covers a source
// that returns exactly 1: with count 3 the product is 3, which becomes 2.
int32_t Board::draw(int32_t count) const {
    double u = random ? random() : hxd::Math::random();
    return std::min(int32_t(u * count), count - 1);
}

// ---- positioning ----

Point Board::getPos(int32_t c, int32_t r) {
    // Asking for a position also moves the cursor. The result is an offset from the board's
    // origin, not mirrored for either side: column 1, row 2 gives (1.22, 3.6).
    cursor = Point{double(c), double(r)};
    return Point{c * dx, r * dy};
}

// Starts at the row matching the card's hand index and wraps, so index 2 tries rows 2, 0, 1, front
// before back. On a full board the cursor is cleared, after which moveRow() and showUI() do
// nothing.
std::optional<Point> Board::getDefaultPos(const Player& p) {
    int32_t h = p.handId.value_or(0);
    for (int32_t k = 0; k < 3; k++) {
        int32_t r = (h + k) % 3;
        if (!p.board[size_t(r)][0]) return getPos(0, r);
        if (!p.board[size_t(r)][1]) return getPos(1, r);
    }
    cursor = std::nullopt;
    return std::nullopt;
}

// Draws among the free slots of the wanted column; a back slot qualifies only behind an occupied
// front.
Point Board::getRandomPos(const Player::Rows& rows, std::optional<int32_t> column) {
    std::vector<Point> cands;
    if (column)
        for (int32_t r = 0; r < 3; r++) {
            if (rows[size_t(r)][size_t(*column)]) continue;
            if (*column == 1 && !rows[size_t(r)][0]) continue;
            cands.push_back(Point{double(*column), double(r)});
        }
    // Reached when no column was asked for or it had nothing free. Each row that is not full
    // offers one slot, front first, so those rows are equally likely.
    if (cands.empty())
        for (int32_t r = 0; r < 3; r++) {
            if (!rows[size_t(r)][0])
                cands.push_back(Point{0, double(r)});
            else if (!rows[size_t(r)][1])
                cands.push_back(Point{1, double(r)});
        }
    // Callers ask only with a free slot; without one the front of row 0 stands in.
    cursor = cands.empty() ? Point{0, 0} : cands[size_t(draw(int32_t(cands.size())))];
    return offsetOf(*cursor);
}

// Walks from the cursor in the direction of step (1 or -1) to the first row that can take the
// card, skipping full rows. At the edge, or when no row ahead has room, the cursor stays where it
// was.
Point Board::moveRow(Player& p, int32_t step) {
    if (!cursor) return Point{};
    int32_t edge = step > 0 ? 2 : 0;
    if (int32_t(cursor->y) == edge) return offsetOf(*cursor);
    Point kept = *cursor;
    int32_t c = int32_t(kept.x);
    auto origin = p.getBoardPos();
    for (int k = 0; k < 3; k++) {
        cursor->y += step;
        int32_t r = int32_t(cursor->y);
        if (r > 2 || r < 0) break;
        auto& row = p.board[size_t(r)];
        if (!row[0]) return getPos(0, r);
        // A cursor in the front column keeps that column if it can, by pushing the row's front
        // card back; from the back column the free back slot is used instead.
        if (c == 0 && !row[1]) {
            // Room in front: the front card goes to the back at once.
            rt::Ref<Card> f = row[0];
            row[1] = f;
            row[0] = nullptr;
            // The back column lies away from the opponent: at smaller x for the left player, at
            // larger x for the right.
            f->moveTo(p.leftSide ? origin->x - dx : origin->x + dx, origin->y + r * dy, 0.01);
            return getPos(0, r);
        }
        if (!row[1]) return getPos(1, r);
    }
    // The loop moved the cursor itself while searching, so a failed search must restore it.
    cursor = kept;
    return offsetOf(kept);
}

Point Board::nextPos(Player& p) { return moveRow(p, 1); }
Point Board::prevPos(Player& p) { return moveRow(p, -1); }

// Polls the shared counter and calls onEnd once when it reaches zero. Callers raise the counter
// before calling this, otherwise the wait could end before their work has started. With nothing
// pending, onEnd still runs.
void Board::whenDone(const rt::Ref<rt::Cell<int>>& pending, rt::Callback<void()> onEnd) {
    game->event->waitUntil([pending, onEnd](double) {
        if (pending->value > 0) return false;
        if (onEnd) onEnd();
        return true;
    }, false);
}

void Board::backToFront(Player& p, rt::Callback<void()> onEnd) {
    auto pending = rt::create<rt::Cell<int>>();
    auto origin = p.getBoardPos();
    for (int32_t r = 0; r < 3; r++) {
        auto& row = p.board[size_t(r)];
        if (row[0] || !row[1]) continue;
        rt::Ref<Card> b = row[1];
        // The slots change at once and only the movement takes time, so code reading the board
        // meanwhile already finds the card in front.
        row[0] = b;
        row[1] = nullptr;
        cursor = Point{0, double(r)};
        pending->value++;
        b->moveTo(origin->x, origin->y + r * dy, 0.01, std::nullopt, 0.25, [pending] { pending->value--; });
    }
    whenDone(pending, std::move(onEnd));
}

// Chooses a slot for c on p's board, and may push a front card back to make room. A card able to
// finish the opponent goes before an empty enemy row if possible; otherwise its type decides.
Point Board::definePos(Card& c, Player& p, Player& opponent) {
    using namespace board_detail;
    auto origin = p.getBoardPos();
    // Overwrites the back slot, so callers check first that it is free. The back is placed at +dx,
    // the right-hand player's layout.
    auto sendBack = [&](int32_t r) {
        rt::Ref<Card> f = p.board[size_t(r)][0];
        if (!f) return;
        f->moveTo(origin->x + dx, f->y, f->get_z());
        p.board[size_t(r)][1] = f;
        p.board[size_t(r)][0] = nullptr;
        cursor = Point{1, double(r)};
    };
    auto& rows = p.board;
    // Attack 3 against life 3 qualifies. Only the first empty enemy row is considered.
    if (c.get_attack() >= opponent.life)
        if (auto r = getEmptyRow(opponent.board); r && !isFullRow(rows, *r)) {
            Card* f = rows[size_t(*r)][0].get();
            // A front card that could already finish the opponent keeps its place, and the choice
            // falls through to the type rules.
            if (!(f && f->get_attack() >= opponent.life)) {
                sendBack(*r);
                return getPos(0, *r);
            }
        }
    switch (c.type) {
    case Range: return hasFreeSlot(rows, 1) ? getRandomPos(rows, 1) : getRandomPos(rows);
    case Heal: {
        if (!hasFreeSlot(rows, 1)) return getRandomPos(rows);
        std::vector<int32_t> hurt;
        for (int32_t r = 0; r < 3; r++) {
            auto& row = rows[size_t(r)];
            // A healer works on the card in front of it, so the rows wanted are those with a
            // wounded front card and a free back.
            if (!row[1] && row[0] && row[0]->life < row[0]->maxLife()) hurt.push_back(r);
        }
        if (hurt.empty()) return getRandomPos(rows);
        return getPos(1, hurt[size_t(draw(int32_t(hurt.size())))]);
    }
    case Gems: {
        if (hasFreeSlot(rows, 1)) return getRandomPos(rows, 1);
        // No back slot is free behind a front card, so the gems look for a row with no enemy in it
        // before taking a random one.
        for (int32_t r = 0; r < 3; r++)
            if (isEmptyRow(opponent.board, r) && !isFullRow(rows, r)) return getPos(rows[size_t(r)][0] ? 1 : 0, r);
        return getRandomPos(rows);
    }
    case None:
    case FirstStrike:
    case Trample: {
        std::vector<int32_t> noted;
        for (int32_t r = 0; r < 3; r++) {
            auto& row = rows[size_t(r)];
            if (row[1]) continue;
            // Gems in front are covered at once, in the first such row. Range and Heal fronts are
            // only noted, and one of them is drawn if no gems row turns up.
            if (row[0] && row[0]->type == Gems) {
                sendBack(r);
                return getPos(0, r);
            }
            if (row[0] && (row[0]->type == Range || row[0]->type == Heal)) noted.push_back(r);
        }
        if (!noted.empty()) {
            int32_t r = noted[size_t(draw(int32_t(noted.size())))];
            sendBack(r);
            return getPos(0, r);
        }
        // Prefers an empty front, but getRandomPos() falls back to a back slot when every front is
        // taken.
        return getRandomPos(rows, 0);
    }
    default: return getRandomPos(rows);
    }
}

// ---- arrows ----

Card* Board::set_card(Card* c) {
    card = rt::Ref<Card>(c);
    active = c != nullptr;
    return c;
}

// Places the arrows around the current card; with no card or no cursor they are left as they are.
void Board::showUI(const Player::Rows& rows) {
    if (!card || !cursor) return;
    // The arrows return to their base places below, so the swing must restart from phase zero with
    // them.
    ang = 0;
    double z = card->get_z();
    auto place = [&](Sprite3d& a, double x, double y) {
        a.set_x(x);
        a.set_y(y);
        if (a.obj) a.obj->set_z(z);
    };
    place(*arrowU, card->x, card->y - 0.85);
    place(*arrowD, card->x, card->y + 0.85);
    place(*arrowL, card->x - 0.65, card->y);
    place(*arrowR, card->x + 0.65, card->y);
    int32_t r = int32_t(cursor->y), c = int32_t(cursor->x);
    arrowU->set_visible(r != 0);
    arrowD->set_visible(r != 2);
    // The sideways arrows show only when the row's other slot is occupied; the up and down arrows
    // hide just at the outer rows.
    arrowL->set_visible(c == 0 && rows[size_t(r)][1]);
    arrowR->set_visible(c == 1 && rows[size_t(r)][0]);
}

void Board::hideUI() {
    for (auto* a : {&arrowU, &arrowD, &arrowL, &arrowR})
        if (*a) (*a)->set_visible(false);
}

void Board::update(double dt) {
    // The sine is added as a speed, not set as a position. With small steps each arrow drifts
    // about 0.027 (2 * 0.002 / 0.15) and comes back after about 42 units of dt; up and down start
    // outward, left and right inward.
    double s = std::sin(ang);
    arrowD->set_y(arrowD->y + 0.002 * s * dt);
    arrowU->set_y(arrowU->y - 0.002 * s * dt);
    arrowL->set_x(arrowL->x + 0.002 * s * dt);
    arrowR->set_x(arrowR->x - 0.002 * s * dt);
    ang += 0.15 * dt;
}

// ---- resolution ----

void Board::resolve(Player& a, Player& d, rt::Callback<void()> onEnd) {
    using namespace board_detail;
    // resolve() returns long before the phases finish, so the callbacks carry references that keep
    // the board and both players alive.
    rt::Ref<Board> self(this);
    rt::Ref<Player> A(&a), D(&d);
    game->event->wait(hasCard(a, Range) ? 0.5 : 0.0, [self, A, D, onEnd] {
        self->rangePhase(*A, *D, [self, A, D, onEnd] {
            // The board is asked again after each phase, so a card lost in the meantime no longer
            // costs a pause.
            self->game->event->wait(hasCard(*A) ? 0.5 : 0.0, [self, A, D, onEnd] {
                self->meleePhase(*A, *D, [self, A, onEnd] {
                    self->game->event->wait(hasCard(*A, Heal) ? 0.25 : 0.0, [self, A, onEnd] {
                        self->healPhase(*A, [self, A, onEnd] {
                            self->game->event->wait(0.0, [self, A, onEnd] { self->goldPhase(*A, onEnd); }, false);
                        });
                    }, false);
                });
            }, false);
        });
    }, false);
}

void Board::rangePhase(Player& a, Player& d, rt::Callback<void()> onEnd) {
    using namespace board_detail;
    auto pending = rt::create<rt::Cell<int>>();
    rt::Ref<Board> self(this);
    rt::Ref<Player> A(&a), D(&d);
    int k = 0;
    for (int32_t r = 0; r < 3; r++) {
        rt::Ref<Card> s = a.board[size_t(r)][1];
        // Only a Range card in the back column shoots; one in front takes part in the melee.
        if (!s || s->type != Range) continue;
        pending->value++;
        // Shots start 0.8 apart: 0, 0.8 and 1.6 for three shooters. The target is looked up when
        // the shot starts, and an empty front slot sends the damage to the player.
        game->event->wait(k * 0.8, [self, A, D, s, r, pending] {
            rt::Ref<Card> t = D->board[size_t(r)][0];
            self->shot(*A, *D, *s, t.get(), [pending] { pending->value--; });
        }, false);
        k++;
    }
    // After the last shot, back cards fill empty fronts, the defender's side first, because the
    // melee reads only column 0.
    whenDone(pending, [self, A, D, onEnd] {
        self->backToFront(*D, [self, A, onEnd] { self->backToFront(*A, onEnd); });
    });
}

void Board::shot(Player& a, Player& d, Card& s, Card* t, rt::Callback<void()> onEnd) {
    using namespace board_detail;
    // Points toward the enemy: the shooter recoils by -side, then lunges 0.2 by +side before the
    // damage lands.
    double side = a.leftSide ? 1.0 : -1.0;
    double home = s.x;
    rt::Ref<Card> S(&s), T(t);
    rt::Ref<Player> D(&d);
    Game* g = game;
    if (T) T->toZ(nullptr, 0.2);
    S->toZ([S, T, D, g, side, home, onEnd] {
        S->moveSin(std::numbers::pi, 0.25, -side * 0.035, [S, T, D, g, side, home, onEnd] {
            S->moveLinear(home + side * 0.2, 0.2, [S, T, D, g, home, onEnd] {
                shake(g);
                if (T)
                    T->hurt(S->get_attack(), nullptr, T->x);
                else
                    D->doDamage(S->get_attack());
                play("sfxBank/cards/range.wav");
                S->moveTo(home, S->y, S->get_z(), 0.0, 0.2, [S, onEnd] { S->toZ(onEnd, 0.01); });
            });
        });
    }, 0.2);
}

void Board::meleePhase(Player& a, Player& d, rt::Callback<void()> onEnd) {
    rt::Ref<Board> self(this);
    rt::Ref<Player> A(&a), D(&d);
    auto next = std::make_shared<std::function<void(int32_t)>>();
    // The function must not own itself, or the cycle would never be freed. It captures a weak
    // pointer, and the queued callbacks hold the strong one that keeps it alive between rows.
    std::weak_ptr<std::function<void(int32_t)>> weak = next;
    *next = [self, A, D, onEnd, weak](int32_t r) {
        auto step = weak.lock();
        if (r > 2) {
            self->backToFront(*D, [self, A, onEnd] { self->backToFront(*A, onEnd); });
            return;
        }
        // Rows are fought one after another; a row without a fight moves on with no pause.
        self->rowFight(*A, *D, r, [self, step, r](bool fought) {
            self->game->event->wait(fought ? 0.25 : 0.0, [step, r] { (*step)(r + 1); }, false);
        });
    };
    (*next)(0);
}

// Fights one row between the two front cards and reports through onEnd whether anything happened.
// A missing attacker or one with attack 0 does nothing, even if the defender could hit.
void Board::rowFight(Player& A, Player& D, int32_t r, rt::Callback<void(bool)> onEnd) {
    using namespace board_detail;
    rt::Ref<Card> a = A.board[size_t(r)][0];
    if (!a || a->get_attack() == 0) {
        onEnd(false);
        return;
    }
    rt::Ref<Card> d = D.board[size_t(r)][0];
    double homeA = a->x;
    auto done = [onEnd] { onEnd(true); };
    // First strike matters only when one side has it; two such cards fall through to the
    // simultaneous exchange.
    if (a->type == FirstStrike && (!d || d->type != FirstStrike)) {
        // A defender with attack 0 cannot answer. With no defender the flag merely selects the
        // shorter swing.
        strike(*a, d.get(), !d || d->get_attack() >= 1, done, false);
        return;
    }
    if (!d) {
        rt::Ref<Player> Dp(&D);
        a->hit([a, Dp, homeA, done] {
            Dp->doDamage(a->get_attack());
            play("sfxBank/cards/hit.wav");
            a->moveTo(homeA, a->y, a->get_z(), 0.0, 0.2, [a, done] {
                a->toZ(nullptr, 0.01);
                done();
            });
        });
        return;
    }
    // The defender strikes first here, and the attacker answers if it survives, taking its trample
    // along.
    if (d->type == FirstStrike && a->type != FirstStrike) {
        strike(*d, a.get(), a->get_attack() > 0, done, a->type == Trample);
        return;
    }
    // The simultaneous exchange.
    int32_t dLife = d->life;
    double homeD = d->x;
    rt::Ref<Card> behind = D.board[size_t(r)][1];
    rt::Ref<Board> self(this);
    a->hit([self, a, d, dLife, behind, homeA, done] {
        if (a->type == Trample) {
            // dLife was read before either blow, so the surplus does not depend on which callback
            // runs first: attack 5 against life 3 passes 2 on.
            self->trample(*a, a->get_attack() - dLife, behind.get());
            a->hurt(std::min(d->get_attack(), a->life), done, homeA);
        } else {
            play("sfxBank/cards/hit.wav");
            a->hurt(d->get_attack(), done, homeA);
        }
    });
    // Each card takes its damage in its own callback. Only the attacker's hurt() carries the
    // completion, so the row is reported once.
    d->hit([a, d, homeD] {
        play("sfxBank/cards/hit.wav");
        d->hurt(a->get_attack(), nullptr, homeD);
    });
}

// Lets s hit t before t can reply. With counter set, a surviving t answers through a second
// strike() whose counter is false, so there is at most one answer.
void Board::strike(Card& s, Card* t, bool counter, rt::Callback<void()> onEnd, bool trampleOnCounter) {
    using namespace board_detail;
    double side = s.side();
    double home = s.x;
    rt::Ref<Card> S(&s), T(t);
    rt::Ref<Board> self(this);
    if (T && !T->moving) T->toZ(nullptr, 0.2);
    S->toZ([self, S, T, side, home, counter, onEnd, trampleOnCounter] {
        S->moveSin(std::numbers::pi, 0.25, -side * (counter ? 0.035 : 0.07), [self, S, T, side, home, counter, onEnd, trampleOnCounter] {
            S->moveLinear(home + side * 0.2, 0.2, [self, S, T, side, home, counter, onEnd, trampleOnCounter] {
                shake(self->game);
                play("sfxBank/cards/firstStrike.wav");
                bool answered = false;
                if (T) {
                    int32_t damage = S->get_attack();
                    // Holds only in the answering blow, when the trampling attacker hits back at
                    // the card that struck first.
                    if (!counter && trampleOnCounter) {
                        rt::Ref<Card> behind;
                        if (auto c = self->getCoord(*T); c && T->owner) behind = T->owner->board[size_t(c->y)][1];
                        self->trample(*S, S->get_attack() - T->life, behind.get());
                        // The surplus has gone to trample(), so the target takes no more than its
                        // remaining life.
                        damage = std::min(S->get_attack(), T->life);
                    }
                    T->doDamage(damage);
                    if (T->life <= 0) {
                        T->moveLinear(T->x + side * 0.5, 0.1, [T] {
                            if (T->owner) T->owner->killCard(T.get());
                        });
                    } else if (counter) {
                        // Must be set before the return move below is queued, since that callback
                        // copies the value.
                        answered = true;
                        T->moveTo(T->x, T->y, T->get_z(), std::nullopt, 0.25, [self, S, T, onEnd, trampleOnCounter] {
                            self->strike(*T, S.get(), false, onEnd, trampleOnCounter);
                        });
                    } else {
                        double tx = T->x;
                        T->moveSin(std::numbers::pi, 0.25, side * 0.035, [T, tx] {
                            T->moveTo(tx, T->y, T->get_z(), std::nullopt, 0.25, [T] { T->toZ(nullptr, 0.01); });
                        });
                    }
                } else if (Player* o = self->opponentOf(*S)) {
                    o->doDamage(S->get_attack());
                }
                S->moveTo(home, S->y, S->get_z(), 0.0, 0.2, [S, counter, answered, onEnd] {
                    // When the target answers, its own strike reports the end; calling onEnd here
                    // too would finish the row twice.
                    if (counter && answered) return;
                    S->toZ(nullptr, 0.01);
                    if (onEnd) onEnd();
                });
            });
        });
    }, 0.2);
}

// Passes on the damage e left over from the front card. The card behind absorbs up to its life and
// the player takes the rest: e of 5 against life 3 costs the player 2.
void Board::trample(Card& s, int32_t e, Card* b) {
    if (e < 1) return;
    Player* o = opponentOf(s);
    if (b) {
        if (e - b->life >= 1 && o) o->doDamage(e - b->life);
        board_detail::play("sfxBank/cards/trample.wav");
        b->hurt(std::min(b->life, e), nullptr, b->x);
    } else if (o) {
        o->doDamage(e);
    }
}

void Board::healPhase(Player& a, rt::Callback<void()> onEnd) {
    using namespace board_detail;
    auto pending = rt::create<rt::Cell<int>>();
    Game* g = game;
    int k = 0;
    for (int32_t r = 0; r < 3; r++) {
        rt::Ref<Card> h = a.board[size_t(r)][1], f = a.board[size_t(r)][0];
        // A healer acts only from the back column with a card in front of it; it never heals
        // itself.
        if (!h || h->type != Heal || !f) continue;
        pending->value++;
        g->event->wait(k * 0.8, [g, h, f, pending] {
            f->toZ(nullptr, 0.2);
            h->toZ([g, h, f, pending] {
                // Both waits start together once the healer is up: the heal comes at 0.25 and the
                // descent at 0.5.
                g->event->wait(0.25, [f] { f->heal(1); }, false);
                g->event->wait(0.5, [h, f, pending] {
                    f->toZ(nullptr, 0.01);
                    h->toZ([pending] { pending->value--; }, 0.01);
                }, false);
            }, 0.2);
        }, false);
        k++;
    }
    whenDone(pending, std::move(onEnd));
}

void Board::goldPhase(Player& a, rt::Callback<void()> onEnd) {
    using namespace board_detail;
    auto pending = rt::create<rt::Cell<int>>();
    Game* g = game;
    rt::Ref<Player> A(&a);
    int k = 0;
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 2; c++) {
            rt::Ref<Card> gem = a.board[size_t(r)][size_t(c)];
            // Gems pay from either column, unlike Range and Heal cards.
            if (!gem || gem->type != Gems) continue;
            pending->value++;
            g->event->wait(k * 0.8, [g, gem, A, pending] {
                gem->toZ([g, gem, A, pending] {
                    g->event->wait(0.25, [g, gem, A, pending] {
                        play("sfxBank/cards/mana.wav");
                        // Gold is read when each gem pays, so several gems add up. This step stops
                        // at 99: 98 becomes 99, and 99 stays.
                        if (A->gold <= 98) A->set_gold(A->gold + 1);
                        g->event->wait(0.25, [gem, pending] {
                            gem->toZ(nullptr, 0.01);
                            pending->value--;
                        }, false);
                    }, false);
                }, 0.2);
            }, false);
            k++;
        }
    whenDone(pending, std::move(onEnd));
}

}  // namespace logic::cg
