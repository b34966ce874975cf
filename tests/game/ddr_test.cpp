// The rhythm duel: chart decoding, rates, the judgement windows on a fake song clock, lane owners,
// the barrier and the gauge, the dial and the counter, the banner, the stage, and a whole duel to its
// end (with the live objects back to their count) or to the hero's death.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/GameProps.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/BitmapData.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "logic/DDR.h"
#include "map/Level.h"
#include "ui/UI.h"

namespace ddr_test {

using logic::DDR;
using logic::MusicBall;
using logic::NoteEntry;
using logic::Timing;

namespace {

constexpr int32_t Y = int32_t(0xFFFFFF00u), R = int32_t(0xFFFF0000u), C = int32_t(0xFF00FFFFu), M = int32_t(0xFFFF00FFu);

// A chart of `w` × `h` transparent pixels with the given (x, y, colour) marks.
rt::Ref<hxd::BitmapData> chart(int w, int h, std::vector<std::tuple<int, int, int32_t>> marks) {
    auto b = rt::create<hxd::BitmapData>(w, h);
    for (auto& [x, y, c] : marks) b->setPixel(x, y, c);
    return b;
}

// An empty duel with the 160-bpm tempo, for decoding alone.
rt::Ref<DDR> decoder() {
    auto d = rt::createEmpty<DDR>();
    d->setBPM(160);
    d->nbIntroBeats = 15;
    d->musicOffset = 0.1;
    return d;
}

double t160(int row) { return (row * 0.25 + 15) * 0.375 + 0.1; }

}  // namespace

TEST(DDRChart, DecodesNotesSpeedsAndTriplets) {
    struct Row {
        const char* what;
        int w, h;
        std::vector<std::tuple<int, int, int32_t>> marks;
        std::vector<NoteEntry> expected;
    };
    const double shift1 = 0.08333333333333331 * 0.375, shift2 = 0.16666666666666663 * 0.375;
    const Row rows[] = {
        {"yellow, lane 2, row 0", 4, 8, {{2, 0, Y}}, {{4.725, 2, 1.0}}},
        {"red at row 5 is shifted, at row 4 not", 4, 8, {{0, 4, R}, {1, 5, R}}, {{t160(4) - 1, 0, 1}, {t160(5) + shift1 - 1, 1, 1}}},
        {"cyan at row 10 slows, a second cyan more, magenta back",
         4,
         16,
         {{1, 9, Y}, {3, 10, C}, {0, 10, Y}, {0, 11, C}, {1, 11, C}, {2, 12, Y}, {3, 13, M}, {2, 14, Y}},
         {{t160(9) - 1, 1, 1}, {t160(10) - 1.2, 0, 1.2}, {t160(12) - 1.2 * 1.2 * 1.2, 2, 1.2 * 1.2 * 1.2},
          {t160(14) - 1.2 * 1.2, 2, 1.2 * 1.2}}},
        {"19 pixels wide: 4 groups", 19, 2, {{18, 1, Y}}, {{t160(7) - 1, 3, 1}}},
        {"20 pixels wide: 4 groups, the last column a separator", 20, 2, {{18, 1, Y}, {19, 0, Y}}, {{t160(7) - 1, 3, 1}}},
        {"two reds in a row of the third quarter; a yellow after them takes the shifted time",
         4,
         4,
         {{0, 2, R}, {1, 2, R}, {2, 2, Y}},
         {{t160(2) + shift2 - 1, 0, 1}, {t160(2) + 2 * shift2 - 1, 1, 1}, {t160(2) + 2 * shift2 - 1, 2, 1}}},
        {"alpha 0xFE and other colours are ignored", 4, 2, {{0, 0, int32_t(0xFEFFFF00u)}, {1, 0, int32_t(0xFE00FFFFu)}, {2, 0, int32_t(0xFFFFFF01u)}, {3, 1, Y}}, {{t160(1) - 1, 3, 1}}},
        {"an empty chart", 4, 4, {}, {}},
        {"narrower than 4 pixels", 3, 4, {{0, 0, Y}}, {}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto d = decoder();
        d->initPartition(*chart(r.w, r.h, r.marks));
        ASSERT_EQ(d->partition.size(), r.expected.size());
        for (size_t i = 0; i < r.expected.size(); i++) {
            EXPECT_NEAR(d->partition[i].w, r.expected[i].w, 1e-9) << i;
            EXPECT_EQ(d->partition[i].c, r.expected[i].c) << i;
            EXPECT_NEAR(d->partition[i].ar, r.expected[i].ar, 1e-9) << i;
        }
    }
    // A height of 0 gives nothing either.
    auto d = decoder();
    d->initPartition(*rt::create<hxd::BitmapData>(9, 0));
    EXPECT_TRUE(d->partition.empty());
}

TEST(DDRChart, PatternsAndRatesByDifficulty) {
    // Index 1 is the 125-bpm pattern; no index reaches the 150-bpm pair.
    const std::pair<int, double> indexes[] = {{0, 160}, {1, 125}, {2, 160}, {3, 125}};
    for (auto& [i, bpm] : indexes) {
        ASSERT_TRUE(DDR::patternOf(i)) << i;
        EXPECT_EQ(DDR::info(*DDR::patternOf(i)).bpm, bpm) << i;
    }
    EXPECT_EQ(*DDR::patternOf(1), logic::Pattern::HAUNTED_FOREST);
    EXPECT_EQ(*DDR::patternOf(2), logic::Pattern::GUITAR_HERO_HARD);
    EXPECT_FALSE(DDR::patternOf(4));
    EXPECT_FALSE(DDR::patternOf(-1));
    struct Row {
        std::optional<int32_t> mode;
        double miss, good, perfect;
    };
    const Row rows[] = {{std::nullopt, 0.2, 0.2, 0.4}, {0, 0.2, 0.2, 0.4}, {1, 0.4, 0.1, 0.2},
                        {2, 0.6, 0.05, 0.1},         {3, 0, 0, 0},        {-1, 0, 0, 0}};
    for (auto& r : rows) {
        auto d = rt::createEmpty<DDR>();
        d->setRates(r.mode);
        EXPECT_NEAR(d->missedHitHpDrain, r.miss, 1e-12) << r.mode.value_or(-99);
        EXPECT_NEAR(d->goodHitHpVel, r.good, 1e-12);
        EXPECT_NEAR(d->perfectHitHpVel, r.perfect, 1e-12);
    }
}

namespace {

std::string png(const hxd::Pixels& p, const std::string& file) {
    h3d::impl::FrameCapture::writePng(p, file);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

rt::Ref<hxd::Pixels> solid(int w, int h, uint8_t v) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (size_t k = 0; k < px->bytes->data.size(); k++) px->bytes->data[k] = k % 4 == 3 ? 255 : v;
    return px;
}

// Inserts `item` at the head of the lines of the named sheet of a database text.
std::string insertRow(std::string cdb, const std::string& sheetName, const std::string& item) {
    size_t at = cdb.find("{\"name\":\"" + sheetName + "\"");
    at = cdb.find("\"lines\":[", at) + 9;
    bool empty = cdb[at] == ']';
    return cdb.insert(at, item + (empty ? "" : ","));
}

class DDRTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        hxd::fmt::pak::Writer w;
        const struct {
            const char* path;
            int w, h;
        } pictures[] = {{"past/DDR/musicBall.png", 64, 16},         {"past/DDR/musicBallDeath.png", 64, 64},
                        {"past/DDR/fullComboBox.png", 120, 40},     {"present/fx/teleportPuff.png", 336, 48},
                        {"past/objects/amplis.png", 64, 48},       {"past/tactics/fire.png", 64, 16},
                        {"past/maps/magi demon lab.png", 128, 208}, {"past/DDR/comboFlare.png", 64, 32},
                        {"past/DDR/strikeMark.png", 16, 16}};
        for (auto& p : pictures) w.add(p.path, png(*solid(p.w, p.h, 200), root + "/ddr.png"));
        // Charts: one note each (the tests put the notes they need in place of the decoded ones).
        auto c = hxd::Pixels::alloc(4, 4, hxd::PixelFormat::RGBA);
        std::fill(c->bytes->data.begin(), c->bytes->data.end(), uint8_t(0));
        c->bytes->data[0] = c->bytes->data[1] = c->bytes->data[3] = 255;  // a yellow note in lane 0
        for (const char* p : {"past/DDR/partition.png", "past/DDR/partitionHard.png", "past/DDR/partitionHauntedForest.png",
                              "past/DDR/partitionHauntedForestHard.png"})
            w.add(p, png(*c, root + "/chart.png"));
        for (const char* s : {"music/guitarhero.ogg", "music/guitarhero-haunted.ogg", "sfxBank/get_item.ogg"})
            w.add(s, gametest::wavBytes(2000));
        std::string extra = root + "/ddr.pak";
        w.writeFile(extra);
        dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(extra));
        // The duel's level: the stage's anchors and the four characters below it.
        std::string cdb = gametest::dataCdb();
        for (const char* n : {"Vadid", "Rariza", "Gmagus", "Guard"})
            cdb = insertRow(cdb, "npc", std::string("{\"id\":\"") + n + "\",\"name\":\"" + n + "\"}");
        cdb = insertRow(cdb, "levelEntry", "{\"id\":\"Duel\",\"names\":\"Duel\",\"kind\":0,\"music\":null,\"groupWith\":null}");
        auto anchor = [](const char* name, int x, int y) {
            return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"width\":1,\"height\":1,\"action\":[0,\"" + name + "\",null]}";
        };
        auto npc = [](const char* kind, int x, int y) {
            return "{\"kind\":\"" + std::string(kind) + "\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
        };
        std::string npcs = npc("Deza", 10, 14) + "," + npc("Vadid", 11, 14) + "," + npc("Rariza", 13, 14) + "," + npc(magusKind, 12, 3);
        cdb = insertRow(cdb, "levelData",
                        "{\"level\":\"Duel\",\"time\":0,\"width\":24,\"height\":18,\"group\":0,\"flags\":0,\"backgroundColor\":0,"
                        "\"layers\":[],\"collide\":\"\",\"triggers\":[" +
                            anchor("start", 12, 15) + "," + anchor("startMusicBall", 10, 5) + "," + anchor("endMusicBall", 10, 12) +
                            "],\"actives\":[],\"npcs\":[" + npcs + "],\"monsters\":[],\"props\":{}}");
        Data::load(rt::String(cdb));
        DDR::songClock = [this](const DDR&) { return song; };
        DDR::autoMode = false;
    }
    void TearDown() override {
        DDR::songClock = nullptr;
        DDR::autoMode = false;
        GameTest::TearDown();
    }

