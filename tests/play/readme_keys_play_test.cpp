// README's keyboard table played: every key its keyboard column names is pressed in the real
// program, and the game must read it as the row's action (the moves' directions, the sword,
// confirm and cancel as held actions, the pause opened and closed, its pages turned, the allies
// switched). A key README names that the game does not read, or a row whose keys the test does not
// play, fails.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Keys.h"
#include "game/State.h"
#include "play/harness.h"
#include "play/readme_table.h"
#include "ui/Menu.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace readme_keys_play_test {

using play::Scenario;

namespace {

// README's keyboard table: each row's action (its first cell) with its keyboard cell.
std::vector<std::pair<std::string, std::string>> keyboardRows(std::string& problem) {
    std::vector<std::pair<std::string, std::string>> rows;
    auto head = [](const std::vector<std::string>& c) { return c[0].empty() && c[1] == "keyboard"; };
    for (auto& c : play::readmeTable(3, head, problem)) rows.emplace_back(c[0], c[1]);
    return rows;
}

// The names of keys a keyboard cell gives, as the words it spells them with.
std::set<std::string> keyWords(const std::string& cell) {
    static const std::set<std::string> known = {"arrows", "WASD", "ZQSD", "F",     "Ctrl", "Shift", "G",   "Space",
                                                "Enter",  "Escape", "Backspace", "P", "left", "right", "Tab", "digit"};
    std::set<std::string> out;
    std::string w;
    for (size_t i = 0; i <= cell.size(); i++) {
        char c = i < cell.size() ? cell[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c))) {
            w += c;
            continue;
        }
        if (known.count(w)) out.insert(w);
        w.clear();
    }
    return out;
}

// What the game read in a frame: the held actions, the pause and its page, the current ally.
struct Seen {
    double x = 0, y = 0;
    int attack = 0, confirm = 0, cancel = 0, paused = 0, page = -1, ally = -1, team = 0;
    int nextPage = -1, previousPage = -1;  // where the pause menu turns from its page
};

std::string seenWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->keys || !g->ui || !g->state) return "-";
    auto& d = g->keys->down;
    auto* m = g->ui->pause ? dynamic_cast<ui::Menu*>(g->ui->pause->win.get()) : nullptr;
    int page = m ? int(m->curWindow) : -1;
    char t[160];
    std::snprintf(t, sizeof t, "%g %g %d %d %d %d %d %d %d %d %d", d.xAxis, d.yAxis, int(d.attack), int(d.confirm), int(d.cancel),
                  int(g->ui->isPaused()), page, int(g->state->currentAlly), int(g->state->team.size()), m ? int(m->nextPage(page, 1)) : -1,
                  m ? int(m->nextPage(page, -1)) : -1);
    return t;
}

Seen parse(const std::string& s) {
    Seen v;
    std::sscanf(s.c_str(), "%lf %lf %d %d %d %d %d %d %d %d %d", &v.x, &v.y, &v.attack, &v.confirm, &v.cancel, &v.paused, &v.page,
                &v.ally, &v.team, &v.nextPage, &v.previousPage);
    return v;
}

// One key of a row: pressed on a frame and held two; `held` checks the frame after its press,
// `after` the state some frames later (before the next press) against the one before the press.
struct Press {
    std::string word;  // the README word it stands for; empty for a press that reaches the row's state
    int32_t sym;
    std::function<std::string(const Seen& held)> held;
    std::function<std::string(const Seen& before, const Seen& after)> after;
    int gap = 14;  // frames to the next press (a page of the pause menu slides in before it turns again)
};

std::string expect(bool ok, const std::string& what) { return ok ? "" : what; }

std::function<std::string(const Seen&)> moves(double x, double y) {
    return [x, y](const Seen& s) { return expect(s.x == x && s.y == y, "no move " + std::to_string(x) + "," + std::to_string(y)); };
}
std::function<std::string(const Seen&)> attack() {
    return [](const Seen& s) { return expect(s.attack, "no sword"); };
}
std::function<std::string(const Seen&)> confirm() {
    return [](const Seen& s) { return expect(s.confirm, "no confirm"); };
}
std::function<std::string(const Seen&)> cancel() {
    return [](const Seen& s) { return expect(s.cancel, "no cancel"); };
}
std::function<std::string(const Seen&, const Seen&)> pauses(bool on) {
    return [on](const Seen& b, const Seen& a) { return expect(!b.paused == on && a.paused == on, on ? "not paused" : "not unpaused"); };
}
std::function<std::string(const Seen&, const Seen&)> turns(int d) {
    return [d](const Seen& b, const Seen& a) {
        return expect(a.paused && b.page >= 0 && a.page == (d > 0 ? b.nextPage : b.previousPage),
                      "page " + std::to_string(b.page) + " to " + std::to_string(a.page));
    };
}
std::function<std::string(const Seen&, const Seen&)> allyBecomes(std::function<int(const Seen&)> next) {
    return [next](const Seen& b, const Seen& a) {
        return expect(!a.paused && a.ally == next(b), "ally " + std::to_string(b.ally) + " to " + std::to_string(a.ally));
    };
}

