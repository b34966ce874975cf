#include "hxd/res/Model.h"

#include "hxd/fmt/hmd/Reader.h"
#include "rt/Reflect.h"

namespace hxd::res {

rt::Ref<fmt::hmd::Library> Model::toHmd() {
    // The input stays open: the model data is read later from the same entry.
    auto reader = rt::create<fmt::hmd::Reader>(rt::create<fs::FileInput>(entry));
    return rt::create<fmt::hmd::Library>(entry, reader->readHeader());
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Model, "hxd.res.Model") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