    // The game in the duel's level, the duel started with its notes replaced by `notes`.
    DDR& start(std::vector<NoteEntry> notes, int index = 0) {
        count = 0;
        song = 0;
        auto& g = startGame(stateAt("Duel", 0, "start"));
        queuedBefore = g.event->updateList.size();
        g.switchDDR(true, index);
        g.DDR->partition = std::move(notes);
        g.DDR->onEnd = [this] {
            ends++;
            Game::inst->switchDDR(false);
        };
        return *g.DDR;
    }
    // One frame of play: the song a sixtieth of a second further.
    void step(int n = 1) {
        for (int i = 0; i < n; i++) {
            song = ++count / 60.0;
            frame();
        }
    }
    ent::Entity* npc(const char* name) {
        for (auto& e : Game::inst->entities)
            if (e->isKind(ent::EntityKind::ENpc) && e->kind.name == rt::String(name)) return e.get();
        return nullptr;
    }
    std::string anim(ent::Entity* e) { return e ? e->sprite->get_currentAnim().utf8() : "none"; }

    double song = 0;
    int count = 0;  // frames of song
    size_t queuedBefore = 0;  // the game's callbacks before the duel
    int ends = 0;
    const char* magusKind = "Gmagus";
};

}  // namespace

TEST_F(DDRTest, StageStandsAroundTheAnchor) {
    DDR& d = start({{100, 0, 1}});
    ASSERT_EQ(d.amplis.size(), 2u);
    EXPECT_NEAR(d.amplis[0]->x, 153.6, 1e-9);
    EXPECT_NEAR(d.amplis[1]->x, 198.4, 1e-9);
    EXPECT_NEAR(d.amplis[0]->y, 40, 1e-9);
    ASSERT_EQ(d.fires.size(), 4u);
    EXPECT_NEAR(d.fires[3]->x, 12.6 * 16, 1e-9);
    EXPECT_NEAR(d.fires[3]->y, 3.2 * 16, 1e-9);
    ASSERT_TRUE(d.barrier);
    EXPECT_EQ(d.barrier->x, 160);
    EXPECT_EQ(d.barrier->y, 80);
    EXPECT_EQ(d.barrier->blendMode, h2d::BlendMode::Add);
    EXPECT_TRUE(d.magus);
    EXPECT_FALSE(d.isGuard);
    // The barrier's fade-in counts frames, whatever their step.
    for (int i = 0; i < 100; i++) {
        count += 2;
        song = count / 60.0;
        frame(2.0);
    }
    EXPECT_NEAR(d.barrier->alpha, 0.5, 1e-9);
    step(20);
    EXPECT_NEAR(d.barrier->alpha, 0.5, 1e-9);
    // Coming down, it flashes from 1 and fades over 20 steps; its pulse and sparks end with it.
    d.removeBarrier();
    step();
    EXPECT_NEAR(d.barrier->alpha, 0.95, 1e-9);
    step(20);
    EXPECT_FALSE(d.barrier->parent);
    EXPECT_EQ(anim(d.magus.get()), "stand");
}

