/*
 * Gives each StateTest its own world and puts the old one back afterwards. The game keeps its
 * state in statics, so SetUp remembers the backend, services and save prefix it replaces, and
 * TearDown restores them so that nothing leaks into the next test. In between, lookups go through
 * the lambdas in State::services, and late platform answers wait in the main loop until runQueued.
 */
#include "state_fixture.h"

#include <unistd.h>
#include "hxd/RefusedWrites.h"
#include "rt/MainLoop.h"
#include "rt/Trace.h"

namespace {
rt::Ref<rt::Anon> row(std::initializer_list<std::pair<const char*, rt::Value>> fields) {
    rt::Ref<rt::Anon> r(new rt::Anon());
    for (auto& [k, v] : fields) r->set(k, v);
    return r;
}
}  // namespace

void StateTest::SetUp() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qv_state_XXXXXX";
    root = ::mkdtemp(tmpl);
    auto b = std::make_unique<mobile::TestBackend>(root);
    // Taken before the move, which leaves b empty.
    platform = b.get();
    previous_ = mobile::setBackend(std::move(b));
    services_ = State::services;
    prefix_ = State::PREFIX_SAVE_PATH;
    State::PREFIX_SAVE_PATH = rt::String(docs() + "/");
    hxd::Save::makeFolders(docs());
    rt::MainLoop::reset();
    mobile::Cloud::reset();
    mobile::Social::reset();
    CloudSave::reset();
    hxd::RefusedWrites::reset();
    SaveTools::save = nullptr;
    GameProps::resetProps();
    State::currentLang = rt::String();

    // Items: an equipment slot and a price for the ones the chapters buy or equip.
    State::services.itemRow = [](const rt::String& id) -> rt::Value {
        std::string k = id.utf8();
        // With these prices the Futur chapter ends at 480 - 120 - 150 + 100 / 5 = 230 gold.
        if (k == "Sword") return rt::Value(row({{"equip", 0}, {"price", 100}, {"name", "Sword"}}));
        if (k == "BronzeSword") return rt::Value(row({{"equip", 0}, {"price", 150}}));
        if (k == "BronzeArmor") return rt::Value(row({{"equip", 1}, {"price", 120}}));
        if (k == "VillageKey" || k == "Gravity" || k == "Badge") return rt::Value(row({{"price", rt::Value()}}));
        return rt::Value(row({}));
    };
    State::services.npcRow = [](const rt::String& id) -> rt::Value {
        std::string k = id.utf8();
        if (k == "Deza" || k == "Vadid" || k == "Hero" || k == "Rariza" || k == "Prophet" || k == "Hybrid")
            return rt::Value(row({{"name", rt::Value(rt::String(k + "Name"))}}));
        if (k == "Nameless") return rt::Value(row({{"name", ""}}));
        // An unknown character is null, while an unknown item is an empty record.
        return rt::Value();
    };
    // A deterministic level-up: the experience of the old level is spent, every stat grows by one.
    State::services.levelUp = [](HeroLevel& l, const rt::String&) {
        // Must precede the level change, since the cost is looked up by the old level.
        l.xp -= State::services.nextXPLevel(l.level);
        l.level += 1;
        l.attack += 1;
        l.defense += 1;
        l.life += 5;
    };
    State::services.deviceLang = [] { return rt::String("en"); };
    State::services.resourceExists = [](const rt::String&) { return true; };
    rt::setTraceHandler([this](const rt::String& t, const rt::TracePos&) { traces.push_back(t.utf8()); });
}

void StateTest::TearDown() {
    // The handler captures this fixture, so it must not outlive it.
    rt::setTraceHandler(nullptr);
    rt::MainLoop::reset();
    mobile::Cloud::reset();
    mobile::Social::reset();
    CloudSave::reset();
    SaveTools::save = nullptr;
    State::services = services_;
    State::PREFIX_SAVE_PATH = prefix_;
    GameProps::resetProps();
    mobile::setBackend(std::move(previous_));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void StateTest::runQueued() {
    // Stops after ten passes even if calls keep queueing others.
    for (int i = 0; i < 10 && rt::MainLoop::runPass();) i++;
}
