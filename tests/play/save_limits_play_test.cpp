// Play-tests of the saves the game's own reader would refuse, in the real program on the sample
// yard ClockTower: a state whose slot text would pass the reader's 16 MiB, and one whose flag nests
// deeper than the reader reads. Each save is refused before anything is written, with one line,
// and the slot keeps its last save, which the next start loads. Then the saves a disk refuses (a
// full disk, a documents folder become read-only): told in one line, the files unchanged, play
// going on.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/Game.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "play/actives_play.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "rt/Map.h"
#include "ui/Title.h"

namespace save_limits_play_test {

using play::Scenario;

namespace {

const char* const kSlot = "cy5:Statey12:currentLevely10:ClockTowery11:currentTimezy9:saveIndexzy5:heroXd3.5y5:heroYd6.5g";

std::string slotFile() { return std::string(std::getenv("QV_DOCUMENTS")) + "/" + "Qornval20.sav"; }

// The program's error output from then on goes to a file of the documents folder, which the
// report carries back.
void errorsToDocuments() {
    std::string path = std::string(std::getenv("QV_DOCUMENTS")) + "/errors.txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 2);
        ::close(fd);
    }
}

void setFlag(const char* name, const rt::Value& v) {
    auto& s = *Game::inst->state;
    if (!s.globalFlags) s.globalFlags = rt::create<rt::StringMap>();
    if (v.isNull())
        s.globalFlags->remove(rt::String(name));
    else
        s.globalFlags->set(rt::String(name), v);
}

rt::Value nestedLists(int depth) {
    auto inner = rt::create<rt::Array>();
    rt::Ref<rt::Array> top = inner;
    for (int i = 1; i < depth; i++) {
        auto outer = rt::create<rt::Array>();
        outer->push(rt::Value(top));
        top = outer;
    }
    return rt::Value(top);
}

std::string documents() { return std::getenv("QV_DOCUMENTS"); }

// The disk refusing the game's writes past their first 16 bytes from now on, as a full disk does
// (a file size limit on the process: the write fails with "File too large", the signal the system
// sends for it left to the game), and taking them again.
void diskFull() {
    rlimit lim{16, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &lim);
}
void diskFreed() {
    rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

// The documents folder read-only for the game from now on: a read-only view of it in this thread's
// own mount namespace for the superuser (whom permissions do not stop), its permissions otherwise.
void documentsBecomeReadOnly() {
    std::string d = documents();
    if (::geteuid() != 0) {
        ::chmod(d.c_str(), 0555);
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(d.c_str(), d.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, d.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        std::fprintf(stderr, "no read-only view of the documents folder: %s\n", std::strerror(errno));
}

int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

}  // namespace

TEST(PlayTestSaves, ASaveTheReaderWouldRefuseIsNotWrittenAndTheSlotLoadsAfter) {
    Scenario s;
    s.screen(480, 270).frames(16).inSlot(0, kSlot);
    s.call(1, errorsToDocuments);
    // 17 MiB of flag: the slot's text would pass the reader's 16 MiB.
    s.call(4, [] { setFlag("big", rt::Value(rt::String(std::string(17u << 20, 'a')))); });
    s.call(5, [] { Game::inst->save(true); });
    s.call(6, [] { setFlag("big", rt::Value()); });
    // A flag of 3,000 nested lists: deeper than the reader reads.
    s.call(8, [] { setFlag("deep", nestedLists(3000)); });
    s.call(9, [] { Game::inst->save(true); });
    s.call(10, [] { setFlag("deep", rt::Value()); });
    s.watch("slot", [] {
        struct stat st;
        return ::stat(slotFile().c_str(), &st) == 0 ? std::to_string(st.st_size) : std::string("none");
    });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["slot"].size(), 16u) << r.text();
    // The slot file never changed: what was there is what the game started from.
    for (auto& size : r.watches["slot"]) EXPECT_EQ(size, std::to_string(std::string(kSlot).size()));
    EXPECT_EQ(r.documents["Qornval20.sav"], kSlot);
    const std::string& errors = r.documents["errors.txt"];
    EXPECT_EQ(count(errors, "\n"), 2) << errors;
    EXPECT_NE(errors.find("Can't save slot 0 ("), std::string::npos) << errors;
    EXPECT_NE(errors.find("Qornval20.sav): Saved text larger than 16 MiB; the slot keeps its last save\n"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Qornval20.sav): Nesting too deep; the slot keeps its last save\n"), std::string::npos) << errors;
    // Nothing of the refused states reached the cloud's copy either.
    for (auto& [name, content] : r.documents) EXPECT_LT(content.size(), size_t(1) << 20) << name;

    // The next start reads the slot as it is: the yard, not a damaged file set aside.
    auto again = play::play(Scenario().screen(480, 270).frames(4).inSlot(0, r.documents["Qornval20.sav"]).watch("slot", [] {
        auto read = State::read(State::SAVE_NAME + rt::String("0"));
        return read.found == hxd::Save::Found::Value ? std::string("read") : "not read: " + read.problem;
    }));
    EXPECT_EQ(again.facts.level, "ClockTower") << again.text();
    EXPECT_EQ(again.watches["slot"].back(), "read") << again.text();
    for (auto& [name, content] : again.documents) EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
}

// A full disk, then a documents folder become read-only, as the hero walks onto the checkpoint and
// then onto the time switch (each saves the slot): each refusal is told in one line naming the
// file or the folder and the cause, the slot file keeps its last save, and play goes on (the
// switch changes the period).
TEST(PlayTestSaves, ASaveTheDiskRefusesIsToldAndPlayGoesOn) {
    using playactives::find;
    using playactives::put;
    Scenario s;
    s.screen(480, 270).frames(240).inSlot(0, kSlot);
    s.call(2, diskFull);
    s.call(3, [] { put(5.5, 7.0); });
    s.keyDown(4, SDLK_DOWN).keyUp(30, SDLK_DOWN);
    s.keyDown(40, SDLK_RETURN).keyUp(42, SDLK_RETURN);  // the save tip
    s.call(59, diskFreed);
    s.call(60, documentsBecomeReadOnly);
    s.call(61, [] { put(10.3, 5.85); });
    s.keyDown(62, SDLK_RIGHT).keyUp(85, SDLK_RIGHT);
    s.call(239, [] { ::chmod(documents().c_str(), 0755); });
    s.watch("slot", [] { return hxd::Save::readFile(slotFile()).value_or("none"); });
    s.watch("check", [] {
        auto* a = find("check1");
        return a ? std::string(a->isActive() ? "on" : "off") : std::string("-");
    });
    s.watch("period", [] { return std::to_string(Game::inst->period()); });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["slot"].size(), 240u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(r.watches["check"][2], "off");
    EXPECT_EQ(r.watches["check"][59], "on") << r.text();
    EXPECT_EQ(r.watches["period"].back(), "1") << r.text();
    for (auto& slot : r.watches["slot"]) EXPECT_EQ(slot, kSlot);
    std::string errors;
    for (auto& w : r.warnings) errors += w.message + "\n";
    EXPECT_EQ(count(errors, "\n"), 3) << errors;
    EXPECT_EQ(count(errors, "/Qornval20.sav): File too large; the slot keeps its last save\n"), 1) << errors;
    EXPECT_EQ(count(errors, "Cloud store kept in memory only: Can't write "), 1) << errors;
    EXPECT_EQ(count(errors, "/cloud/kvs.dat: File too large\n"), 1) << errors;
    // The read-only folder once, for the slot and the cloud store in it.
    EXPECT_EQ(count(errors, "Can't write in "), 1) << errors;
    EXPECT_EQ(count(errors, "; the files there keep their last content\n"), 1) << errors;
    EXPECT_EQ(count(errors, ::geteuid() == 0 ? ": Read-only file system;" : ": Permission denied;"), 1) << errors;
    // No temporary file of a refused write is left behind.
    for (auto& [name, content] : r.documents) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A folder where the slot's temporary file goes ("Qornval20.sav.tmp/", holding a file of the
// player's), as the hero walks onto the checkpoint: the save is written all the same, through a
// temporary of another name, one line names the folder, and the folder stays as it was.
TEST(PlayTestSaves, AFolderAtTheSlotsTemporaryNameIsNamedAndTheSaveWritten) {
    using playactives::put;
    Scenario s;
    s.screen(480, 270).frames(60).inSlot(0, kSlot).document("Qornval20.sav.tmp/notes.txt", "mine");
    s.call(3, [] { put(5.5, 7.0); });
    s.keyDown(4, SDLK_DOWN).keyUp(30, SDLK_DOWN);
    s.watch("slot", [] { return hxd::Save::readFile(slotFile()).value_or("none"); });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["slot"].size(), 60u) << r.text();
    EXPECT_EQ(r.watches["slot"][2], kSlot);
    EXPECT_NE(r.watches["slot"].back(), kSlot) << r.text();
    EXPECT_NE(r.watches["slot"].back().find("y5:heroYd7"), std::string::npos) << r.watches["slot"].back();
    std::string said;
    for (auto& w : r.warnings) said += w.message + "\n";
    EXPECT_EQ(count(said, "\n"), 1) << said;
    EXPECT_EQ(count(said, "/Qornval20.sav.tmp is a folder, where the temporary file of "), 1) << said;
    EXPECT_EQ(count(said, "/Qornval20.sav is written through "), 1) << said;
    EXPECT_EQ(r.documents["Qornval20.sav.tmp/notes.txt"], "mine");
    for (auto& [name, content] : r.documents) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
}

// A slot whose level the game does not have, loaded through the title by keys as a player loads
// it: one line names the slot and the level, the title's menu comes back, from which the player
// loads again (the same line), and the slot's file is kept as it was.
TEST(PlayTestSaves, ASlotOfALevelTheGameLacksGoesBackToTheTitleNamingBoth) {
    constexpr int MENU = 660;   // the logos, the game logo and the flash are over by then
    constexpr int AGAIN = 380;  // a load and the failure, then the title's menu back, within these frames
    const std::string slot = "cy5:Statey12:currentLevely11:NoSuchLevely11:currentTimezy4:goldi45y5:leveloy5:leveli3gy9:saveIndexzg";
    auto press = [](Scenario& s, int frame) { s.keyDown(frame, SDLK_RETURN).keyUp(frame + 2, SDLK_RETURN); };
    Scenario s;
    s.throughTitle().screen(480, 270).inSlot(0, slot).frames(MENU + 2 * AGAIN);
    for (int at : {MENU, MENU + AGAIN}) {
        press(s, at + 5);   // Load game, selected first while a save exists
        press(s, at + 15);  // slot 0
    }
    s.watch("menu", [] {
        ui::Title* t = ui::Title::current;
        return std::string(!Game::inst && t && t->step == 2 && !t->texts.empty() ? "menu" : "-");
    });
    s.watch("slot", [] { return hxd::Save::readFile(slotFile()).value_or("none"); });
    const std::string line = "Can't load slot 0 (";
    s.expectError(line);
    auto r = play::play(s);
    auto& menu = r.watches["menu"];
    ASSERT_EQ(menu.size(), size_t(MENU + 2 * AGAIN)) << r.text();
    ASSERT_EQ(r.errors.size(), 2u) << r.text();
    for (size_t i = 0; i < 2; i++) {
        const std::string& said = r.errors[i].message;
        const std::string tail = "/documents/Qornval20.sav): Missing level NoSuchLevel; the slot is kept as it is, and the title follows";
        EXPECT_EQ(said.rfind(line, 0), 0u) << said;
        EXPECT_TRUE(said.size() > tail.size() && said.compare(said.size() - tail.size(), tail.size(), tail) == 0) << said;
        EXPECT_GT(r.errors[i].frame, MENU + int(i) * AGAIN + 15);
        EXPECT_LT(r.errors[i].frame, MENU + int(i + 1) * AGAIN);
        // The menu back before the next load, and at the end.
        EXPECT_EQ(menu[size_t(MENU + int(i + 1) * AGAIN - 1)], "menu") << r.text();
    }
    for (auto& kept : r.watches["slot"]) EXPECT_EQ(kept, slot);
    EXPECT_FALSE(r.facts.level);
}

}  // namespace save_limits_play_test
