// Play-tests of the HUD in the real program over the sample adventure: its panels, a boss gauge
// and a speech box with portrait and name tag read back at the colours of the generated pictures;
// the pause key dims the frame and mutes the entities' channels; a countdown ends and calls back;
// a speech box is confirmed through its pages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/Sfx.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "rt/Bytes.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace hud_play_test {

using play::Scenario;
using play::SamplePng;
using play::hudPixel;

TEST(PlayTestHud, PanelsBossGaugeAndSpeechBoxAtTheirColours) {
    SamplePng sheet("ui/HUDsheet.png"), portrait("ui/portrait/deza.png"), tag("ui/nameTag.png");
    ASSERT_TRUE(sheet.px && portrait.px && tag.px) << "run from the build folder after the content generator";
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(40)
                            .call(5,
                                  [] {
                                      auto& hud = *Game::inst->ui;
                                      hud.showGold = true;
                                      auto boss = rt::create<ui::Bar>(ui::BarKind::BossLife, hud.s2d);
                                      boss->setPos(10, 60);
                                      auto deza = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), 1.0, 1.0);
                                      deza->remove();
                                      rt::create<ui::Dialog>(rt::String("Hello there"), nullptr, deza);
                                  })
                            .watch("hud", [] {
                                auto& hud = *Game::inst->ui;
                                return std::to_string(hud.width) + " " + std::to_string(hud.height);
                            })
                            .screenshot(39));
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    auto& p = r.pictures[0];
    int hw = 0, hh = 0;
    ASSERT_EQ(sscanf(r.watches["hud"].back().c_str(), "%d %d", &hw, &hh), 2);
    // The status panel at (0, 5): a pixel of its background that no gauge or icon covers.
    EXPECT_EQ(hudPixel(p, hw, 51, 5 + 18), sheet.at(51, 35 + 18));
    // The life number sits on its digits' own plate, as tall as they are (below the empty top
    // row of their rectangles), in the tab over the panel's top edge: below the tab's left side
    // the panel shows its plain body.
    for (int n = 0; n < 10; n++) {
        int x = n == 1 ? 7 : 6 * n, w = n == 1 ? 4 : 5;
        for (int j = 1; j < 7; j++)
            for (int i = 0; i < w; i++) EXPECT_EQ(sheet.at(x + i, 4 + j) & 0xFF, 0xFFu) << "digit " << n << " at " << i << "," << j;
    }
    EXPECT_EQ(hudPixel(p, hw, 32, 5 + 2), sheet.at(20, 35 + 2));
    EXPECT_EQ(sheet.at(32, 35 + 2), sheet.at(20, 35 + 2));
    // The menu icon beside the panel's right edge (57 - 5, 5 + 2): the bag drawn alone, its cut
    // clear around it (no tab highlight's pale plate under it), and on screen at its place.
    for (auto [i, j] : {std::pair{0, 0}, std::pair{14, 0}, std::pair{0, 15}, std::pair{14, 15}, std::pair{1, 8}})
        EXPECT_EQ(sheet.at(424 + i, 186 + j) & 0xFF, 0u) << "menu icon's cut at " << i << "," << j;
    EXPECT_EQ(hudPixel(p, hw, 52 + 7, 7 + 9), sheet.at(424 + 7, 186 + 9));
    EXPECT_EQ(sheet.at(424 + 7, 186 + 9), 0xC08040FFu);
    // The gold panel slid in to 32 pixels from the right edge, at y 4.
    EXPECT_EQ(hudPixel(p, hw, hw - 32 + 28, 4 + 12), sheet.at(28, 62 + 12));
    // The boss gauge: its back plate, and its fill at (7, 3).
    EXPECT_EQ(hudPixel(p, hw, 10 + 2, 60 + 8), sheet.at(2, 236 + 8));
    EXPECT_EQ(hudPixel(p, hw, 10 + 7 + 50, 60 + 3 + 2), sheet.at(50, 251 + 2));
    // The speaker stands left of the hero: the box is at the bottom left, drawn mirrored, with the
    // portrait (w x h, mirrored, ending at x ((66 - w) >> 1) + w + 5, y 54 - h - 7) and the name tag
    // (at 1, 54 - 8), whose name is centred in it.
    double by = hh - 10 - 54;
    int pw = portrait.w, ph = portrait.h, px = ((66 - pw) >> 1) + pw + 5;
    EXPECT_EQ(hudPixel(p, hw, px - 1 - 40, by + (54 - ph - 7) + 20), portrait.at(40, 20));
    EXPECT_EQ(hudPixel(p, hw, 1 + 2, by + 46 + 13), tag.at(2, 13));
}

