// The speech box with the fixture's fixed-advance font (every character 5 pixels): word wrap,
// pages, "#", typing and markup, confirm, autoEnd, the skip button, and the speaker records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "hud_fixture.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Image.h"
#include "hxd/res/Sound.h"
#include "map/fx/Env.h"
#include "mobile/Backend.h"
#include "mobile/TestBackend.h"
#include "rt/Trace.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace dialog_test {

using gametest::GameTest;

std::vector<std::string> utf8(const std::vector<rt::String>& v) {
    std::vector<std::string> out;
    for (auto& s : v) out.push_back(s.utf8());
    return out;
}

rt::Ref<ent::Entity> entity(const ent::EntityKind& k) {
    return rt::create<ent::Entity>(k, 1.0, 1.0);
}

double fixed(const rt::String& s) { return s.length() * gametest::FIXED_ADVANCE; }

TEST(DialogWrap, LinesBreakAtSpacesWithinTheWidth) {
    struct Row {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    Row rows[] = {
        {"aaa bbb ccc", 35, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 55, {"aaa bbb ccc"}},
        {"averylongword fits", 30, {"", "averylongword", "fits"}},  // a first word too wide: an empty line first
        {"one#two", 100, {"one", "", "", "", "two"}},             // "#": four line breaks
        {"  padded  ", 100, {"padded"}},
        {"Who is it ?", 45, {"Who is", "it" + fffd + "?"}},       // "?" never starts a line
    };
    for (auto& r : rows)
        EXPECT_EQ(utf8(ui::Dialog::wrap(ui::Dialog::prepare(rt::String(r.text)), r.width, fixed)), r.lines) << r.text;
    EXPECT_EQ(ui::Dialog::prepare(rt::String()).utf8(), "NULL");
}

class DialogTest : public GameTest {
protected:
    Game* g = nullptr;
    void start() { g = &startGame(stateAt("HouseInterior", 0)); }
    void confirm() {
        g->keys->pressed.confirm = true;
        g->ui->update(1);
        g->keys->pressed.confirm = false;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; i++) g->ui->update(1);
    }
    // 44 characters, 220 pixels: nine 4-letter words; one more word passes the 227 of a line.
    static std::string line(char c) {
        std::string w(4, c), s;
        for (int i = 0; i < 9; i++) s += (i ? " " : "") + w;
        return s;
    }
};

TEST_F(DialogTest, PagesTypingConfirmAndEnd) {
    start();
    int ends = 0;
    std::string text = line('a') + " " + line('b') + " " + line('c') + " " + line('d');
    auto d = rt::create<ui::Dialog>(rt::String(text), [&] { ends++; });
    EXPECT_EQ(d->lineWidth, 227);
    EXPECT_EQ(d->cont->x, g->ui->width - 250);
    EXPECT_EQ(d->cont->y, g->ui->height - 10 - 54);
    EXPECT_TRUE(g->ui->isLocked());
    // 0.4 characters a sixtieth.
    step(11);
    EXPECT_EQ(d->tf->text.utf8(), "aaaa");
    // Confirm while typing shows the page, a second one turns it.
    confirm();
    step();
    EXPECT_EQ(d->pos, -1);
    EXPECT_EQ(d->tf->text.utf8(), line('a') + " <br/>" + line('b') + " <br/>" + line('c'));
    EXPECT_TRUE(d->arrow);
    confirm();
    EXPECT_EQ(d->lines.size(), 0u);
    step(200);
    EXPECT_EQ(d->tf->text.utf8(), line('d'));
    EXPECT_FALSE(d->arrow);  // the last page has no arrow
    EXPECT_EQ(ends, 0);
    confirm();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(d->isRemoved());
    EXPECT_FALSE(g->ui->isLocked());
    EXPECT_FALSE(d->fullscreenTouch->parent);
    d->remove();
    EXPECT_EQ(ends, 1);
}

TEST_F(DialogTest, MarkupShowsInOneStepAndHashTurnsThePage) {
    start();
    auto d = rt::create<ui::Dialog>(rt::String("<font opacity=\"0.5\">red</font> one#two"));
    step(3);  // 1.2 characters: the tag comes whole with the first one
    EXPECT_EQ(d->tf->text.utf8(), "<font opacity=\"0.5\">r</font>");
    step(100);
    confirm();
    step(100);
    EXPECT_EQ(d->tf->text.utf8(), "two");
}