struct Row {
    const char* action;  // the start of README's first cell
    std::vector<Press> presses;
};

}  // namespace

// Each key README's keyboard column names, pressed in the past capital with two allies in the party: the
// moves, the sword, confirm and cancel as the game reads them in the frame; Escape (cancel where no
// window is open) opens the pause and closes it; P opens and closes it; in the pause, right and Tab
// turn to the next page, left to the previous (from the hero's page and from the items page); out
// of it, Tab goes to the next ally and the digits to each ally.
TEST(PlayTestReadme, EveryKeyOfTheKeyboardTableDoesWhatItsRowSays) {
    const std::vector<Row> table = {
        {"move",
         {{"arrows", SDLK_UP, moves(0, -1), nullptr},
          {"arrows", SDLK_DOWN, moves(0, 1), nullptr},
          {"arrows", SDLK_LEFT, moves(-1, 0), nullptr},
          {"arrows", SDLK_RIGHT, moves(1, 0), nullptr},
          {"WASD", SDLK_w, moves(0, -1), nullptr},
          {"WASD", SDLK_a, moves(-1, 0), nullptr},
          {"WASD", SDLK_s, moves(0, 1), nullptr},
          {"WASD", SDLK_d, moves(1, 0), nullptr},
          {"ZQSD", SDLK_z, moves(0, -1), nullptr},
          {"ZQSD", SDLK_q, moves(-1, 0), nullptr}}},
        {"sword", {{"F", SDLK_f, attack(), nullptr}, {"Ctrl", SDLK_LCTRL, attack(), nullptr}, {"Shift", SDLK_LSHIFT, attack(), nullptr}}},
        {"talk", {{"G", SDLK_g, confirm(), nullptr}, {"Space", SDLK_SPACE, confirm(), nullptr}, {"Enter", SDLK_RETURN, confirm(), nullptr}}},
        {"cancel", {{"Backspace", SDLK_BACKSPACE, cancel(), nullptr}, {"Escape", SDLK_ESCAPE, cancel(), pauses(true)}}},
        // The pause Escape opened is closed by Escape, then opened and closed by P.
        {"pause menu",
         {{"Escape", SDLK_ESCAPE, nullptr, pauses(false)}, {"P", SDLK_p, nullptr, pauses(true)}, {"P", SDLK_p, nullptr, pauses(false)}}},
        // From the hero's page to the items page, and from the items page on and back.
        {"the pause menu's",
         {{"", SDLK_p, nullptr, pauses(true)},
          {"right", SDLK_RIGHT, nullptr, turns(1), 40},
          {"Tab", SDLK_TAB, nullptr, turns(1), 40},
          {"left", SDLK_LEFT, nullptr, turns(-1), 40},
          {"right", SDLK_RIGHT, nullptr, turns(1), 40},
          {"left", SDLK_LEFT, nullptr, turns(-1), 40},
          {"left", SDLK_LEFT, nullptr, turns(-1), 40},
          {"Tab", SDLK_TAB, nullptr, turns(1), 40},
          {"", SDLK_p, nullptr, pauses(false)}}},
        {"the previous / next ally",
         {{"Tab", SDLK_TAB, nullptr, allyBecomes([](const Seen& b) { return (b.ally + 1) % b.team; })},
          {"digit", SDLK_1, nullptr, allyBecomes([](const Seen&) { return 0; })},
          {"digit", SDLK_2, nullptr, allyBecomes([](const Seen&) { return 1; })}}},
    };
    std::string problem;
    auto rows = keyboardRows(problem);
    ASSERT_TRUE(problem.empty()) << problem;
    // Each README row is one the test plays, with the very keys it names.
    std::vector<const Row*> played;
    for (auto& [action, keys] : rows) {
        const Row* row = nullptr;
        for (auto& t : table)
            if (action.rfind(t.action, 0) == 0 && (!row || std::string(t.action).size() > std::string(row->action).size())) row = &t;
        if (!row) {
            ADD_FAILURE() << "README's row \"" << action << "\" is not played";
            continue;
        }
        std::set<std::string> words;
        for (auto& p : row->presses)
            if (!p.word.empty()) words.insert(p.word);
        EXPECT_EQ(keyWords(keys), words) << "README's row \"" << action << "\": " << keys;
        played.push_back(row);
    }
    EXPECT_EQ(played.size(), table.size()) << "a row the test plays is gone from README";

    constexpr int FIRST = 20;
    std::vector<std::pair<int, const Press*>> at;
    int f = FIRST;
    for (auto& row : table)
        for (auto& p : row.presses) at.emplace_back(f, &p), f += p.gap;
    const int frames = f + 10;
    Scenario s;
    s.screen(480, 270).frames(frames).atChapter(Step::Capital).watch("seen", seenWatch);
    // The pause menu opens on its first page.
    s.call(5, [] { Game::inst->state->menu = 0; });
    for (auto& [frame, p] : at) s.keyDown(frame, p->sym).keyUp(frame + 2, p->sym);
    auto r = play::play(s);
    auto& seen = r.watches["seen"];
    ASSERT_EQ(seen.size(), size_t(frames)) << r.text();
    ASSERT_GE(parse(seen[FIRST - 1]).team, 2) << "Deza and Vadid in the party: " << seen[FIRST - 1];
    for (auto& [frame, p] : at) {
        const int settled = frame + p->gap - 2;
        Seen before = parse(seen[size_t(frame - 1)]), held = parse(seen[size_t(frame + 1)]), after = parse(seen[size_t(settled)]);
        std::string fault = p->held ? p->held(held) : "";
        if (fault.empty() && p->after) fault = p->after(before, after);
        EXPECT_EQ(fault, "") << p->word << " (key " << SDL_GetKeyName(p->sym) << ") at frame " << frame << ": " << seen[size_t(frame - 1)]
                             << " / " << seen[size_t(frame + 1)] << " / " << seen[size_t(settled)];
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace readme_keys_play_test

namespace readme_keys_play_test {

namespace {

// A character spoken to: the hero placed a tile and a half off one side of it, the arrow towards
// it held until he has walked up to it and let go, then confirm alone.
struct Approach {
    const char* kind;  // the character's kind
    const char* side;  // where the hero comes from
    double dx, dy;     // the hero's place off the character's feet
    play::HeldKeys::Dir toward;
    int span = 150;  // frames for it and the lines it opens
};

constexpr int HOLD = 2, LET_GO = 46;  // the arrow held from HOLD to LET_GO
constexpr int CONFIRM = 56;           // confirm pressed, ten frames after the arrow let go
constexpr int TALKED = 62;            // lines read from then on

// How many times the hero has begun to talk to a character (the talks' count the game keeps for
// its achievement).
std::string talks() {
    Game* g = Game::inst.get();
    if (!g || !g->state) return "-";
    for (auto& a : g->state->ach)
        if (a.n == rt::String("chitchat")) return std::to_string(a.count);
    return "0";
}

ent::Entity* character(const char* kind) {
    Game* g = Game::inst.get();
    for (auto& e : g->entities)
        if (e->isKind(ent::EntityKind::ENpc) && e->kind.name == rt::String(kind)) return e.get();
    return nullptr;
}

// The approaches played one after another from `first`, each over its span; every line they open is
// read to its end (and every item received shown) by confirm.
void approach(Scenario& s, int first, const std::vector<Approach>& list) {
    auto keys = std::make_shared<play::HeldKeys>();
    auto taps = std::make_shared<play::KeyTaps>();
    int at = first;
    for (size_t i = 0; i < list.size(); at += list[i].span, i++) {
        Approach a = list[i];
        s.call(at, [a] {
            ent::Entity* c = character(a.kind);
            if (!c) return;
            int dir = a.toward == play::HeldKeys::UP ? 1 : a.toward == play::HeldKeys::DOWN ? 9 : a.toward == play::HeldKeys::LEFT ? 4 : 6;
            play::placeHero(c->sprite->x + a.dx, c->sprite->y + a.dy, dir);
        });
        s.call(at + HOLD, [keys, a] { keys->holdDir(a.toward); });
        s.call(at + LET_GO, [keys] { keys->holdDir(play::HeldKeys::NONE); });
        s.keyDown(at + CONFIRM, SDLK_g).keyUp(at + CONFIRM + 2, SDLK_g);
        for (int f = at + TALKED; f < at + a.span - 4; f++)
            s.call(f, [taps] {
                Game& g = *Game::inst;
                bool held = !g.ui->windows.empty() || (g.heroApi && g.heroApi->isLocked());  // a line, or an item shown
                // A question is answered no (Deza, asked to go to the village, would lead the way
                // out of the house and be gone for the next approach).
                bool asked = false;
                for (auto& w : g.ui->windows)
                    if (auto* l = dynamic_cast<ui::SelectMenu*>(w.get()); l && l->choices.size() == 2) asked = true;
                if (taps->tick() && held) taps->tap(asked ? SDLK_BACKSPACE : SDLK_RETURN);
            });
    }
}

// Each approach's failure: the character missing, or no talk begun by its confirm alone (a confirm that
// closes its last line may begin another).
std::string talked(const play::Report& r, int first, const std::vector<Approach>& list) {
    const auto& t = r.watches.at("talks");
    std::string out;
    int at = first;
    for (size_t i = 0; i < list.size(); at += list[i].span, i++) {
        int end = at + list[i].span - 6;  // the talk begun by then, its lines read
        if (size_t(end) >= t.size()) return out + "the run ended early; ";
        std::string before = t[size_t(at + CONFIRM - 1)], after = t[size_t(end)];
        std::string where = r.watches.at("hero")[size_t(at + CONFIRM)];
        if (before == "-" || after == "-" || std::stoi(after) <= std::stoi(before))
            out += std::string(list[i].kind) + " from " + list[i].side + " (hero at " + where + "): " + before + " -> " + after + "; ";
    }
    return out;
}

int span(const std::vector<Approach>& list) {
    int n = 0;
    for (auto& a : list) n += a.span;
    return n;
}

std::string heroAt() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f dir %d", g->hero->sprite->x, g->hero->sprite->y, int(g->hero->sprite->dir));
    return b;
}

}  // namespace

// README: "a character is spoken to once the hero has walked up against it, facing it". From each
// side of a character, the hero walks up to it by the arrow, lets it go and presses confirm alone:
// the talk begins. Deza in the hero's house from the three sides her table leaves; in the magus's
// hall Rariza from the four sides and the magus from the stage's front, below him. (From below,
// once the arrow was let go, confirm did nothing.) The gem quest's Olaf, before whom the hero
// lands, by confirm alone, no arrow pressed.
TEST(PlayTestReadme, ACharacterIsSpokenToOnceWalkedUpToOnEverySide) {
    const std::vector<Approach> deza = {
        {"Deza", "the left", -1.6, 0, play::HeldKeys::RIGHT, 600},  // the sword and the key handed over
        {"Deza", "above", 0, -1.6, play::HeldKeys::DOWN},
        {"Deza", "the right", 1.6, 0, play::HeldKeys::LEFT},
    };
    const std::vector<Approach> hall = {
        {"Rariza", "below", 0, 1.6, play::HeldKeys::UP},
        {"Rariza", "above", 0, -1.6, play::HeldKeys::DOWN},
        {"Rariza", "the left", -1.6, 0, play::HeldKeys::RIGHT},
        {"Rariza", "the right", 1.6, 0, play::HeldKeys::LEFT},
        {"Gmagus", "below", 0, 1.6, play::HeldKeys::UP},
    };
    {
        constexpr int FIRST = 20;
        Scenario s;
        s.screen(480, 270).atChapter(Step::Start).frames(FIRST + span(deza) + 2);
        s.watch("talks", talks).watch("hero", heroAt);
        approach(s, FIRST, deza);
        auto r = play::play(s);
        EXPECT_EQ(talked(r, FIRST, deza), "");
    }
    {
        constexpr int FIRST = 120;
        Scenario s;
        s.screen(480, 270).atChapter(Step::Capital).frames(FIRST + span(hall) + 2);
        s.watch("talks", talks).watch("hero", heroAt);
        // Through the hall's door, north-west of the square.
        s.call(40, [] { play::placeHero(4.5, 4.6, 1); });
        s.keyDown(42, SDLK_UP).keyUp(70, SDLK_UP);
        approach(s, FIRST, hall);
        auto r = play::play(s);
        EXPECT_EQ(talked(r, FIRST, hall), "");
    }
    // The gem quest's first champion, Olaf, before whom the hero lands: confirm alone talks.
    {
        constexpr int FIRST = 20;
        Scenario s;
        s.screen(480, 270).atChapter(Step::Vq).frames(FIRST + 150);
        s.watch("talks", talks).watch("hero", heroAt);
        s.keyDown(FIRST + CONFIRM, SDLK_g).keyUp(FIRST + CONFIRM + 2, SDLK_g);
        auto r = play::play(s);
        EXPECT_EQ(talked(r, FIRST, {{"Viking01", "where the hero lands", 0, 0, play::HeldKeys::UP}}), "");
    }
}

}  // namespace readme_keys_play_test