TEST(PlayTestHud, PauseKeyDimsAndMutes) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(14)
                            .call(3,
                                  [] {
                                      auto snd = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(
                                          rt::String("sfxBank/ui/cursor.wav"));
                                      auto* hero = Game::inst->hero.get();
                                      auto c = Sfx::play(snd, hero, 0.6, true);
                                      if (c && hero) {
                                          c->set_volume(0.6);
                                          bool kept = false;
                                          for (auto& h : hero->channels) kept = kept || h == c;
                                          if (!kept) hero->channels.push_back(c);
                                      }
                                  })
                            .keyDown(6, SDLK_p)
                            .keyUp(7, SDLK_p)
                            .keyDown(10, SDLK_p)
                            .keyUp(11, SDLK_p)
                            .watch("volume",
                                   [] {
                                       auto* hero = Game::inst ? Game::inst->hero.get() : nullptr;
                                       if (!hero || hero->channels.empty()) return std::string("none");
                                       char b[16];
                                       snprintf(b, sizeof b, "%.2f", hero->channels.back()->volume);
                                       return std::string(b);
                                   })
                            .screenshot(5, "before")
                            .screenshot(8, "paused"));
    auto& v = r.watches["volume"];
    ASSERT_EQ(v.size(), 14u) << r.text();
    EXPECT_EQ(v[5], "0.60");
    EXPECT_EQ(v[6], "0.00");
    EXPECT_EQ(v[12], "0.60");
    ASSERT_EQ(r.pictures.size(), 2u);
    // The dimming: black at 0.4 over the whole frame (read left of the pause menu, on grass).
    auto& a = r.pictures[0];
    auto& b = r.pictures[1];
    uint32_t before = a.at(a.width / 20, a.height * 17 / 20), paused = b.at(b.width / 20, b.height * 17 / 20);
    for (int shift : {24, 16, 8}) {
        int c0 = int((before >> shift) & 255), c1 = int((paused >> shift) & 255);
        EXPECT_NEAR(c1, c0 * 0.6, 2) << shift;
    }
}

TEST(PlayTestHud, CountdownEndsAndCallsBack) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(100)
                            .call(5,
                                  [] {
                                      Game::inst->ui->startTimer(
                                          [] { Game::inst->state->gold += 1; }, 1.0 / 60);  // one second
                                  })
                            .watch("tip", [] {
                                auto& hud = *Game::inst->ui;
                                return hud.curTip ? hud.curTip->text.utf8() : std::string("-");
                            })
                            .watch("gold", [] { return std::to_string(Game::inst->state->gold); }));
    auto& tip = r.watches["tip"];
    auto& gold = r.watches["gold"];
    ASSERT_EQ(tip.size(), 100u) << r.text();
    EXPECT_EQ(tip[4], "-");
    EXPECT_EQ(tip[7], "00:00");
    EXPECT_EQ(tip[99], "-");
    EXPECT_EQ(std::stoi(gold[99]) - std::stoi(gold[4]), 1);  // the callback ran once
}

// The entity model's talk action is not in yet: the speech box is opened as a level script's
// dialog would, and the space bar (confirm) shows each page, turns it and closes the box.
TEST(PlayTestHud, ConfirmThroughTheSpeechBoxPages) {
    std::string text;
    for (int i = 0; i < 30; i++) text += "word ";
    auto sc = Scenario()
                  .screen(480, 270)
                  .frames(60)
                  .call(3,
                        [text] {
                            rt::create<ui::Dialog>(rt::String(text), [] { Game::inst->state->gold += 100; });
                        })
                  .watch("open", [] { return std::to_string(Game::inst->ui->windows.size()); })
                  .watch("gold", [] { return std::to_string(Game::inst->state->gold); });
    for (int f : {10, 20, 30, 40, 50}) sc.keyDown(f, SDLK_SPACE).keyUp(f + 2, SDLK_SPACE);
    auto r = play::play(sc);
    auto& open = r.watches["open"];
    ASSERT_EQ(open.size(), 60u) << r.text();
    EXPECT_EQ(open[4], "1");
    EXPECT_EQ(open[59], "0");
    EXPECT_EQ(std::stoi(r.watches["gold"][59]) - std::stoi(r.watches["gold"][4]), 100);
}