TEST_F(DialogTest, AutoEndIsNotResetBetweenPages) {
    start();
    ui::DialogOptions o;
    o.autoEnd = 2;
    int ends = 0;
    std::string text = line('a') + " " + line('b') + " " + line('c') + " " + line('d');
    auto d = rt::create<ui::Dialog>(rt::String(text), [&] { ends++; }, nullptr, o);
    EXPECT_FALSE(d->skipImg);
    int typed = 0;
    while (d->pos >= 0 && typed < 1000) step(), typed++;
    // Input is ignored; the page turns 2 s after it is typed.
    confirm();
    step(118);
    EXPECT_TRUE(d->lines.empty() == false || d->pageText.utf8() != line('d'));
    EXPECT_NE(d->pageText.utf8(), line('d'));
    step(2);
    EXPECT_EQ(d->pageText.utf8(), line('d'));
    // The next page goes as soon as it shows.
    step(3);
    EXPECT_EQ(ends, 1);
}

TEST_F(DialogTest, SkipClosesEveryPage) {
    start();
    int ends = 0;
    std::string text = line('a') + " " + line('b') + " " + line('c') + " " + line('d');
    auto d = rt::create<ui::Dialog>(rt::String(text), [&] { ends++; });
    ASSERT_TRUE(d->skipImg);
    d->skipTouched = true;
    step();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(d->skipImg->parent);
}

// A notched screen widens the box by a tenth on the notch's side and keeps the text clear of it;
// the box on the other side is as on any screen.
TEST_F(DialogTest, NotchWidensTheBoxOnItsSide) {
    start();
    auto* device = dynamic_cast<mobile::TestBackend*>(&mobile::backend());
    ASSERT_TRUE(device) << "the game tests run on the scripted platform";
    const std::string machine = device->machine;
    const int orientation = device->deviceOrientation;
    struct Row {
        const char* device;  // a tablet: no notch
        bool notchLeft, boxLeft;
        double scaleX, bgX, textX, lineWidth;
    };
    for (Row r : {Row{"iPad8,1", false, false, 1, 0, 15, 227}, Row{"iPhone10,3", false, false, 1.1, 0, 15, 216},
                  Row{"iPhone10,3", true, false, 1, 0, 15, 227}, Row{"iPad8,1", false, true, -1, 250, 4, 227},
                  Row{"iPhone10,3", true, true, -1.1, 275, 15, 216}, Row{"iPhone10,3", false, true, -1, 250, 4, 227}}) {
        device->machine = r.device;
        device->deviceOrientation = r.notchLeft ? 3 : 4;  // 3: landscape-left, the notch on the left
        ui::DialogOptions o;
        o.left = r.boxLeft;
        auto d = rt::create<ui::Dialog>(rt::String("Hello"), nullptr, nullptr, o);
        std::string row = std::string(r.device) + (r.notchLeft ? " notch left" : "") + (r.boxLeft ? " box left" : " box right");
        EXPECT_DOUBLE_EQ(d->bg->scaleX, r.scaleX) << row;
        EXPECT_DOUBLE_EQ(d->bg->x, r.bgX) << row;
        EXPECT_DOUBLE_EQ(d->tf->x, r.textX) << row;
        EXPECT_DOUBLE_EQ(d->lineWidth, r.lineWidth) << row;
        d->remove();
    }
    device->machine = machine;
    device->deviceOrientation = orientation;
}

// Without a box the text is light over the scene, except while the scene heads to the bright
// light, where it keeps the HUD's dark text.
TEST_F(DialogTest, NoBoxTextIsLightExceptInTheBrightLight) {
    start();
    ui::DialogOptions o;
    o.noBG = true;
    auto plain = rt::create<ui::Dialog>(rt::String("Hello"), nullptr, nullptr, o);
    int hudColor = g->ui->getText(rt::String("x"))->textColor;
    EXPECT_EQ(plain->tf->textColor, 0xF0F0F0);
    EXPECT_FALSE(plain->bg->visible);
    plain->remove();
    ASSERT_TRUE(g->env);
    g->env->targetName = rt::String("bright");
    auto bright = rt::create<ui::Dialog>(rt::String("Hello"), nullptr, nullptr, o);
    EXPECT_EQ(bright->tf->textColor, hudColor);
    EXPECT_NE(hudColor, 0xF0F0F0);
    bright->remove();
}

