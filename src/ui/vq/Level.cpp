/*
 * Runs the gem board: fills it, finds and explodes runs, lets gems fall, and hands the turn on. A
 * swap or conversion calls activate(), a run goes to explode(), and its last gem calls gravity(),
 * which repeats until nothing falls and no moved or thawed gem matches. Then endTurn() turns the
 * collected swords into an attack, and afterTurn() passes to the next player or deals a new board.
 * Most steps are delayed through the game's event queue, so they check closed() before touching
 * the battle again. The chain is tied together by grid, fall, toActive, swordCount and extraTurn,
 * while lastPlayer and breakTip control the hints.
 */
#include "ui/vq/Level.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Sprite.h"
#include "h2d/Text.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/MenuKit.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace ui::vq {

QV_REFLECT(ui::vq::Level, "ui.vq.Level") {
    b.field("extraTurn", &Level::extraTurn);
    b.field("isBoss", &Level::isBoss);
    b.field("swordCount", &Level::swordCount);
    b.field("seed", &Level::seed);
    b.field("breakTip", &Level::breakTip);
    b.method("initBoard", &Level::initBoard);
    b.method("gravity", &Level::gravity);
    b.method("endTurn", &Level::endTurn);
    b.method("hasMove", &Level::hasMove);
    b.method("shuffle", &Level::shuffle);
    b.method("resetTip", &Level::resetTip);
    b.method("showTip", &Level::showTip);
}

namespace {

// Compares by identity, not by kind or place: two red gems are different entries.
bool listed(const Level::CellList& l, const Cell* c) {
    return std::any_of(l.begin(), l.end(), [c](const rt::Ref<Cell>& x) { return x.get() == c; });
}

rt::Ref<h2d::Font> textFont(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}

}  // namespace

void Level::construct(VikingQuest* w, bool boss, std::optional<int32_t> s) {
    vq = w;
    isBoss = boss;
    breakTip = false;
    extraTurn = false;
    swordCount = 0;
    game = Game::inst.get();
    // A given seed repeats the same gem kinds and frozen gems as long as the draws from rand keep
    // their order. Without one, a seed from 0 to 999999 is drawn.
    seed = s ? *s : int32_t(hxd::Math::random() * 1000000);
    rand = rt::create<hxd::Rand>(seed);
    rand->init(seed);
    initBoard();
}

// Draws one of six kinds with equal chance; a boss board has Snow in place of Gold.
CellType Level::randType() {
    static constexpr CellType normal[6] = {CellType::RedMana, CellType::YellowMana, CellType::GreenMana,
                                           CellType::BlueMana, CellType::Gold, CellType::Sword};
    static constexpr CellType boss[6] = {CellType::RedMana, CellType::YellowMana, CellType::GreenMana,
                                         CellType::BlueMana, CellType::Snow, CellType::Sword};
    int32_t i = rand->randomBelow(6);
    return isBoss ? boss[i] : normal[i];
}

void Level::initBoard() {
    for (auto& col : grid)
        for (auto& c : col) c = nullptr;
    for (int32_t x = 0; x < W; x++)
        for (int32_t y = 0; y < H; y++) {
            std::optional<CellType> f1, f2;
            // Deals a board without ready-made runs. Only the squares to the left and above are
            // filled so far, so checking two in each direction is enough. At most two of the six
            // kinds are barred, so the redraw loop can always find one.
            if (x >= 2 && grid[x - 1][y]->t == grid[x - 2][y]->t) f1 = grid[x - 1][y]->t;
            if (y >= 2 && grid[x][y - 1]->t == grid[x][y - 2]->t && f1 != grid[x][y - 1]->t) f2 = grid[x][y - 1]->t;
            CellType t = randType();
            while (t == f1 || t == f2) t = randType();
            grid[x][y] = rt::create<Cell>(x, y, t);
        }
    for (int32_t x = 0; x < W; x++)
        for (int32_t y = 0; y < H; y++) {
            grid[x][y]->appear();
            // One gem in ten starts frozen; it cannot match until a gem beside it explodes.
            if (rand->randomBelow(10) == 0) grid[x][y]->freeze();
        }
}

int32_t Level::typeCount(CellType t) const {
    int32_t n = 0;
    for (auto& col : grid)
        for (auto& c : col)
            if (c && c->t == t) n++;
    return n;
}

