/*
 * Prepares the game the entity tests run on by layering an extra pack over the base fixture's
 * files and swapping rows into its database text. The set-up writes and loads that pack first,
 * then parses the edited text. A test then starts a game, which loads the same rows again, may
 * exchange the level for one with adjustable ground, and advances time by hand. All of this goes
 * through global state: the resource loader, the database sheets and the frame timer.
 */
#include "entity_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

#include "ent/Entity.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Timer.h"
#include "game/Data.h"
#include "game/WaitEvent.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"

namespace entitytest {

namespace {

// The rows of a sheet put in place of the fixture's own ones.
void fill(std::string& text, const char* sheet, const std::string& lines) {
    // The match is on exact text, so the name must be followed directly by the columns key; a
    // sheet that is not found leaves the text unchanged.
    size_t at = text.find(std::string("\"name\":\"") + sheet + "\",\"columns\":");
    if (at == std::string::npos) return;
    size_t open = text.find("\"lines\":[", at);
    if (open == std::string::npos) return;
    open += 9;
    size_t close = open;
    // Counts nesting so that arrays inside a row do not end the scan, and stops one past the
    // matching bracket. With rows "[1],2" the depth goes 1, 2, 1, 0 and close - 1 - open is 5,
    // exactly the old rows without their brackets.
    for (int depth = 1; depth > 0; close++) {
        if (text[close] == '[') depth++;
        else if (text[close] == ']') depth--;
    }
    text.replace(open, close - 1 - open, lines);
}

}  // namespace

std::string EntityTest::entityData() {
    std::string t = gametest::dataCdb();
    // Monsters: a boss (flags bit 1) and one that blocks its spawn tile while asleep (bit 4).
    fill(t, "monster",
         "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\",\"name\":\"Bat\",\"life\":3,\"flags\":0},{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"PBat\",\"name\":\"Bat\",\"life\":3,\"flags\":0},{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Boss\",\"name\":\"Boss\",\"life\":30,\"flags\":2},"
         "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Blob\",\"name\":\"Blob\",\"life\":3,\"flags\":16}");
    fill(t, "npc", "{\"id\":\"Still\",\"name\":\"Still\",\"animMode\":0},{\"id\":\"Turner\",\"name\":\"Turner\"},{\"id\":\"Deza\",\"name\":\"Deza\"},{\"id\":\"Cog\",\"name\":\"Cog\"},{\"id\":\"Prophet\",\"name\":\"Prophet\"},{\"id\":\"Bob\",\"name\":\"Bob\"},{\"id\":\"Cherry\",\"name\":\"Cherry\"},{\"id\":\"Chief\",\"name\":\"Chief\"},{\"id\":\"Gambler\",\"name\":\"Gambler\"},{\"id\":\"Hero\",\"name\":\"Hero\"},{\"id\":\"Lost\",\"name\":\"Lost\"},{\"id\":\"ManaTree\",\"name\":\"ManaTree\"},{\"id\":\"Mushboss\",\"name\":\"Mushboss\"},{\"id\":\"NoFile\",\"name\":\"NoFile\"},{\"id\":\"Odd\",\"name\":\"Odd\"},{\"id\":\"Plain\",\"name\":\"Plain\"},{\"id\":\"Quiet\",\"name\":\"Quiet\"},{\"id\":\"Walker\",\"name\":\"Walker\"},{\"id\":\"TipsTree\",\"name\":\"TipsTree\"},{\"id\":\"Armor\",\"name\":\"Armor\"}");
    fill(t, "deck", "{\"id\":\"Starter\",\"index\":0}");
    fill(t, "card", "{\"id\":\"Ace\",\"name\":\"Ace\",\"deck\":\"Starter\"},{\"id\":\"Blank\",\"name\":\"Blank\"}");
    return t;
}

void EntityTest::SetUp() {
    GameTest::SetUp();
    std::string extra = gametest::writeFixturePack("entity.pak", root, [](hxd::fmt::pak::Writer& w, const std::string& scratch) {
        for (const char* p : {"sfxBank/powers/rariza_freeze_water.ogg", "sfxBank/mobs/default_jump.wav",
                              "sfxBank/fight/hit_block.wav", "sfxBank/pick_heart.wav", "sfxBank/pick_gold.wav",
                              "sfxBank/pick_energy.wav", "music/theme/cardgame.ogg"})
            w.add(p, gametest::wavBytes());
        // The pictures the pick-ups, the summoning and the glitches' swirls read: plain opaque sheets
        // of their sizes.
        for (auto [path, pw, ph] : {std::tuple{"present/fx/expGlow.png", 48, 16}, std::tuple{"present/fx/mushbossSummon.png", 720, 192},
                                    std::tuple{"past/objects/glitch antik swirl.png", 160, 160},
                                    std::tuple{"past/objects/glitch worldmap swirl.png", 160, 96}}) {
            auto px = hxd::Pixels::alloc(pw, ph, hxd::PixelFormat::RGBA);
            std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
            // Named by width alone, so the second 160-wide sheet overwrites the first; each file
            // is read into the pack before the next is written.
            std::string file = scratch + "/" + std::to_string(pw) + ".png";
            h3d::impl::FrameCapture::writePng(*px, file);
            std::ifstream in(file, std::ios::binary);
            w.add(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    });
    // The loader must still sit directly on a pak file system here, because the cast result is
    // used unchecked.
    auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
    fs->loadPak(rt::String(extra));
    Data::load(rt::String(entityData()));
    hxd::Timer::deltaT = 1.0 / 60;
}

Game& EntityTest::start(const char* level, int time) {
    Game& g = startGame(stateAt(level, time));
    // Loaded again after the start so that these rows are the last ones put in place.
    Data::load(rt::String(entityData()));
    return g;
}

HeightLevel& EntityTest::heights(Game& g) {
    // A reference cast: a level of another class throws std::bad_cast.
    auto& z = dynamic_cast<map::ZLevel2d&>(*g.level);
    auto l = rt::create<HeightLevel>(z.entry, z.data);
    l->init();
    // From here the game owns the level, so the returned reference lasts only while it stays the
    // current one.
    g.level = l;
    return *l;
}

void EntityTest::step(Game& g, double dt, int times) {
    for (int k = 0; k < times; k++) {
        g.dt = dt;
        // dt counts frames and the timer takes seconds: 1 gives 1/60, 2 gives 1/30.
        hxd::Timer::deltaT = dt / 60;
        // Indexed with the size read on each pass, since an update may change the list and would
        // invalidate iterators.
        for (size_t i = 0; i < g.entities.size(); i++) {
            rt::Ref<ent::Entity> e = g.entities[i];  // as the game holds it while it updates
            // A freeze factor of 0.1 turns a dt of 1 into 0.1 for that entity alone.
            e->update(dt * e->sprite->freezeFactor);
        }
        // The game's queue runs after the entities and gets the full dt, so freezing does not slow
        // it.
        g.event->update(dt);
    }
}

}  // namespace entitytest
