// The platform services the game calls: cloud store, game service, device facts, documents.
#include "mobile/Audio.h"
#include "mobile/Backend.h"
#include "mobile/CloudKitManager.h"
#include "mobile/FS.h"
#include "mobile/Store.h"
#include "mobile/Utils.h"
#include "state_fixture.h"
#include "rt/Error.h"
#include "rt/Log.h"

namespace mobile_services_test {

using rt::Ref;
using rt::String;
using rt::Value;
using mobile::Cloud;
using mobile::Social;

// DISABLE_ENCODING is a static switch, so it governs every Cloud call below until it is turned
// back at the end of the test. The order matters too: the parts that use platform come first,
// because the reload part replaces the backend.
TEST_F(StateTest, CloudKeyValueStore) {
    Cloud::DISABLE_ENCODING = true;
    int inits = 0;
    EXPECT_TRUE(Cloud::init([&](bool ok) { inits += ok; }, true));
    EXPECT_TRUE(Cloud::init([&](bool) { inits += 10; }, true));
    // The first callback ran at once with true and added 1. The second init also returns true but
    // leaves its callback alone, otherwise the sum would be 11.
    EXPECT_EQ(inits, 1);

    // 999999 characters are stored, 1000000 are refused with the trace entry.
    std::string body(999999 - 8, 'a');
    Cloud::save("big", "save", Value(String(body)), true);  // "y999991:" and the text: 999999 characters
    EXPECT_TRUE(platform->kvsData("big").has_value());
    // One more letter gives 999992, still six digits, so the prefix stays 8 characters long and
    // the total is exactly 1000000, the first size refused.
    Cloud::save("bigger", "save", Value(String(body + "a")), true);
    EXPECT_FALSE(platform->kvsData("bigger").has_value());
    EXPECT_EQ(traces.back(), "YOU'RE TRYING TO SAVE MORE THAN 1MB DATA WITH KVS, YOU CAN'T DO THAT");
    // The count is taken before the nameless save, so an equal count afterwards shows that the
    // save returned without a sync.
    int syncs = platform->kvsSyncs;
    Cloud::save("", "save", Value(1), true);
    EXPECT_EQ(traces.back(), "You're trying to save without a name");
    EXPECT_EQ(platform->kvsSyncs, syncs);

    // Saved under the type "other" but read below as "save": the type does not separate keys in
    // this store. The space and the accent check that key and text come back unchanged.
    Cloud::save("k é", "other", Value(String("v é")), true);
    Value got;
    String name;
    Cloud::getData("k é", "save", [&](String n, Value v) { name = n, got = v; }, true);
    EXPECT_EQ(name, String("k é"));
    EXPECT_EQ(got.toString(), String("v é"));
    // got still holds the text of the previous read, so a null here proves that the callback does
    // run for a missing key.
    Cloud::getData("never", "save", [&](String n, Value v) { got = v; }, true);
    EXPECT_TRUE(got.isNull());
    Ref<rt::Array> keys;
    Cloud::getRecords("save", [&](Ref<rt::Array> k) { keys = k; }, true);
    // The two are "big" and "k é"; the oversized and the nameless saves left no key behind.
    EXPECT_EQ(keys->length(), 2);  // every key, whatever its type
    EXPECT_THROW(Cloud::getRecords("save", nullptr, true), rt::Error);

    // The store persists: a new process (a fresh backend over the same folder) reads it back.
    mobile::setBackend(std::make_unique<mobile::TestBackend>(root));
    EXPECT_TRUE(mobile::backend().kvsData("k é").has_value());
    // A damaged store file reads as empty, without failing.
    hxd::Save::writeFileAtomic(root + "/docs/cloud/kvs.dat", "QVMAP1\n99:x");
    mobile::setBackend(std::make_unique<mobile::TestBackend>(root));
    EXPECT_TRUE(mobile::backend().kvsKeys().empty());
    // The backend that platform stood for has been replaced, which is why the checks above go
    // through mobile::backend(). Clearing the pointer keeps anything later from using it.
    platform = nullptr;

    Cloud::DISABLE_ENCODING = false;
    EXPECT_THROW(Cloud::encode("x"), rt::Error);
}

TEST_F(StateTest, CloudRecordStore) {
    auto& m = mobile::CloudKitManager::shared();
    std::vector<std::string> errors;
    auto err = [&](const std::string& e) { errors.push_back(e); };
    m.save("", "data", "save", nullptr, err);
    m.save("k", "data", "bad-type", nullptr, err);
    // Both refusals arrive before any runQueued, unlike the answers of accepted requests below.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Can't use an empty key for storing data with CK");
    EXPECT_EQ(errors[1], "Record type contains invalid characters");
    std::vector<std::string> answers;
    // The key looks like a relative path. It has to come back unchanged, yet no file may appear at
    // root/escape, which the last check looks at.
    m.save("../../escape", "bytes", "save", [&](auto& k, auto&) { answers.push_back("saved " + k); }, err);
    m.fetchKeys("save", [&](auto& keys) { answers.push_back("keys " + std::to_string(keys.size())); }, err);
    m.fetchData("../../escape", "save", [&](auto& k, auto& d) { answers.push_back("data " + d); }, err);
    EXPECT_TRUE(answers.empty());  // every answer comes later, on the main thread
    runQueued();
    // Three requests give four answers, in the order they were made: fetchData calls back with the
    // record and then once more with empty data. "keys 1" shows that the save had taken effect
    // before the keys were listed.
    EXPECT_EQ(answers, (std::vector<std::string>{"saved ../../escape", "keys 1", "data bytes", "data "}));
    EXPECT_FALSE(std::filesystem::exists(root + "/escape"));
}

TEST_F(StateTest, CloudRecordDeletionIsPrinted) {
    auto& m = mobile::CloudKitManager::shared();
    // Takes arguments of any number and type, so it can serve as both the success and the error
    // callback.
    auto none = [](auto&&...) {};
    m.save("slot7", "bytes", "save", none, none);
    runQueued();
    // The platform's notes show on a verbose console.
    rt::log::Console saved = rt::log::console();
    rt::log::console().info = true;
    testing::internal::CaptureStdout();
    m.deleteKey("slot7", "save");
    // The record is already gone by the time this one is handled, so it prints the "not found"
    // note instead of the deletion note.
    m.deleteKey("slot7", "save");
    runQueued();
    std::string out = testing::internal::GetCapturedStdout();
    rt::log::console() = saved;
    EXPECT_EQ(out, "slot7 has been deleted from cloud\nRecord not found: slot7\n");
    bool answered = false;
    // An empty answer does not count as a find, since fetchData may call back with empty data;
    // only real bytes would set the flag.
    m.fetchData("slot7", "save", [&](auto&, auto& d) { answered = answered || !d.empty(); }, none);
    runQueued();
    EXPECT_FALSE(answered);
}

TEST_F(StateTest, GameServiceSignIn) {
    int changes = 0, inits = 0;
    Social::onAuthenticatedChange = [&](bool) { changes++; };
    EXPECT_TRUE(Social::init([&](bool a, bool b) { inits += a && b; }));
    EXPECT_TRUE(Social::init([&](bool, bool) { inits += 10; }));
    EXPECT_EQ(inits, 1);
    Social::authenticate();
    EXPECT_TRUE(Social::isSigningIn);
    EXPECT_FALSE(Social::isSignedIn);  // the answer comes on a later pass
    runQueued();
    EXPECT_TRUE(Social::isSignedIn);
    EXPECT_FALSE(Social::isSigningIn);
    Social::authenticate();
    runQueued();
    EXPECT_EQ(changes, 1);  // the same state twice: one change
    // The answer has to be set before authenticate. Going from signed in to signed out is a real
    // change of state, hence the second count.
    platform->signInAnswer = {mobile::Backend::SignIn::Fail, "no account"};
    Social::authenticate();
    runQueued();
    EXPECT_FALSE(Social::isSignedIn);
    EXPECT_EQ(changes, 2);

    // Listeners: one entry per function.
    int heard = 0;
    auto listener = rt::fn([&heard](bool, Ref<rt::Bytes>) { heard++; });
    // The manager is shared and may already hold listeners, so the test compares against the size
    // before rather than a fixed number.
    size_t n = mobile::GameCenterManager::shared().listeners.size();
    Social::addConnectionStatusListener(listener);
    Social::addConnectionStatusListener(listener);
    EXPECT_EQ(mobile::GameCenterManager::shared().listeners.size(), n + 1);

    // Reports: skipped at 100 percent, repeated below; an empty identifier goes nowhere.
    auto& earned = mobile::GameCenterManager::shared().earnedAchievements;
    // The progress is seeded directly: "done" is dropped because it already stands at 100, while
    // "half" at 50 is sent and its stored value then rises to 100.
    earned["done"] = 100;
    earned["half"] = 50;
    Social::reportAchievement("done", 100);
    Social::reportAchievement("half", 100);
    Social::reportAchievement("", 100);
    runQueued();
    ASSERT_EQ(platform->reports.size(), 1u);
    EXPECT_EQ(platform->reports[0].first, "half");
    EXPECT_EQ(earned["half"], 100);
    // A null String throws, whereas the empty one above is merely ignored.
    EXPECT_THROW(Social::reportAchievement(String(), 100), rt::Error);

    Social::showAchievements();
    EXPECT_EQ(platform->achievementScreens, 1);
    mobile::GameCenterManager::shared().viewController = false;
    Social::showAchievements();
    EXPECT_EQ(platform->achievementScreens, 1);
}

TEST_F(StateTest, DeviceFacts) {
    struct Case {
        const char* id;
        const char* model;
        bool highDpi, powerful, notch;
    };
    // Unlisted numbers of a known family keep the family name with "Unknown" and count as neither
    // powerful nor notched. The simulator is the one row without high DPI.
    const Case cases[] = {
        {"iPad6,12", "iPad (5th generation)", true, true, false},
        {"iPad6,11", "iPad (5th generation)", true, true, false},
        {"iPad11,3", "iPad Air 3", true, true, false},
        {"iPad5,3", "iPad Air 2", true, false, false},
        {"iPad13,1", "iPad air 4", true, true, false},
        {"iPhone99,1", "iPhone Unknown", true, false, false},
        {"x86_64", "Simulator", false, false, true},
        {"iPhone12,1", "iPhone 11", true, true, true},
        {"AppleTV9,9", "Apple TV Unknown", true, false, false},
        {"desk", "Unknown", true, false, false},
    };
    for (auto& c : cases) {
        platform->machine = c.id;
        EXPECT_EQ(mobile::deviceModelName(), c.model) << c.id;
        EXPECT_EQ(mobile::allowsHighDpi(), c.highDpi) << c.id;
        EXPECT_EQ(mobile::Utils::isDevicePowerful(), c.powerful) << c.id;
        EXPECT_EQ(mobile::Utils::hasNotch(), c.notch) << c.id;
    }
    // The longer side is reported as the width whichever way the bounds are given, and fractions
    // are cut, not rounded: 1536.9 becomes 1536.
    platform->bounds = {1536.9, 2048.5};
    EXPECT_EQ(mobile::screenWidthPixels(), 2048);
    EXPECT_EQ(mobile::screenHeightPixels(), 1536);
    platform->deviceOrientation = 5;  // lying flat
    EXPECT_FALSE(mobile::Utils::isLandscapeLeft());
    platform->deviceOrientation = 3;
    EXPECT_TRUE(mobile::Utils::isLandscapeLeft());
    EXPECT_EQ(mobile::Utils::getVersion(), String("vX.YY"));
    EXPECT_EQ(mobile::Utils::getBuildNumber(), String("bX.YY"));
    // The fixed text above is the answer while the bundle lacks the entry; once set, the value is
    // picked up on the next call.
    platform->bundle["CFBundleShortVersionString"] = "1.2";
    EXPECT_EQ(mobile::Utils::getVersion(), String("1.2"));
    EXPECT_FALSE(mobile::Utils::hasHaptic());
    EXPECT_TRUE(mobile::Utils::isRelease());
    platform->audioHint = true;
    EXPECT_TRUE(mobile::Audio::silenceAudio());
    platform->audioSession = false;
    EXPECT_TRUE(mobile::Audio::silenceAudio());
    mobile::Store::requestReview();
    EXPECT_EQ(platform->reviewRequests, 1);
    EXPECT_EQ(mobile::FS::getDocumentPath(), String(docs()));
}

TEST_F(StateTest, DocumentsFolderFromTheSetting) {
    // A plain Backend instead of the fixture's, so the real folder logic runs. The trailing slash
    // is dropped and missing parent folders are created.
    mobile::Backend local;
    mobile::Settings::set("documents", root + "/deep/er/docs/");
    EXPECT_EQ(*local.documentPath(), root + "/deep/er/docs");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/deep/er/docs"));
    // No folder can be created under /proc, and the failure comes back as an empty optional, not
    // as an exception.
    mobile::Settings::set("documents", std::string("/proc/none/docs"));
    EXPECT_FALSE(local.documentPath());
    // Settings are static and would outlast this test, so the entry is removed again.
    mobile::Settings::set("documents", std::nullopt);
}

// The desktop's bundle holds the project's version (digits and dots, no "v" of its own, since the
// title puts one before it) and a build, unless the command line names others.
TEST_F(StateTest, DesktopBundleHoldsTheProjectsVersion) {
    mobile::Backend local;
    auto v = local.bundleValue("CFBundleShortVersionString");
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->empty());
    EXPECT_EQ(v->find_first_not_of("0123456789."), std::string::npos) << *v;
    auto b = local.bundleValue("CFBundleVersion");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->empty());
    mobile::Settings::set("version", std::string("2.5"));
    mobile::Settings::set("build", std::string("77"));
    EXPECT_EQ(*local.bundleValue("CFBundleShortVersionString"), "2.5");
    EXPECT_EQ(*local.bundleValue("CFBundleVersion"), "77");
    // Clearing the settings brings the first value back, which shows that an override is looked up
    // on each call and not kept by the backend.
    mobile::Settings::set("version", std::nullopt);
    mobile::Settings::set("build", std::nullopt);
    EXPECT_EQ(local.bundleValue("CFBundleShortVersionString"), v);
}

}  // namespace mobile_services_test