// A quick tap whose press and release both come between two frames (a slow machine's long frame)
// counts for the frame that takes them: it closes the speech box there, and once only, as the
// box the first one opens on closing stays open.
TEST(PlayTestHud, QuickTapBetweenTwoFramesClosesTheSpeechBox) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(50)
                            .call(3,
                                  [] {
                                      rt::create<ui::Dialog>(rt::String("Hello"), [] {
                                          rt::create<ui::Dialog>(rt::String("And goodbye"), nullptr);
                                      });
                                  })
                            .keyDown(30, SDLK_SPACE)
                            .keyUp(30, SDLK_SPACE)
                            .watch("box", [] {
                                std::string t;
                                for (auto& w : Game::inst->ui->windows)
                                    if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) t += "[" + d->text.utf8() + "]";
                                return t;
                            }));
    auto& box = r.watches["box"];
    ASSERT_EQ(box.size(), 50u) << r.text();
    EXPECT_EQ(box[29], "[Hello]") << r.text();
    EXPECT_EQ(box[30], "[And goodbye]") << r.text();
    EXPECT_EQ(box[49], "[And goodbye]") << r.text();
}

// Holding the attack fills the power gauge's first segment in a second, and from half a second the
// hero glows: colours its frame never had.
TEST(PlayTestHud, PowerGaugeChargesAndTheHeroGlows) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    // 640 x 360 shows the level as the default size does, the hero at the middle of the screen.
    auto r = play::play(Scenario()
                            .screen(640, 360)
                            .frames(110)
                            .call(3,
                                  [] {
                                      auto& st = *Game::inst->state;
                                      st.equip = {rt::String("Sword")};
                                      st.team = {TeamMember{rt::String("Deza")}};
                                      st.teamPersist.emplace();
                                      (*st.teamPersist)[rt::String("Deza")].unlock = 2;
                                  })
                            .keyDown(40, SDLK_f)
                            .watch("hud", [] {
                                auto& hud = *Game::inst->ui;
                                return std::to_string(hud.width) + " " + std::to_string(hud.height) + " " +
                                       std::to_string(hud.energyBar->charge);
                            })
                            .screenshot(50, "early")
                            .screenshot(108, "glow"));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    int hw = 0, hh = 0;
    double charge = 0;
    ASSERT_EQ(sscanf(r.watches["hud"][107].c_str(), "%d %d %lf", &hw, &hh, &charge), 3);
    EXPECT_GT(charge, 60);
    auto& early = r.pictures[0];
    auto& glow = r.pictures[1];
    // Segment 1's colours in the gauge (at 10, 28; a shade per row): full at level 1, a sliver before.
    auto segment1 = [&](const play::Report::Picture& p) {
        int n = 0;
        for (int y = 20; y < 44; y++)
            for (int x = 0; x < 70; x++) {
                uint32_t c = hudPixel(p, hw, x, y);
                n += c == sheet.at(10, 134) || c == sheet.at(10, 134 + 1) || c == sheet.at(10, 134 + 2);
            }
        return n;
    };
    EXPECT_GE(segment1(glow), 20 * 3);  // the level's digit covers a few columns
    EXPECT_LT(segment1(early), 10 * 3);
    // The hero at the middle of the screen: new colours once it glows.
    std::set<uint32_t> seen;
    auto region = [](const play::Report::Picture& p, auto f) {
        for (int y = p.height * 4 / 10; y < p.height * 6 / 10; y++)
            for (int x = p.width * 45 / 100; x < p.width * 55 / 100; x++) f(p.at(x, y));
    };
    region(early, [&](uint32_t c) { seen.insert(c); });
    int fresh = 0;
    region(glow, [&](uint32_t c) { fresh += seen.count(c) ? 0 : 1; });
    EXPECT_GT(fresh, 200 / 9);  // 200 at the default size, zoomed three times more each way
}

}  // namespace hud_play_test
