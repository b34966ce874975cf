// Resource packs: mounting with override, exact-path lookups, entry streaming, the read cache, and
// corrupt packs failing cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "hxd/File.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "res_fixtures.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace res_pak_test {

using namespace restest;
using hxd::fmt::pak::FileSystem;
using hxd::fmt::pak::Input;
using hxd::fmt::pak::PakEntry;
using hxd::fmt::pak::Writer;

namespace {

// The input gets no name here, so failures raised from it lack the " in <pack>" ending that a
// named input adds.
rt::Ref<Input> inputOf(const std::vector<uint8_t>& pack) { return Input::ofBytes(rt::Bytes::of(pack)); }

// Packs are mounted in list order, so a later one wins where paths meet.
rt::Ref<FileSystem> mount(std::initializer_list<std::vector<uint8_t>> packs) {
    auto fs = rt::create<FileSystem>();
    for (auto& p : packs) fs->addPak(inputOf(p));
    return fs;
}

// An unknown path makes get raise NotFound, which fails the test instead of giving an empty text.
std::string contents(const rt::Ref<FileSystem>& fs, const char* path) {
    auto b = fs->get(path)->getBytes();
    return b->getString(0, b->length()).utf8();
}

// The names keep the order of subs, which is part of what the caller checks.
std::vector<std::string> childNames(const rt::Ref<FileSystem>& fs, const char* dir) {
    std::vector<std::string> out;
    for (auto& s : fs->get(dir).cast<PakEntry>()->subs) out.push_back(s->name.utf8());
    return out;
}

// A folder for pack files, removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id and the test's name keep the folders of parallel runs apart.
        // current_test_info is null outside a running test, so a TempDir can only be made inside
        // one.
        path = std::filesystem::temp_directory_path() / ("qv_pak_" + std::to_string(::getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    // Also runs when a failed ASSERT returns early, so the packs do not stay behind for a later
    // run.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

TEST(Pak, LaterPacksOverrideEarlierPathsInStartUpOrder) {
    TempDir dir;
    // The texts name their pack, so each expectation below tells which one a path was served from:
    // a/b.png is in all three, top.txt in the first and last, the other two paths in one pack
    // each.
    Writer p0, p1, p2;
    p0.add("a/b.png", "b from res");
    p0.add("a/c.png", "c from res");
    p0.add("top.txt", "top from res");
    p1.add("a/b.png", "b from res1");
    p1.add("a/d.png", "d from res1");
    p2.add("top.txt", "top from res2");
    p2.add("a/b.png", "b from res2");
    p0.writeFile(dir.file("res.pak"));
    p1.writeFile(dir.file("res1.pak"));
    p2.writeFile(dir.file("res2.pak"));

    // The game's start-up rule: res.pak, then res<n>.pak while the next one exists.
    auto fs = rt::create<FileSystem>();
    fs->loadPak(rt::String(dir.file("res.pak")));
    // Counting starts at 1 and stops at the first missing number, so a res3.pak without a res2.pak
    // would not be mounted.
    for (int n = 1; hxd::File::exists(rt::String(dir.file("res" + std::to_string(n) + ".pak"))); n++)
        fs->loadPak(rt::String(dir.file("res" + std::to_string(n) + ".pak")));

    // One input is held for each mounted pack. The first is still needed after being partly
    // overridden, as a/c.png comes from it.
    EXPECT_EQ(fs->files.size(), 3u);
    EXPECT_EQ(contents(fs, "a/b.png"), "b from res2");
    EXPECT_EQ(contents(fs, "a/c.png"), "c from res");
    EXPECT_EQ(contents(fs, "a/d.png"), "d from res1");
    EXPECT_EQ(contents(fs, "top.txt"), "top from res2");
    // Directories merge, children in order of first appearance.
    EXPECT_EQ(childNames(fs, "a"), (std::vector<std::string>{"b.png", "c.png", "d.png"}));
    // The root holds "a" and "top.txt" once each, although several packs bring them.
    EXPECT_EQ(fs->root->subs.size(), 2u);
    EXPECT_TRUE(fs->get("a")->get_isDirectory());
    EXPECT_EQ(fs->get("a")->get_size(), 0);
}

TEST(Pak, LookupsCompareTheExactPath) {
    Writer w;
    w.add("a/b.png", "x");
    w.add("top", "y");
    auto fs = mount({w.build()});
    // Paths are compared as written: a leading, trailing or doubled slash, a "./" or another case
    // is not smoothed over. "<root>" is the path the root reports for itself, but it does not work
    // as a key.
    struct Row {
        const char* path;
        bool found;
    } rows[] = {{"a/b.png", true}, {"a", true},       {"top", true},     {"/a/b.png", false}, {"A/b.png", false},
                {"a/B.png", false}, {"", false},      {"a/", false},     {"a//b.png", false}, {"./a/b.png", false},
                {"<root>", false},  {"a/b.png/", false}};
    for (auto& r : rows) {
        EXPECT_EQ(fs->exists(r.path), r.found) << r.path;
        // For the remaining paths get must agree with exists and raise NotFound, quoting the path
        // as given; the empty path shows as ''.
        if (r.found) continue;
        try {
            fs->get(r.path);
            // Reached only when get returned instead of raising.
            ADD_FAILURE() << r.path;
        } catch (const rt::Error& e) {
            ASSERT_TRUE(e.as<hxd::fs::NotFound>()) << r.path;
            EXPECT_EQ(e.message().utf8(), std::string("Resource file not found '") + r.path + "'");
        }
    }
}

TEST(Pak, EntryPathsAndSign) {
    Writer w;
    w.add("a/b.png", "<?xml");
    w.add("top.txt", "ab");
    auto fs = mount({w.build()});
    // The root's path is not put in front of its children: the next two paths start at the top
    // folder.
    EXPECT_EQ(fs->getRoot()->get_path().utf8(), "<root>");
    EXPECT_EQ(fs->get("top.txt")->get_path().utf8(), "top.txt");
    EXPECT_EQ(fs->get("a/b.png")->get_path().utf8(), "a/b.png");
    EXPECT_EQ(fs->get("a/b.png")->name.utf8(), "b.png");
    // The sign is the first four bytes as a little-endian number: 3C 3F 78 6D, the text "<?xm",
    // give 0x6D783F3C.
    EXPECT_EQ(fs->get("a/b.png")->getSign(), 0x6D783F3C);
    EXPECT_EQ(fs->get("top.txt")->getSign(), 0x6261);  // short file: missing bytes are 0
    EXPECT_EQ(fs->get("a/b.png")->getTmpBytes()->getString(0, 5).utf8(), "<?xml");
}

TEST(Pak, EmptyRootAndFileRoot) {
    Writer empty;
    // A pack with nothing added still mounts: it counts in files but brings no path into dict.
    auto fs = mount({empty.build()});
    EXPECT_TRUE(fs->dict.empty());
    EXPECT_EQ(fs->files.size(), 1u);
    // In this pack the root record is itself a file, and it is mounted under its own name.
    fs->addPak(inputOf(Writer::buildFileRoot("alone.txt", {'h', 'i'})));
    EXPECT_EQ(contents(fs, "alone.txt"), "hi");
    EXPECT_EQ(fs->get("alone.txt")->get_path().utf8(), "alone.txt");
}

TEST(Pak, StreamingAndSkip) {
    Writer w;
    w.add("f", "0123456789");
    auto fs = mount({w.build()});
    auto e = fs->get("f");
    e->open();
    EXPECT_EQ(e->readByte(), '0');
    // One byte has been read, so this moves from position 1 to 9, the last byte.
    e->skip(8);
    EXPECT_EQ(e->readByte(), '9');
    e->open();  // rewinds
    e->skip(10);  // exactly to the end
    // At the end readByte gives 0, whereas read and skip raise a failure when they would pass it.
    EXPECT_EQ(e->readByte(), 0);
    e->open();
    e->skip(3);
    // From position 3 a skip of 8 would reach 11 in a file of 10 bytes. Negative skips are refused
    // too, so going back takes another open.
    EXPECT_EQ(failure([&] { e->skip(8); }), "Invalid skip");
    EXPECT_EQ(failure([&] { e->skip(-1); }), "Invalid skip");
    EXPECT_EQ(e->readByte(), '3');  // position unchanged by the failed skips
    auto buf = rt::Bytes::alloc(4);
    // The numbers are the place in the buffer and the count: file bytes 4 to 6 land at 1 to 3 of
    // the buffer, and the position becomes 7.
    e->read(*buf, 1, 3);
    EXPECT_EQ(buf->getString(1, 3).utf8(), "456");
    // Five bytes do not fit in the buffer's 4. The next call fits the buffer and fails on the file
    // instead.
    EXPECT_EQ(failure([&] { e->read(*buf, 0, 5); }), "OutsideBounds");
    EXPECT_EQ(failure([&] { e->read(*buf, 0, 4); }), "OutsideBounds");  // only 3 bytes left
    e->close();
    // Closing lets go of the bytes that open had taken.
    EXPECT_FALSE(e.cast<PakEntry>()->openedBytes);
    // Before open there is nothing to read.
    auto g = fs->get("f");
    EXPECT_EQ(failure([&] { g->read(*buf, 0, 1); }), "OutsideBounds");
}

TEST(Pak, ReadCacheEvictsTheLeastRecentlyUsed) {
    // The sizes are laid around a cache limit of 8388608 bytes, which is 8 MiB. A and B fill it
    // exactly with 5 + 3; C would make it 10, so A, the oldest, is dropped and 3 + 2 = 5 MiB
    // remain.
    const int MiB = 1 << 20;
    Writer w;
    w.add("A", std::vector<uint8_t>(5 * MiB, 'a'));
    w.add("B", std::vector<uint8_t>(3 * MiB, 'b'));
    w.add("C", std::vector<uint8_t>(2 * MiB, 'c'));
    w.add("big", std::vector<uint8_t>(9 * MiB, 'x'));
    w.add("limit", std::vector<uint8_t>(8388608, 'l'));
    auto pack = w.build();
    // Looks at cachedBytes without opening the entry, since opening is what counts as a use.
    auto cached = [](const rt::Ref<FileSystem>& fs, const char* p) { return bool(fs->get(p).cast<PakEntry>()->cachedBytes); };
    // Opening fetches the bytes; after the close they stay in the cache if the limit allows it.
    auto use = [](const rt::Ref<FileSystem>& fs, const char* p) {
        auto e = fs->get(p);
        e->open();
        e->close();
    };
    {
        // Each block mounts the same pack into a new file system, because the cache and its
        // counters belong to the file system.
        auto fs = mount({pack});
        use(fs, "A");
        use(fs, "B");
        use(fs, "C");
        EXPECT_FALSE(cached(fs, "A"));
        EXPECT_TRUE(cached(fs, "B"));
        EXPECT_TRUE(cached(fs, "C"));
        EXPECT_EQ(fs->currentCacheSize, 5 * MiB);
        int reads = fs->totalReadCount;
        use(fs, "B");  // from the cache
        EXPECT_EQ(fs->totalReadCount, reads);
        // For a cached entry getBytes hands out the very reference the cache holds.
        EXPECT_EQ(fs->get("B")->getBytes(), fs->get("B").cast<PakEntry>()->cachedBytes);
    }
    {
        auto fs = mount({pack});
        use(fs, "A");
        use(fs, "B");
        use(fs, "A");  // A becomes the most recent
        // Again 5 + 3 + 2 is over 8, but now B is the one used longest ago; dropping it leaves 7
        // MiB.
        use(fs, "C");
        EXPECT_TRUE(cached(fs, "A"));
        EXPECT_FALSE(cached(fs, "B"));
        EXPECT_TRUE(cached(fs, "C"));
    }
    {
        auto fs = mount({pack});
        // At 9 MiB this file is larger than the whole limit and is not kept, while one of exactly
        // the limit still is.
        use(fs, "big");
        EXPECT_FALSE(cached(fs, "big"));
        use(fs, "limit");
        EXPECT_TRUE(cached(fs, "limit"));
        EXPECT_EQ(fs->currentCacheSize, 8388608);
        // With a limit of 0 a file can still be opened and closed, but its bytes are not kept.
        fs->readCacheSize = 0;
        use(fs, "A");
        EXPECT_FALSE(cached(fs, "A"));
    }
}

// A pack mounted over an entry already read (and kept in the read cache, or open) gives its own
// bytes from then on, not the earlier pack's.
TEST(Pak, APackMountedLaterReplacesBytesAlreadyRead) {
    Writer first, second;
    first.add("chart.png", "first");
    second.add("chart.png", "second, longer");
    auto fs = mount({first.build()});
    // This handle is held across the second mount and used again below: the entry is changed in
    // place, so a handle taken earlier gives the new bytes.
    auto e = fs->get("chart.png");
    e->open();
    e->close();
    // If nothing were cached at this point, the rest would not show that mounting drops old bytes.
    ASSERT_TRUE(e.cast<PakEntry>()->cachedBytes);
    fs->addPak(inputOf(second.build()));
    EXPECT_EQ(contents(fs, "chart.png"), "second, longer");
    // The 5 bytes cached from the first pack are gone, and the getBytes call just made did not
    // fill the cache. The open and close below do, with the 14 bytes of the new text.
    EXPECT_EQ(fs->currentCacheSize, 0);
    auto buf = rt::Bytes::alloc(14);
    e->open();
    e->read(*buf, 0, 14);
    EXPECT_EQ(buf->getString(0, 14).utf8(), "second, longer");
    e->close();
    EXPECT_EQ(fs->currentCacheSize, 14);
}

// Offsets in a pack holding the one file "a.txt" (root record 6 bytes from 12, then the file's).
constexpr int kHeaderSize = 4, kRootCount = 14, kNameLen = 18, kFlags = 24, kDataPos = 25, kDataSize = 29, kMarker = 37;

// The offsets above hold for this name only: the flags stand at 18 + 1 + 5 = 24 because "a.txt"
// has five characters, and what follows moves with them.
std::vector<uint8_t> onePack() {
    Writer w;
    w.add("a.txt", "hello");
    return w.build();
}

// Overwrites four bytes, lowest first, as the pack stores its numbers; pos + 3 must lie inside the
// pack. For example patched(kDataSize, 6) writes 06 00 00 00, one byte more than "hello" has.
std::vector<uint8_t> patched(int pos, uint32_t v) {
    auto p = onePack();
    for (int k = 0; k < 4; k++) p[size_t(pos + k)] = uint8_t(v >> (8 * k));
    return p;
}

TEST(Pak, CorruptPacksFailCleanly) {
    std::vector<uint8_t> deep;
    {
        Writer w;
        std::string path;
        // The writer accepts 70 folders inside one another; it is the mounting that refuses them.
        for (int k = 0; k < 70; k++) path += "d/";
        w.add(path + "f", "x");
        deep = w.build();
    }
    auto good = onePack();
    // Values with the top bit set are read as negative numbers. The header size counts the 12
    // bytes before the tree and the 4 of the marker, hence its lower bound of 16. The position
    // 0x7FFFFFF0 plus the data's start at 41 lies past the int limit, so a range check by plain
    // int sum would overflow.
    struct Row {
        const char* what;
        std::vector<uint8_t> pack;
        const char* failure;
    };
    std::vector<Row> rows = {
        {"empty file", {}, "Invalid PAK file"},
        {"wrong magic", [] { auto p = onePack(); p[2] = 'X'; return p; }(), "Invalid PAK file"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 6), "Unexpected end of PAK file"},
        {"header size below 16", patched(kHeaderSize, 15), "Corrupted PAK header"},
        {"negative header size", patched(kHeaderSize, 0x80000000u), "Corrupted PAK header"},
        {"header size past the end", patched(kHeaderSize, 0x7FFFFFFF), "Unexpected end of PAK file"},
        {"wrong marker", [] { auto p = onePack(); p[kMarker] = 'd'; return p; }(), "Corrupted PAK header"},
        {"child count past the tree", patched(kRootCount, 1000), "Corrupted PAK entry tree"},
        {"huge child count", patched(kRootCount, 0x7FFFFFFF), "Corrupted PAK entry tree"},
        {"negative child count", patched(kRootCount, 0xFFFFFFFFu), "Corrupted PAK entry tree"},
        {"name past the tree", [] { auto p = onePack(); p[kNameLen] = 200; return p; }(), "Corrupted PAK entry tree"},
        {"nesting too deep", deep, "Corrupted PAK entry tree"},
        {"data past the end", patched(kDataPos, 1000), "PAK entry outside the data block: a.txt"},
        {"negative data position", patched(kDataPos, 0xFFFFFFF0u), "PAK entry outside the data block: a.txt"},
        {"position near the int limit", patched(kDataPos, 0x7FFFFFF0), "PAK entry outside the data block: a.txt"},
        {"size past the end", patched(kDataSize, 6), "PAK entry outside the data block: a.txt"},
        {"negative size", patched(kDataSize, 0x80000000u), "PAK entry outside the data block: a.txt"},
        {"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 1), "PAK entry outside the data block: a.txt"},
    };
    Writer first;
    first.add("kept.txt", "kept");
    for (auto& r : rows) {
        // Each bad pack goes over a good one, so that the checks below can tell a clean refusal
        // from one that disturbs what was there.
        auto fs = mount({first.build()});
        EXPECT_EQ(failure([&] { fs->addPak(inputOf(r.pack)); }), r.failure) << r.what;
        // Nothing of the bad pack is mounted; the earlier pack stays.
        EXPECT_EQ(fs->dict.size(), 1u) << r.what;
        EXPECT_EQ(fs->files.size(), 1u) << r.what;
        EXPECT_EQ(contents(fs, "kept.txt"), "kept") << r.what;
    }
}

// Random byte changes and cuts of a small pack: each mounts or fails with an rt::Error, and what
// mounts reads without leaving its file (AddressSanitizer watches the reads).
TEST(Pak, RandomCorruptionsMountOrFailCleanly) {
    Writer w;
    w.add("a/b.txt", "bee");
    w.add("a/c/d.bin", std::vector<uint8_t>(40, 7));
    w.add("e", "");
    auto good = w.build();
    // The fixed seed makes every run corrupt the same bytes, so a failing round can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator that wraps at 32 bits. The lowest eight bits are shifted
    // out, because the low bits of such a generator repeat after short cycles.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 3000; round++) {
        auto p = good;
        int changes = 1 + int(next() % 4);
        // Since C++17 the right side of an assignment is evaluated first, so the value is drawn
        // before the position. A byte may be hit twice or get the value it already had, so a pack
        // can also come out unchanged.
        for (int k = 0; k < changes; k++) p[next() % p.size()] = uint8_t(next());
        // About one round in four is cut as well, to a length between 0 and size - 1.
        if (next() % 4 == 0) p.resize(next() % p.size());
        auto fs = rt::create<FileSystem>();
        try {
            fs->addPak(inputOf(p));
        } catch (const rt::Error&) {
            // A refusal is one of the two accepted outcomes. An exception of another type is not
            // caught here and fails the test.
            continue;
        }
        for (auto& [path, e] : fs->dict) {
            e->getSign();
            // A changed size field can pass the mount checks, so the length is compared with what
            // the entry reports and not with the texts added above.
            EXPECT_EQ(e->getBytes()->length(), e->get_size());
            e->open();
            e->close();
        }
    }
}

TEST(Pak, FailuresOfAPackFileNameIt) {
    TempDir dir;
    std::string bad = dir.file("res1.pak");
    auto p = patched(kDataSize, 6);
    hxd::File::saveBytes(rt::String(bad), rt::Bytes::of(p));
    auto fs = rt::create<FileSystem>();
    EXPECT_EQ(failure([&] { fs->loadPak(rt::String(bad)); }), "PAK entry outside the data block: a.txt in " + bad);
    // The same path now holds a single byte, which cannot match the magic; the second loadPak
    // reads the file anew.
    hxd::File::saveBytes(rt::String(bad), rt::Bytes::of({'Z'}));
    EXPECT_EQ(failure([&] { fs->loadPak(rt::String(bad)); }), "Invalid PAK file in " + bad);
    std::string missing = dir.file("res9.pak");
    // When the file cannot be read, the path stands inside the message with the system's reason
    // after it, and the " in <pack>" ending is not used.
    EXPECT_EQ(failure([&] { fs->loadPak(rt::String(missing)); }), "Can't open " + missing + ": No such file or directory");
    EXPECT_EQ(failure([&] { fs->loadPak(rt::String(dir.path.string())); }), "Can't open " + dir.path.string() + ": Is a directory");
}

// Entry names are single path pieces: "." and ".." and names holding "/" are refused when a pack
// is mounted (naming the pack) and when one is built.
TEST(Pak, EntryNamesMustBePathPieces) {
    // The names are written as placeholders of the same length, then patched in the bytes.
    auto withName = [](std::vector<uint8_t> pack, const std::string& from, const std::string& to) {
        auto at = std::search(pack.begin(), pack.end(), from.begin(), from.end());
        EXPECT_NE(at, pack.end()) << from;
        // EXPECT_NE records a failure and goes on, so this guard is what keeps the copy from
        // writing past the end.
        if (at != pack.end()) std::copy(to.begin(), to.end(), at);
        return pack;
    };
    Writer w;
    w.add("Q", std::string_view("q"));  // first, so that its record is the first "Q" in the bytes
    w.add("keep.txt", std::string_view("k"));
    w.add("DD/FF", std::string_view("x"));
    auto good = w.build();
    struct Row {
        std::vector<uint8_t> pack;
        const char* failure;
    };
    // The names ".D" and "F." show that a dot within a name is accepted. The message gives the
    // entry's whole path, so ".." inside DD reads as DD/.. there.
    const Row rows[] = {
        {withName(good, "DD", ".."), "Invalid PAK entry name: .. in bad.pak"},
        {withName(good, "DD", ".D"), "(no failure)"},
        {withName(good, "FF", ".."), "Invalid PAK entry name: DD/.. in bad.pak"},
        {withName(good, "FF", "F."), "(no failure)"},
        {withName(good, "Q", "."), "Invalid PAK entry name: . in bad.pak"},
        {withName(good, "keep.txt", "keep/txt"), "Invalid PAK entry name: keep/txt in bad.pak"},
        {withName(Writer::buildFileRoot("AA", {'x'}), "AA", ".."), "Invalid PAK entry name: .. in bad.pak"},
    };
    for (auto& r : rows) {
        auto fs = mount({good});
        EXPECT_EQ(failure([&] { fs->addPak(Input::ofBytes(rt::Bytes::of(r.pack), rt::String("bad.pak"))); }), r.failure);
        EXPECT_EQ(contents(fs, "keep.txt"), "k");  // what was mounted before stays
    }
    // The length 5 is passed because a std::string made from the literal alone would end at the
    // NUL.
    for (const std::string& path : std::vector<std::string>{"..", "a/../b", "./a", "a/.", "a//b", "a/b\nc", std::string("a/b\0c", 5), "\n"}) {
        Writer bad;
        EXPECT_THROW(bad.add(path, std::string_view("x")), std::runtime_error) << path;
    }
    // A file root takes one name and not a path, so "a/b" is refused here, although add would
    // split it into a folder and a file.
    for (const std::string& name : std::vector<std::string>{"..", ".", "a/b", "", "a\nb", std::string("a\0b", 3)})
        EXPECT_THROW(Writer::buildFileRoot(name, {}), std::runtime_error) << name;
}

// Names no writer makes: an empty name, or one holding a NUL or a newline, would give a path that
// ends in "/" or that no file name or one-line message carries. Refused when mounted, the message
// showing them as escapes.
TEST(Pak, EmptyNamesAndNamesWithNulOrNewlineAreRefused) {
    // A pack of one folder "D" holding one file of the given name, written byte by byte.
    auto pack = [](const std::string& name) {
        // The root record has an empty name, the folder flag 1 and a child count of 1; the record
        // of "D" has the same form. The last byte is the length of the name inserted next, so that
        // name must stay below 256 bytes.
        std::vector<uint8_t> tree = {0, 1, 1, 0, 0, 0, 1, 'D', 1, 1, 0, 0, 0, uint8_t(name.size())};
        tree.insert(tree.end(), name.begin(), name.end());
        // The rest of the file's record: flag 0, position 0, size 1 and four more bytes left at 0.
        tree.insert(tree.end(), {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
        // The header size is the tree plus 16, for the 12 bytes here and the 4 of the marker. With
        // the name "f" the tree has 14 + 1 + 13 = 28 bytes, which gives 44. Only its lowest byte
        // is filled in, so the tree may not exceed 239 bytes.
        std::vector<uint8_t> out = {'P', 'A', 'K', 1, uint8_t(tree.size() + 16), 0, 0, 0, 1, 0, 0, 0};
        out.insert(out.end(), tree.begin(), tree.end());
        out.insert(out.end(), {'D', 'A', 'T', 'A', 'x'});
        return out;
    };
    struct Row {
        std::string name;
        const char* failure;
    };
    // The row "f" shows that the hand-written layout itself mounts, so the others fail for their
    // names alone. The doubled backslashes expect a visible backslash in the message, not the
    // control character.
    const Row rows[] = {
        {"f", "(no failure)"},
        {"", "Invalid PAK entry name: D/ in bad.pak"},
        {std::string("a\0b", 3), "Invalid PAK entry name: D/a\\0b in bad.pak"},
        {"a\nb", "Invalid PAK entry name: D/a\\nb in bad.pak"},
        {"\n", "Invalid PAK entry name: D/\\n in bad.pak"},
    };
    Writer keep;
    keep.add("keep.txt", std::string_view("k"));
    for (auto& r : rows) {
        auto fs = mount({keep.build()});
        EXPECT_EQ(failure([&] { fs->addPak(Input::ofBytes(rt::Bytes::of(pack(r.name)), rt::String("bad.pak"))); }), r.failure);
        EXPECT_EQ(contents(fs, "keep.txt"), "k");
    }
}

// Two entries of one name in one folder (files, folders or one of each) are refused when the
// pack is mounted, naming the entry and the pack; what was mounted before stays.
TEST(Pak, TwoEntriesOfOneNameAreRefused) {
    // Patches the first match with a name of the same length, as the length byte stays as it was.
    auto renamed = [](std::vector<uint8_t> pack, const std::string& from, const std::string& to) {
        auto at = std::search(pack.begin(), pack.end(), from.begin(), from.end());
        EXPECT_NE(at, pack.end()) << from;
        if (at != pack.end()) std::copy(to.begin(), to.end(), at);
        return pack;
    };
    Writer w;
    w.add("AA", std::string_view("first"));
    w.add("BB", std::string_view("second"));
    w.add("DD/EE", std::string_view("e"));
    w.add("DD/FF", std::string_view("f"));
    w.add("GG/x", std::string_view("g"));
    auto good = w.build();
    struct Row {
        const char* from;
        const char* to;
        const char* failure;
    };
    // FF becomes a duplicate only within its folder DD, and the message gives the whole path
    // DD/EE. Renaming GG to the unused HH is the counter-check: patching a name does not by itself
    // spoil the pack.
    const Row rows[] = {
        {"BB", "AA", "Duplicate PAK entry: AA in dup.pak"},
        {"FF", "EE", "Duplicate PAK entry: DD/EE in dup.pak"},
        {"GG", "AA", "Duplicate PAK entry: AA in dup.pak"},  // a folder named as a file
        {"GG", "HH", "(no failure)"},
    };
    Writer keep;
    keep.add("keep.txt", std::string_view("k"));
    for (auto& r : rows) {
        auto fs = mount({keep.build()});
        auto pack = renamed(good, r.from, r.to);
        EXPECT_EQ(failure([&] { fs->addPak(Input::ofBytes(rt::Bytes::of(pack), rt::String("dup.pak"))); }), r.failure) << r.from;
        EXPECT_EQ(contents(fs, "keep.txt"), "k");
        // AA is the first entry of the patched pack and valid by itself, yet it must not be found
        // after a refusal: a refused pack leaves none of its entries behind.
        EXPECT_EQ(fs->exists(rt::String("AA")), std::string(r.failure) == "(no failure)");
    }
}

TEST(Pak, EntriesOutlivingTheirFileSystemFailCleanly) {
    rt::Ref<hxd::fs::FileEntry> e;
    {
        // Only e outlives this block. Holding an entry does not keep its file system alive.
        auto fs = mount({onePack()});
        e = fs->get("a.txt");
    }
    // The bytes have to come through the file system, so asking for them raises a failure, while
    // the path is still readable from the entry.
    EXPECT_EQ(failure([&] { e->getBytes(); }), "Null access");
    EXPECT_EQ(e->get_path().utf8(), "a.txt");
}

}  // namespace

}  // namespace res_pak_test