// Collects linked gems of kind t from (x, y): d below 0 searches the row, above 0 the column, and
// 0 all eight directions. Frozen gems and other kinds stop the search. Without a depth it reaches
// three squares from the start; with depth 1, as hasMove() uses it, only the direct neighbours.
void Level::gatherRec(CellType t, int32_t x, int32_t y, int32_t d, CellList& list, std::optional<int32_t> depth) {
    if (depth && *depth < 0) return;
    int32_t next = depth ? *depth - 1 : 2;
    Cell* c = at(x, y);
    // The listed() test also stops the search from running back and forth between two neighbours.
    if (!c || c->t != t || c->freezed || listed(list, c)) return;
    list.push_back(rt::Ref<Cell>(c));
    if (d <= 0) {
        gatherRec(t, x - 1, y, d, list, next);
        gatherRec(t, x + 1, y, d, list, next);
        if (d < 0) return;
    }
    gatherRec(t, x, y - 1, d, list, next);
    gatherRec(t, x, y + 1, d, list, next);
    if (d > 0) return;
    gatherRec(t, x - 1, y - 1, d, list, next);
    gatherRec(t, x + 1, y - 1, d, list, next);
    gatherRec(t, x - 1, y + 1, d, list, next);
    gatherRec(t, x + 1, y + 1, d, list, next);
}

// Explodes the run through (x, y) and returns whether there was one. With no run, onDone(false) is
// called before this returns; with one, onDone(true) comes later, after the last explosion.
bool Level::activate(int32_t x, int32_t y, rt::Callback<void(bool)> onDone) {
    Cell* g = at(x, y);
    CellList matched;
    if (g) {
        for (int32_t d : {-1, 1}) {
            CellList line;
            gatherRec(g->t, x, y, d, line);
            // Row and column must each reach three on their own, and the shared gem is added once:
            // three across and three down give 5, while two and two give nothing.
            if (line.size() >= 3)
                for (auto& c : line)
                    if (!listed(matched, c.get())) matched.push_back(c);
        }
    }
    if (matched.empty()) {
        if (onDone) onDone(false);
        return false;
    }
    if (matched.size() >= 4) {
        // Forgetting the last player ends a running hint and lets resetTip() treat the extra turn
        // as a new one.
        lastPlayer = nullptr;
        extraTurn = true;
        setTextAt(x, y, kit::text("vquest", "extra_turn"), false);
        kit::sound("sfxBank/vq/extra.wav");
    }
    std::optional<Target> target;
    if (g->t == CellType::Snow) {
        // Snow helps the opponent on either turn: he heals one point per gem on his own, and on
        // the hero's it freezes one of the first three powers not frozen yet.
        if (vq->currPlayer == vq->mob) {
            vq->healing(vq->mob.get(), int32_t(matched.size()));
        } else {
            std::vector<int32_t> free;
            for (int32_t i = 0; i < 3 && i < int32_t(vq->hero->powers.size()); i++)
                if (vq->hero->powers[size_t(i)]->freeze == 0) free.push_back(i);
            if (!free.empty()) {
                int32_t i = free[size_t(hxd::Math::random() * double(free.size()))];
                rt::Ref<Power> p = vq->hero->powers[size_t(i)];
                target = Target{vq->leftSide->x + p->x + 30, vq->leftSide->y + p->y + 12};
                game->event->wait(0.25, [p] { p->setFreeze(2); });
            }
        }
    }
    explode(matched, std::move(onDone), target);
    return true;
}

void Level::explode(CellList list, rt::Callback<void(bool)> onDone, std::optional<Target> target) {
    rt::Ref<Level> self(this);
    game->event->wait(0.1, [] { kit::sound("sfxBank/vq/explode.wav"); });
    // Shared by the callbacks of all gems in the run. Each one strikes its gem off, and the one
    // that empties the list starts gravity().
    auto pending = std::make_shared<CellList>(list);
    for (auto& c : list) {
        // Empties the square only if it still holds this gem, so a gem that has since taken the
        // place is not lost.
        if (c->x >= 0 && c->y >= 0 && grid[c->x][c->y] == c) grid[c->x][c->y] = nullptr;
        Cell* cell = c.get();
        c->explode(
            [self, pending, cell, onDone] {
                auto& p = *pending;
                for (size_t i = 0; i < p.size(); i++)
                    if (p[i].get() == cell) {
                        p.erase(p.begin() + long(i));
                        break;
                    }
                if (p.empty()) {
                    if (self->closed()) return;
                    self->gravity();
                    if (onDone) onDone(true);
                }
            },
            target);
        // Swords only add up here; endTurn() spends the sum of the whole chain in one attack.
        if (c->t == CellType::Sword) swordCount++;
        unfreezeAround(*c);
    }
}

