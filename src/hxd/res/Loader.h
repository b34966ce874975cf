// Looks entries up in a file system and keeps one typed resource object per path.
#pragma once

#include <functional>
#include <unordered_map>

#include "hxd/fs/FileSystem.h"
#include "hxd/res/Resource.h"

namespace hxd::res {

class Any;

class Loader : public rt::Object {
    QV_CLASS(Loader, rt::Object)
public:
    rt::Ref<fs::FileSystem> fs;
    std::unordered_map<rt::String, rt::Ref<Resource>> cache;

    // The current loader (hxd.Res.loader); set around each resource construction by loadCache.
    static inline rt::Ref<Loader> currentInstance;

    void construct(rt::Ref<fs::FileSystem> fs) { this->fs = std::move(fs); }

    bool exists(const rt::String& path) { return fs->exists(path); }
    // A new untyped resource over the entry of path; never cached.
    rt::Ref<Any> load(const rt::String& path);

    // The object cached for path, made on first request by constructing `cls` with the entry as its
    // only argument (the class must be creatable by name). The first object made for a path is
    // returned whatever class is asked afterwards.
    rt::Ref<Resource> loadCache(const rt::String& path, const rt::ClassInfo* cls);

    // The typed form: the cached object for path, made as a T on first request. A path already
    // cached as another class is a failure here, since the caller could not use the object.
    template <class T>
    rt::Ref<T> loadCache(const rt::String& path) {
        rt::Ref<Resource> r = loadCacheWith(path, [](const rt::Ref<fs::FileEntry>& e) {
            return rt::Ref<Resource>(rt::create<T>(e));
        });
        rt::Ref<T> t = r.cast<T>();
        if (!t) wrongClass(path, r, &T::staticClass());
        return t;
    }
    // The same for a resource that may be absent: null when no file lies at path.
    template <class T>
    rt::Ref<T> loadCacheIfExists(const rt::String& path) {
        return exists(path) ? loadCache<T>(path) : nullptr;
    }

    // Drops the cached objects, which may hold this loader (a bitmap font keeps its loader).
    void dispose() { cache.clear(); }

private:
    rt::Ref<Resource> loadCacheWith(const rt::String& path,
                                    const std::function<rt::Ref<Resource>(const rt::Ref<fs::FileEntry>&)>& make);
    [[noreturn]] static void wrongClass(const rt::String& path, const rt::Ref<Resource>& r, const rt::ClassInfo* want);
};

}  // namespace hxd::res
