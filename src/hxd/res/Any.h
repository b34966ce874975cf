// The untyped resource that Loader.load gives, with its conversions to typed resources, and the
// single-file system behind resources made from bytes.
#pragma once

#include "hxd/fs/BytesFileSystem.h"
#include "hxd/res/Loader.h"

namespace hxd::res {

class Model;

class Any : public Resource {
    QV_CLASS(Any, Resource)
public:
    // The loader that made it.
    rt::Ref<Loader> loader;

    void construct(rt::Ref<Loader> loader, rt::Ref<fs::FileEntry> entry);

    // The loader's cached T for this entry's path (toModel is to<Model>()).
    template <class T>
    rt::Ref<T> to() {
        return loader->loadCache<T>(entry->get_path());
    }

    // Image and sound resources belong to their own subsystems; they are reached by their
    // registered class names "hxd.res.Image" and "hxd.res.Sound" (each must register a constructor
    // taking the entry). Typed code may use to<hxd::res::Image>() instead.
    rt::Ref<Resource> toImage();
    rt::Ref<Resource> toSound();
    // The image's texture and whole-image tile: its reflected methods "toTexture" and "toTile".
    rt::Value toTexture();
    rt::Value toTile();
    rt::Ref<Model> toModel();
    // The contents decoded as UTF-8.
    rt::String toText();

    // An untyped resource over bytes, through a new loader over a single-file system.
    static rt::Ref<Any> fromBytes(const rt::String& path, rt::Ref<rt::Bytes> bytes);
};

// Holds one path's contents; answers only for that exact path.
class SingleFileSystem : public fs::BytesFileSystem {
    QV_CLASS(SingleFileSystem, fs::BytesFileSystem)
public:
    rt::String path;
    rt::Ref<rt::Bytes> bytes;

    void construct(const rt::String& path, rt::Ref<rt::Bytes> bytes);
    rt::Ref<rt::Bytes> getBytes(const rt::String& p) override { return p == path ? bytes : nullptr; }
};

}  // namespace hxd::res
