// The program itself, started as a player starts it: with the machine's language, with damaged,
// oversized or unwritable settings, with a stored language the pack has no texts for, with a pipe
// in place of the settings file, under a file size limit. It starts every time, and nothing the
// player had is gone; only on a documents folder another copy of the game uses it does not start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameProps.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/Writer.h"
#include "program_fixture.h"
#include "tool_run.h"

namespace program_start_test {

using progtest::contentOf;
using progtest::writeFile;

namespace {

class ProgramStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new progtest::ProgramFolder(); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        if (!*folder) FAIL() << test::kNeedsEnv << ", and qornval built";
        folder->clearDocuments();
    }
    static std::string props() { return folder->file("props.sav"); }
    // The text of a settings record of the current version with some of the player's choices.
    static std::string playerSettings(const rt::Value& lang) {
        auto p = GameProps::makeDefaults();
        p->set("version", GameProps::PROPS_VERSION);
        p->set("musicVolume", 3);
        p->set("mainTimePlayed", 5400.5);
        p->set("fixBugAutoChooseLoc", true);
        p->set("lang", lang);
        return hxd::Save::serialize(rt::Value(p)).utf8();
    }
    static rt::Ref<rt::Anon> readSettings() {
        return hxd::Save::unserialize(rt::String(contentOf(props())), {}).as<rt::Anon>();
    }
    static int count(const std::string& text, const std::string& piece) {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
        return n;
    }

    static progtest::ProgramFolder* folder;
};

progtest::ProgramFolder* ProgramStart::folder = nullptr;

TEST_F(ProgramStart, TheMachinesLanguageChoosesTextsTheGameHas) {
    // The fixture pack has English and French texts only.
    struct Row {
        const char* locale;
        const char* texts;
    };
    const Row rows[] = {{"de_DE.UTF-8", "en"}, {"fr_FR.UTF-8", "fr"}, {"zh_CN.UTF-8", "en"}, {"C", "en"}};
    for (auto& r : rows) {
        folder->clearDocuments();
        auto o = folder->run(std::string("LANG=") + r.locale);
        EXPECT_EQ(o.status, 0) << r.locale << "\n" << o.out;
        EXPECT_NE(o.out.find(std::string("texts in \"") + r.texts + "\""), std::string::npos) << r.locale << "\n" << o.out;
        EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;
        // The device language is not stored in the settings.
        auto s = readSettings();
        ASSERT_TRUE(s) << r.locale;
        EXPECT_TRUE(s->get("lang").isNull()) << r.locale;
    }
}

TEST_F(ProgramStart, DamagedSettingsAreSetAsideBeforeTheDefaultsAreWritten) {
    std::string good = playerSettings(rt::Value("fr"));
    struct Row {
        const char* what;
        std::string bytes;
    };
    const Row rows[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"not a settings record", "i5"},
        {"over 16 MiB", good + std::string((16u << 20) + 1 - good.size(), ' ')},
    };
    for (auto& r : rows) {
        folder->clearDocuments();
        writeFile(props(), r.bytes);
        // A slot file beside it is not touched by the start (the title reads the slots).
        writeFile(folder->file("Qornval21.sav"), "cy5:Stateg");
        auto o = folder->run("LANG=fr_FR.UTF-8");
        EXPECT_EQ(o.status, 0) << r.what << "\n" << o.out;
        EXPECT_TRUE(contentOf(folder->file("props.sav.damaged")) == r.bytes) << r.what;
        EXPECT_EQ(count(o.out, "kept as " + props() + ".damaged"), 1) << r.what << "\n" << o.out;
        EXPECT_TRUE(readSettings()) << r.what;  // the defaults, readable again
        EXPECT_EQ(contentOf(folder->file("Qornval21.sav")), "cy5:Stateg") << r.what;
    }
    // A second damaged file never replaces the first one kept.
    writeFile(props(), "oy5:musicVolume");
    auto o = folder->run();
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(contentOf(props() + ".damaged") == rows[2].bytes);
    EXPECT_EQ(contentOf(props() + ".damaged.1"), "oy5:musicVolume");
}

