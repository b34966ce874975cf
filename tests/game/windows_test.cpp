// The rules service's windows: the banners it builds (announcement, heading banner, ally banner),
// a script's options record reaching the speech box, the game-over menu that outlives the death
// sweeper, and a speaker that talks and moves its mouth while its lines type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game_fixture.h"
#include "script_cut.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace windows_test {

using gametest::GameTest;
using rt::String;
using rt::Value;

// A character's sprite with the given animations, recording what it plays and its mouths.
class TalkingSprite : public Sprite {
    QV_CLASS(TalkingSprite, Sprite)
public:
    std::vector<std::string> anims, played, mouths;
    bool hasAnim(const String& name) override {
        for (auto& a : anims)
            if (name.utf8() == a) return true;
        return false;
    }
    void play(const String& name, std::optional<PlayOptions> o = std::nullopt) override {
        played.push_back(name.utf8());
        Super::play(name, std::move(o));
    }
    void expr(const String& mouth, const String&, const String&) override { mouths.push_back(mouth.utf8()); }
};

namespace {

void setTexts(std::initializer_list<std::pair<const char*, const char*>> rows) {
    auto t = rt::create<rt::Anon>();
    for (auto& [k, v] : rows) t->set(String(k), Value(String(v)));
    Texts::DATA = t;
}

bool unlocked(State& s, const char* name) {
    for (auto& a : s.ach)
        if (a.n == String(name)) return a.unlock;
    return false;
}

}  // namespace

TEST_F(GameTest, WindowsBannersOfTheRulesService) {
    Game& g = startGame(stateAt("Outdoors", 0));
    setTexts({{"team_join", "::name:: joins!"}, {"switch_hero_tuto_keyb", "Press TAB"}, {"switch_hero_tuto_pad", "Press Y"}});
    g.state->playerCharNames = rt::create<rt::StringMap>();
    for (const char* n : {"Deza", "Vadid", "Lina"}) g.state->playerCharNames->set(String(n), Value(String(n)));
    logic::Logic& r = *g.logic;
    struct Row {
        const char* what;
        size_t team;
        const char* text;  // as the banner shows it
        const char* ach;   // unlocked, or null
    };
    const Row rows[] = {
        {"announce", 1, "one<br/>two <font color='#808080'>x</font>", nullptr},
        {"tuto", 1, "<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Jump</font><br/><br/>Press <UP>", nullptr},
        {"Deza", 1, "Deza joins!", "deza"},
        {"Vadid", 2, "Vadid joins!<br/><font color='#808080'>Press TAB</font>", "vadid"},
        {"Lina", 2, "Lina joins!<br/><font color='#808080'>Press TAB</font>", nullptr},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        g.state->team.assign(row.team, TeamMember{String("Hero"), 0, 0});
        int ended = 0;
        std::string what = row.what;
        String shown;
        if (what == "announce") {
            auto w = r.announce(String("one#two <font color='#808080'>x</font>"), [&] { ended++; });
            shown = dynamic_cast<ui::Announce&>(*w).text;
        } else if (what == "tuto") {
            r.tuto(String("Jump"), String("Press <UP>"), [&] { ended++; });
            shown = dynamic_cast<ui::Announce&>(*g.ui->windows.back()).text;
        } else {
            auto w = r.allyJoin(String(row.what), [&] { ended++; });
            shown = dynamic_cast<ui::AllyJoin&>(*w).text;
        }
        if (what == "tuto")  // the heading banner formats its texts, with no "#" conversion
            EXPECT_EQ(shown, String(u"<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Jump</font><br/><br/>Press \u2191"));
        else
            EXPECT_EQ(shown.utf8(), row.text);
        if (row.ach) { EXPECT_TRUE(unlocked(*g.state, row.ach)); }
        ASSERT_EQ(g.ui->windows.size(), 1u);
        g.keys->pressed.confirm = true;
        g.ui->update(1);
        g.keys->pressed.confirm = false;
        EXPECT_TRUE(g.ui->windows.empty());
        EXPECT_EQ(ended, 1);
    }
    EXPECT_FALSE(unlocked(*g.state, "lina"));
}

