// Looks play-test of the tactics battle's panels and figures, in the sample camp's battle reached
// by the keys: the units with the longest names of each side, at lives of three digits, under the
// cursor (their tip box) and in an exchange of blows (the duel boxes). Every text and life number
// lies inside its box, clear of its rim, and touches no other text, gauge, icon or plate; and the
// party's figures stand as tall as the enemies'. Pictures (QV_PICTURES): each tip and the duel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/t/Fighter.h"
#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/mat/Texture.h"
#include "hxd/Pixels.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/scene_rects.h"
#include "play/tactics_pilot.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

namespace tactics_panels_play_test {

using play::Scenario;

namespace {

using scene_rects::bitmapRect;
using scene_rects::ink;
using scene_rects::Rect;
using scene_rects::show;
using scene_rects::touch;

// A life gauge's parts: its frame, its heart and its number (the digits' pictures leave their top
// row empty).
void barParts(ui::Bar& bar, const h2d::Sprite* box, std::vector<Rect>& out) {
    if (bar.bg) out.push_back(bitmapRect(*bar.bg, box, "the life bar"));
    if (bar.iconBmp && bar.iconBmp->bmp) out.push_back(bitmapRect(*bar.iconBmp->bmp, box, "the heart"));
    if (bar.bigNum && !bar.bigNum->number.empty()) {
        Rect n = bitmapRect(*bar.bigNum->number.front(), box, "life " + bar.text.utf8());
        for (auto& d : bar.bigNum->number) {
            Rect r = bitmapRect(*d, box, "");
            n.x0 = std::min(n.x0, r.x0), n.x1 = std::max(n.x1, r.x1), n.y1 = std::max(n.y1, r.y1);
        }
        n.y0 += 1;
        n.text = true;
        out.push_back(n);
    }
}

// Every part a panel box shows, in the box's coordinates.
std::vector<Rect> parts(h2d::ScaleGrid& box) {
    std::vector<Rect> out;
    for (auto& c : box.children) {
        if (!c->visible) continue;
        if (auto* t = dynamic_cast<h2d::Text*>(c.get())) {
            if (!t->text.utf8().empty()) out.push_back(ink(*t, &box));
        } else if (auto* bar = dynamic_cast<ui::Bar*>(c.get())) {
            barParts(*bar, &box, out);
        } else if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get())) {
            if (b->tile && b->tile->width > 1) out.push_back(bitmapRect(*b, &box, b->tile->height >= 29 ? "the side plate" : b->tile->width > 10 ? "the portrait" : "an icon"));
        }
    }
    return out;
}


// "ok N" (N texts read) or the first fault of the box: a text or number outside the box's inner
// area (its 4-pixel rim), or touching another part.
std::string checkBox(h2d::ScaleGrid& box, const std::string& name) {
    auto ps = parts(box);
    int texts = 0;
    for (size_t i = 0; i < ps.size(); i++) {
        const Rect& a = ps[i];
        if (!a.text) continue;
        texts++;
        if (a.x0 < box.borderWidth || a.y0 < box.borderHeight || a.x1 > box.width - box.borderWidth ||
            a.y1 > box.height - box.borderHeight)
            return name + ": " + show(a) + " reaches the rim of the box " + std::to_string(box.width) + "x" + std::to_string(box.height);
        for (size_t j = 0; j < ps.size(); j++)
            if (j != i && touch(a, ps[j])) return name + ": " + show(a) + " touches " + show(ps[j]);
    }
    return "ok " + std::to_string(texts);
}

// The opaque rows of a unit's frame shown, times its scale: its figure's height on the board.
double figureHeight(ent::t::Fighter& u, std::map<h3d::mat::Texture*, rt::Ref<hxd::Pixels>>& sheets) {
    auto t = u.sprite ? u.sprite->getCurrentTile() : nullptr;
    h3d::mat::Texture* tex = t ? t->getTexture() : nullptr;
    if (!tex) return 0;
    auto& px = sheets[tex];
    if (!px) px = tex->capturePixels();
    int top = -1, bottom = -1;
    for (int y = std::max(0, t->y); px && y < std::min(px->height, t->y + t->height); y++)
        for (int x = std::max(0, t->x); x < std::min(px->width, t->x + t->width); x++)
            if ((uint32_t(px->getPixel(x, y)) >> 24) > 0x80) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : (bottom - top + 1) * std::abs(u.sprite->get_scaleY());
}

bool atRest(Game& g, logic::TacticsIA& ia) {
    return ia.actifPlayer == rt::String("playerTurn") && !ia.transitionEnCours && !ia.deathEnCours && !ia.action &&
           !(ia.sel && !ia.sel->isRemoved()) && !ia.isTalking && !(g.heroApi && g.heroApi->isLocked());
}

// The schedule, in frames: the battle is at rest well before SETUP; each tip is looked at from
// its stage's start, the cursor moved there by the arrows, and read at READ into it; then the
// Dalkin strikes the catapult beside him.
constexpr int SETUP = 520, STAGE = 90, READ = 80;
// The units whose tips are read: the longest names of each side.
const char* const kTips[] = {"TBadCatapult", "TBadSoldier", "TMagi", "TDalkin", "TDemonFriend"};
constexpr int TIPS = 5, DUEL = SETUP + 10 + TIPS * STAGE, DUEL_READ = DUEL + 75, FRAMES = DUEL_READ + 5;