void Level::unfreezeAround(const Cell& c) {
    auto thaw = [this](int32_t x, int32_t y) {
        Cell* n = at(x, y);
        if (n && n->freezed) {
            n->unfreeze();
            // A thawed gem may complete a run where it stands, so gravity() must test it even
            // though it did not move.
            toActive.push_back(rt::Ref<Cell>(n));
        }
    };
    if (c.x >= 1) thaw(c.x - 1, c.y);
    if (c.x <= 6) thaw(c.x + 1, c.y);
    if (c.y >= 1) thaw(c.x, c.y - 1);
    if (c.y <= 6) thaw(c.x, c.y + 1);
}

// Lowers the picture to its new square; grid already holds the gem there. Row 3 has its centre at
// (3 + 0.5) * 16 = 56, and at 3.5 per unit of dt one row takes five steps of dt 1, the last cut
// off at the goal.
void Level::startFall(const rt::Ref<Cell>& c) {
    rt::Ref<Level> self(this);
    game->event->waitUntil([self, c](double dt) {
        if (self->closed()) return true;
        double goal = (c->y + 0.5) * 16;
        double ny = c->anim->y + 3.5 * dt;
        if (ny < goal) {
            c->anim->set_y(ny);
            return false;
        }
        c->anim->set_y(goal);
        auto& f = self->fall;
        for (size_t i = 0; i < f.size(); i++)
            if (f[i] == c) {
                f.erase(f.begin() + long(i));
                break;
            }
        // Only the last gem to land goes on, so the next pass sees a board at rest.
        if (f.empty()) self->gravity();
        return true;
    });
}

void Level::gravity() {
    if (closed()) return;
    // Going from the bottom up moves the whole column above a hole down by one row in a single
    // pass. Deeper holes need more passes, started when the gems land.
    for (int32_t y = H - 1; y >= 0; y--)
        for (int32_t x = 0; x < W; x++) {
            if (grid[x][y]) continue;
            rt::Ref<Cell> c;
            if (y == 0) {
                // New gems enter above the board at row -1, and one in five is frozen.
                c = rt::create<Cell>(x, -1, randType());
                c->appear();
                if (rand->randomBelow(5) == 0) c->freeze();
            } else {
                c = grid[x][y - 1];
                grid[x][y - 1] = nullptr;
            }
            // The square above is empty too; a later pass fills this one.
            if (!c) continue;
            c->x = x;
            c->y = y;
            grid[x][y] = c;
            fall.push_back(c);
            // Gems stay listed over several passes but once each, and are tested only after
            // everything has landed.
            if (!listed(toActive, c.get())) toActive.push_back(c);
            startFall(c);
        }
    if (!fall.empty()) return;
    if (toActive.empty()) {
        endTurn();
        return;
    }
    bool found = false;
    while (!toActive.empty()) {
        rt::Ref<Cell> c = toActive.front();
        toActive.erase(toActive.begin());
        // The list can grow in this loop, as explosions thaw neighbours. A gem already exploded by
        // an earlier entry leaves an empty square, which counts as no match. The callback is empty
        // because explode() calls gravity() itself.
        if (activate(c->x, c->y, [](bool) {})) found = true;
    }
    if (!found) endTurn();
}

void Level::endTurn() {
    if (closed()) return;
    rt::Ref<Level> self(this);
    auto next = [self] { self->afterTurn(); };
    if (swordCount == 0) {
        next();
        return;
    }
    QuestSide* p = vq->currPlayer.get();
    double factor = p == vq->hero.get() ? 2 : 4;
    // The opponent's swords count double: four swords with a coefficient of 1 deal 8 from the hero
    // and 16 from the opponent.
    auto damage = rt::clampToInt(factor * (p->dmgCoeff * swordCount));
    // Cleared before the attack, so a later endTurn() cannot strike with the same swords again.
    swordCount = 0;
    p->fighters[0]->attack(damage, next);
}

