/*
 * Builds the world that the monster tests run in and steps it by hand. Set-up runs the base
 * fixture first, then mounts a generated pack of sounds and flat pictures on its loader and fixes
 * the random seed. A test then opens a level, which loads the database with the monster rows
 * spliced in and clears the collision grids, and only after that marks cells and makes monsters.
 * Time passes only as the test asks for frames, so a count of steps stands for an exact span of
 * game time.
 */
#include "zmob_fixture.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/CollideKind.h"
#include "map/Level.h"

namespace zmobtest {

namespace {

// Writes one monster as a JSON object with no trailing comma, so the caller joins the rows. The id
// doubles as the name and goes in unescaped, so it must hold no quotes or backslashes. For
// example, row("ZBoss", 30, 3, 2) gives life 30, attack 3, flags 2 and the default xp of 5.
std::string row(const char* id, int life, int attack, int flags = 0, int xp = 5) {
    return std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + id +
           "\",\"name\":\"" + id + "\",\"life\":" + std::to_string(life) + ",\"attack\":" + std::to_string(attack) +
           ",\"defense\":0,\"flags\":" + std::to_string(flags) + ",\"xp\":" + std::to_string(xp) + ",\"dropKind\":2}";
}

// Returns the bytes of an encoded PNG of the given size. The encoder writes to a path, so the
// picture takes a detour through a temporary file that is read back and deleted.
std::vector<uint8_t> png(int w, int h) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    // Fills every byte, alpha included, so the picture is one flat, partly transparent colour and
    // only its size tells it from another.
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
    // The process id keeps test processes running side by side from overwriting or deleting each
    // other's file.
    std::string file = "/tmp/zmob_fixture_" + std::to_string(::getpid()) + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    h3d::impl::FrameCapture::writePng(*px, file);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(file.c_str());
    return b;
}

}  // namespace

// Takes the base fixture's database text and inserts the rows ahead of the monster sheet's own
// lines, leaving the rest of the text as it was.
std::string ZMobTest::data() {
    std::string t = EntityTest::entityData();
    // The list ends in a comma because an existing line must follow it: the sheet needs at least
    // one line of its own for the JSON to stay valid. The last entry is written by hand since
    // row() puts an image in each object it makes.
    std::string rows = row("ZSlime", 3, 2) + "," + row("ZSlime2", 3, 2) + "," + row("ZTinySlime", 1, 1) + "," +
                       row("ZRat", 2, 1) + "," + row("ZRatBomb", 2, 1) + "," + row("ZChicken", 1, 0) + "," +
                       row("ZSpider", 4, 2) + "," + row("ZGuard", 5, 2) + "," + row("ZBoss", 30, 3, 2) + "," +
                       row("ZMeek", 3, 0) + "," +
                       // The creature families of the island, the mountain pass, the ghost forest,
                       // the catacombs and the pond.
                       row("ZChicken2", 1, 1) + "," + row("ZCreeper", 2, 2) + "," + row("ZMole", 2, 1) + "," +
                       row("ZShell", 3, 1) + "," + row("ZMamut", 10, 1) + "," + row("ZBear", 6, 2) + "," +
                       row("ZBearCol", 6, 2) + "," + row("ZTotemWood", 4, 2) + "," + row("ZSkeleton", 30, 2) + "," +
                       row("ZZombie", 3, 1) + "," + row("ZEctoplasm", 3, 1) + "," + row("ZEctoplasmIce", 3, 1) + "," +
                       row("ZGhost", 5, 1) + "," + row("ZSpirit", 3, 1) + "," + row("ZWindSpiritIce", 3, 1) + "," +
                       row("ZBlueFlame", 1, 1) + "," + row("ZEyePlant", 3, 1) + "," + row("ZEyePlantIce", 3, 1) + "," +
                       row("ZJumpingFish", 1, 1) + "," + row("ZBreaker", 5, 1) + "," +
                       // The rocks and the world map's birds.
                       row("ZRock", 4, 1) + "," + row("ZBigRock", 5, 0) + "," + row("ZBombRock", 5, 0) + "," + row("ZBombRockPlum", 5, 0) + "," +
                       row("ZDynamiteRock", 5, 0) + "," + row("ZFallingRock", 1, 1) + "," + row("WBird", 1, 0, 1) + "," +
                       row("WFlyRock", 1, 0, 1) + "," + row("WFlyRockSmall", 1, 0, 1) + "," +
                       // The constructs.
                       row("ZStoneSentinel", 10, 2) + "," + row("ZTop", 4, 1) + "," + row("ZTurret", 3, 1) + "," +
                       row("ZSpiderBot", 3, 1) + "," + row("ZAntikBot", 3, 1) + "," + row("ZDarkSlime", 4, 1) + "," +
                       row("ZFirebird", 3, 1) + "," + row("ZDeadTree", 3, 0) + "," +
                       // The duels and the guards.
                       row("ZVadid", 4, 3) + "," + row("ZWallVadid", 1, 0) + "," + row("ZCaptain", 6, 2) + "," +
                       row("ZDarkZido", 6, 2) + "," + row("ZDarkZidoContainer", 1, 0, 2) + "," +
                       // The bosses Plum and the giant mushroom.
                       row("ZPlum", 30, 2, 2) + "," + row("ZMushBoss", 24, 3, 2) + "," +
                       // The final boss's room.
                       row("ZHybrid", 6, 3, 2) + "," + row("ZCrystal", 10, 0) + "," + row("ZBot", 3, 2) + "," +
                       row("ZBot2", 3, 2) + "," +
                       // No picture: no frames in the past era.
                       "{\"id\":\"ZNoFrames\",\"name\":\"ZNoFrames\",\"life\":1,\"attack\":1,\"flags\":0},";
    // The search relies on the exact spelling and key order of the base text, with the name
    // directly before the columns.
    size_t at = t.find("\"name\":\"monster\",\"columns\":");
    // The 9 is the length of the searched text, which puts the insertion just after the opening
    // bracket. Both searches must succeed: a failed find returns npos, and adding 9 wraps round to
    // 8, so the rows would land near the start of the text with no error.
    size_t open = t.find("\"lines\":[", at) + 9;
    t.insert(open, rows);
    return t;
}