// The keyboard pilot and what it read.
struct Pilot : play::KeyTaps {
    std::map<std::string, rt::Ref<ent::t::Fighter>> units;
    std::string heights, duel = "-";
    std::vector<std::string> tips = std::vector<std::string>(TIPS, "-");
    int duelStep = 0;

    static bool dialogOpen(Game& g) {
        for (auto& w : g.ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return true;
        return false;
    }

    // Two free cells side by side near the hero, for the Dalkin and the catapult he strikes.
    static bool freeCell(logic::TacticsIA& ia, int32_t x, int32_t y) {
        int32_t h = Game::inst && Game::inst->level ? Game::inst->level->height : 0;
        if (x < 1 || y < 1 || x > ia.width - 2 || y > h - 2) return false;
        for (auto& f : ia.fighters)
            if (f->get_px() == x && f->get_py() == y) return false;
        return true;
    }

    void setUp(logic::TacticsIA& ia) {
        auto hero = ia.getHero();
        // The figures as the battle starts, before the new units join: every unit standing.
        std::map<h3d::mat::Texture*, rt::Ref<hxd::Pixels>> sheets;
        for (auto& f : ia.fighters) {
            char b[64];
            std::snprintf(b, sizeof b, "%s%s:%.1f ", f->pSide ? "+" : "-", f->kind.name.isNull() ? "Hero" : f->kind.name.utf8().c_str(),
                          figureHeight(*f, sheets));
            heights += b;
        }
        int32_t hx = hero->get_px(), hy = hero->get_py();
        std::vector<std::pair<int32_t, int32_t>> cells;
        for (int r = 1; r < 6 && cells.size() < 6; r++)
            for (int dy = -r; dy <= r; dy++)
                for (int dx = -r; dx <= r; dx++) {
                    int32_t x = hx + dx, y = hy + dy;
                    if (std::max(std::abs(dx), std::abs(dy)) != r || !freeCell(ia, x, y) || !freeCell(ia, x + 1, y)) continue;
                    bool taken = false;
                    for (auto& c : cells) taken = taken || (std::abs(c.first - x) <= 2 && c.second == y);
                    if (!taken && cells.size() < 6) cells.push_back({x, y});
                }
        if (cells.size() < 3) return;
        // The Dalkin and the catapult side by side; the others each on a cell of their own.
        auto make = [&](const char* kind, int32_t x, int32_t y) {
            auto m = rt::create<ent::t::Mob>(rt::String(kind), x + 0.5, y + 1.0);
            units[kind] = m;
        };
        make("TDalkin", cells[0].first, cells[0].second);
        make("TBadCatapult", cells[0].first + 1, cells[0].second);
        make("TBadSoldier", cells[1].first, cells[1].second);
        make("TMagi", cells[1].first + 1, cells[1].second);
        make("TDemonFriend", cells[2].first, cells[2].second);
        // Lives of three digits, the widest numbers a sample battle could show.
        int life = 345;
        for (auto& f : ia.fighters) {
            if (f.get() != hero.get()) f->stats().life = life;
            f->life = life;
            life = life == 345 ? 288 : life - 11;
        }
        hero->life = std::min(hero->stats().life, 999);
        if (hero->life < 100) hero->stats().life = hero->life = 188;
    }

    void step(int frame) {
        bool ready = tick();
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !g->ui) return;
        if (frame >= SETUP && units.empty() && atRest(*g, *ia)) {
            setUp(*ia);
            note("set up");
        }
        if (units.empty() || !ready) return;
        if (dialogOpen(*g)) return tap(SDLK_SPACE);
        if (frame < DUEL) {
            int k = (frame - SETUP - 10) / STAGE;
            if (k < 0 || k >= TIPS) return;
            auto& u = units[kTips[k]];
            tactics_pilot::cursorTo(*this, *ia, u->get_px(), u->get_py());
            return;
        }
        // The duel: the Dalkin chosen, kept on his cell, his attack, its target the catapult.
        auto& d = units["TDalkin"];
        if (ia->sel && !ia->sel->isRemoved()) {
            if (ia->sel->coolDown > 0) return;
            if (ia->sel->curChoice > 0) return tap(SDLK_UP);
            note("attack");
            return tap(SDLK_SPACE);
        }
        if (ia->curf) {
            note("strike");
            return tap(SDLK_SPACE);
        }
        if (g->heroApi && g->heroApi->isLocked()) return;
        if (ia->action && ia->lastAlly == d) {
            note("stay");
            return tap(SDLK_SPACE);
        }
        if (!ia->action && !d->played && tactics_pilot::cursorTo(*this, *ia, d->get_px(), d->get_py())) {
            note("select");
            tap(SDLK_SPACE);
        }
    }

