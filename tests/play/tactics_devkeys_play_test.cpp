// Play-tests of the tactics battle in the real program, in the sample camp's battle: with the
// settings' developer flag, N strikes the enemy units on screen with the hero's blow (the ones
// off screen keep their life), V ends the player's phase at once with nobody having acted, the
// enemy phase runs and the player's phase comes back with the units fresh; and the duel bars
// count one blow down.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/t/Ally.h"
#include "ent/t/Fighter.h"
#include "ent/t/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sprite.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h3d/Vector.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "h2d/Layers.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "rt/Object.h"
#include "ent/t/Hero.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

namespace tactics_devkeys_play_test {

using play::Scenario;

namespace {

// The player's phase at rest: what the developer keys wait for.
bool atRest(Game& g, logic::TacticsIA& ia) {
    return ia.actifPlayer == rt::String("playerTurn") && !ia.transitionEnCours && !ia.deathEnCours &&
           ia.tabDeathEnCours.empty() && !ia.action && !(ia.sel && !ia.sel->isRemoved()) && !ia.isTalking &&
           !(g.heroApi && g.heroApi->isLocked());
}

// Each enemy unit: kind, life and whether its sprite is on screen.
std::string enemies(Game& g, logic::TacticsIA& ia) {
    int w = g.ui && g.ui->s2d ? g.ui->s2d->width : 0, h = g.ui ? g.ui->height : 0;
    std::string s;
    for (auto& m : ia.monsters) {
        auto p = m->sprite->getScreenPos();
        bool on = p->x > 0 && p->y > 0 && p->x < w && p->y < h;
        s += " " + m->kind.name.utf8() + ":" + std::to_string(m->life) + (on ? "+" : "-");
    }
    return s;
}

// Presses N at the first rest, then V at the next rest (reading on any last words); logs what it
// saw.
struct DevPlayer {
    int frame = 0, releaseAt = -1, stage = 0;
    int32_t held = 0;
    std::string log;
    rt::Ref<ent::t::Fighter> aside;

    void tap(int32_t sym) {
        play::pushKey(true, sym);
        held = sym;
        releaseAt = frame + 2;
    }
    std::string step() {
        frame++;
        if (held && frame >= releaseAt) {
            play::pushKey(false, held);
            held = 0;
            if (aside) aside->sprite->set_x(aside->sprite->x - 200);
            aside = nullptr;
        }
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || held) return log;
        // A unit struck down says its last words: the player reads them on.
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) {
                if (frame > releaseAt + 20) tap(SDLK_SPACE);
                return log;
            }
        bool rest = atRest(*g, *ia);
        if (stage == 0 && rest) {
            // Sturdy troops: the blow must leave the battle running (the priest's fall would end it).
            for (auto& m : ia->monsters) m->life = 5000;
            // One unit stands off screen while N is down (its sprite far to the right), back after.
            aside = ia->monsters.back();
            aside->sprite->set_x(aside->sprite->x + 200);
            log += "before" + enemies(*g, *ia) + "; ";
            tap(SDLK_n);
            stage = 1;
        } else if (stage == 1 && frame > releaseAt + 90 && rest) {
            log += "after" + enemies(*g, *ia) + "; ";
            tap(SDLK_v);
            stage = 2;
        }
        return log;
    }
};

}  // namespace