TEST_F(DDRTest, JudgementWindowsOnTheSongClock) {
    // Offsets from the hit time, in frames of 1/60 s: -8 (before the windows), -6, -3, +3, +6.
    struct Row {
        int offset;
        const char* judged;  // "none", "GOOD", "PERFECT"
    };
    const Row rows[] = {{-8, "none"}, {-6, "GOOD"}, {-3, "PERFECT"}, {3, "PERFECT"}, {6, "GOOD"}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.offset);
        song = 0;
        DDR& d = start({{1.0, 0, 1.0}, {50, 1, 1}});
        d.setRates(1);
        step(61);  // spawned on the frame the song passes 1.0 s
        ASSERT_EQ(d.musicBalls.size(), 1u);
        auto ball = d.musicBalls[0];
        step(60 + r.offset);
        d.hitCol(0);
        std::string judged = !ball->isBack ? "none" : d.hpVel == d.perfectHitHpVel ? "PERFECT" : "GOOD";
        EXPECT_EQ(judged, r.judged);
        EXPECT_EQ(d.combo->count, judged == "none" ? 0 : 1);
        // The ball is halfway down at its hit time.
        if (!ball->isBack) {
            EXPECT_EQ(ball->timing, Timing::APPROACHING);
            step(20);
            EXPECT_TRUE(ball->dead);  // missed after its windows
            EXPECT_EQ(d.nbHits, 1);
        }
        Game::inst->dispose();
        Game::inst = nullptr;
    }
    // 0.14 s late is a miss that no press takes back.
    DDR& d = start({{1.0, 3, 1.0}, {50, 1, 1}});
    step(61 + 69);
    EXPECT_EQ(d.nbHits, 1);
    d.hitCol(3);
    EXPECT_EQ(d.combo->count, 0);
}

