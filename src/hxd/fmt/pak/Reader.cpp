/*
 * Parses the front of a pack into a Data with its tree of File records. readHeader checks the
 * magic and the sizes, loads the whole tree block into memory and lets readFile walk it
 * recursively, with one shared position moving forward through the block. File contents are not
 * read here; each file record only keeps its position, size and checksum.
 */
#include "hxd/fmt/pak/Reader.h"
#include "rt/Reflect.h"

#include <cstring>
#include "rt/Error.h"

namespace hxd::fmt::pak {

namespace {

// The smallest record: a name length, an empty name, flags and a 4-byte count.
constexpr size_t kMinRecord = 6;

// Widened to unsigned first, so that a top byte of 128 or more is not shifted into a sign bit.
int32_t le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

[[noreturn]] void corruptTree() { rt::throwError("Corrupted PAK entry tree"); }

}  // namespace

rt::Ref<Data> Reader::readHeader() {
    uint8_t head[12];
    if (i->length() < 3) rt::throwError("Invalid PAK file");
    i->readAt(0, head, 3);
    if (std::memcmp(head, "PAK", 3) != 0) rt::throwError("Invalid PAK file");
    // Read only after the magic matched, so a short file of another kind fails as "Invalid PAK
    // file" and not as a truncated pack.
    i->readAt(3, head + 3, 9);
    auto d = rt::create<Data>();
    d->version = head[3];
    d->headerSize = le32(head + 4);
    d->dataSize = le32(head + 8);
    // The header counts its 12 bytes and the 4-byte marker.
    if (d->headerSize < 16) rt::throwError("Corrupted PAK header");
    // Checked before the block is allocated, so a false size cannot ask for more memory than the
    // input is long.
    if (d->headerSize > i->length()) rt::throwError("Unexpected end of PAK file");
    std::vector<uint8_t> block(size_t(d->headerSize - 16));
    i->readAt(12, block.data(), block.size());
    size_t pos = 0;
    d->root = readFile(block, pos);
    uint8_t marker[4];
    i->readAt(d->headerSize - 4, marker, 4);
    if (std::memcmp(marker, "DATA", 4) != 0) rt::throwError("Corrupted PAK header");
    return d;
}

rt::Ref<File> Reader::readFile(const std::vector<uint8_t>& block, size_t& pos, int depth) {
    if (depth > kMaxDepth) corruptTree();
    auto need = [&](size_t n) {
        // pos never passes block.size(), since each advance follows a check; the subtraction
        // therefore cannot wrap.
        if (n > block.size() - pos) corruptTree();
    };
    need(1);
    size_t nameLen = block[pos++];
    // The extra byte is the flags byte after the name.
    need(nameLen + 1);
    auto f = rt::create<File>();
    f->name = rt::String(std::string_view(reinterpret_cast<const char*>(block.data() + pos), nameLen));
    pos += nameLen;
    f->isDirectory = (block[pos++] & 1) != 0;
    if (f->isDirectory) {
        need(4);
        int32_t count = le32(block.data() + pos);
        pos += 4;
        // Each child takes at least kMinRecord bytes: a count the block cannot hold is corrupt.
        if (count < 0 || size_t(count) > (block.size() - pos) / kMinRecord) corruptTree();
        // The check above bounds this allocation: with 20 bytes left, at most 20 / 6 = 3 children
        // get here.
        f->content.reserve(size_t(count));
        for (int32_t k = 0; k < count; k++) f->content.push_back(readFile(block, pos, depth + 1));
    } else {
        need(12);
        f->dataPosition = le32(block.data() + pos);
        f->dataSize = le32(block.data() + pos + 4);
        f->checksum = le32(block.data() + pos + 8);
        pos += 12;
    }
    return f;
}

}  // namespace hxd::fmt::pak

QV_REFLECT(hxd::fmt::pak::Reader, "hxd.fmt.pak.Reader") {
    b.constructor<rt::Ref<hxd::fmt::pak::Input>>();
    b.method("readHeader", &hxd::fmt::pak::Reader::readHeader);
}