// In the camp's battle with the developer flag set: N hurts exactly the enemy units on screen;
// V, with no unit having acted, marks the party played, the enemy banner and phase follow, and the
// player's next phase starts with every unit fresh.
TEST(PlayTestTacticsDevKeys, NStrikesTheEnemiesOnScreenAndVEndsThePlayersPhase) {
    constexpr int FRAMES = 1500, START = 10;
    auto player = std::make_shared<DevPlayer>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Capital);
    s.call(3, [] { GameProps::Props->set(rt::String("dev"), true); });
    s.call(START, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(17.5);
        h.sprite->set_y(5.5);
    });
    s.keyDown(START + 1, SDLK_UP).keyUp(START + 160, SDLK_UP);
    s.watch("player", [player] { return player->step(); });
    s.watch("phase", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia) return std::string("-");
        std::string p = ia->actifPlayer.isNull() ? "?" : ia->actifPlayer.utf8();
        if (ia->transitionEnCours) p += " banner";
        int played = 0;
        for (auto& a : ia->allies) played += a->played ? 1 : 0;
        return p + " played " + std::to_string(played) + "/" + std::to_string(ia->allies.size());
    });
    auto r = play::play(s);
    auto& ph = r.watches["phase"];
    ASSERT_EQ(ph.size(), size_t(FRAMES)) << r.text();
    const std::string& log = r.watches["player"].back();
    std::printf("player: %s\n", log.c_str());
    for (size_t f = 0; f < ph.size(); f += 50) std::printf("%zu %s\n", f, ph[f].c_str());

    // N: every enemy on screen lost life, every one off screen kept it, and at least one was hit.
    auto units = [&](const std::string& tag) {
        std::vector<std::string> out;
        auto at = log.find(tag);
        if (at == std::string::npos) return out;
        auto end = log.find(';', at);
        std::string part = log.substr(at + tag.size(), end - at - tag.size());
        for (size_t i = 0; i < part.size();) {
            auto sp = part.find(' ', i + 1);
            std::string u = part.substr(i + 1, sp == std::string::npos ? std::string::npos : sp - i - 1);
            if (!u.empty()) out.push_back(u);
            if (sp == std::string::npos) break;
            i = sp;
        }
        return out;
    };
    auto before = units("before"), after = units("after");
    ASSERT_FALSE(before.empty()) << log;
    int hit = 0;
    for (auto& b : before) {
        std::string kind = b.substr(0, b.find(':'));
        int lifeBefore = std::stoi(b.substr(b.find(':') + 1));
        bool on = b.back() == '+';
        int lifeAfter = 0;  // a unit struck down has left the list
        for (auto& a : after)
            if (a.substr(0, a.find(':')) == kind) lifeAfter = std::stoi(a.substr(a.find(':') + 1));
        if (on) {
            EXPECT_LT(lifeAfter, lifeBefore) << b << " | " << log;
            hit++;
        } else
            EXPECT_EQ(lifeAfter, lifeBefore) << b << " | " << log;
    }
    EXPECT_GT(hit, 0) << log;
    EXPECT_EQ(before.back().back(), '-') << log;  // the unit set aside

    // V: from the press, the party is all played with nobody having acted, the enemy banner and
    // phase follow, and the next player's phase starts with nobody played.
    auto first = [&](const std::string& part, size_t from) {
        for (size_t f = from; f < ph.size(); f++)
            if (ph[f].find(part) != std::string::npos) return int(f);
        return -1;
    };
    int rest = first("playerTurn played 0/", 0);
    ASSERT_GE(rest, 0);
    std::string all = ph[size_t(rest)].substr(ph[size_t(rest)].find('/') + 1);
    int ended = first("iaTurn banner played " + all + "/" + all, size_t(rest));
    ASSERT_GT(ended, rest) << log;
    int back = first("playerTurn", size_t(ended));
    ASSERT_GT(back, ended);
    EXPECT_NE(ph[size_t(back)].find("played 0/"), std::string::npos) << ph[size_t(back)];
    // No unit acted before V: between the rest and the banner nobody was played.
    for (int f = rest; f < ended; f++) EXPECT_NE(ph[size_t(f)].find("played 0/"), std::string::npos) << f << " " << ph[size_t(f)];
}

namespace {

// Whether a box's name reaches into its life number: the name's letters (their pixel rows, from
// the font's glyphs) against the digits' drawn rows (below the empty top row of their pictures).
bool nameOverNumber(const h2d::Text& name, const ui::Bar& bar) {
    if (!bar.bigNum || bar.bigNum->number.empty() || !name.font) return false;
    int ink = 0;
    for (int i = 0; i < name.text.length(); i++)
        if (auto* g = name.font->getGlyph(name.text.charCodeAt(i)); g && g->t) ink = std::max(ink, g->t->dy + g->t->height);
    double right = name.x + const_cast<h2d::Text&>(name).get_textWidth() * name.scaleX, bottom = name.y + ink * name.scaleY;
    double left = bar.x + bar.bigNum->x + bar.bigNum->number.front()->x, top = bar.y + bar.bigNum->y + 1;
    return right > left && bottom > top;
}

// Puts the cursor on one unit of each tactics kind of the sample, one a frame, and reads each tip:
// "[hudW boxX boxY boxW nameRight plateX]" (the name's right end and the plate's left, in the box).
struct TipParade {
    std::vector<rt::String> kinds;
    size_t next = 0;
    bool started = false;
    rt::Ref<ent::t::Fighter> unit;
    std::string log;