TEST_F(DDRTest, BallPathLanesAndOwners) {
    DDR& d = start({{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {50, 0, 1}});
    // Four entries of one time spawn on four frames, in chart order.
    for (size_t i = 1; i <= 4; i++) {
        step();
        ASSERT_EQ(d.musicBalls.size(), i);
        EXPECT_EQ(d.musicBalls.back()->col, int32_t(i - 1));
    }
    auto& b = *d.musicBalls[2];
    EXPECT_EQ(b.x, 12 * 16);
    EXPECT_EQ(b.startY, 5 * 16 - 16);
    EXPECT_EQ(b.endY, 12 * 16 + 46);
    EXPECT_EQ(b.textPos.x, 12 * 16 + 8);
    EXPECT_EQ(b.textPos.y, 12 * 16 - 12);
    // Lane owners for misses: lane 1 the hero, lane 2 Vadid.
    EXPECT_EQ(d.musicBalls[1]->owner.get(), d.hero.get());
    EXPECT_EQ(d.musicBalls[2]->owner.get(), npc("Vadid"));
    EXPECT_EQ(d.musicBalls[0]->owner.get(), npc("Deza"));
    song = b.startTime + b.approachTime;
    frame();
    EXPECT_NEAR(b.y, (b.startY + b.endY) / 2, 1e-9);
    // Missed: lane 1 hurts the hero, lane 2 Vadid, lane 0 Deza, lane 3 Rariza.
    step(80);
    EXPECT_EQ(d.nbHits, 4);
    EXPECT_EQ(anim(npc("Vadid")), "hurt");
    EXPECT_EQ(anim(npc("Deza")), "hurt");
    EXPECT_EQ(anim(npc("Rariza")), "hurt");
    EXPECT_EQ(d.combo->count, 0);
}

TEST_F(DDRTest, AMissingCharacterStillJudgesAndHurtsNobody) {
    auto& g = startGame(stateAt("Duel", 0, "start"));
    npc("Rariza")->remove();
    g.switchDDR(true, 0);
    DDR& d = *g.DDR;
    d.partition = {{0, 3, 1}, {0.2, 3, 1}, {50, 0, 1}};
    // A player the level lacks gets a stand-in under his lane for the duel.
    EXPECT_TRUE(d.rariza);
    step(2);
    step(59);
    d.rarizaHit();
    EXPECT_EQ(d.nbHits, 1);
    step(80);
    EXPECT_EQ(d.nbHits, 2);  // the second missed
}

TEST_F(DDRTest, PressesReadTheFrameActionsAndArrows) {
    DDR& d = start({{0, 0, 1}, {0, 2, 1}, {0, 1, 1}, {50, 0, 1}});
    step(3);
    step(59);
    // Left and up in one frame: lanes 0 and 2, not lane 1.
    auto& k = Game::inst->keys->pressed;
    k.xAxis = -1;
    k.yAxis = -1;
    d.update(1);
    EXPECT_TRUE(d.musicBalls.size() >= 1);
    EXPECT_EQ(d.combo->count, 2);
    EXPECT_EQ(d.nbHits, 2);
    EXPECT_EQ(anim(npc("Deza")), "ddr");
    EXPECT_EQ(anim(d.hero.get()), "ddr");
    EXPECT_EQ(anim(npc("Vadid")), "stand");
    k.xAxis = k.yAxis = 0;
    // A hero shown dead cannot strike lane 2.
    d.partition.push_back({song, 2, 1});
    d.partition.push_back({60, 0, 1});
    std::swap(d.partition[3], d.partition[4]);
    step(2);
    step(60);
    d.hero->play(rt::String("dead"));
    if (d.hero->sprite->get_currentAnim() == rt::String("dead")) {
        int before = d.combo->count;
        d.heroHit();
        EXPECT_EQ(d.combo->count, before);
    }
}

TEST_F(DDRTest, GaugeBarrierAndDial) {
    // 100 entries, one a frame: the barrier comes down as the 91st spawns.
    std::vector<NoteEntry> many;
    for (int i = 0; i < 100; i++) many.push_back({0, i % 4, 5});
    DDR& d = start(many);
    Game::inst->state->gameMode = 1;
    d.setRates(1);
    step(90);
    EXPECT_FALSE(d.noBarrier);
    step();
    EXPECT_TRUE(d.noBarrier);
    // A miss after that leaves the gauge where it is.
    double down = d.hp;
    d.musicBalls.front()->miss();
    EXPECT_TRUE(d.hitFirstNote);
    step(30);
    EXPECT_EQ(d.hp, down);
    Game::inst->dispose();
    Game::inst = nullptr;

    DDR& e = start({{0, 0, 1}, {100, 0, 1}});
    e.setRates(1);
    double hp0 = e.hp;
    // Still before the first judgement, whatever time passes.
    step(40);
    EXPECT_EQ(e.hp, hp0);
    // A miss at difficulty 1 lowers the gauge by 9 × 0.4 over the following frames.
    step(40);
    EXPECT_EQ(e.nbHits, 1);
    step(200);
    EXPECT_NEAR(e.hp, hp0 - 3.6, 0.01);
    // The needle: 6 at an empty gauge, 79 at the hero's life.
    e.rockometer->update(1);
    EXPECT_NEAR(e.rockometer->sting->x, (hp0 - 3.6) * 73 / e.heroLife() + 6, 0.01);
    e.hp = e.heroLife();
    e.rockometer->update(1);
    EXPECT_NEAR(e.rockometer->sting->x, 79, 1e-9);
    e.hp = 0;
    e.rockometer->update(1);
    EXPECT_NEAR(e.rockometer->sting->x, 6, 1e-9);
    // A perfect hit raises it by 9 × 0.2, never above the life.
    e.hp = e.heroLife() - 5;
    e.perfectHit(0, 0, 0);
    step(200);
    EXPECT_NEAR(e.hp, e.heroLife() - 5 + 1.8, 0.01);
    e.hp = e.heroLife() - 0.5;
    e.perfectHit(0, 0, 0);
    step(200);
    EXPECT_EQ(e.hp, e.heroLife());
}

TEST_F(DDRTest, ComboCounterTextAndGlow) {
    DDR& d = start({{100, 0, 1}});
    for (int i = 0; i < 10; i++) d.combo->increase();
    EXPECT_EQ(d.combo->text->text.utf8(), "10x");
    auto& s2d = *Game::inst->ui->s2d;
    int texts = s2d.numChildren();
    // Each hit a flare under the counter, and the count alone on screen: no copy of it.
    int flares = 0, counts = 0, counter = -1, lowestFlare = 1 << 30;
    for (int i = 0; i < s2d.numChildren(); i++) {
        auto* o = s2d.getChildAt(i).get();
        if (auto* b = dynamic_cast<h2d::Bitmap*>(o); b && b->name == rt::String("comboFlare")) flares++, lowestFlare = std::min(lowestFlare, i);
        if (auto* t = dynamic_cast<h2d::Text*>(o); t && t->text.endsWith(rt::String("x"))) counts++, counter = i;
    }
    EXPECT_EQ(flares, 10);
    EXPECT_EQ(counts, 1);
    EXPECT_GT(counter, lowestFlare);  // drawn over its flares
    d.combo->reset();
    EXPECT_EQ(d.combo->text->text.utf8(), "0x");
    EXPECT_EQ(d.combo->text->scaleX, 2);
    // Drawn at twice its size, the counter still ends above the screen's bottom edge.
    auto& t = *d.combo->text;
    // (The duel's zoom keeps the view's height in whole level pixels: within a pixel of its mark.)
    EXPECT_LE(t.y + 2 * t.get_textHeight(), s2d.height - 4);
    EXPECT_GT(t.y + 2 * t.get_textHeight(), s2d.height - 7);
    step(200);
    EXPECT_LT(s2d.numChildren(), texts - 9);  // the flares are gone
}

TEST_F(DDRTest, FullComboBanner) {
    auto clock = std::make_shared<double>(0);
    hxd::snd::Clock::set([clock] { return *clock; });
    DDR& d = start({});
    auto sound = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/get_item.ogg"));
    // An empty chart ends at once with the banner, 2.5 s later.
    int frames = 0;
    while (!d.inTransition && frames < 400) {
        *clock += 1.0 / 60;
        step();
        frames++;
    }
    EXPECT_NEAR(frames, 150, 2);
    double played = -1, widest = 0;
    int plays = 0;
    auto* S = Game::inst->ui->s2d.get();
    rt::Ref<h2d::Bitmap> half;
    for (int i = 0; i < S->numChildren(); i++)
        if (auto* b = dynamic_cast<h2d::Bitmap*>(S->getChildAt(i).get()); b && b->scaleX == -1) half = rt::Ref<h2d::Bitmap>(b);
    ASSERT_TRUE(half);
    while (d.inTransition && frames < 1200) {
        *clock += 1.0 / 60;
        step();
        frames++;
        if (sound->lastPlay != played && sound->lastPlay > 0) played = sound->lastPlay, plays++;
        if (half->tile) widest = std::max(widest, double(half->tile->width));
    }
    EXPECT_EQ(plays, 1);
    EXPECT_GE(widest, 99);
    EXPECT_LE(widest, 100);
    EXPECT_FALSE(half->parent);
    step(2);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Game::inst->DDR);
}