void Level::afterTurn() {
    if (closed()) return;
    if (hasMove()) {
        bool extra = extraTurn;
        // Used up before the turn passes, so one long run grants one extra turn. On a board
        // without moves it stays set through the shuffle.
        extraTurn = false;
        vq->nextPlayer(extra);
        return;
    }
    setTextAt(4, 4, kit::text("vquest", "no_moves"), false);
    rt::Ref<Level> self(this);
    game->event->wait(1, [self] {
        if (!self->closed()) self->shuffle();
    });
}

// Deals new gems instead of rearranging the old ones. The following endTurn() has no swords to
// spend and reaches hasMove() again, so this repeats if the new board has no move either.
void Level::shuffle() {
    for (auto& col : grid)
        for (auto& c : col)
            if (c) c->disappear();
    rt::Ref<Level> self(this);
    game->event->wait(0.5, [self] {
        if (self->closed()) return;
        self->initBoard();
        self->game->event->wait(1, [self] { self->endTurn(); });
    });
}

// Exchanges two neighbours. If neither makes a run and check is set, the same call is made again
// with check off, which puts them back.
void Level::swap(int32_t x, int32_t y, int32_t dx, int32_t dy, bool check) {
    kit::sound("sfxBank/vq/swap.wav");
    lastPlayer = nullptr;
    // Ends the countdown to a hint, since the player has acted.
    breakTip = true;
    rt::Ref<Cell> a = grid[x][y], b = grid[x + dx][y + dy];
    auto p = std::make_shared<double>(0);
    rt::Ref<Level> self(this);
    game->event->waitUntil([self, a, b, p, x, y, dx, dy, check](double dt) {
        if (self->closed()) return true;
        *p = std::min(1.0, *p + dt / 15);
        a->anim->setPos((x + 0.5 + *p * dx) * 16, (y + 0.5 + *p * dy) * 16);
        b->anim->setPos((x + 0.5 + (1 - *p) * dx) * 16, (y + 0.5 + (1 - *p) * dy) * 16);
        if (*p < 1) return false;
        // Places and grid change only once the slide is over, because activate() reads both.
        a->x = x + dx, a->y = y + dy;
        b->x = x, b->y = y;
        self->grid[x + dx][y + dy] = a;
        self->grid[x][y] = b;
        // Both activations share one completion: on its second call, a run found by either
        // refills the board once more.
        auto calls = std::make_shared<int>(0);
        auto first = std::make_shared<bool>(false);
        auto shared = [self, calls, first](bool r) {
            // A gem without a run answers at once with false, so its call may come first; the
            // result is kept until the other gem answers.
            if ((*calls)++ == 0) {
                *first = r;
                return;
            }
            if ((*first || r) && !self->closed()) self->gravity();
        };
        bool ra = self->activate(a->x, a->y, shared);
        bool rb = self->activate(b->x, b->y, shared);
        if (ra || rb) {
            self->lastPlayer = nullptr;
        } else if (check) {
            self->game->event->wait(0.05, [self, x, y, dx, dy] {
                if (!self->closed()) self->swap(x, y, dx, dy, false);
            });
        } else {
            // Reached after the gems have been put back: the failed swap costs nothing and the
            // same player goes on.
            self->extraTurn = true;
            self->endTurn();
        }
        return true;
    });
}

// Replaces the listed gems with new ones of kind t, which start unfrozen. Their places index grid
// directly, so they must be on the board. An empty list just ends the turn after half a second.
void Level::convert(const CellList& list, CellType t) {
    CellList fresh;
    for (auto& c : list) {
        c->disappear();
        auto n = rt::create<Cell>(c->x, c->y, t);
        grid[c->x][c->y] = n;
        n->appear();
        fresh.push_back(n);
    }
    rt::Ref<Level> self(this);
    game->event->wait(0.5, [self, fresh] {
        if (self->closed()) return;
        bool found = false;
        for (auto& c : fresh)
            if (self->activate(c->x, c->y, [](bool) {})) found = true;
        if (!found) self->endTurn();
    });
}

