// Saved files that cannot be read: a damaged slot is told apart from an empty one and the repair
// tool does not write over it; a stored language without texts is chosen again.
#include <fstream>
#include <functional>

#include "state_fixture.h"

namespace state_damaged_test {

using rt::String;
using rt::Value;

namespace {

bool traced(const std::vector<std::string>& traces, const std::string& piece) {
    for (auto& t : traces)
        if (t.find(piece) != std::string::npos) return true;
    return false;
}

TEST_F(StateTest, TheRepairToolDoesNotWriteOverAnUnreadableSlot) {
    const char* damaged[] = {"cy5:State", "i5", "oy1:ai1g"};  // cut short; no state; a record of another kind
    for (const char* text : damaged) {
        std::filesystem::remove(slotFile(1) + ".damaged");
        std::ofstream(slotFile(1), std::ios::binary) << text;
        traces.clear();
        testing::internal::CaptureStdout();
        SaveTools::loadSave(1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(traced(traces, "SaveTools::Slot 1 can't be read (")) << text;
        EXPECT_NE(out.find("kept as " + slotFile(1) + ".damaged"), std::string::npos) << out;
        SaveTools::mergeState(State::get(Step::Village));
        SaveTools::commit();
        EXPECT_TRUE(traced(traces, "SaveTools::Not saved: slot 1 could not be read")) << text;
        EXPECT_FALSE(std::filesystem::exists(slotFile(1))) << text;
        std::ifstream kept(slotFile(1) + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
    }
    // An empty slot is no damaged one: no such line, and the repaired state is written.
    traces.clear();
    SaveTools::loadSave(2);
    EXPECT_FALSE(traced(traces, "can't be read"));
    EXPECT_TRUE(traced(traces, "SaveTools::Current Save Loaded null"));
    SaveTools::commit();
    EXPECT_TRUE(std::filesystem::exists(slotFile(2)));
}

// A slot whose file reads back as a value that is no state (a number, a text, another record) is
// damaged, as a cut-short one is: the title's slots set it aside, and a new game saved in the slot
// then leaves it whole beside the new file.
TEST_F(StateTest, ASlotThatReadsAsAnotherValueIsSetAsideByTheTitle) {
    const char* damaged[] = {"i5", "y5:hello", "oy1:ai1g", "cy5:State"};
    for (const char* text : damaged) {
        CloudSave::reset();
        std::filesystem::remove(slotFile(1) + ".damaged");
        std::ofstream(slotFile(1), std::ios::binary) << text;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CloudSave::hasSave()) << text;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("kept as " + slotFile(1) + ".damaged"), std::string::npos) << text << "\n" << out;
        EXPECT_FALSE(CloudSave::load(1)->saveIndex) << text;
        rt::Ref<State> fresh = rt::create<State>();
        fresh->saveIndex = 1;
        State::saveGame(fresh);
        std::ifstream kept(slotFile(1) + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
        EXPECT_TRUE(State::load(Value(), State::SAVE_NAME + String("1")).as<State>()) << text;
    }
}

// A local store's file that does not read (not a map file, past the read limit, random bytes) is
// kept aside with one line saying why before a new one replaces it: the cloud store as it is
// first used, the achievements as one unlocks.
TEST_F(StateTest, ADamagedStoreIsKeptBeforeItStartsEmpty) {
    struct Case {
        const char* file;
        std::string text;  // empty: a file past the read limit
        std::function<void()> use;
        const char* problem;
    };
    std::string bytes;
    for (int i = 0; i < 300; i++) bytes += char((i * 7919 + 13) % 251);
    auto cloud = [this] {
        EXPECT_TRUE(platform->kvsKeys().empty());
        platform->kvsSetData("Qornval20", "x");
        platform->kvsSynchronize();
    };
    auto unlock = [this] { platform->reportAchievement("lvl3", 100); };
    const Case cases[] = {
        {"cloud/kvs.dat", "QVMAP1\n12:Qorn", cloud, "not a key-value store file; starting empty"},
        {"cloud/kvs.dat", "", cloud, "larger than 16 MiB; starting empty"},
        {"gameservice/achievements.dat", bytes, unlock, "not an achievements file; starting empty"},
        {"gameservice/achievements.dat", "", unlock, "larger than 16 MiB; starting empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.problem);
        std::string store = docs() + "/" + c.file;
        std::filesystem::remove(store + ".damaged");
        hxd::Save::makeFolders(std::filesystem::path(store).parent_path().string());
        { std::ofstream(store, std::ios::binary) << c.text; }
        if (c.text.empty()) std::filesystem::resize_file(store, (16u << 20) + 1);  // sparse: costs no disk
        mobile::setBackend(std::make_unique<mobile::TestBackend>(root));
        platform = static_cast<mobile::TestBackend*>(&mobile::backend());
        testing::internal::CaptureStdout();
        c.use();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, store + " is damaged (" + c.problem + "): kept as " + store + ".damaged\n");
        EXPECT_EQ(std::filesystem::file_size(store + ".damaged"), c.text.empty() ? (16u << 20) + 1 : c.text.size());
        EXPECT_TRUE(std::filesystem::exists(store));  // the new one
    }
}

TEST_F(StateTest, AStoredLanguageWithoutTextsIsDropped) {
    State::services.resourceExists = [](const String& p) { return !(p == "extra/lang/de.csv"); };
    State::services.deviceLang = [] { return String("fr"); };
    for (const char* lang : {"xx", "de"}) {
        GameProps::resetProps();
        GameProps::Props->set("lang", lang);
        GameProps::Props->set("fixBugAutoChooseLoc", true);
        EXPECT_EQ(State::getLang(), String("fr")) << lang;  // chosen as with no stored language
        EXPECT_TRUE(GameProps::Props->get("lang").isNull()) << lang;
        auto saved = hxd::Save::load(Value(), GameProps::path()).as<rt::Anon>();
        ASSERT_TRUE(saved) << lang;
        EXPECT_TRUE(saved->get("lang").isNull()) << lang;
    }
}

}  // namespace

}  // namespace state_damaged_test
