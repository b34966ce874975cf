/*
 * Gives the defaults a file entry has until a subclass overrides them. Most describe an available,
 * empty file and do nothing, while get_path and loadBitmap fail because they have no neutral
 * answer.
 */
#include "hxd/fs/FileEntry.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxd::fs {

int32_t FileEntry::getSign() { return 0; }
rt::Ref<rt::Bytes> FileEntry::getBytes() { return nullptr; }
// Goes through the virtual getBytes, so a subclass that overrides only that one also changes this
// result.
rt::Ref<rt::Bytes> FileEntry::getTmpBytes() { return getBytes(); }
void FileEntry::open() {}
void FileEntry::skip(int) {}
int FileEntry::readByte() { return 0; }
void FileEntry::read(rt::Bytes&, int, int) {}
void FileEntry::close() {}

// Runs the callback at once, before load returns; an override may defer it. An entry that reports
// itself unavailable must override load, since this one throws.
void FileEntry::load(rt::Callback<void()> onReady) {
    if (!get_isAvailable()) rt::throwError("load() not implemented");
    if (onReady) onReady();
}

void FileEntry::loadBitmap(rt::Callback<void(rt::Value)>) { rt::throwError("loadBitmap() not implemented"); }
void FileEntry::watch(rt::Callback<void()>) {}
bool FileEntry::get_isAvailable() { return true; }
bool FileEntry::get_isDirectory() { return false; }
int FileEntry::get_size() { return 0; }
rt::String FileEntry::get_path() { rt::throwError("path() not implemented"); }

rt::String FileEntry::get_extension() const {
    // Only the last part counts: "a.tar.GZ" gives "gz", and ".png" gives "png".
    std::vector<rt::String> parts = name.split(".");
    if (parts.size() < 2) return rt::String("");
    return parts.back().toLowerCase();
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::FileEntry, "hxd.fs.FileEntry") {
    b.field("name", &hxd::fs::FileEntry::name);
    b.method("getSign", &hxd::fs::FileEntry::getSign);
    b.method("getBytes", &hxd::fs::FileEntry::getBytes);
    b.method("get_size", &hxd::fs::FileEntry::get_size);
    b.method("get_path", &hxd::fs::FileEntry::get_path);
    b.method("get_extension", &hxd::fs::FileEntry::get_extension);
    b.method("get_isDirectory", &hxd::fs::FileEntry::get_isDirectory);
}