// A skip request closes the speech box the cutscene waits on (its completion once) and an open
// announcement, so the scene runs on fast to its resume(); a box with `lock` and a pop-up that
// does not hold the hero stay.
TEST_F(GameTest, WindowsASkipClosesTheBoxesThatHoldTheScene) {
    Game& g = startGame(stateAt("Outdoors", 0));
    logic::Logic& r = *g.logic;
    script_cut::Cut c;
    c.start("function main() { say('One#Two#Three'); log('said'); wait(5); resume(); log('fast'); wait(5); log('slow'); }");
    int said = 0;
    c.cut->setVar(String("a_say"), Value(rt::fn([&](Value k, String t) {
        r.dialog(t, [k, &said] {
            said++;
            Value none[] = {Value()};
            k.as<rt::Function>()->call(none);
        });
    })));
    ASSERT_EQ(c.run(), "");
    r.rtc = c.cut;
    int announced = 0, locked = 0;
    r.announce(String("News"), [&] { announced++; });
    auto lockOptions = rt::create<rt::Anon>();
    lockOptions->set(String("lock"), Value(true));
    auto held = r.dialog(String("Held"), [&] { locked++; }, nullptr, Value(lockOptions));
    auto strip = rt::create<ui::Achieve>(nullptr, String("Found"), String("a thing"));
    ASSERT_EQ(g.ui->windows.size(), 4u);
    EXPECT_TRUE(r.skip());
    EXPECT_EQ(said, 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(c.text(), "said fast");
    EXPECT_FALSE(c.cut->hasResume);  // stopped at its resume()
    ASSERT_EQ(g.ui->windows.size(), 2u);
    EXPECT_EQ(g.ui->windows[0].get(), held.get());
    EXPECT_EQ(g.ui->windows[1].get(), strip.get());
    EXPECT_EQ(locked, 0);
    for (int i = 0; i < 5 * 60 + 2; i++) frame(1.0);
    EXPECT_EQ(c.text(), "said fast slow");
    EXPECT_EQ(said, 1);
    dynamic_cast<ui::Window&>(*held).remove();
    strip->remove();
    r.rtc = nullptr;
    c.cut->dispose();
}

// A script's record reaches the speech box: with autoEnd 1 the page turns by itself a second
// after it is typed, confirm or not.
TEST_F(GameTest, WindowsScriptOptionsReachTheSpeechBox) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto opts = rt::create<rt::Anon>();
    opts->set(String("autoEnd"), Value(1.0));
    opts->set(String("isBox"), Value(true));
    int ended = 0;
    auto w = g.logic->dialog(String("Hi"), [&] { ended++; }, nullptr, Value(opts));
    auto& box = dynamic_cast<ui::Dialog&>(*w);
    ASSERT_TRUE(box.options.autoEnd && box.options.speed);
    EXPECT_EQ(*box.options.autoEnd, 1.0);
    EXPECT_TRUE(box.options.isBox.value_or(false));
    EXPECT_FALSE(box.options.left.has_value());
    EXPECT_EQ(*box.options.speed, 1.0);
    EXPECT_FALSE(box.skipImg);  // no skip button when the box turns by itself
    int frames = 0;
    for (; frames < 200 && !ended; frames++) g.ui->update(1);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(frames, 5 + 60, 2);  // typed in 5 frames, then one second
}

