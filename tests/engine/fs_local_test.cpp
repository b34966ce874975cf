// The local file system: the conversion cache (converted once, reused while the source is
// unchanged, converted again when the source or the cached file changed), paths that must stay
// inside the folder, the version-control steps run as a program with its arguments, the FBX
// converter it installs, file watching, and the layered file system over a pack.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "failure.h"
#include "hxd/BitmapData.h"
#include "image_fixtures.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fs/FileInput.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/fs/NotFound.h"
#include "rt/Reflect.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fs_local_test {

namespace stdfs = std::filesystem;
using hxd::fs::Convert;
using hxd::fs::LocalEntry;
using hxd::fs::LocalFileSystem;
using test::failure;

namespace {

// A folder of its own for each test, removed at the end.
struct Folder {
    stdfs::path path;
    explicit Folder(const std::string& suffix = "") {
        path = stdfs::temp_directory_path() / ("qv_localfs_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix);
        stdfs::remove_all(path);
        stdfs::create_directories(path);
    }
    ~Folder() { stdfs::remove_all(path); }
    std::string file(const std::string& rel) const { return (path / rel).string(); }
    void write(const std::string& rel, const std::string& text) const {
        stdfs::create_directories((path / rel).parent_path());
        std::ofstream(file(rel), std::ios::binary) << text;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(file(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets the file's modification time to a whole second.
    void setTime(const std::string& rel, time_t t) const {
        struct utimbuf u{t, t};
        ::utime(file(rel).c_str(), &u);
    }
};

// Converts ".txt" sources into upper-case ".up" files and counts its conversions.
class UpperConvert : public Convert {
public:
    int runs = 0;
    std::string lastSource;
    bool fail = false;
    void convert() override {
        runs++;
        lastSource = srcPath.utf8();
        if (fail) rt::throwError("conversion failed");
        std::string s = srcBytes->getString(0, srcBytes->length()).utf8();
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        save(rt::Bytes::of(std::vector<uint8_t>(s.begin(), s.end())));
    }
};

struct Mounted {
    rt::Ref<LocalFileSystem> fs;
    rt::Ref<UpperConvert> conv;
};

Mounted mount(const Folder& f) {
    Mounted m;
    m.fs = rt::create<LocalFileSystem>(rt::String(f.path.string()));
    m.conv = rt::Ref<UpperConvert>(new UpperConvert());
    m.conv->construct(rt::String("txt"), rt::String("up"));
    m.fs->addConvert(m.conv);
    return m;
}

std::string contents(const rt::Ref<hxd::fs::FileEntry>& e) {
    auto b = e->getBytes();
    return b->getString(0, b->length()).utf8();
}

// The text a request reads through a fresh file system over the folder, and how many
// conversions it took.
std::pair<std::string, int> readFresh(const Folder& f, const std::string& path) {
    Mounted m = mount(f);
    std::string text = contents(m.fs->get(rt::String(path)));
    return {text, m.conv->runs};
}

TEST(LocalFileSystem, ConvertsOnceAndReusesTheCacheWhileTheSourceIsUnchanged) {
    Folder f;
    f.write("sub/dir/note.txt", "hello");
    f.setTime("sub/dir/note.txt", 1000000000);

    Mounted m = mount(f);
    auto e = m.fs->get(rt::String("sub/dir/note.txt"));
    EXPECT_EQ(contents(e), "HELLO");
    EXPECT_EQ(m.conv->runs, 1);
    EXPECT_EQ(m.conv->lastSource, m.fs->baseDir.utf8() + "sub/dir/note.txt");
    EXPECT_EQ(e->get_path().utf8(), "sub/dir/note.txt");
    EXPECT_EQ(e->name.utf8(), "note.txt");
    EXPECT_EQ(e.cast<LocalEntry>()->file.utf8(), m.fs->tmpDir.utf8() + "sub/dir/note.up");
    // The same file system answers from its entries; the working fields are cleared again.
    EXPECT_EQ(m.fs->get(rt::String("sub/dir/note.txt")), e);
    EXPECT_EQ(m.conv->runs, 1);
    EXPECT_TRUE(m.conv->srcBytes.isNull());
    EXPECT_EQ(f.read(".tmp/hashes.json"),
              "{\n\t\"sub\": {\n\t\t\"dir\": {\n\t\t\t\"note.txt\": \"aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d\"\n\t\t}\n\t}\n}");

    // A later run over the same folder reads the cache.
    EXPECT_EQ(readFresh(f, "sub/dir/note.txt"), std::make_pair(std::string("HELLO"), 0));

    // A new time with the same contents is recorded without converting; new contents convert.
    f.setTime("sub/dir/note.txt", 1000000100);
    EXPECT_EQ(readFresh(f, "sub/dir/note.txt"), std::make_pair(std::string("HELLO"), 0));
    f.write("sub/dir/note.txt", "changed");
    f.setTime("sub/dir/note.txt", 1000000200);
    EXPECT_EQ(readFresh(f, "sub/dir/note.txt"), std::make_pair(std::string("CHANGED"), 1));
    EXPECT_EQ(readFresh(f, "sub/dir/note.txt"), std::make_pair(std::string("CHANGED"), 0));
}

TEST(LocalFileSystem, ACorruptOrMissingCacheIsConvertedAgainNotTrusted) {
    Folder f;
    f.write("note.txt", "abc");
    EXPECT_EQ(readFresh(f, "note.txt"), std::make_pair(std::string("ABC"), 1));

    struct Case {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"cached file overwritten", [&] { f.write(".tmp/note.up", "garbage"); }},
        {"cached file cut short", [&] { f.write(".tmp/note.up", "AB"); }},
        {"cached file deleted", [&] { stdfs::remove(f.file(".tmp/note.up")); }},
        {"record of outputs unreadable", [&] { f.write(".tmp/outputs.dat", "not a record"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        EXPECT_EQ(readFresh(f, "note.txt"), std::make_pair(std::string("ABC"), 1));
        EXPECT_EQ(readFresh(f, "note.txt"), std::make_pair(std::string("ABC"), 0));
    }
    // Unreadable time and hash records count as empty: nothing vouches for the output any more,
    // so the source is converted again.
    f.write(".tmp/times.dat", "\x01garbage");
    f.write(".tmp/hashes.json", "{\"note.txt\": [1,");
    EXPECT_EQ(readFresh(f, "note.txt"), std::make_pair(std::string("ABC"), 1));
    EXPECT_EQ(readFresh(f, "note.txt"), std::make_pair(std::string("ABC"), 0));
}

TEST(LocalFileSystem, AFailedConversionIsTriedAgainAndLeavesNoTrustedOutput) {
    Folder f;
    f.write("note.txt", "abc");
    f.setTime("note.txt", 1000000000);
    EXPECT_EQ(readFresh(f, "note.txt").first, "ABC");

    f.write("note.txt", "new");
    f.setTime("note.txt", 1000000500);
    Mounted m = mount(f);
    m.conv->fail = true;
    EXPECT_EQ(failure([&] { m.fs->get(rt::String("note.txt")); }), "conversion failed");
    EXPECT_EQ(failure([&] { m.fs->exists(rt::String("note.txt")); }), "conversion failed");
    EXPECT_EQ(m.conv->runs, 2);
    // The stale output of the old source is not taken for the new one.
    m.conv->fail = false;
    EXPECT_EQ(contents(m.fs->get(rt::String("note.txt"))), "NEW");
    EXPECT_EQ(m.conv->runs, 3);
}

// A conversion that cannot make its output folder (a read-only folder; a file in the way, which
// stops the superuser too) names that folder, not the output file it then could not write.
TEST(LocalFileSystem, AnOutputFolderThatCannotBeMadeIsNamed) {
    struct Case {
        const char* blocker;  // a file where a folder of the cache goes; null: the folder is read-only
        const char* folder;
        const char* reason;
    } cases[] = {
        {".tmp", ".tmp/", "File exists"},
        {".tmp/sub", ".tmp/sub/", "File exists"},
        {nullptr, ".tmp/", "Permission denied"},
    };
    for (const Case& c : cases) {
        if (!c.blocker && ::geteuid() == 0) continue;  // permissions do not stop the superuser
        Folder f;
        f.write("sub/note.txt", "abc");
        if (c.blocker) {
            stdfs::remove_all(f.path / ".tmp");
            f.write(c.blocker, "in the way");
        }
        Mounted m = mount(f);
        if (!c.blocker) {
            stdfs::remove_all(f.path / ".tmp");
            stdfs::permissions(f.path, stdfs::perms::owner_read | stdfs::perms::owner_exec);
        }
        std::string base = stdfs::canonical(f.path).string() + "/";
        EXPECT_EQ(failure([&] { m.fs->get(rt::String("sub/note.txt")); }),
                  "Can't create folder " + base + c.folder + " for converted files: " + c.reason)
            << (c.blocker ? c.blocker : "read-only");
        stdfs::permissions(f.path, stdfs::perms::owner_all);
    }
}

TEST(LocalFileSystem, PathsStayInsideTheFolderAndMatchTheDiskExactly) {
    Folder f, outside("_outside");
    f.write("sub/a.bin", "A");
    f.write("plain.bin", "P");
    outside.write("secret.bin", "S");
    stdfs::create_symlink(outside.file("secret.bin"), f.file("link.bin"));
    Mounted m = mount(f);
    std::string rel = "../" + outside.path.filename().string() + "/secret.bin";
    const char* refused[] = {"SUB/a.bin", "sub/../plain.bin", "sub//a.bin", "./plain.bin", "link.bin",
                             "/etc/passwd", "missing.bin", "sub/", ""};
    for (const char* p : refused) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(m.fs->exists(rt::String(p)));
    }
    EXPECT_FALSE(m.fs->exists(rt::String(rel)));
    // Without the spelling check, ".." and absolute paths are still refused.
    EXPECT_TRUE(m.fs->open(rt::String(rel), false).isNull());
    EXPECT_TRUE(m.fs->open(rt::String(outside.file("secret.bin")), false).isNull());
    EXPECT_EQ(failure([&] { m.fs->get(rt::String("missing.bin")); }), "Resource file not found 'missing.bin'");

    EXPECT_EQ(contents(m.fs->get(rt::String("sub/a.bin"))), "A");
    auto dir = m.fs->get(rt::String("sub"));
    EXPECT_TRUE(dir->get_isDirectory());
    EXPECT_EQ(m.fs->getRoot()->get_path().utf8(), "<root>");
    // A missing file is looked up again once it exists.
    f.write("late.bin", "L");
    EXPECT_EQ(contents(m.fs->get(rt::String("late.bin"))), "L");
    EXPECT_EQ(failure([] { rt::create<LocalFileSystem>(rt::String("/no/such/folder/anywhere")); }),
              "Could not find dir /no/such/folder/anywhere");
}

TEST(LocalFileSystem, EntriesStreamTheirFile) {
    Folder f;
    f.write("data.bin", std::string("\x01\x02\x03\x04\x05\x06", 6));
    Mounted m = mount(f);
    auto e = m.fs->get(rt::String("data.bin"));
    EXPECT_EQ(e->get_size(), 6);
    EXPECT_EQ(e->getSign(), 0x04030201);
    e->open();
    e->skip(1);
    EXPECT_EQ(e->readByte(), 2);
    EXPECT_EQ(e->getSign(), 0x04030201);  // the stream stays where it was
    auto buf = rt::Bytes::alloc(4);
    e->read(*buf, 1, 3);
    EXPECT_EQ(buf->get(1), 3);
    EXPECT_EQ(buf->get(3), 5);
    EXPECT_EQ(failure([&] { e->read(*buf, 0, 2); }), "Eof");
    EXPECT_EQ(failure([&] { e->read(*buf, 3, 2); }), "OutsideBounds");
    e->close();
}

// loadBitmap hands the decoded picture to its callback at once; a file that is no picture fails
// naming it.
TEST(LocalFileSystem, EntriesLoadTheirBitmapAtOnce) {
    Folder f;
    auto png = imgtest::writePNG(imgtest::gradientRGBA(3, 2), 3, 2);
    f.write("pic.png", std::string(png.begin(), png.end()));
    f.write("not.png", "plain text");
    Mounted m = mount(f);
    rt::Ref<hxd::BitmapData> got;
    m.fs->get(rt::String("pic.png"))->loadBitmap([&](rt::Value v) { got = rt::fromValue<rt::Ref<hxd::BitmapData>>(v); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->get_width(), 3);
    EXPECT_EQ(got->get_height(), 2);
    EXPECT_EQ(uint32_t(got->getPixel(2, 1)), 0xFD020103u);  // ARGB of x = 2, y = 1
    got->dispose();
    bool called = false;
    std::string err = failure([&] { m.fs->get(rt::String("not.png"))->loadBitmap([&](rt::Value) { called = true; }); });
    EXPECT_NE(err.find("not.png"), std::string::npos) << err;
    EXPECT_FALSE(called);
}

// A stand-in "svn" first on PATH that writes each argument on a line of its own, then moves
// the file when asked, or fails with the status in SVN_STATUS.
struct FakeSvn {
    Folder bin{"_bin"};
    std::string oldPath;
    FakeSvn() {
        bin.write("svn",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$SVN_LOG\"; done\n"
                  "echo -- >> \"$SVN_LOG\"\n"
                  "if [ -n \"$SVN_STATUS\" ]; then exit \"$SVN_STATUS\"; fi\n"
                  "if [ \"$1\" = move ]; then mv \"$2\" \"$3\"; fi\n"
                  "exit 0\n");
        ::chmod(bin.file("svn").c_str(), 0755);
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        ::setenv("PATH", (bin.path.string() + ":" + oldPath).c_str(), 1);
        ::setenv("SVN_LOG", bin.file("log").c_str(), 1);
    }
    ~FakeSvn() {
        ::setenv("PATH", oldPath.c_str(), 1);
        ::unsetenv("SVN_LOG");
        ::unsetenv("SVN_STATUS");
    }
};

struct InDirectory {
    stdfs::path old = stdfs::current_path();
    explicit InDirectory(const stdfs::path& p) { stdfs::current_path(p); }
    ~InDirectory() { stdfs::current_path(old); }
};

TEST(LocalFileSystem, VersionControlRunsAsAProgramWithItsArguments) {
    // Spaces and shell metacharacters in the folder and in the requested path: they must arrive
    // as arguments, never run.
    Folder work("_work");
    FakeSvn svn;
    const std::string dirName = "a b;$(touch PWNED)`touch PWNED2`&";
    const std::string base = "res dir";
    stdfs::create_directories(work.path / ".svn");
    work.write(base + "/" + dirName + "/m.txt", "src");
    // The older flat name of the converted file.
    std::string flat = "R_" + dirName + "_m_txt";
    for (char& c : flat)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    work.write(base + "/.tmp/" + flat + ".up", "MIGRATED");

    InDirectory in(work.path);
    Mounted m;
    m.fs = rt::create<LocalFileSystem>(rt::String(base));
    m.conv = rt::Ref<UpperConvert>(new UpperConvert());
    m.conv->construct(rt::String("txt"), rt::String("up"));
    m.fs->addConvert(m.conv);
    testing::internal::CaptureStdout();
    std::string text = contents(m.fs->get(rt::String(dirName + "/m.txt")));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "MIGRATED");
    EXPECT_EQ(m.conv->runs, 0);
    EXPECT_EQ(svn.bin.read("log"), "add\nres dir/.tmp/" + dirName + "\n--\nmove\nres dir/.tmp/" + flat + ".up\nres dir/.tmp/" +
                                       dirName + "/m.up\n--\n");
    EXPECT_NE(out.find("> svn move res dir/.tmp/" + flat + ".up"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(work.path / "PWNED"));
    EXPECT_FALSE(stdfs::exists(work.path / "PWNED2"));
    EXPECT_FALSE(stdfs::exists(work.path / base / "PWNED"));
}

// A failed move fails the read with the command and its status; nothing is recorded, so the
// next request tries again. A failed "svn add" is ignored.
TEST(LocalFileSystem, AFailedVersionControlMoveFailsTheRead) {
    Folder work("_work");
    FakeSvn svn;
    ::setenv("SVN_STATUS", "3", 1);
    stdfs::create_directories(work.path / ".svn");
    work.write("res/d/m.txt", "src");
    work.write("res/.tmp/R_d_m_txt.up", "OLD");
    InDirectory in(work.path);
    Mounted m;
    m.fs = rt::create<LocalFileSystem>(rt::String("res"));
    m.conv = rt::Ref<UpperConvert>(new UpperConvert());
    m.conv->construct(rt::String("txt"), rt::String("up"));
    m.fs->addConvert(m.conv);
    testing::internal::CaptureStdout();
    std::string err = failure([&] { m.fs->get(rt::String("d/m.txt")); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Command 'svn move res/.tmp/R_d_m_txt.up res/.tmp/d/m.up' failed with exit code 3");
    EXPECT_NE(out.find("> svn add res/.tmp/d\n"), std::string::npos) << out;  // failed too, and ignored
    EXPECT_EQ(m.conv->runs, 0);
    EXPECT_FALSE(stdfs::exists(work.path / "res/.tmp/times.dat"));
    // The next request runs the move again, which now succeeds.
    ::unsetenv("SVN_STATUS");
    testing::internal::CaptureStdout();
    std::string text = contents(m.fs->get(rt::String("d/m.txt")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "OLD");
    EXPECT_EQ(m.conv->runs, 0);
    // A program that is not there gives -1, the status the step raises with.
    EXPECT_EQ(LocalFileSystem::spawnProgram({"qv-no-such-program-here"}), -1);
    EXPECT_EQ(LocalFileSystem::spawnProgram({"sh", "-c", "exit 5"}), 5);
}

TEST(LocalFileSystem, TheInstalledFbxConverterNamesTheSourceInItsFailures) {
    Folder f;
    f.write("models/bad.fbx", "; comment\nObjects: 1 2 {}\n");
    f.write("models/old.fbx", "FBXHeaderExtension: { FBXVersion: 6100 }\n");
    auto fs = rt::create<LocalFileSystem>(rt::String(f.path.string()));
    std::string base = fs->baseDir.utf8();
    EXPECT_EQ(failure([&] { fs->get(rt::String("models/bad.fbx")); }), "Unexpected 2 (line 2) in " + base + "models/bad.fbx");
    EXPECT_EQ(failure([&] { fs->get(rt::String("models/old.fbx")); }), "FBX Version 7.x required : use FBX 2010 export");
    EXPECT_FALSE(stdfs::exists(f.file(".tmp/models/bad.hmd")));

    struct Case {
        const char* name;
        bool anim;
    } cases[] = {{"Anim_run.fbx", true}, {"hero_anim_run.fbx", true}, {"HERO_ANIM_run.fbx", true},
                 {"_anim_run.fbx", false}, {"anim_run.fbx", false}, {"hero.fbx", false}};
    for (const Case& c : cases) EXPECT_EQ(hxd::fs::ConvertFBX2HMD::isAnimationFile(rt::String(c.name)), c.anim) << c.name;
}

// The converter the file system installs, over a real model: served as HMD data under the
// source path, converted once, again for new contents or a damaged cache file.
TEST(LocalFileSystem, FbxModelsAreServedAsConvertedHmdData) {
    Folder f;
    std::ifstream in(std::string(std::getenv("QV_SOURCE") ? std::getenv("QV_SOURCE") : "..") + "/samples/fbx/panel_two_materials.fbx");
    std::stringstream s;
    s << in.rdbuf();
    ASSERT_FALSE(s.str().empty());
    f.write("models/Panel.FBX", s.str());
    f.setTime("models/Panel.FBX", 1000000000);

    // Reads the model through a fresh file system: its material names and how many conversions it took.
    auto read = [&] {
        auto fs = rt::create<LocalFileSystem>(rt::String(f.path.string()));
        int runs = 0;
        fs->onConvert = [&](LocalEntry&) { runs++; };
        auto e = fs->get(rt::String("models/Panel.FBX"));
        EXPECT_EQ(e->get_path().utf8(), "models/Panel.FBX");
        auto d = rt::create<hxd::fmt::hmd::Reader>(rt::create<hxd::fs::FileInput>(e))->readHeader();
        std::string names;
        for (auto& m : d->materials) names += m.name.utf8() + " ";
        return std::make_pair(names, runs);
    };
    EXPECT_EQ(read(), std::make_pair(std::string("Red Blue "), 1));
    EXPECT_TRUE(stdfs::exists(f.file(".tmp/models/Panel.hmd")));
    EXPECT_EQ(read(), std::make_pair(std::string("Red Blue "), 0));
    // Touched without a change: the contents' hash vouches for the output.
    f.setTime("models/Panel.FBX", 1000000100);
    EXPECT_EQ(read(), std::make_pair(std::string("Red Blue "), 0));
    // Edited: converted again.
    std::string edited = s.str();
    edited.replace(edited.find("Material::Blue"), 14, "Material::Teal");
    f.write("models/Panel.FBX", edited);
    f.setTime("models/Panel.FBX", 1000000200);
    EXPECT_EQ(read(), std::make_pair(std::string("Red Teal "), 1));
    // A damaged cache file is converted again, not read.
    f.write(".tmp/models/Panel.hmd", "HMD\x02garbage");
    EXPECT_EQ(read(), std::make_pair(std::string("Red Teal "), 1));
    EXPECT_EQ(read(), std::make_pair(std::string("Red Teal "), 0));
}

TEST(LocalFileSystem, WatchedFilesAreCheckedOnePerCall) {
    Folder f;
    f.write("a.bin", "a");
    f.write("b.bin", "b");
    f.setTime("a.bin", 1000000000);
    f.setTime("b.bin", 1000000000);
    Mounted m = mount(f);
    int a = 0, b = 0;
    auto ea = m.fs->get(rt::String("a.bin")), eb = m.fs->get(rt::String("b.bin"));
    ea->watch([&] { a++; });
    eb->watch([&] { b++; });
    f.setTime("a.bin", 1000000100);
    f.setTime("b.bin", 1000000100);
    LocalEntry::WATCH_INDEX = 0;
    size_t before = LocalEntry::WATCH_LIST->size();
    ASSERT_GE(before, 2u);
    // The list may hold entries of other tests in this process: walk it once whole.
    for (size_t k = 0; k <= before; k++) LocalEntry::checkFiles();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    for (size_t k = 0; k <= before; k++) LocalEntry::checkFiles();
    EXPECT_EQ(a + b, 2);
    ea->watch(nullptr);
    eb->watch(nullptr);
    EXPECT_EQ(LocalEntry::WATCH_LIST->size(), before - 2);
}

TEST(MultiFileSystem, ALocalFolderOverAPack) {
    Folder f;
    f.write("a/b.png", "local b");
    f.write("a/only-local.txt", "L");
    hxd::fmt::pak::Writer w;
    w.add("a/b.png", "pack b");
    w.add("a/c.png", "pack c");
    w.add("top.txt", "pack top");
    auto pak = rt::create<hxd::fmt::pak::FileSystem>();
    pak->addPak(hxd::fmt::pak::Input::ofBytes(rt::Bytes::of(w.build())));
    auto local = rt::create<LocalFileSystem>(rt::String(f.path.string()));
    auto multi = rt::create<hxd::fs::MultiFileSystem>(std::vector<rt::Ref<hxd::fs::FileSystem>>{local, pak});

    EXPECT_EQ(contents(multi->get(rt::String("a/b.png"))), "local b");
    EXPECT_EQ(contents(multi->get(rt::String("a/c.png"))), "pack c");
    EXPECT_EQ(contents(multi->get(rt::String("top.txt"))), "pack top");
    auto b = multi->get(rt::String("a/b.png")).cast<hxd::fs::MultiFileEntry>();
    EXPECT_EQ(b->el.size(), 1u);
    EXPECT_EQ(multi->get(rt::String("a/b.png")), b);  // kept per path
    auto dir = multi->get(rt::String("a")).cast<hxd::fs::MultiFileEntry>();
    ASSERT_EQ(dir->el.size(), 2u);
    EXPECT_TRUE(dir->get_isDirectory());
    EXPECT_TRUE(dir->el[0].cast<LocalEntry>());
    EXPECT_EQ(dir->name.utf8(), "a");
    EXPECT_TRUE(multi->exists(rt::String("a/only-local.txt")));
    EXPECT_TRUE(multi->exists(rt::String("top.txt")));
    EXPECT_FALSE(multi->exists(rt::String("nope")));
    EXPECT_EQ(failure([&] { multi->get(rt::String("nope")); }), "Resource file not found 'nope'");
    EXPECT_EQ(multi->getRoot().cast<hxd::fs::MultiFileEntry>()->el.size(), 2u);
    // Failures other than a missing path pass through.
    f.write("x.fbx", "N: 1 2");
    EXPECT_EQ(failure([&] { multi->get(rt::String("x.fbx")); }), "Unexpected 2 (line 1) in " + local->baseDir.utf8() + "x.fbx");
}

}  // namespace
}  // namespace fs_local_test
