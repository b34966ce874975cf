#include "hxd/res/Model.h"

#include "hxd/fmt/hmd/Reader.h"
#include "hxd/res/LoadFailure.h"
#include "rt/Reflect.h"

namespace hxd::res {

rt::Ref<fmt::hmd::Library> Model::toHmd() {
    // The input stays open: the model data is read later from the same entry.
    auto reader = rt::create<fmt::hmd::Reader>(rt::create<fs::FileInput>(entry));
    return rt::create<fmt::hmd::Library>(entry, namingFile(entry->get_path(), [&] { return reader->readHeader(); }));
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Model, "hxd.res.Model") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
