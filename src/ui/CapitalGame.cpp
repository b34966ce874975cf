/*
 * Deals nine cards, turns the picked ones and judges them two at a time until four pairs are up or
 * the odd card shows. update reads the keys through checkKeys; play lets checkCard rearrange the
 * board, turns the card and adds it to played; update then calls gameLost or schedules judge. The
 * delayed and animated steps go through minigame::after and minigame::every with the shared flag
 * alive, which remove sets to false. lock stays set from the moment a turn is complete until
 * judge's last delayed step has emptied played.
 */
#include "ui/CapitalGame.h"

#include <cmath>
#include <string>

#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Event.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Card, "ui.Card") {
    b.field("id", &Card::id);
    b.field("lock", &Card::lock);
    b.field("hide", &Card::hide);
    b.field("seen", &Card::seen);
    b.field("curr", &Card::curr);
    b.property("x", &Card::get_x, &Card::set_x);
    b.property("y", &Card::get_y, &Card::set_y);
    b.method("click", &Card::click);
}

QV_REFLECT(ui::CapitalGame, "ui.CapitalGame") {
    b.constructor<bool>();
    b.field("win", &CapitalGame::win);
    b.field("lock", &CapitalGame::lock);
    b.field("canWin", &CapitalGame::canWin);
    b.field("selected", &CapitalGame::selected);
    b.field("gameOver", &CapitalGame::gameOver);
    b.method("play", &CapitalGame::play);
    b.method("getSeenCard", &CapitalGame::getSeenCard);
}

void Card::construct(int32_t i, rt::Ref<h2d::Tile> f, rt::Ref<h2d::Tile> b, rt::Ref<h2d::Sprite> parent) {
    id = i, front = f, back = b;
    seen = false, lock = false, hide = true;
    game = Game::inst.get();
    curr = rt::create<h2d::Bitmap>(back, parent);
}

double Card::get_x() const { return curr->x; }
double Card::get_y() const { return curr->y; }
double Card::set_x(double v) { return curr->set_x(v), v; }
double Card::set_y(double v) { return curr->set_y(v), v; }
void Card::over() { curr->set_colorAdd(rt::create<h3d::Vector>(0.15, 0.15, 0.15, 0)); }
void Card::out() { curr->set_colorAdd(nullptr); }

// A turn narrows the card, changes its picture and widens it again. With dt 1 the width takes ten
// steps from 1 to 0.1, the picture changes on the next one and about ten more bring it back. lock
// refuses a second click meanwhile; seen stays set even when the card is turned back, which
// checkCard relies on.
void Card::click() {
    if (lock) return;
    lock = true, seen = true;
    rt::Ref<Card> self(this);
    auto t = std::make_shared<double>(1);
    auto second = std::make_shared<bool>(false);
    minigame::every(game, alive ? alive : std::make_shared<bool>(true), [self, t, second](double dt) {
        auto& c = *self;
        if (!*second) {
            if (*t >= 0.01) {
                c.curr->set_scaleX(*t);
                *t -= 0.1 * dt;
                return false;
            }
            c.hide = !c.hide;
            c.curr->tile = c.hide ? c.back : c.front;
            *second = true;
            return false;
        }
        if (*t < 1) {
            c.curr->set_scaleX(*t);
            *t += 0.1 * dt;
            return false;
        }
        c.curr->set_scaleX(1);
        c.lock = false;
        return true;
    });
}

void Card::win() {
    rt::Ref<Card> self(this);
    auto t = std::make_shared<double>(0);
    minigame::every(game, alive ? alive : std::make_shared<bool>(true), [self, t](double dt) {
        // Half a sine wave: the glow rises to 0.4 and fades to nothing, in 16 steps with dt 1.
        if (*t < M_PI) {
            double v = 0.4 * std::sin(*t);
            self->curr->set_colorAdd(rt::create<h3d::Vector>(v, v, v, 0));
            *t += 0.2 * dt;
            return false;
        }
        self->curr->set_colorAdd(nullptr);
        return true;
    });
}

void CapitalGame::construct(bool cw) {
    selected = 0, lock = false, cardSize = 48;
    alive = std::make_shared<bool>(true);
    Super::construct();
    canWin = cw;
    width = height = 160;
    if (game && game->ui) game->ui->box(160, 160, cont);
    onResize();
    init();
}

