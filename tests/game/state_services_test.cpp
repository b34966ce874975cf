// What the program installs in State::services, run for real: rows from the game database loaded
// from a pack of the fixture resources, resource existence through the loader, and clear failures where the owner
// of a service is missing.
#include <cstdlib>

#include "failure.h"
#include "game/Data.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Input.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "state_fixture.h"
#include "tool_run.h"

namespace {

class ProgramServices : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        State::services = State::programServices();
        previousLoader_ = hxd::Res::get_loader();
        previousItems_ = Data::item;
        previousNpcs_ = Data::npc;
    }
    void TearDown() override {
        if (loader_) loader_->dispose();
        hxd::Res::set_loader(previousLoader_);
        Data::item = previousItems_;
        Data::npc = previousNpcs_;
        StateTest::TearDown();
    }
    // Mounts a pack of the fixture resources and loads its game database, as the program's start does.
    void mountSamples() {
        const char* src = std::getenv("QV_SOURCE");
        auto bytes = hxd::fmt::pak::Writer::fromDirectory(std::string(src ? src : ".") + "/tests/game/fixtures/res").build();
        auto fs = rt::create<hxd::fmt::pak::FileSystem>();
        fs->addPak(hxd::fmt::pak::Input::ofBytes(rt::Bytes::of(std::move(bytes)), rt::String("res.pak")));
        loader_ = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
        hxd::Res::set_loader(loader_);
        Data::load(loader_->load("data.cdb")->toText());
    }

private:
    rt::Ref<hxd::res::Loader> loader_, previousLoader_;
    rt::Ref<cdb::IndexId> previousItems_, previousNpcs_;
};

TEST_F(ProgramServices, RowsComeFromTheLoadedDatabase) {
    if (!std::getenv("QV_SOURCE")) FAIL() << test::kNeedsEnv;
    mountSamples();
    auto s = rt::create<State>();
    EXPECT_EQ(s->getName("sage"), rt::String("Old sage"));
    EXPECT_EQ(s->getName("nobody"), rt::String("?nobody"));
    s->equip = {"sword"};
    EXPECT_EQ(rt::getField(s->getEquip(0), "name").toString(), rt::String("Sword"));
    EXPECT_TRUE(State::services.resourceExists("extra/lang/fr.csv"));
    EXPECT_FALSE(State::services.resourceExists("extra/lang/de.csv"));

    // A chapter state built with these services: the early steps need no level-up...
    auto village = State::get(Step::Village);
    EXPECT_EQ(village->currentLevel, rt::String("FirstVillage"));
    EXPECT_EQ(village->level->level, 1);
    // ...the first one that does names what the database lacks.
    EXPECT_EQ(test::failure([] { State::get(Step::Forest2); }),
              "Hero does not have stats");
}

TEST_F(ProgramServices, MissingOwnersAreNamed) {
    Data::item = nullptr;
    Data::npc = nullptr;
    hxd::Res::set_loader(nullptr);
    auto s = rt::create<State>();
    s->equip = {"sword"};
    EXPECT_EQ(test::failure([&] { s->getEquip(0); }),
              "Item rows need the game database (data.cdb), which is not loaded");
    EXPECT_EQ(test::failure([&] { s->getName("sage"); }),
              "Character rows need the game database (data.cdb), which is not loaded");
    EXPECT_EQ(test::failure([] { State::services.resourceExists("extra/lang/fr.csv"); }),
              "Can't look for extra/lang/fr.csv: no resource pack is mounted");
}

}  // namespace
