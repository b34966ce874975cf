// File entries, in-memory file systems, the not-found failure, scratch buffers and the loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hxd/File.h"
#include "hxd/Res.h"
#include "hxd/fs/FileInput.h"
#include "hxd/impl/FastIO_Int.h"
#include "hxd/impl/Memory.h"
#include "hxd/impl/Tmp.h"
#include "hxd/res/Any.h"
#include "hxd/res/Font.h"
#include "hxd/res/Model.h"
#include "res_fixtures.h"
#include "rt/Reflect.h"
#include "rt/MainLoop.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace res_core_test {

using namespace restest;
using hxd::fs::BytesFileEntry;

namespace {

// A resource that records the loader current while it was constructed.
class Probe : public hxd::res::Resource {
    QV_CLASS(Probe, hxd::res::Resource)
public:
    rt::Ref<hxd::res::Loader> seen;
    static inline int made = 0;
    void construct(rt::Ref<hxd::fs::FileEntry> e) {
        Super::construct(e);
        seen = hxd::res::Loader::currentInstance;
        made++;
    }
};

class Failing : public hxd::res::Resource {
    QV_CLASS(Failing, hxd::res::Resource)
public:
    void construct(rt::Ref<hxd::fs::FileEntry>) { rt::throwError("bad contents"); }
};

}  // namespace

QV_REFLECT(Probe, "test.res.Probe") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
QV_REFLECT(Failing, "test.res.Failing") {}

namespace {

TEST(FileEntry, ExtensionIsTheLastDottedPieceInLowerCase) {
    struct Row {
        const char* name;
        const char* ext;
    } rows[] = {{"icon.PNG", "png"}, {"README", ""}, {"archive.tar.gz", "gz"}, {"a.b.PNG", "png"}, {".hidden", "hidden"}};
    for (auto& r : rows) {
        auto e = rt::create<BytesFileEntry>(rt::String(r.name), bytesOf(""));
        EXPECT_EQ(e->get_extension().utf8(), r.ext) << r.name;
    }
}

TEST(FileEntry, BaseOperationsAndTheirFailures) {
    auto e = rt::create<BytesFileEntry>(rt::String("x"), bytesOf("")).cast<hxd::fs::FileEntry>();
    // The base class's own behaviour, reached through a subclass that keeps it.
    EXPECT_EQ(e->get_isDirectory(), false);
    EXPECT_EQ(e->get_isAvailable(), true);
    EXPECT_EQ(failure([&] { e->loadBitmap(nullptr); }), "Not implemented");
    EXPECT_EQ(failure([&] { e->hxd::fs::FileEntry::loadBitmap(nullptr); }), "loadBitmap() not implemented");
    EXPECT_EQ(failure([&] { e->hxd::fs::FileEntry::get_path(); }), "path() not implemented");
    int calls = 0;
    e->hxd::fs::FileEntry::load([&] { calls++; });
    EXPECT_EQ(calls, 1);
}

TEST(BytesFileEntry, NamePathSignAndStreaming) {
    auto e = rt::create<BytesFileEntry>(rt::String("extra/font/small.fnt"), bytesOf("<?xml!"));
    EXPECT_EQ(e->name.utf8(), "small.fnt");
    EXPECT_EQ(e->get_path().utf8(), "extra/font/small.fnt");
    EXPECT_EQ(e->get_size(), 6);
    EXPECT_EQ(e->getSign(), 0x6D783F3C);
    EXPECT_EQ(rt::create<BytesFileEntry>(rt::String("s"), bytesOf("ab"))->getSign(), 0x6261);

    auto in = rt::create<hxd::fs::FileInput>(e.cast<hxd::fs::FileEntry>());
    EXPECT_EQ(in->readByte(), '<');
    in->skip(1);
    EXPECT_EQ(in->readString(3).utf8(), "xml");
    EXPECT_EQ(in->readByte(), '!');
    EXPECT_EQ(in->readByte(), 0);  // past the end
    auto small = rt::Bytes::alloc(2);
    e->open();
    EXPECT_EQ(failure([&] { e->read(*small, 0, 3); }), "OutsideBounds");
    EXPECT_EQ(failure([&] { e->read(*small, 1, 2); }), "OutsideBounds");
    e->read(*small, 0, 2);
    EXPECT_EQ(small->getString(0, 2).utf8(), "<?");
}

TEST(FileInput, ByteOrders) {
    auto e = rt::create<BytesFileEntry>(rt::String("n"), rt::Bytes::of({0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04}));
    auto in = rt::create<hxd::fs::FileInput>(e.cast<hxd::fs::FileEntry>());
    EXPECT_EQ(in->readInt32(), 0x04030201);
    in->bigEndian = true;
    EXPECT_EQ(in->readUInt16(), 0x0102);
    EXPECT_EQ(in->readInt16(), 0x0304);
}

TEST(BytesFileEntry, LoadCallsBackOnlyFromTheDelayedQueue) {
    rt::MainLoop::reset();
    auto e = rt::create<BytesFileEntry>(rt::String("a"), bytesOf("x"));
    int calls = 0;
    e->load([&] { calls++; });
    EXPECT_EQ(calls, 0);
    rt::MainLoop::run();
    EXPECT_EQ(calls, 1);
}

TEST(NotFound, CarriesThePathAndIsToldApart) {
    try {
        hxd::fs::NotFound::raise("a/b.png");
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "Resource file not found 'a/b.png'");
        ASSERT_TRUE(e.as<hxd::fs::NotFound>());
        EXPECT_EQ(e.as<hxd::fs::NotFound>()->path.utf8(), "a/b.png");
        EXPECT_EQ(rt::getClass(e.value())->name().utf8(), "hxd.fs.NotFound");
    }
}