// Counts the run a gem of kind t would make if moved to (px, py). Two across and one down give 3,
// since the short line is dropped; two and two give 5, the moved gem included. No run gives 0.
int32_t Level::sumAt(CellType t, int32_t px, int32_t py, int32_t ex, int32_t ey) const {
    auto count = [&](int32_t sx, int32_t sy) {
        int32_t n = 0;
        for (int32_t i = 1; i <= 2; i++) {
            int32_t x = px + sx * i, y = py + sy * i;
            // The moved gem leaves this square, so it must not be counted as its own neighbour.
            if (x == ex && y == ey) break;
            Cell* c = at(x, y);
            if (!c || c->t != t || c->freezed) break;
            n++;
        }
        return n;
    };
    int32_t h = count(-1, 0) + count(1, 0), v = count(0, -1) + count(0, 1);
    int32_t total = (h >= 2 ? h : 0) + (v >= 2 ? v : 0);
    return total > 0 ? total + 1 : 0;
}

std::vector<Move> Level::getMoves() const {
    std::vector<Move> moves;
    auto pair = [&](Cell* c1, Cell* c2) {
        if (!c1 || !c2 || c1->t == c2->t) return;
        // Each gem is scored at the other's place. A frozen gem scores 0, but the pair still
        // counts if the other one makes a run.
        int32_t s1 = c1->freezed ? 0 : sumAt(c1->t, c2->x, c2->y, c1->x, c1->y);
        int32_t s2 = c2->freezed ? 0 : sumAt(c2->t, c1->x, c1->y, c2->x, c2->y);
        if (s1 > 0 || s2 > 0) moves.push_back(Move{rt::Ref<Cell>(c1), rt::Ref<Cell>(c2), s1, s2});
    };
    for (int32_t x = 0; x < W; x++)
        for (int32_t y = 0; y < H; y++) {
            // Looking only right and down visits each pair of neighbours once.
            if (x < W - 1) pair(at(x, y), at(x + 1, y));
            if (y < H - 1) pair(at(x, y), at(x, y + 1));
        }
    return moves;
}

bool Level::hasMove() {
    auto good = [this](int32_t x, int32_t y, CellType t) {
        Cell* c = at(x, y);
        return c && c->t == t && !c->freezed;
    };
    for (int32_t i = 1; i <= 6; i++)
        for (int32_t j = 1; j <= 6; j++) {
            Cell* s = at(i, j);
            if (!s) continue;
            CellList n;
            // Gathers the gem and its eight neighbours of the same kind; a frozen centre gives an
            // empty list.
            gatherRec(s->t, i, j, 0, n, 1);
            if (!n.empty() && n.front().get() == s) n.erase(n.begin());
            for (auto& d : n) {
                if (d->x == i) {
                    // Two in a line with a third one square further on: (3, 3), (3, 4) and (3, 6)
                    // match when the last moves up.
                    if (d->y > j && d->y < 6 && good(i, d->y + 2, s->t)) return true;
                    if (d->y < j && d->y > 1 && good(i, d->y - 2, s->t)) return true;
                } else if (d->y == j) {
                    if (d->x > i && d->x < 6 && good(d->x + 2, j, s->t)) return true;
                    if (d->x < i && d->x > 1 && good(d->x - 2, j, s->t)) return true;
                }
            }
            for (size_t a = 0; a < n.size(); a++)
                for (size_t b = a + 1; b < n.size(); b++) {
                    double dist = std::hypot(double(n[a]->x - n[b]->x), double(n[a]->y - n[b]->y));
                    // Two neighbours 2 or about 2.24 apart can form a run with the centre: around
                    // (3, 3), gem (4, 4) moves up to join (2, 3). Opposite corners, 2.83 apart,
                    // cannot.
                    if (dist >= 2 && dist < 2.5) return true;
                }
        }
    return false;
}

