/*
 * Asks the member file systems in order and wraps what they find in one combined entry. The first
 * member's entry answers reads, while watching reaches all of them. Successful lookups are cached
 * by path.
 */
#include "hxd/fs/MultiFileSystem.h"

#include "hxd/fs/NotFound.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hxd::fs {

void MultiFileEntry::construct(MultiFileSystem* fs, std::vector<rt::Ref<FileEntry>> el) {
    this->fs = fs;
    this->el = std::move(el);
    // The list must hold at least one entry, as the name and the reads come from the first.
    name = this->el[0]->name;
}

void MultiFileEntry::watch(rt::Callback<void()> onChanged) {
    for (auto& e : el) e->watch(onChanged);
}

void MultiFileSystem::construct(std::vector<rt::Ref<FileSystem>> fs) {
    this->fs = std::move(fs);
    std::vector<rt::Ref<FileEntry>> roots;
    for (auto& f : this->fs) roots.push_back(f->getRoot());
    // Without members the root stays null.
    if (!roots.empty()) root = rt::create<MultiFileEntry>(this, std::move(roots));
}

bool MultiFileSystem::exists(const rt::String& path) {
    for (auto& f : fs)
        if (f->exists(path)) return true;
    return false;
}

rt::Ref<FileEntry> MultiFileSystem::get(const rt::String& path) {
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::vector<rt::Ref<FileEntry>> found;
    for (auto& f : fs) {
        rt::Ref<FileEntry> e;
        try {
            e = f->get(path);
        } catch (const rt::Error& err) {
            // Only a missing path moves the search on to the next member.
            if (!err.as<NotFound>()) throw;
            continue;
        }
        if (!e) continue;
        found.push_back(e);
        // A file ends the search; directories keep collecting from later members.
        if (!e->get_isDirectory()) break;
    }
    // Misses are not cached, so the members are asked again next time.
    if (found.empty()) NotFound::raise(path);
    rt::Ref<MultiFileEntry> m = rt::create<MultiFileEntry>(this, std::move(found));
    cache[path] = m;
    return m;
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::MultiFileEntry, "hxd.fs._MultiFileSystem.MultiFileEntry") {}
QV_REFLECT(hxd::fs::MultiFileSystem, "hxd.fs.MultiFileSystem") {}