TEST(SingleFileSystem, AnswersOnlyItsExactPath) {
    auto fs = rt::create<hxd::res::SingleFileSystem>(rt::String("a.png"), bytesOf("data"));
    EXPECT_TRUE(fs->exists("a.png"));
    EXPECT_FALSE(fs->exists("A.png"));
    EXPECT_FALSE(fs->exists("/a.png"));
    EXPECT_EQ(failure([&] { fs->get("A.png"); }), "Resource not found 'A.png'");
    try {
        fs->get("b");
    } catch (const rt::Error& e) {
        EXPECT_FALSE(e.as<hxd::fs::NotFound>());  // a plain text, not the typed failure
    }
    EXPECT_NE(fs->get("a.png"), fs->get("a.png"));  // a new entry every time
    EXPECT_EQ(failure([] { rt::create<hxd::fs::BytesFileSystem>()->exists("x"); }), "Not implemented");
}

rt::Ref<MapFileSystem> mapFs() {
    auto fs = rt::create<MapFileSystem>();
    fs->files = {{"a.txt", "hello"}, {"b.txt", "other"}, {"m.hmd", "HMD"}};
    return fs;
}

TEST(Loader, CachesTheFirstObjectMadeForAPath) {
    auto fs = mapFs();
    auto loader = rt::create<hxd::res::Loader>(fs);
    Probe::made = 0;
    auto p1 = loader->loadCache<Probe>("a.txt");
    auto p2 = loader->loadCache<Probe>("a.txt");
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(Probe::made, 1);
    EXPECT_EQ(fs->gets, 1);
    // The dynamic form returns the same first object, whatever class is asked.
    EXPECT_EQ(loader->loadCache("a.txt", &hxd::res::Model::staticClass()), p1);
    // The typed form cannot hand a Probe out as a Model.
    EXPECT_EQ(failure([&] { loader->loadCache<hxd::res::Model>("a.txt"); }),
              "Resource a.txt was loaded as test.res.Probe, not hxd.res.Model");
    // Made by class record, through the registered constructor.
    auto byName = loader->loadCache("b.txt", rt::resolveClass("test.res.Probe"));
    EXPECT_TRUE(byName.cast<Probe>());
    EXPECT_EQ(byName->toString().utf8(), "b.txt");
    loader->dispose();
}

TEST(Loader, ConstructorSeesTheLoadingLoaderAsCurrent) {
    auto outer = rt::create<hxd::res::Loader>(mapFs());
    auto inner = rt::create<hxd::res::Loader>(mapFs());
    hxd::Res::set_loader(outer);
    auto p = inner->loadCache<Probe>("a.txt");
    EXPECT_EQ(p->seen, inner);
    EXPECT_EQ(hxd::Res::get_loader(), outer);
    // A failing constructor restores the current loader too and caches nothing.
    EXPECT_EQ(failure([&] { inner->loadCache<Failing>("b.txt"); }), "bad contents");
    EXPECT_EQ(hxd::Res::get_loader(), outer);
    EXPECT_EQ(inner->cache.count("b.txt"), 0u);
    hxd::Res::set_loader(nullptr);
    inner->dispose();
}

