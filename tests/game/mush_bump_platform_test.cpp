// The mushroom bumpers among the platform's rocks and shells, headless: the plain bumper throws up
// every rock or blue shell touching it in one update, the flying one the level's rocks; a bumper
// already bouncing throws nothing more, and things out of reach are left alone.
#include <gtest/gtest.h>

#include "platform_monsters_fixture.h"

#include "ent/active/Active.h"
#include "ent/active/MushBump.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/objects/Props.h"

namespace mush_bump_platform_test {

using namespace pmfix;
using ent::active::Active;

// The platform fixture with the bumpers' rows joined to its database.
class MushBumpPlatformTest : public PlatformMonstersTest {
protected:
    void addBumperRows() {
        std::string t = entityData();
        size_t at = t.find("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\"");
        ASSERT_NE(at, std::string::npos);
        t.insert(at, platformRows());
        size_t sheet = t.find("\"name\":\"active\",\"columns\":");
        ASSERT_NE(sheet, std::string::npos);
        size_t open = t.find("\"lines\":[", sheet) + 9;
        std::string rows;
        for (const char* k : {"MushBump", "MushBumpFly"})
            rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + k +
                    "\",\"name\":\"" + k + "\"},";
        if (t[open] == ']') rows.pop_back();
        t.insert(open, rows);
        Data::load(rt::String(t));
    }
};

TEST_F(MushBumpPlatformTest, BumpersThrowUpTheRocksAndShellsThatTouchThem) {
    Game& g = begin();
    addBumperRows();
    draw(g, room(40, 12));
    hero(g, 35.5, 10.999);
    camera(g, 10, 6);
    auto bumpA = Active::create(rt::String("MushBump"), rt::Value(), 6.5, 10.9999);
    ASSERT_TRUE(bumpA);
    auto& bump = dynamic_cast<ent::active::MushBump&>(*bumpA);
    auto rock = make<ent::p::objects::Rock>("PRock", 6.5, 10.999);
    auto shell = make<ent::p::monsters::BlueShell>("PBlueShell", 6.8, 10.999);
    auto far = make<ent::p::objects::Rock>("PRock", 12.5, 10.999);
    ASSERT_TRUE(rock && shell && far);
    struct Row {
        const char* what;
        ent::p::Fighter* f;
        bool thrown;
    };
    for (auto* f : std::vector<ent::p::Fighter*>{rock.get(), shell.get(), far.get()}) f->zAcc = 0;
    bump.update(1);
    EXPECT_TRUE(bump.bumping);
    for (const Row& r : {Row{"rock on it", rock.get(), true}, Row{"shell on it", shell.get(), true}, Row{"rock away", far.get(), false}}) {
        SCOPED_TRACE(r.what);
        EXPECT_DOUBLE_EQ(r.f->zAcc, r.thrown ? -0.5 : 0);
    }
    // Bouncing, the bumper throws nothing more.
    rock->zAcc = 0;
    bump.update(1);
    EXPECT_DOUBLE_EQ(rock->zAcc, 0);
    // The flying bumper throws the rocks it meets (not the shells), once idle.
    auto v = rt::create<rt::Anon>();
    v->set(rt::String("d"), rt::Value(0.0));
    v->set(rt::String("t"), rt::Value(0.0));
    auto flyA = Active::create(rt::String("MushBumpFly"), rt::Value(v), 20.5, 10.999 + 0.7);
    ASSERT_TRUE(flyA);
    auto& fly = dynamic_cast<ent::active::MushBumpFly&>(*flyA);
    auto under = make<ent::p::objects::Rock>("PRock", 20.5, 10.999);
    auto shell2 = make<ent::p::monsters::BlueShell>("PBlueShell", 20.7, 10.999);
    ASSERT_TRUE(under && shell2);
    under->zAcc = shell2->zAcc = far->zAcc = 0;
    fly.update(1);
    EXPECT_TRUE(fly.bumping);
    EXPECT_DOUBLE_EQ(under->zAcc, -0.5);
    EXPECT_DOUBLE_EQ(shell2->zAcc, 0);
    EXPECT_DOUBLE_EQ(far->zAcc, 0);
    EXPECT_EQ(fly.rocks.size(), 3u);  // every rock of the level, gathered at the first look
    for (auto* e : std::vector<ent::Entity*>{bumpA.get(), flyA.get(), rock.get(), shell.get(), far.get(), under.get(), shell2.get()})
        e->remove();
}

}  // namespace mush_bump_platform_test