// Shows a text centred on column x, made of an outline and a fill that follows it one pixel right
// and down. Not moving, it rises slowly for 80 units of dt and then fades over about 20. Moving,
// it slides in, flashes, and leaves on the other side.
void Level::setTextAt(int32_t x, int32_t y, const rt::String& text, bool moving) {
    auto outline = rt::create<h2d::Text>(textFont("extra/font/bonusOutline.fnt"), vq->over);
    auto fill = rt::create<h2d::Text>(textFont("extra/font/bonus.fnt"), vq->over);
    rt::String s = text.isNull() ? rt::String("") : text;
    outline->set_text(s);
    fill->set_text(s);
    double cx = 16.0 * x - std::trunc(outline->get_textWidth() * 0.5);
    outline->setPos(cx, 16.0 * y);
    auto follow = [outline, fill] { fill->setPos(outline->x + 1, outline->y + 1); };
    follow();
    if (!moving) {
        auto steps = std::make_shared<double>(0);
        game->event->waitUntil([outline, fill, steps, follow](double dt) {
            outline->set_y(outline->y - 0.1 * dt);
            follow();
            *steps += dt;
            if (*steps <= 80) return false;
            fill->alpha -= 0.05 * dt;
            outline->alpha = fill->alpha;
            if (fill->alpha > 0) return false;
            outline->remove();
            fill->remove();
            return true;
        });
        return;
    }
    double start = vq->currPlayer == vq->hero ? -300 : 300;
    outline->set_x(start);
    follow();
    // Below 0 means no flash. Arrival sets it to 10, and at 1.5 per unit it is over after seven
    // steps of dt 1.
    auto flash = std::make_shared<double>(-1);
    auto sliding = std::make_shared<bool>(true);
    auto leaving = std::make_shared<bool>(false);
    game->event->waitUntil([outline, fill, cx, flash, sliding, leaving, follow, start](double dt) {
        // Tested first, so the timer below sends the text away even if it has not reached the
        // centre.
        if (*leaving) {
            double goal = -start;
            outline->set_x(outline->x + (goal - outline->x) * 0.1 * dt);
            follow();
            if (std::abs(goal - outline->x) < 1) {
                outline->remove();
                fill->remove();
                return true;
            }
            return false;
        }
        if (*sliding) {
            outline->set_x(outline->x + (cx - outline->x) * 0.2 * dt);
            follow();
            if (std::abs(cx - outline->x) < 2) {
                *sliding = false;
                *flash = 10;
            }
        }
        if (*flash >= 0) {
            for (h2d::Text* t : {outline.get(), fill.get()})
                t->set_colorAdd(rt::create<h3d::Vector>(*flash, *flash, *flash, 0));
            *flash -= 1.5 * dt;
            if (*flash < 0)
                for (h2d::Text* t : {outline.get(), fill.get()}) t->set_colorAdd(nullptr);
        }
        return false;
    });
    game->event->wait(1.5, [leaving] { *leaving = true; });
}

void Level::resetTip() {
    breakTip = false;
    QuestSide* cur = vq->currPlayer.get();
    // The opponent gets no hints, and a hero already on record has had his countdown started, so a
    // second one must not run beside it.
    if (cur == vq->mob.get() || lastPlayer == vq->hero.get()) {
        lastPlayer = cur;
        return;
    }
    lastPlayer = cur;
    if (cur != vq->hero.get()) return;
    auto counter = std::make_shared<double>(300);
    rt::Ref<Level> self(this);
    game->event->waitUntil([self, counter](double dt) {
        // Any swap sets breakTip and clears lastPlayer, so either test ends the countdown.
        if (self->closed() || self->breakTip || self->lastPlayer != self->vq->hero.get()) return true;
        if (*counter < 0) {
            self->showTip();
            return true;
        }
        *counter -= dt;
        return false;
    });
}

void Level::showTip() {
    if (breakTip || !lastPlayer) return;
    auto moves = getMoves();
    if (moves.empty()) return;
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Move& a, const Move& b) { return a.sum1 + a.sum2 < b.sum1 + b.sum2; });
    std::vector<Move> good;
    // Prefers moves that bring four gems or more, the number that earns an extra turn in
    // activate(); if there are none, any move may be shown.
    for (auto& m : moves)
        if (m.sum1 >= 4 || m.sum2 >= 4) good.push_back(m);
    auto& from = good.empty() ? moves : good;
    Move m = from[size_t(hxd::Math::random() * double(from.size()))];
    auto counter = std::make_shared<double>(0);
    rt::Ref<Level> self(this);
    game->event->waitUntil([self, m, counter](double dt) {
        if (self->closed() || self->lastPlayer != self->vq->hero.get()) return true;
        // The counter starts at 0, so the gems shine almost at once and then about every 120 units
        // of dt, until a swap or a change of player alters lastPlayer.
        if (*counter < 0) {
            m.c1->shine();
            m.c2->shine();
            *counter = 120;
        }
        *counter -= dt;
        return false;
    });
}

}  // namespace ui::vq
