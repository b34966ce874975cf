/*
 * Turns an untyped resource into typed ones by asking its loader for the cached resource of a
 * class at the entry's path. Images and sounds are looked up by class name at run time, so this
 * unit needs no header of theirs; textures and tiles go one step further and call a reflected
 * method of the image. fromBytes runs the same loading over a file system that holds a single
 * path.
 */
#include "hxd/res/Any.h"

#include "hxd/res/Model.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxd::res {

namespace {

const rt::ClassInfo* resourceClass(const char* name) {
    rt::ClassInfo* c = rt::resolveClass(name);
    // A program without that class fails here with its name, before a null class can reach the
    // loader.
    if (!c) rt::throwError(rt::Value(rt::String(name) + rt::String(" is not available in this program")));
    return c;
}

rt::Value callOn(const rt::Ref<Resource>& r, const char* method) {
    rt::Ref<rt::Function> f = rt::getMethod(rt::Value(r), method);
    if (!f) rt::throwError(rt::Value(r->getClass()->name() + rt::String(" has no ") + rt::String(method)));
    return f->call({});
}

}  // namespace

void Any::construct(rt::Ref<Loader> loader, rt::Ref<fs::FileEntry> entry) {
    Super::construct(std::move(entry));
    this->loader = std::move(loader);
}

rt::Ref<Resource> Any::toImage() { return loader->loadCache(entry->get_path(), resourceClass("hxd.res.Image")); }
rt::Ref<Resource> Any::toSound() { return loader->loadCache(entry->get_path(), resourceClass("hxd.res.Sound")); }
rt::Value Any::toTexture() { return callOn(toImage(), "toTexture"); }
rt::Value Any::toTile() { return callOn(toImage(), "toTile"); }
rt::Ref<Model> Any::toModel() { return to<Model>(); }

rt::String Any::toText() {
    rt::Ref<rt::Bytes> b = entry->getBytes();
    return b->getString(0, b->length());
}

rt::Ref<Any> Any::fromBytes(const rt::String& path, rt::Ref<rt::Bytes> bytes) {
    auto fs = rt::create<SingleFileSystem>(path, std::move(bytes));
    // The loader has to be asked for the very path given to the file system, which returns null
    // for any other.
    return rt::create<Loader>(fs)->load(path);
}

void SingleFileSystem::construct(const rt::String& path, rt::Ref<rt::Bytes> bytes) {
    this->path = path;
    this->bytes = std::move(bytes);
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Any, "hxd.res.Any") {
    b.constructor<rt::Ref<hxd::res::Loader>, rt::Ref<hxd::fs::FileEntry>>();
    b.field("loader", &hxd::res::Any::loader);
    b.method("toImage", &hxd::res::Any::toImage);
    b.method("toSound", &hxd::res::Any::toSound);
    b.method("toTexture", &hxd::res::Any::toTexture);
    b.method("toTile", &hxd::res::Any::toTile);
    b.method("toModel", &hxd::res::Any::toModel);
    b.method("toText", &hxd::res::Any::toText);
}

QV_REFLECT(hxd::res::SingleFileSystem, "hxd.res._Any.SingleFileSystem") {
    b.constructor<rt::String, rt::Ref<rt::Bytes>>();
    b.field("path", &hxd::res::SingleFileSystem::path);
    b.field("bytes", &hxd::res::SingleFileSystem::bytes);
}
