/*
 * Answers through the file entry, which must be set before these methods use it.
 */
#include "hxd/res/Resource.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace hxd::res {

rt::String Resource::toString() const { return entry->get_path(); }

void Resource::watch(rt::Callback<void()> onChanged) {
    // The flag is read only now: a callback passed while it is false is dropped, and setting it
    // later doesn't register it.
    if (LIVE_UPDATE) entry->watch(std::move(onChanged));
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Resource, "hxd.res.Resource") {
    b.constructor<rt::Ref<hxd::fs::FileEntry>>();
    b.field("entry", &hxd::res::Resource::entry);
    b.staticField("LIVE_UPDATE", &hxd::res::Resource::LIVE_UPDATE);
}

QV_STATIC_INIT("hxd.res.Resource") { hxd::res::Resource::LIVE_UPDATE = false; }
