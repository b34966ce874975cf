// Reads a pack's header and entry tree. Packs are outside input: every size and count is checked
// against what the pack holds, so a corrupt pack ends in a failure text, never a bad read.
#pragma once

#include "hxd/fmt/pak/Data.h"
#include "hxd/fmt/pak/Input.h"

namespace hxd::fmt::pak {

class Reader : public rt::Object {
    QV_CLASS(Reader, rt::Object)
public:
    // Deeper directory nesting than this is taken for a corrupt tree.
    static constexpr int kMaxDepth = 64;

    rt::Ref<Input> i;

    void construct(rt::Ref<Input> input) { i = std::move(input); }

    // Fails with "Invalid PAK file" (magic), "Corrupted PAK header" (marker or sizes),
    // "Corrupted PAK entry tree" or "Unexpected end of PAK file".
    rt::Ref<Data> readHeader();
    // One entry record (recursing into directories) from the tree block at pos, which advances.
    rt::Ref<File> readFile(const std::vector<uint8_t>& block, size_t& pos, int depth = 0);
};

}  // namespace hxd::fmt::pak