    // What the panels show at this frame, read at the frames of the pictures.
    void read(int frame) {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || units.empty()) return;
        int k = (frame - SETUP - 10 - READ) / STAGE;
        if (frame < DUEL && k >= 0 && k < TIPS && (frame - SETUP - 10 - READ) % STAGE == 0) {
            auto* box = dynamic_cast<h2d::ScaleGrid*>(ia->tip.get());
            std::string kind = kTips[k];
            if (ia->target != units[kind]) tips[size_t(k)] = kind + ": not under the cursor";
            else if (!box) tips[size_t(k)] = kind + ": no tip";
            else {
                double W = g->ui->s2d->width, H = g->ui->height;
                std::string r = checkBox(*box, kind + "'s tip");
                if (box->x < 0 || box->y < 0 || box->x + box->width > W || box->y + box->height > H) r = kind + "'s tip leaves the HUD";
                tips[size_t(k)] = r;
            }
        }
        if (frame == DUEL_READ) {
            auto& b = *ia->tacticsLifeBar;
            if (!b.isVisible()) duel = "the duel boxes are hidden; " + log;
            else {
                std::string p = checkBox(*b.boxP, b.nameP->text.utf8() + "'s duel box"), e = checkBox(*b.boxE, b.nameE->text.utf8() + "'s duel box");
                duel = p.rfind("ok", 0) ? p : e.rfind("ok", 0) ? e : b.nameP->text.utf8() + " / " + b.nameE->text.utf8() + " " + p + " " + e;
                if (b.boxE->x + b.boxE->width >= b.boxP->x) duel = "the duel boxes touch";
            }
        }
    }
};

}  // namespace

// The camp's battle by the keys; at the player's first phase, the longest-named units of both
// sides join it (a Dalkin beside an enemy catapult, an enemy soldier, a sorcerer, a demon friend)
// and every unit has a life of three digits. The arrows put the cursor on each: its tip box holds
// the name, the life number and the figures inside its rim, none touching another or the gauge,
// the icons and the side plate. Then the Dalkin strikes the catapult: both duel boxes hold their
// names and numbers alike. The figures of the party (the hero, Deza) stand within a fifth of the
// enemies' height (the priest, the lieutenant, the soldier, the archer).
TEST(PlayTestTacticsPanels, LongNamesAndThreeDigitLivesStayInsideTheirBoxesAndFiguresShareOneSize) {
    constexpr int START = 10;
    auto pilot = std::make_shared<Pilot>();
    auto frame = std::make_shared<int>(0);
    Scenario s;
    s.screen(640, 360).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] { play::placeHero(17.5, 5.5, 1); });
    s.keyDown(START + 1, SDLK_UP).keyUp(START + 160, SDLK_UP);
    s.watch("pilot", [pilot, frame] {
        pilot->step(++*frame);
        return pilot->log;
    });
    s.watch("read", [pilot, frame] {
        pilot->read(*frame);
        std::string t = pilot->heights + "|";
        for (auto& tip : pilot->tips) t += tip + "|";
        return t + pilot->duel;
    });
    for (int k = 0; k < TIPS; k++) s.screenshot(SETUP + 10 + READ + k * STAGE, std::string("tip-") + kTips[k]);
    s.screenshot(DUEL_READ, "duel");
    auto r = play::play(s);
    auto& w = r.watches["read"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    std::printf("pilot: %s\nread: %s\n", r.watches["pilot"].back().c_str(), w.back().c_str());
    std::vector<std::string> fields;
    for (size_t a = 0, b; a <= w.back().size(); a = b + 1) {
        b = w.back().find('|', a);
        if (b == std::string::npos) b = w.back().size();
        fields.push_back(w.back().substr(a, b - a));
    }
    ASSERT_EQ(fields.size(), size_t(TIPS + 2)) << w.back();
    // The battle was at rest by then: the units joined on time for the stages.
    EXPECT_EQ(r.watches["pilot"].back().rfind(std::to_string(SETUP) + " set up", 0), 0u) << r.watches["pilot"].back();
    for (int k = 0; k < TIPS; k++) EXPECT_EQ(fields[size_t(k + 1)].rfind("ok ", 0), 0u) << fields[size_t(k + 1)];
    EXPECT_NE(fields[TIPS + 1].find(" ok "), std::string::npos) << fields[TIPS + 1];
    // The heights: "+Kind:H" for the party, "-Kind:H" for the enemies.
    std::vector<std::pair<std::string, double>> party, enemies;
    for (size_t a = 0; a < fields[0].size();) {
        size_t b = fields[0].find(' ', a);
        std::string u = fields[0].substr(a, b - a);
        a = b + 1;
        if (u.size() < 3) continue;
        double h = std::stod(u.substr(u.find(':') + 1));
        (u[0] == '+' ? party : enemies).push_back({u.substr(1, u.find(':') - 1), h});
    }
    ASSERT_GE(party.size(), 2u) << fields[0];
    ASSERT_GE(enemies.size(), 3u) << fields[0];
    for (auto& [a, ha] : party)
        for (auto& [e, he] : enemies) {
            EXPECT_GT(ha, 0) << a;
            EXPECT_LE(std::abs(ha - he), 0.2 * std::max(ha, he)) << a << " " << ha << " against " << e << " " << he;
        }
}

}  // namespace tactics_panels_play_test