void CapitalGame::onResize() {
    UI* hud = game ? game->ui.get() : nullptr;
    if (!hud || !cont) return;
    cont->setPos((int(hud->s2d->width) - 160) / 2, (hud->height - 160) / 2);
}

void CapitalGame::remove() {
    // The flag falls before the base class closes the window, so a step tied to it is already off
    // when the closing code runs.
    if (alive) *alive = false;
    Super::remove();
}

void CapitalGame::init() {
    auto pic = minigame::image("past/objects/millioncards.png");
    // The offset of -24 puts a tile's origin at its middle: a card's x and y are its centre, and a
    // turn narrows it towards that centre.
    verso = pic->sub(0, 0, 48, 48, -24, -24);
    cards.clear();
    // The strip's first picture is the back, the next five are the faces of ids 0 to 4.
    for (int k = 1; k < 6; k++) cards.push_back(pic->sub(48 * k, 0, 48, 48, -24, -24));
    // Id 0 comes once and is the odd card; ids 1 to 4 come twice. Drawn ids are erased, so the
    // board holds exactly this set in random order.
    std::vector<int32_t> left = {0, 1, 1, 2, 2, 3, 3, 4, 4};
    board.clear();
    while (!left.empty()) {
        size_t at = size_t(hxd::Math::random() * double(left.size()));
        int32_t id = left[at];
        left.erase(left.begin() + long(at));
        auto c = rt::create<Card>(id, cards[size_t(id)], verso, cont);
        c->alive = alive;
        board.push_back(c);
    }
    for (int32_t i = 0; i < 9; i++) {
        // Cards stand 51 pixels apart: i = 5 is column 2, row 1, so its centre is at 131, 80 and
        // its touch area starts at 107, 56.
        double x = 48 * 0.5 + 5 + (48 + 3) * (i % 3), y = 48 * 0.5 + 5 + (48 + 3) * (i / 3);
        board[size_t(i)]->set_x(x), board[size_t(i)]->set_y(y);
        auto area = rt::create<h2d::Interactive>(48, 48, cont);
        area->setPos(x - 24, y - 24);
        area->name = rt::String(std::to_string(i).c_str());
        CapitalGame* self = this;  // the areas are the window's own children
        area->onOver = [self, i](rt::Ref<hxd::Event>) { self->selected = i; };
        area->onClick = [self, i](rt::Ref<hxd::Event>) { self->play(i); };
    }
    played.clear();
    selected = 4;
}

int32_t CapitalGame::getSeenCard() const {
    int32_t n = 0;
    for (auto& c : board) n += c->seen ? 1 : 0;
    return n;
}

// Only the identity moves: seen, place and the shown tile stay, so the new face appears at the
// card's next turn.
void CapitalGame::trade(Card& a, Card& b) {
    std::swap(a.id, b.id);
    std::swap(a.front, b.front);
}

// Must run before the card turns, since click marks it seen and the count would be one higher. The
// odd card changes places with the first other unseen card while fewer than two cards have been
// seen, or at any time with canWin, as long as one is left. Without canWin the eighth different
// card picked is made the odd one, so the last pair can't be completed.
void CapitalGame::checkCard(Card& card) {
    int32_t n = getSeenCard();
    if (card.id == 0 && (n < 2 || canWin)) {
        for (auto& c : board)
            if (c.get() != &card && !c->seen) {
                trade(card, *c);
                return;
            }
    } else if (card.id != 0 && !card.seen && n == 7 && !canWin) {
        for (auto& c : board)
            if (c->id == 0) {
                trade(card, *c);
                return;
            }
    }
}

void CapitalGame::play(int32_t index) {
    if (lock || played.size() >= 2 || index < 0 || index >= int32_t(board.size())) return;
    auto card = board[size_t(index)];
    checkCard(*card);
    if (!card->lock && card->hide) {
        card->click();
        played.push_back(card);
    }
}

void CapitalGame::update(double dt) {
    Window::update(dt);
    checkKeys();
    if (lock) return;
    // The odd card anywhere in the turn loses: two picks in one frame, the odd card first, would
    // otherwise be judged as a plain mismatch.
    for (auto& c : played)
        if (c->id == 0) {
            lock = true;
            gameLost(*c);
            return;
        }
    if (played.size() == 2) {
        lock = true;
        rt::Ref<CapitalGame> self(this);
        minigame::after(game, alive, 0.5, [self] { self->judge(); });
    }
}

