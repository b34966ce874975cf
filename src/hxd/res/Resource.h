// The base of every typed resource: a wrapper around the file entry of one path.
#pragma once

#include "hxd/fs/FileEntry.h"

namespace hxd::res {

class Resource : public rt::Object {
    QV_CLASS(Resource, rt::Object)
public:
    rt::Ref<fs::FileEntry> entry;

    // Whether change callbacks reach the entries; false at start, the game sets it from its settings.
    static inline bool LIVE_UPDATE = false;

    void construct(rt::Ref<fs::FileEntry> entry) { this->entry = std::move(entry); }

    // The entry's path.
    rt::String toString() const override;
    void watch(rt::Callback<void()> onChanged);
};

}  // namespace hxd::res