// The base set-up has to come first, since the pack is written using its root and loaded into the
// file system behind the current loader.
void ZMobTest::SetUp() {
    EntityTest::SetUp();
    std::string extra = gametest::writeFixturePack("zmob.pak", root, [](hxd::fmt::pak::Writer& w, const std::string&) {
        for (const char* p : {"sfxBank/mobs/default_hurt.wav", "sfxBank/mobs/default_death.wav", "sfxBank/mobs/chikenFlee.wav",
                              "sfxBank/fight/put_bomb.wav", "sfxBank/fight/throw_bomb.wav", "sfxBank/fight/bomb_explode.wav",
                              "sfxBank/break_rock.wav", "sfxBank/mobs/rat_kick_bomb.ogg",
                              // The shots and the creature families.
                              "sfxBank/mobs/spirit_tornado.ogg", "sfxBank/mobs/cherry_bolt_fuse.wav",
                              "sfxBank/mobs/cherrybolt_impact.wav", "sfxBank/fight/hit_block.wav", "sfxBank/mobs/fire.ogg",
                              "sfxBank/mobs/ghost.ogg", "sfxBank/mobs/default_attack.wav", "sfxBank/mobs/default_jump.wav",
                              "sfxBank/mobs/will_explode.wav", "sfxBank/mobs/dig.ogg", "sfxBank/ShellDown.ogg",
                              "sfxBank/mobs/mamut.wav", "sfxBank/mobs/mamut_walk.wav", "sfxBank/mobs/skel_crumble.wav",
                              "sfxBank/mobs/zombie_wakeup.ogg", "sfxBank/mobs/ectoplasm.ogg", "sfxBank/mobs/bearClaw.ogg",
                              "sfxBank/mobs/bearBite.ogg", "sfxBank/mobs/jumpingfish_jump.wav",
                              // The rocks and the constructs.
                              "sfxBank/mobs/plum_rocks_fall.wav", "sfxBank/mobs/fallingRock_bounce.wav",
                              "sfxBank/mobs/top_rotate.wav", "sfxBank/mobs/top_hit.wav", "sfxBank/mobs/turret_appear.wav"})
            w.add(p, gametest::wavBytes());
        w.add("present/fx/crossBomb.png", png(64, 16));
        w.add("present/fx/bomb explosion.png", png(64, 144));
        w.add("present/fx/creeper explosion.png", png(64, 144));
        w.add("present/fx/dynamite_explosion.png", png(128, 288));
        w.add("present/fx/deadPuff.png", png(64, 16));  // a dying monster's puff
        w.add("present/fx/deadPuff2.png", png(96, 24));
        w.add("present/fx/plumBoltTrail.png", png(64, 16));  // Plum's bolt's trail
        w.add("past/fx/nutshadow.png", png(16, 8));
        w.add("past/fx/vadid_power.png", png(64, 64));  // Vadid's landing wave
        w.add("past/fx/windspirit_shadow.png", png(16, 8));
        w.add("present/fx/plumShield.png", png(192, 128));  // Plum's shield and its burst
        w.add("present/fx/bossExplosion.png", png(288, 48));
        w.add("present/fx/boltLight.png", png(64, 64));
        w.add("futur/fx/bluedrop01/texture[ALPHA].png", png(16, 16));  // the 3D sparks' drops
        for (const char* p : {"present/fx/mushBomb.png", "present/fx/groundburst.png", "present/fx/mushBombProjectile.png",
                              "present/fx/mushBossEnergy.png"})
            w.add(p, png(64, 64));  // the mushroom boss's shots
    });
    auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
    fs->loadPak(rt::String(extra));
    // A fixed seed gives each test the same sequence of random draws, whichever tests ran before
    // it.
    hxd::Math::seedRandom(7);
    // This is a static that outlives the test, so it is set here and again in TearDown: a test
    // that changes it does not affect the next.
    logic::Logic::mobPower = 1;
}