void CapitalGame::judge() {
    rt::Ref<CapitalGame> self(this);
    auto a = played[0], b = played[1];
    if (a->id == b->id) {
        a->win(), b->win();
        int32_t up = 0;
        for (auto& c : board) up += c->hide ? 0 : 1;
        win = up / 2;
        // Eight up leaves just the odd card; lock is kept, so it can't be picked before the window
        // closes.
        if (up == 8) {
            for (auto& c : board)
                if (c->id != 0) minigame::after(game, alive, hxd::Math::random() * 0.25, [c] { c->win(); });
            minigame::after(game, alive, 2, [self] { self->remove(); });
        } else {
            minigame::after(game, alive, 0.5, [self] {
                self->played.clear();
                self->lock = false;
            });
        }
    } else {
        minigame::after(game, alive, 0.5, [self, a, b] {
            a->click(), b->click();
            minigame::after(self->game, self->alive, 0.5, [self] {
                self->played.clear();
                self->lock = false;
            });
        });
    }
}

void CapitalGame::checkKeys() {
    // While locked the highlight is left alone, because the glow of a found pair uses the same
    // colorAdd.
    if (!lock)
        for (auto& c : board) c->out();
    if (gameOver || !game || !game->keys) return;
    auto& p = game->keys->pressed;
    auto tick = [] { minigame::sound("sfxBank/ui/cursor.wav"); };
    // The column is selected % 3 and the row selected / 3, and moves stop at the edges: from 5,
    // right does nothing and down goes to 8.
    if (p.xAxis < 0 && selected % 3 != 0) selected--, tick();
    if (p.xAxis > 0 && selected % 3 != 2) selected++, tick();
    if (p.yAxis > 0 && selected <= 5) selected += 3, tick();
    if (p.yAxis < 0 && selected > 2) selected -= 3, tick();
    if (p.attack || p.confirm) {
        minigame::sound("sfxBank/ui/confirm.wav");
        play(selected);
    } else if (!lock) {
        board[size_t(selected)]->over();
    }
}

void CapitalGame::gameLost(Card& card) {
    rt::Ref<CapitalGame> self(this);
    double rx = cont->x, ry = cont->y;
    auto amp = std::make_shared<double>(2.5);
    minigame::every(game, alive, [self, rx, ry, amp](double dt) {
        // Gives -1, 0 or 1, so the window jumps by whole multiples of amp. From 2.5, shrinking by
        // 0.93 a step, amp falls below 0.05 after 54 steps with dt 1.
        auto shake = [] { return std::floor(hxd::Math::srand(1) + 0.5); };
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        double dy = shake(), dx = shake();
        self->cont->setPos(rx + *amp * dx, ry + *amp * dy);
        *amp *= std::pow(0.93, dt);
        if (*amp >= 0.05) return false;
        self->cont->setPos(rx, ry);
        minigame::after(self->game, self->alive, 0.5, [self] { self->remove(); });
        return true;
    });
    minigame::sound("sfxBank/millionaire_lose.wav");
    double cx = card.get_x(), cy = card.get_y();
    minigame::after(game, alive, 0.1, [self, cx, cy] {
        auto frames = minigame::image("present/fx/deadPuff.png")->split();
        if (frames.empty()) return;
        auto puff = rt::create<h2d::Bitmap>(frames[0], self->cont);
        puff->setScale(2.3);
        puff->color = rt::create<h3d::Vector>(0.2, 0.2, 0.2, 1);
        puff->setPos(cx - frames[0]->width * 0.5 * 2.3, cy - frames[0]->height * 0.5 * 2.3);
        auto timer = std::make_shared<double>(0);
        auto frame = std::make_shared<size_t>(0);
        minigame::every(self->game, self->alive, [puff, frames, timer, frame](double dt) {
            *timer += dt;
            if (*timer <= 5) return false;
            if (*frame + 1 >= frames.size()) {
                puff->remove();
                return true;
            }
            *timer = 0;
            puff->tile = frames[++*frame];
            return false;
        });
    });
    lock = true;
    gameOver = true;
}

}  // namespace ui