    static std::string layout(Game& g, logic::TacticsIA& ia) {
        auto* box = dynamic_cast<h2d::ScaleGrid*>(ia.tip.get());
        if (!box) return "[no box]";
        double nameRight = -1;
        int plateX = -1;
        h2d::Text* name = nullptr;
        ui::Bar* bar = nullptr;
        for (auto& c : box->children) {
            if (auto* t = dynamic_cast<h2d::Text*>(c.get()); t && t->y < 10) name = t, nameRight = t->x + t->get_textWidth() * t->scaleX;
            if (auto* b = dynamic_cast<ui::Bar*>(c.get())) bar = b;
            // The side plate: the box's tallest picture.
            if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->height >= 29) plateX = int(b->x);
        }
        if (!name || !bar) return "[no name or bar]";
        if (nameOverNumber(*name, *bar)) return "[the name runs under the life number]";
        char s[96];
        std::snprintf(s, sizeof s, "[%d %d %d %d %.1f %d]", int(g.ui->width), int(box->x), int(box->y), box->width, nameRight, plateX);
        return s;
    }

    std::string step(bool ready) {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ready || next > kinds.size()) return log;
        if (!started) {
            if (!atRest(*g, *ia)) return log;
            started = true;
            std::vector<std::pair<int, rt::String>> byName;
            for (auto& row : Data::monster->byIndex->items) {
                rt::String id = cdb::member(row, "id").toString();
                // A tactics troop's stats row gives it a move (the laboratory robots' rows do not).
                if (cdb::member(ent::t::Ally::statsRow("monster", id), "moveDist").toInt() > 0)
                    byName.push_back({cdb::member(row, "name").toString().length(), id});
            }
            std::stable_sort(byName.begin(), byName.end(), [](auto& a, auto& b) { return a.first < b.first; });
            for (auto& k : byName) kinds.push_back(k.second);
        } else if (unit) {
            log += unit->kind.name.utf8() + " " + (ia->target == unit ? layout(*g, *ia) : "[not the target]") + " ";
            if (next == kinds.size()) {
                log += "done";
                next++;
                return log;
            }
            unit->remove();
            unit = nullptr;
        }
        // A free cell beside the hero.
        auto hero = ia->getHero();
        int32_t x = hero->get_px() + 1, y = hero->get_py();
        for (auto& f : ia->fighters)
            if (f->get_px() == x && f->get_py() == y) x -= 2;
        unit = rt::create<ent::t::Mob>(kinds[next++], x + 0.5, y + 1.0);
        ia->cx = x;
        ia->cy = y;
        return log;
    }
};

}  // namespace