TEST_F(ProgramStart, UnwritableSettingsAreKeptInMemory) {
    // A folder where the settings file should be: the start writes the upgraded settings, which
    // fails; the game goes on and says so once.
    std::filesystem::create_directories(props());
    auto o = folder->run();
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(count(o.out, "Settings kept in memory only: Can't write " + props()), 1) << o.out;
    EXPECT_TRUE(std::filesystem::is_directory(props()));
    EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;

    // A read-only documents folder (not read-only for the superuser): the old file stays whole.
    if (::geteuid() == 0) return;
    folder->clearDocuments();
    auto p = GameProps::makeDefaults();
    p->set("musicVolume", 7);  // an old version: the start upgrades and writes it
    std::string old = hxd::Save::serialize(rt::Value(p)).utf8();
    writeFile(props(), old);
    ::chmod(folder->docs.c_str(), 0555);
    o = folder->run();
    ::chmod(folder->docs.c_str(), 0755);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(count(o.out, "Can't write in " + folder->docs + ": Permission denied; the files there keep their last content"), 1)
        << o.out;
    EXPECT_EQ(contentOf(props()), old);
}

// The program started under a file size limit that takes no byte (the shell's `ulimit -f 0`), as a
// full disk takes none: the write of the settings fails with "File too large" rather than the
// system's signal ending the program, and is told as a full disk's is; the game goes on.
TEST_F(ProgramStart, AFileSizeLimitIsToldAsAFullDiskIs) {
    auto o = folder->run("", "", "ulimit -f 0;");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(count(o.out, "Settings kept in memory only: Can't write " + props() + ": File too large\n"), 1) << o.out;
    EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;
    EXPECT_FALSE(std::filesystem::exists(props()));
    EXPECT_FALSE(std::filesystem::exists(props() + ".tmp"));
}