void ZMobTest::TearDown() {
    logic::Logic::mobPower = 1;
    EntityTest::TearDown();
}

// A time of 0 picks "Pyramid"; any other value picks "CapitalRunner" and is passed on to start().
// The level and hero used below exist only once start() has returned.
Game& ZMobTest::open(double hx, double hy, int time) {
    Game& g = start(time == 0 ? "Pyramid" : "CapitalRunner", time);
    Data::load(rt::String(data()));
    auto& l = *g.level;
    // Both grids are replaced by new ones sized from the level itself, 30 × 20 = 600 cells in
    // "CapitalRunner", so none of the map's own obstacles remain.
    l.collideTag = rt::create<map::CollideTags>(l.width * l.height, map::CollideKind::No);
    l.extraCollide = rt::create<map::CollideTags>(l.width * l.height, map::CollideKind::No);
    g.hero->sprite->set_x(hx);
    g.hero->sprite->set_y(hy);
    return g;
}

// Call it after open(), which replaces the grids and would drop cells set earlier.
void ZMobTest::cell(Game& g, int x, int y, const char* kind) { g.level->setCollide(x, y, rt::String(kind)); }

// Each step counts as one frame of 1/60 s, so run(g, 60) plays one second; zero or fewer times
// does nothing.
void run(Game& g, int times, bool animate) {
    for (int k = 0; k < times; k++) {
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        // Updates may add or remove entities, so the loop walks a copy. Its references keep each
        // entity alive through the step, the removed check skips those taken out by an earlier
        // update, and ones added meanwhile get their first update in the next step.
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es)
            if (!e->isRemoved()) e->update(1);
        // The queue runs after the entities, so a delay that an entity registers during its update
        // already counts this step.
        g.event->update(1);
        // Removal is tested again here because the queue may have taken out entities since their
        // update.
        if (animate)
            for (auto& e : es)
                if (e->sprite && e->sprite->anim && !e->isRemoved()) e->sprite->anim->advance(1.0 / 60);
    }
}

}  // namespace zmobtest