// The duel bars of one blow, in the camp's battle at its first player's phase: the great priest
// takes 60 life from the hero. The hero's box (the player's side) counts down from the old life at
// 0.5 a step, so for 120 frames; a second update meanwhile starts no second count-down; the
// priest's box, whose life did not change, does not count; the label ends on the new life; the
// window stays while the count-down runs, past its 1.5 s, and hides on the first frame after it.
// The hero stands in the lower half of the screen: the window is at the top. Neither name ("Great
// priest" is long) runs under its box's life number.
TEST(PlayTestTacticsDevKeys, TheDuelBarsCountDownOneBlow) {
    constexpr int FRAMES = 420, START = 10;
    Scenario s;
    // 640 x 360: The battle's zoom-out shrinks the level by a fixed 0.6 % a frame down to the battle's zoom over
    // the level's; that ratio follows the screen (1/2 on 480 x 270, 2/3 on 640 x 360, 3/4 on 960 x 540),
    // so on 480 x 270 the battle starts about 50 frames later than here: a transition of the same
    // speed over a larger change of zoom, not a slower battle.
    s.screen(640, 360).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(17.5);
        h.sprite->set_y(5.5);
    });
    s.keyDown(START + 1, SDLK_UP).keyUp(START + 160, SDLK_UP);
    auto blowAt = std::make_shared<int>(-1);
    auto frame = std::make_shared<int>(0);
    s.watch("bars", [blowAt, frame] {
        (*frame)++;
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->tacticsLifeBar) return std::string("-");
        auto& b = *ia->tacticsLifeBar;
        if (*blowAt < 0 && atRest(*g, *ia)) {
            rt::Ref<ent::t::Fighter> hero = ia->getHero(), priest;
            // Each enemy's duel box against the hero first: every name whole (no ellipsis), the two
            // boxes side by side on the HUD.
            for (auto& m : ia->monsters) {
                b.show(m, hero, true);
                double w = g->ui->s2d->width;
                if (b.nameE->text.indexOf(rt::String(u"\u2026")) >= 0 || b.nameP->text.indexOf(rt::String(u"\u2026")) >= 0 ||
                    b.boxE->x < 0 || b.boxP->x + b.boxP->width > w || b.boxE->x + b.boxE->width > b.boxP->x)
                    return "a duel box cuts its name or leaves the HUD: " + b.nameE->text.utf8() + " " +
                           std::to_string(int(b.boxE->x)) + "+" + std::to_string(b.boxE->width);
            }
            for (auto& m : ia->monsters)
                if (m->isMob("TGreatPriest")) priest = m;
            b.show(priest, hero, true);
            hero->life -= 60;
            b.maj(priest, hero);
            b.maj(priest, hero);  // a second update while counting
            *blowAt = *frame;
        }
        if (*blowAt < 0) return std::string("-");
        if (*frame == *blowAt && (nameOverNumber(*b.nameP, *b.barP) || nameOverNumber(*b.nameE, *b.barE)))
            return std::string("a name runs under a life number: ") + b.nameP->text.utf8() + ", " + b.nameE->text.utf8();
        return std::to_string(*frame - *blowAt) + " " + (b.isVisible() ? "shown" : "hidden") + (b.get_y() < 100 ? " top" : " bottom") +
               (b.pEnCours ? " P" : "") + (b.eEnCours ? " E" : "") + " " + b.barP->text.utf8() + " " + b.barE->text.utf8();
    });
    // Once the bars are gone, the cursor stops on one unit of each tactics kind of the sample, a
    // frame each, on a free cell beside the hero (the longest name last, left in place).
    auto parade = std::make_shared<TipParade>();
    s.watch("tips", [blowAt, frame, parade] { return parade->step(*blowAt >= 0 && *frame > *blowAt + 130); });
    s.screenshot(FRAMES - 1, "longName");
    auto r = play::play(s);
    auto& w = r.watches["bars"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    for (auto& line : w) ASSERT_EQ(line.find("runs under"), std::string::npos) << line;
    for (auto& line : w) ASSERT_EQ(line.find("cuts its name"), std::string::npos) << line;
    // Every unit's tip box holds its name: the name ends before the side plate, and the box stands
    // whole on the HUD. In the picture of the longest name, the column between the name and the
    // plate is the box's cream over the name's rows, and both side rims are the box's brown.
    {
        const std::string& tips = r.watches["tips"].back();
        std::printf("tips: %s\n", tips.c_str());
        ASSERT_NE(tips.find("done"), std::string::npos) << tips;
        int shown = 0, hudW = 0, bx = 0, by = 0, bw = 0, plateX = 0;
        for (size_t at = 0; (at = tips.find('[', at)) != std::string::npos; at++) {
            double nameRight = 0;
            ASSERT_EQ(std::sscanf(tips.c_str() + at, "[%d %d %d %d %lf %d]", &hudW, &bx, &by, &bw, &nameRight, &plateX), 6)
                << tips.substr(at);
            EXPECT_LE(nameRight, plateX - 1) << tips.substr(at);
            EXPECT_GE(bx, 0) << tips.substr(at);
            EXPECT_LE(bx + bw, hudW) << tips.substr(at);
            shown++;
        }
        EXPECT_GE(shown, 10) << tips;
        ASSERT_FALSE(r.pictures.empty());
        const auto& pic = r.pictures.back();
        ASSERT_EQ(pic.label, "longName");
        uint32_t cream = play::hudPixel(pic, hudW, bx + plateX - 1, by + 30);
        for (int y = by + 4; y < by + 12; y++)
            EXPECT_EQ(play::hudPixel(pic, hudW, bx + plateX - 1, y), cream) << "ink beside the plate at row " << y - by;
        double k = double(pic.width) / hudW;
        int row = int((by + 20) * k);
        for (int x : {int(bx * k), std::min(pic.width - 1, int((bx + bw) * k) - 1)})
            EXPECT_TRUE(play::near(pic.at(x, row), 0x3A2416FF, 24)) << "rim at " << x << ": " << std::hex << pic.at(x, row);
    }
    int at = -1;
    for (int f = 0; f < FRAMES && at < 0; f++)
        if (w[size_t(f)].rfind("0 ", 0) == 0) at = f;
    ASSERT_GE(at, 0) << r.text();
    ASSERT_LT(at + 140, FRAMES);
    for (int f = at; f < at + 140; f += 10) std::printf("%s\n", w[size_t(f)].c_str());
    // The frame of the blow: shown at the top, only the hero's side counting, from its old life.
    int old = 0, priest = 0;
    char where[16] = {}, side[8] = {};
    ASSERT_EQ(std::sscanf(w[size_t(at)].c_str(), "0 shown %15s %7s %d %d", where, side, &old, &priest), 4) << w[size_t(at)];
    EXPECT_STREQ(where, "top");
    EXPECT_STREQ(side, "P");
    // The two labels at frame k after the blow.
    auto labels = [&](int k) {
        const std::string& line = w[size_t(at + k)];
        auto last = line.rfind(' '), before = line.rfind(' ', last - 1);
        return std::make_pair(std::stoi(line.substr(before + 1, last - before - 1)), std::stoi(line.substr(last + 1)));
    };
    // (The frame step is about 1; the label is the whole part of the shown life.)
    EXPECT_NEAR(labels(10).first, old - 5, 1);
    EXPECT_NEAR(labels(100).first, old - 50, 1);
    EXPECT_NE(w[size_t(at + 100)].find("shown"), std::string::npos) << "hidden while counting";
    int ended = -1, hidden = -1;
    for (int k = 0; k < 140; k++) {
        const std::string& line = w[size_t(at + k)];
        if (ended < 0 && line.find(" P ") == std::string::npos) ended = k;
        if (hidden < 0 && line.find("hidden") != std::string::npos) hidden = k;
        EXPECT_EQ(line.find(" E "), std::string::npos) << line;
        EXPECT_EQ(labels(k).second, priest) << line;
    }
    EXPECT_NEAR(ended, 120, 1);
    EXPECT_EQ(labels(ended).first, old - 60);
    EXPECT_EQ(hidden, ended) << "the window hides on the first frame after the count-down, 1.5 s being past";
}

}  // namespace tactics_devkeys_play_test