// Another copy of the game holds the documents folder (its lock on the folder's "qornval.lock",
// held here): a second copy says so in one line and ends with status 1 before it reads or writes
// anything there; once the lock is let go, the game starts.
TEST_F(ProgramStart, ASecondCopyOnALockedFolderEndsWithOneLine) {
    int fd = ::open(folder->file("qornval.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    writeFile(props(), "oy11:musicVolumei3g");  // an old version, which a start upgrades and writes
    auto o = folder->run();
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(o.out, "qornval: another copy of the game is using the documents folder " + folder->docs + "\n");
    EXPECT_EQ(contentOf(props()), "oy11:musicVolumei3g");
    EXPECT_FALSE(std::filesystem::exists(folder->file("cloud")));
    ::close(fd);
    o = folder->run();
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(readSettings()->get("musicVolume").asInt(), 3);
}

// The program's run with the fixture folder's packs, and the most memory it held (KiB): run from a
// process of its own, whose only children are the program's.
struct Measured {
    progtest::Outcome outcome;
    long peakKiB = -1;
};
Measured measured(const progtest::ProgramFolder& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto o = folder.run();
        rusage u{};
        ::getrusage(RUSAGE_CHILDREN, &u);
        std::string report = std::to_string(u.ru_maxrss) + " " + std::to_string(o.status) + " " + o.out;
        for (size_t done = 0; done < report.size();) {
            ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    Measured m;
    size_t a = report.find(' '), b = report.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) return m;
    m.peakKiB = std::stol(report.substr(0, a));
    m.outcome.status = std::stoi(report.substr(a + 1, b - a - 1));
    m.outcome.out = report.substr(b + 1);
    return m;
}

// A picture of the title whose header declares 16384 x 16384 pixels (a gigabyte decoded), in a
// pack over the game's: it is refused from its header, naming the file, before any pixel, buffer
// or texture is made for it, so that the run holds no more memory than the game's own run.
TEST_F(ProgramStart, APictureDeclaringAHugeSizeIsRefusedFromItsHeader) {
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string ihdr = "IHDR" + be32(16384) + be32(16384) + std::string("\x08\x06\x00\x00\x00", 5);
    std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(0) + be32(1 << 20) + "IDAT" +
                       std::string(1 << 20, '\x55');
    auto normal = measured(*folder);
    ASSERT_EQ(normal.outcome.status, 0) << normal.outcome.out;
    hxd::fmt::pak::Writer w;
    w.add("ui/titleScreen/clouds.png", std::string_view(bomb));
    w.writeFile(folder->dir + "/res1.pak");
    auto bombed = measured(*folder);
    std::filesystem::remove(folder->dir + "/res1.pak");
    EXPECT_NE(bombed.outcome.out.find("Failed to decode PNG ui/titleScreen/clouds.png: invalid size 16384x16384"),
              std::string::npos)
        << bombed.outcome.out;
    EXPECT_GT(normal.peakKiB, 0);
    EXPECT_LT(bombed.peakKiB, normal.peakKiB + 32 * 1024) << "the game's own run: " << normal.peakKiB << " KiB";
}

TEST_F(ProgramStart, AStoredLanguageWithoutTextsIsChosenAgain) {
    for (const char* lang : {"xx", "de"}) {
        folder->clearDocuments();
        writeFile(props(), playerSettings(rt::Value(lang)));
        auto o = folder->run("LANG=de_DE.UTF-8");
        EXPECT_EQ(o.status, 0) << lang << "\n" << o.out;
        EXPECT_NE(o.out.find("texts in \"en\""), std::string::npos) << lang << "\n" << o.out;
        // Repaired: no language fixed; the player's other settings kept.
        auto s = readSettings();
        ASSERT_TRUE(s) << lang;
        EXPECT_TRUE(s->get("lang").isNull()) << lang;
        EXPECT_EQ(s->get("musicVolume").asInt(), 3) << lang;
        EXPECT_EQ(s->get("mainTimePlayed").asNumber(), 5400.5) << lang;
    }
    // A stored language the pack has is kept, whatever the machine's language.
    folder->clearDocuments();
    writeFile(props(), playerSettings(rt::Value("fr")));
    auto o = folder->run("LANG=de_DE.UTF-8");
    EXPECT_NE(o.out.find("texts in \"fr\""), std::string::npos) << o.out;
    EXPECT_EQ(readSettings()->get("lang").asString(), rt::String("fr"));
}

// The language the settings name has a damaged texts file (an empty one): the game starts in
// English with one line naming the file, and the settings keep the player's language.
TEST_F(ProgramStart, AStoredLanguageWithDamagedTextsStartsInEnglish) {
    std::string pack = folder->dir + "/res.pak";
    std::string kept = contentOf(pack);
    std::string res = folder->dir + "/res-damaged";
    std::filesystem::copy(std::string(std::getenv("QV_SOURCE")) + "/tests/game/fixtures/res", res,
                          std::filesystem::copy_options::recursive);
    writeFile(res + "/extra/lang/fr.xml", "");
    hxd::fmt::pak::Writer::fromDirectory(res).writeFile(pack);
    writeFile(props(), playerSettings(rt::Value("fr")));
    auto o = folder->run("LANG=fr_FR.UTF-8");
    writeFile(pack, kept);
    std::filesystem::remove_all(res);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("texts in \"en\""), std::string::npos) << o.out;
    EXPECT_EQ(count(o.out, "Can't use the texts of \"fr\" (Invalid nodeType Document in extra/lang/fr.xml); the game starts in English\n"), 1)
        << o.out;
    EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;
    EXPECT_EQ(readSettings()->get("lang").asString(), rt::String("fr"));
}

TEST_F(ProgramStart, APipeNamedLikeTheSettingsDoesNotBlockTheStart) {
    ASSERT_EQ(::mkfifo(props().c_str(), 0644), 0);
    auto o = folder->run();
    EXPECT_EQ(o.status, 0) << o.out;  // 124 would be the minute's timeout
    EXPECT_TRUE(readSettings());
}

// A pack that is damaged or cannot be read ends the start with one line naming it and the
// reason, status 1: no report of an uncaught failure with its call stack.
TEST_F(ProgramStart, ADamagedPackEndsWithOneLine) {
    std::string pack = folder->dir + "/res.pak";
    std::string kept = contentOf(pack);
    struct Row {
        const char* what;
        std::string bytes;
        const char* line;
    };
    const Row rows[] = {
        {"not a pack", "ZIP!", "qornval: Invalid PAK file in res.pak\n"},
        {"cut short", std::string("PAK\x01", 4), "qornval: Unexpected end of PAK file in res.pak\n"},
    };
    for (auto& r : rows) {
        writeFile(pack, r.bytes);
        auto o = folder->run();
        EXPECT_EQ(o.status, 1) << r.what << ": " << o.out;
        EXPECT_NE(o.out.find(r.line), std::string::npos) << r.what << ": " << o.out;
        EXPECT_EQ(o.out.find("Called from"), std::string::npos) << r.what << ": " << o.out;
        EXPECT_EQ(o.out.find("Uncaught"), std::string::npos) << r.what << ": " << o.out;
    }
    if (::geteuid() != 0) {  // the superuser reads anything
        ::chmod(pack.c_str(), 0);
        auto o = folder->run();
        EXPECT_EQ(o.status, 1) << o.out;
        EXPECT_NE(o.out.find("qornval: Can't open res.pak: Permission denied\n"), std::string::npos) << o.out;
        ::chmod(pack.c_str(), 0644);
    }
    writeFile(pack, kept);
    EXPECT_EQ(folder->run().status, 0);
}

// A documents folder given as a file, or below one, ends the start with one line naming it and
// status 1, and nothing is written anywhere: the settings, slots and cloud store went to the
// working folder before.
TEST_F(ProgramStart, ADocumentsFolderThatIsAFileEndsWithOneLineAndWritesNothing) {
    auto everything = [] {
        std::vector<std::string> all;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder->dir))
            all.push_back(e.path().string() + " " + std::to_string(e.is_regular_file() ? e.file_size() : 0));
        std::sort(all.begin(), all.end());
        return all;
    };
    std::string file = folder->file("notes.txt");
    writeFile(file, "not a folder");
    const auto before = everything();
    struct Row {
        std::string documents;
        std::string line;
    };
    const Row rows[] = {
        {file, "qornval: " + file + ": not a folder\n"},
        {file + "/docs", "qornval: " + file + "/docs: the folder cannot be made: Not a directory\n"},
    };
    for (auto& r : rows) {
        auto o = folder->run("", "--documents " + r.documents);
        EXPECT_EQ(o.status, 1) << r.documents << "\n" << o.out;
        EXPECT_EQ(o.out, r.line) << r.documents;
        EXPECT_EQ(everything(), before) << r.documents << "\n" << o.out;
    }
    EXPECT_EQ(contentOf(file), "not a folder");
}