TEST_F(DialogTest, SpeakerRecords) {
    start();
    auto speaker = [&](ent::EntityKind k) {
        auto e = entity(k);
        return ui::Dialog::getNpcInfos(e.get());
    };
    auto path = [](const rt::Ref<hxd::res::Sound>& s) { return s ? s->entry->get_path().utf8() : std::string("none"); };
    auto deza = speaker(ent::EntityKind::npc(rt::String("Deza")));
    EXPECT_EQ(deza.name.utf8(), "Deza");
    EXPECT_EQ(deza.kind.utf8(), "Deza");
    ASSERT_TRUE(deza.portrait);
    EXPECT_EQ(deza.portrait->entry->get_path().utf8(), "ui/portrait/deza.png");
    EXPECT_EQ(path(deza.sfx), "sfxBank/voices/sdeza.wav");
    // The player's name wins, also over a hidden one.
    g->state->playerCharNames->set(rt::String("Cog"), rt::Value(rt::String("Bolt")));
    EXPECT_EQ(speaker(ent::EntityKind::npc(rt::String("Cog"))).name.utf8(), "Bolt");
    g->state->playerCharNames = rt::Ref<rt::StringMap>(new rt::StringMap());
    auto cog = speaker(ent::EntityKind::npc(rt::String("Cog")));
    EXPECT_TRUE(cog.name.isNull());
    EXPECT_FALSE(cog.portrait);
    EXPECT_EQ(path(cog.sfx), "sfxBank/voices/robot.wav");
    EXPECT_EQ(ui::Dialog::getNpcInfos(entity(ent::EntityKind::npc(rt::String("Cog"))).get(), false)
                  .name.utf8(),
              "Cog");
    // A missing portrait file falls back to the default one.
    EXPECT_EQ(speaker(ent::EntityKind::npc(rt::String("Prophet"))).portrait->entry->get_path().utf8(), "ui/portrait/def.png");
    // Monsters: their own name, or their character's.
    auto bat = speaker(ent::EntityKind::mob(rt::String("Bat")));
    EXPECT_EQ(bat.name.utf8(), "Bat");
    EXPECT_TRUE(bat.kind.isNull());
    EXPECT_EQ(path(bat.sfx), "sfxBank/voices/def.wav");
    auto ghost = speaker(ent::EntityKind::mob(rt::String("Ghost")));
    EXPECT_EQ(ghost.name.utf8(), "Deza");
    EXPECT_EQ(ghost.kind.utf8(), "Deza");
    // A character without a row speaks without name or portrait, in the default voice, and says so.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    // Made as a character with a row (its sprite reads the row), then renamed.
    auto rowless = entity(ent::EntityKind::npc(rt::String("Cog")));
    rowless->kind = ent::EntityKind::npc(rt::String("Nobody"));
    auto nobody = ui::Dialog::getNpcInfos(rowless.get());
    rt::setTraceHandler(nullptr);
    EXPECT_TRUE(nobody.name.isNull());
    EXPECT_FALSE(nobody.portrait);
    EXPECT_EQ(path(nobody.sfx), "sfxBank/voices/def.wav");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("Nobody"), std::string::npos);
    // A named speaker without portrait: the name and ": " show at once.
    auto bosses = entity(ent::EntityKind::mob(rt::String("Bat")));
    auto d = rt::create<ui::Dialog>(rt::String("Hi there"), nullptr, bosses);
    EXPECT_EQ(d->pos, 5);
    step();
    EXPECT_EQ(d->tf->text.utf8(), "Bat: ");
}

TEST_F(DialogTest, LiveObjectsComeBackAfterTheBoxes) {
    start();
    step();
    auto once = [&] {
        auto d = rt::create<ui::Dialog>(rt::String("A short line"));
        step(100);
        confirm();
        EXPECT_TRUE(d->isRemoved());
    };
    once();  // fills the loader's caches
    for (int i = 0; i < 10; i++) frame();
    long before = rt::Object::liveObjects();
    once();
    for (int i = 0; i < 10; i++) frame();
    EXPECT_LE(rt::Object::liveObjects(), before);
}

}  // namespace dialog_test
