// A file entry over contents held in memory (resources built from bytes).
#pragma once

#include "hxd/fs/FileEntry.h"

namespace hxd::fs {

class BytesFileEntry : public FileEntry {
    QV_CLASS(BytesFileEntry, FileEntry)
public:
    rt::String fullPath;
    rt::Ref<rt::Bytes> bytes;
    int pos = 0;

    void construct(const rt::String& fullPath, rt::Ref<rt::Bytes> bytes);

    int32_t getSign() override;
    rt::Ref<rt::Bytes> getBytes() override { return bytes; }
    void open() override { pos = 0; }
    void skip(int n) override { pos += n; }
    int readByte() override;
    void read(rt::Bytes& buffer, int p, int len) override;
    // Calls onReady from the delayed-call queue, never during the call.
    void load(rt::Callback<void()> onReady = nullptr) override;
    void loadBitmap(rt::Callback<void(rt::Value)> onLoaded) override;
    int get_size() override { return bytes->length(); }
    rt::String get_path() override { return fullPath; }
};

}  // namespace hxd::fs
