/*
 * Finds or builds the resource kept for a path. Both forms of loadCache end in loadCacheWith and
 * differ in the callback that makes the object: the typed one creates a T, the one here goes
 * through the class's reflection data. On a cache hit the callback doesn't run, so its class
 * checks don't either.
 */
#include "hxd/res/Loader.h"

#include "hxd/res/Any.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxd::res {

rt::Ref<Any> Loader::load(const rt::String& path) { return rt::create<Any>(rt::Ref<Loader>(this), fs->get(path)); }

rt::Ref<Resource> Loader::loadCacheWith(const rt::String& path,
                                        const std::function<rt::Ref<Resource>(const rt::Ref<fs::FileEntry>&)>& make) {
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    // A missing path fails here, before the current loader is touched.
    rt::Ref<fs::FileEntry> entry = fs->get(path);
    // The resource's constructor sees this loader as the current one (how a bitmap font finds its
    // loader); the previous one comes back even when the constructor fails.
    struct Swap {
        // Loads can nest when a constructor loads another resource; each Swap puts back the loader
        // it found.
        rt::Ref<Loader> saved;
        explicit Swap(Loader* l) : saved(currentInstance) { currentInstance = l; }
        ~Swap() { currentInstance = saved; }
    };
    rt::Ref<Resource> r;
    {
        Swap swap(this);
        r = make(entry);
    }
    // Stored only once make has returned, so a failed construction leaves nothing behind and the
    // next request tries again.
    cache[path] = r;
    return r;
}

rt::Ref<Resource> Loader::loadCache(const rt::String& path, const rt::ClassInfo* cls) {
    if (!cls) rt::throwNullAccess();
    return loadCacheWith(path, [cls](const rt::Ref<fs::FileEntry>& e) {
        if (!cls->canCreate()) rt::throwError(rt::Value(rt::String("Cannot create resource class ") + cls->name()));
        rt::Value args[] = {rt::Value(e)};
        // The cast gives null for an object of a class outside Resource, which the next line turns
        // into a failure.
        rt::Ref<Resource> r = cls->createInstance(args).cast<Resource>();
        if (!r) rt::throwError(rt::Value(cls->name() + rt::String(" is not a resource class")));
        return r;
    });
}

// Called by the typed loadCache when its cast gives null; r must not be null, as its class is read
// for the message.
void Loader::wrongClass(const rt::String& path, const rt::Ref<Resource>& r, const rt::ClassInfo* want) {
    rt::ClassInfo* have = r->getClass();
    rt::String haveName = have ? have->name() : rt::String("an unregistered class");
    rt::throwError(rt::Value(rt::String("Resource ") + path + rt::String(" was loaded as ") + haveName +
                             rt::String(", not ") + want->name()));
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Loader, "hxd.res.Loader") {
    b.constructor<rt::Ref<hxd::fs::FileSystem>>();
    b.field("fs", &hxd::res::Loader::fs);
    b.method("exists", &hxd::res::Loader::exists);
    b.method("load", &hxd::res::Loader::load);
    b.staticField("currentInstance", &hxd::res::Loader::currentInstance);
}