TEST_F(DDRTest, WholeDuelEndsAndLeavesNothingBehind) {
    auto run = [this](bool missOne) {
        start({{0.5, 0, 1}, {0.7, 1, 1}, {0.9, 2, 1}});
        int f = 0;
        for (; f < 900 && ends == 0; f++) {
            step();
            for (auto& b : std::vector<rt::Ref<MusicBall>>(Game::inst->DDR ? Game::inst->DDR->musicBalls : std::vector<rt::Ref<MusicBall>>{}))
                if (!b->isBack && b->timing == Timing::PERFECT && !(missOne && b->col == 1)) {
                    Game::inst->DDR->hitCol(b->col);
                    break;  // the list changed
                }
        }
        return f;
    };
    // A first duel fills the caches; then a game that leaves the level without a duel gives the
    // count of live objects that a game leaving it after a duel must not exceed.
    ends = 0;
    run(false);
    EXPECT_EQ(ends, 1);
    step(200);
    go("Walls", 0, "door");
    step(30);
    Game::inst->dispose();
    Game::inst = nullptr;
    start({{1000, 0, 1}});
    Game::inst->switchDDR(false);
    step(30);
    go("Walls", 0, "door");
    step(30);
    size_t without = rt::Object::liveObjects();
    Game::inst->dispose();
    Game::inst = nullptr;
    size_t before = rt::Object::liveObjects();
    ends = 0;
    int full = run(false);
    EXPECT_EQ(ends, 1);
    step(200);  // the last effects end
    EXPECT_LE(Game::inst->event->updateList.size(), queuedBefore);
    go("Walls", 0, "door");
    step(30);
    EXPECT_LE(rt::Object::liveObjects(), without);
    Game::inst->dispose();
    Game::inst = nullptr;
    // A duel left behind would hold hundreds (its notes, stage, texts and callbacks); the cached
    // sounds may keep the channel of their last play.
    EXPECT_LE(rt::Object::liveObjects(), before + 2);
    // One miss: no banner, the end 2 s after the last judgement instead of 2.5 s and the banner.
    ends = 0;
    int missed = run(true);
    EXPECT_EQ(ends, 1);
    EXPECT_LT(missed, full - 200);
}