TEST(Loader, MissingPathFailsWithNotFoundAndCachesNothing) {
    auto loader = rt::create<hxd::res::Loader>(mapFs());
    for (const char* path : {"missing.txt", "A.txt", "/a.txt", ""}) {
        try {
            loader->loadCache<Probe>(path);
            ADD_FAILURE() << path;
        } catch (const rt::Error& e) {
            ASSERT_TRUE(e.as<hxd::fs::NotFound>()) << path;
            EXPECT_EQ(e.message().utf8(), std::string("Resource file not found '") + path + "'");
        }
        EXPECT_EQ(failure([&] { loader->load(path); }), std::string("Resource file not found '") + path + "'");
    }
    EXPECT_TRUE(loader->cache.empty());
    EXPECT_TRUE(loader->exists("a.txt"));
    EXPECT_FALSE(loader->exists("A.txt"));
}

TEST(Any, LoadIsUncachedAndConvertsThroughTheCache) {
    auto loader = rt::create<hxd::res::Loader>(mapFs());
    auto a1 = loader->load("a.txt");
    auto a2 = loader->load("a.txt");
    EXPECT_NE(a1, a2);
    EXPECT_EQ(a1->loader, loader);
    EXPECT_EQ(a1->toText().utf8(), "hello");
    EXPECT_EQ(a1->to<Probe>(), a2->to<Probe>());
    auto m = loader->load("m.hmd");
    EXPECT_EQ(m->toModel(), loader->load("m.hmd")->toModel());
    loader->dispose();
}

TEST(Any, FromBytesUsesItsOwnSingleFileLoader) {
    auto a = hxd::res::Any::fromBytes("hxd/res/x.fnt", bytesOf("text é"));
    EXPECT_EQ(a->toText().utf8(), "text é");
    EXPECT_EQ(a->entry->get_path().utf8(), "hxd/res/x.fnt");
    EXPECT_TRUE(a->loader->exists("hxd/res/x.fnt"));
    EXPECT_TRUE(a->loader->fs.cast<hxd::res::SingleFileSystem>());
}

TEST(Resource, WatchReachesTheEntryOnlyWithLiveUpdate) {
    class Watched : public BytesFileEntry {
    public:
        int watches = 0;
        void watch(rt::Callback<void()>) override { watches++; }
    };
    auto e = rt::create<Watched>(rt::String("w"), bytesOf(""));
    auto r = rt::create<hxd::res::Font>(e.cast<hxd::fs::FileEntry>());
    r->watch([] {});
    EXPECT_EQ(e->watches, 0);
    hxd::res::Resource::LIVE_UPDATE = true;
    r->watch([] {});
    hxd::res::Resource::LIVE_UPDATE = false;
    EXPECT_EQ(e->watches, 1);
}

TEST(Scratch, TmpMemoryAndIntQueue) {
    EXPECT_EQ(hxd::impl::Tmp::getBytes(5)->length(), 5);
    auto a = rt::Bytes::alloc(1), b = rt::Bytes::alloc(2);
    hxd::impl::Memory::select(a);
    EXPECT_TRUE(hxd::impl::Memory::select(b));
    EXPECT_EQ(hxd::impl::Memory::current, b);
    hxd::impl::Memory::end();
    EXPECT_EQ(hxd::impl::Memory::current, a);
    hxd::impl::Memory::end();
    EXPECT_FALSE(hxd::impl::Memory::current);

    auto q = rt::create<hxd::impl::FastIO_Int>();
    EXPECT_FALSE(q->hasNext());
    EXPECT_EQ(q->next(), 0);  // exhausted
    q->construct();
    q->add(7);
    q->add(8);
    q->endPass();
    EXPECT_TRUE(q->hasNext());
    EXPECT_EQ(q->next(), 7);
    EXPECT_EQ(q->next(), 8);
    EXPECT_FALSE(q->hasNext());
    q->endPass();
    EXPECT_EQ(q->read + q->write + q->max, 0);
}

TEST(File, SaveReadAndExists) {
    auto dir = std::filesystem::temp_directory_path() / ("qv_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    rt::String path((dir / "f.bin").string());
    EXPECT_FALSE(hxd::File::exists(path));
    hxd::File::saveBytes(path, bytesOf("abc"));
    EXPECT_TRUE(hxd::File::exists(path));
    hxd::File::saveBytes(path, bytesOf("de"));
    EXPECT_EQ(hxd::File::getBytes(path)->getString(0, 2).utf8(), "de");
    EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.tmp"));
    std::string missing = (dir / "none").string();
    EXPECT_EQ(failure([&] { hxd::File::getBytes(rt::String(missing)); }),
              "Can't read " + missing + ": No such file or directory");
    std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace res_core_test