namespace tactics_devkeys_play_test {

namespace {

// A finger on the HUD at a point of the HUD scene, pressed, moved and let go by the driver below.
void pushFinger(uint32_t type, int64_t id, double hx, double hy) {
    auto& hud = *Game::inst->ui->s2d;
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = float(hx / hud.width);
    e.tfinger.y = float(hy / hud.height);
    e.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
    SDL_PushEvent(&e);
}

}  // namespace

// Touch in the camp's battle, at the first player's phase: a tap on another cell moves the cursor
// there; a tap on the cursor's cell confirms (the hero's move order starts); a drag by less than a
// cell to the right moves nothing; a drag by a fraction of a cell to the left moves the view one
// cell (no nearer the level's edge than half a view).
TEST(PlayTestTacticsDevKeys, TapsMoveAndConfirmTheCursorAndDragsStepTheView) {
    constexpr int FRAMES = 330, START = 10;
    Scenario s;
    // 640 x 360: The battle's zoom-out shrinks the level by a fixed 0.6 % a frame down to the battle's zoom over
    // the level's; that ratio follows the screen (1/2 on 480 x 270, 2/3 on 640 x 360, 3/4 on 960 x 540),
    // so on 480 x 270 the battle starts about 50 frames later than here: a transition of the same
    // speed over a larger change of zoom, not a slower battle.
    s.screen(640, 360).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(17.5);
        h.sprite->set_y(5.5);
    });
    s.keyDown(START + 1, SDLK_UP).keyUp(START + 160, SDLK_UP);
    struct Touch {
        int frame = 0, at = -1;
        int32_t hx = 0, hy = 0;  // the hero's cell
    };
    auto t = std::make_shared<Touch>();
    s.watch("touch", [t] {
        t->frame++;
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia) return std::string("-");
        if (t->at < 0 && atRest(*g, *ia)) {
            t->at = t->frame;
            auto hero = ia->getHero();
            t->hx = hero->get_px();
            t->hy = hero->get_py();
        }
        if (t->at < 0) return std::string("-");
        int k = t->frame - t->at;
        double C = g->level->cellSize, rx = g->level->root2d->x, ry = g->level->root2d->y;
        auto cellX = [&](int32_t x) { return rx + (x + 0.5) * C; };
        auto cellY = [&](int32_t y) { return ry + (y + 0.5) * C; };
        // A tap on the cell right of the hero, then two on the hero's cell.
        if (k == 1) pushFinger(SDL_FINGERDOWN, 21, cellX(t->hx + 1), cellY(t->hy));
        if (k == 3) pushFinger(SDL_FINGERUP, 21, cellX(t->hx + 1), cellY(t->hy));
        if (k == 10) pushFinger(SDL_FINGERDOWN, 22, cellX(t->hx), cellY(t->hy));
        if (k == 12) pushFinger(SDL_FINGERUP, 22, cellX(t->hx), cellY(t->hy));
        if (k == 20) pushFinger(SDL_FINGERDOWN, 24, cellX(t->hx), cellY(t->hy));
        if (k == 22) pushFinger(SDL_FINGERUP, 24, cellX(t->hx), cellY(t->hy));
        // Drags from the middle of the screen.
        double mx = g->ui->s2d->width * 0.5, my = g->ui->s2d->height * 0.5;
        if (k == 30) pushFinger(SDL_FINGERDOWN, 23, mx, my);
        if (k == 31) pushFinger(SDL_FINGERMOTION, 23, mx + C * 0.6, my);
        if (k == 33) pushFinger(SDL_FINGERMOTION, 23, mx - C * 0.3, my);
        if (k == 35) pushFinger(SDL_FINGERUP, 23, mx - C * 0.3, my);
        auto& v = *ia->tsEntity->sprite;
        // The half view in cells: the drag keeps the view point at least that far from the left.
        double hw = g->sfx->width / C * 0.5;
        char b[160];
        std::snprintf(b, sizeof b, "%d c%d,%d h%d,%d %s hw%.2f v%.2f,%.2f", k, ia->cx, ia->cy, t->hx, t->hy, ia->action ? "order" : "-",
                      hw, v.x, v.y);
        return std::string(b);
    });
    auto r = play::play(s);
    auto& w = r.watches["touch"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    int at = -1;
    for (int f = 0; f < FRAMES && at < 0; f++)
        if (w[size_t(f)].rfind("0 ", 0) == 0) at = f;
    ASSERT_GE(at, 0) << r.text();
    ASSERT_LT(at + 40, FRAMES);
    for (int k = 0; k < 40; k++) std::printf("%s\n", w[size_t(at + k)].c_str());
    auto line = [&](int k) { return w[size_t(at + k)]; };
    auto cursor = [&](int k) {
        std::string l = line(k);
        return l.substr(l.find(" c") + 2, l.find(' ', l.find(" c") + 1) - l.find(" c") - 2);
    };
    auto heroCell = [&](int k) {
        std::string l = line(k);
        return l.substr(l.find(" h") + 2, l.find(' ', l.find(" h") + 1) - l.find(" h") - 2);
    };
    auto view = [&](int k) { return line(k).substr(line(k).find(" v") + 2); };
    // The first tap moved the cursor right of the hero; the second brought it back, without an
    // order; the third, on the cursor's cell, gave the hero's move order.
    EXPECT_EQ(cursor(8), std::to_string(std::stoi(heroCell(8)) + 1) + heroCell(8).substr(heroCell(8).find(','))) << line(8);
    EXPECT_EQ(cursor(18), heroCell(18)) << line(18);
    EXPECT_EQ(line(18).find("order"), std::string::npos) << line(18);
    EXPECT_NE(line(28).find("order"), std::string::npos) << line(28);
    // The drag: right by 0.6 of a cell changes nothing; left by 0.3 steps the view point one cell
    // right, kept at least half a view from the level's left edge.
    EXPECT_EQ(view(32), view(29));
    double hw = std::stod(line(29).substr(line(29).find(" hw") + 3));
    double x0 = std::stod(view(29)), x1 = std::stod(view(34));
    EXPECT_DOUBLE_EQ(x1, std::max(x0 + 1, hw)) << line(34);
    EXPECT_GT(x1, x0);
}

}  // namespace tactics_devkeys_play_test
