// The records a pack's header is read into: the header and the tree of named entries.
#pragma once

#include "rt/Class.h"

namespace hxd::fmt::pak {

class File : public rt::Object {
    QV_CLASS(File, rt::Object)
public:
    rt::String name;
    bool isDirectory = false;
    // Directories only.
    std::vector<rt::Ref<File>> content;
    // Files only. dataPosition counts from the data block, or from the pack's start once mounted.
    int32_t dataPosition = 0;
    int32_t dataSize = 0;
    int32_t checksum = 0;
};

class Data : public rt::Object {
    QV_CLASS(Data, rt::Object)
public:
    int version = 0;
    rt::Ref<File> root;
    int32_t headerSize = 0;
    int32_t dataSize = 0;
};

}  // namespace hxd::fmt::pak