TEST_F(DDRTest, DeveloperKeyNSwitchesAutomaticPlay) {
    DDR& d = start({{0.2, 0, 1}, {0.5, 1, 1}, {0.8, 2, 1}, {1.1, 3, 1}, {100, 0, 1}});
    GameProps::Props->set(rt::String("dev"), true);
    auto n = [this] {
        for (bool down : {true, false}) {
            auto e = rt::create<hxd::Event>(down ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp);
            e->keyCode = 'N';
            hxd::Key::onEvent(e);
            step();
        }
    };
    n();
    EXPECT_TRUE(DDR::autoMode);
    // Every note strikes itself at its hit time and none is missed, whatever the windows.
    step(200);
    EXPECT_EQ(d.nbHits, 4);
    EXPECT_EQ(d.hpVel > 0 || d.hp == d.heroLife(), true);
    n();
    EXPECT_FALSE(DDR::autoMode);
    GameProps::Props->set(rt::String("dev"), false);
    hxd::Key::keyPressed.clear();
}

TEST_F(DDRTest, GaugeBelowZeroKillsTheHero) {
    auto& g = startGame(stateAt("Duel", 0, "start"));
    ASSERT_TRUE(g.input);
    g.input->setInputState(InputState::EXPLORATION);
    g.switchDDR(true, 0);
    DDR& d = *g.DDR;
    d.onEnd = [this] { ends++; };
    d.partition = {{0, 0, 1}, {100, 0, 1}};
    d.setRates(2);
    d.hp = 1;
    step(90);
    EXPECT_EQ(g.heroApi->get_life(), 0);
    EXPECT_EQ(g.input->currentState, InputState::EXPLORATION);
    EXPECT_TRUE(g.DDR);  // the death handling replaces the game object
    step(10);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(d.musicBalls.empty());
}

namespace {
class DDRGuardTest : public DDRTest {
protected:
    DDRGuardTest() { magusKind = "Guard"; }
};
}  // namespace

TEST_F(DDRGuardTest, GuardDuelKeepsTheBarrier) {
    std::vector<NoteEntry> many;
    for (int i = 0; i < 20; i++) many.push_back({0, i % 4, 5});
    DDR& d = start(many, 1);
    EXPECT_TRUE(d.isGuard);
    EXPECT_EQ(d.pattern, logic::Pattern::HAUNTED_FOREST);
    step(20);
    EXPECT_FALSE(d.noBarrier);
}

}  // namespace ddr_test