// What is wrong with a start is said in words that name it: a window larger than the library
// opens (its size and the display's), a --level without a name, a res.pak that is a folder; and a
// database saved with a byte-order mark before its text reads as without it.
TEST_F(ProgramStart, AStartThatCannotBeMadeSaysWhy) {
    std::filesystem::create_directories(folder->dir + "/odd/res.pak");
    struct Row {
        const char* args;
        int status;
        std::string line;
    };
    const Row rows[] = {
        {"--window 99999x99999", 1, "qornval: Can't open a window of 99999x99999 on the display of "},
        {"--level :present", 2, "qornval: --level :present names no level; give --level NAME[:PERIOD]\n"},
        {"--resources odd", 1, "qornval: " + folder->dir + "/odd/res.pak is a folder, not the game's pack\n"},
    };
    for (auto& r : rows) {
        auto o = folder->run("", r.args);
        EXPECT_EQ(o.status, r.status) << r.args << "\n" << o.out;
        EXPECT_NE(o.out.find(r.line), std::string::npos) << r.args << "\n" << o.out;
    }
    std::string source = std::getenv("QV_SOURCE");
    hxd::fmt::pak::Writer w;
    std::string data = "\xEF\xBB\xBF" + contentOf(source + "/tests/game/fixtures/res/data.cdb");
    w.add("data.cdb", std::string_view(data));
    w.writeFile(folder->dir + "/res1.pak");
    auto o = folder->run();
    std::filesystem::remove(folder->dir + "/res1.pak");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;
}

TEST_F(ProgramStart, OptionsAreReadByName) {
    auto o = folder->run("", "--screen 2");
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("qornval: Invalid value for --screen: 2\nusage: qornval "), std::string::npos) << o.out;
    o = folder->run("", "--fast 1");
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("Unknown option: --fast"), std::string::npos) << o.out;
    o = folder->run("", "--help");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("--screen WxH"), std::string::npos) << o.out;
    // Every chapter step that --chapter starts at is named, in the story's order.
    size_t at = o.out.find("chapter steps");
    ASSERT_NE(at, std::string::npos) << o.out;
    for (int i = 0; i <= int(Step::End); i++) {
        std::string name = " " + rt::toValue(Step(i)).toString().utf8() + (i < int(Step::End) ? "," : "\n");
        size_t next = o.out.find(name, at);
        EXPECT_NE(next, std::string::npos) << name << " after the step before it\n" << o.out;
        if (next != std::string::npos) at = next;
    }
    // A screen size is no frame count: the run still ends after its two frames.
    o = folder->run("", "--screen 800x600 --device iPhone6,1");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("qornval: 2 frames"), std::string::npos) << o.out;
}

}  // namespace

}  // namespace program_start_test