// The game-over menu is a one-line choice list beside the hero; the sweeper takes every speech
// box and list but this one, and its line restarts.
TEST_F(GameTest, WindowsGameOverMenuOutlivesTheSweeper) {
    Game& g = startGame(stateAt("Outdoors", 0));
    setTexts({{"death_continue", "Continue"}});
    g.logic->die();
    for (int i = 0; i < 100; i++) frame();
    ASSERT_EQ(g.ui->windows.size(), 1u);
    rt::Ref<ui::Window> menu = g.ui->windows[0];
    auto* list = dynamic_cast<ui::SelectMenu*>(menu.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->choices.size(), 1u);
    EXPECT_EQ(list->choices[0].text.utf8(), "Continue");
    int ended = 0;
    g.logic->dialog(String("Late words"), [&] { ended++; });
    auto banner = g.logic->announce(String("A banner stays"), nullptr);
    frame();
    ASSERT_EQ(g.ui->windows.size(), 2u);
    EXPECT_EQ(g.ui->windows[0], menu);
    EXPECT_EQ(g.ui->windows[1].get(), banner.get());
    EXPECT_EQ(ended, 0);
}

// The talking animations a sprite offers: "talk" alone, else the numbered ones in order.
TEST_F(GameTest, WindowsTalkingAnimationsOfASprite) {
    startGame(stateAt("Outdoors", 0));
    auto s = rt::create<TalkingSprite>(ent::EntityKind::npc(String("Deza")));
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"talk", "talk01"}, "talk"},
        {{"talk01", "talk02", "talk04"}, "talk01 talk02"},
        {{"talk02"}, ""},
        {{}, ""},
    };
    for (auto& [anims, want] : rows) {
        s->anims = anims;
        std::string got;
        for (auto& a : ui::Dialog::talkAnimsOf(*s)) got += (got.empty() ? "" : " ") + a.utf8();
        EXPECT_EQ(got, want);
    }
}

// A standing character talks while each page types, moves its mouth on the vowels, and stands
// again with its mouth shut once the page is typed.
TEST_F(GameTest, WindowsSpeakerTalksAndMovesItsMouth) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::npc(String("Deza")), 2.5, 2.5);
    e->remove();
    auto s = rt::create<TalkingSprite>(e->kind);
    s->anims = {"talk"};
    s->play(String("stand"));
    e->sprite = s;
    s->played.clear();
    int ended = 0;
    rt::create<ui::Dialog>(String("Oh hi#And again"), [&] { ended++; }, e);
    // The mouth pictures load first.
    ASSERT_GE(s->mouths.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(s->mouths.begin(), s->mouths.begin() + 4),
              (std::vector<std::string>{"a", "o", "i", "neutral"}));
    EXPECT_EQ(s->played, std::vector<std::string>{"talk"});
    EXPECT_EQ(s->get_currentAnim().utf8(), "talk");
    s->mouths.clear();
    for (int i = 0; i < 40; i++) g.ui->update(1);
    // "O" opens the mouth; the page typed, the character stands with its mouth shut.
    ASSERT_FALSE(s->mouths.empty());
    EXPECT_EQ(s->mouths.front(), "o");
    EXPECT_EQ(s->mouths.back(), "neutral");
    EXPECT_EQ(s->played, (std::vector<std::string>{"talk", "stand"}));
    g.keys->pressed.confirm = true;
    g.ui->update(1);
    g.keys->pressed.confirm = false;
    EXPECT_EQ(s->played, (std::vector<std::string>{"talk", "stand", "talk"}));  // the next page
    for (int i = 0; i < 60; i++) g.ui->update(1);
    g.keys->pressed.confirm = true;
    g.ui->update(1);
    g.keys->pressed.confirm = false;
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(s->get_currentAnim().utf8(), "stand");
    // A character in another animation (walking) does not talk.
    s->play(String("walk"));
    s->played.clear();
    rt::create<ui::Dialog>(String("Busy"), nullptr, e);
    for (int i = 0; i < 20; i++) g.ui->update(1);
    EXPECT_EQ(s->played, std::vector<std::string>{});
}

}  // namespace windows_test

QV_REFLECT(windows_test::TalkingSprite, "windows_test.TalkingSprite") {}
