/*
 * Turns Base64 text into bytes and expands them when they hold an LZ4 frame. decodeString passes a
 * framed result to read, which checks the header, walks the blocks and gives each compressed one
 * to uncompress. All blocks write to one output vector, so a match may reach back into an earlier
 * block. When a sequence does not fit, uncompress reports where it starts and how much room it
 * needs; read then calls grow and resumes from that sequence.
 */
#include "cdb/Lz4Reader.h"
#include "rt/Reflect.h"

#include <cstring>
#include <string>
#include "rt/Error.h"

QV_REFLECT(cdb::Lz4Reader, "cdb.Lz4Reader") {
    b.constructor<>();
}

namespace cdb {

namespace {
// Frames come from outside: no frame may make more than this.
constexpr size_t kMaxOutput = size_t(256) << 20;

[[noreturn]] void truncated() { rt::throwError("Truncated LZ4 frame"); }

int readByte(const rt::Bytes& b, int& pos) {
    if (!b.inRange(pos, 1)) truncated();
    return b.data[size_t(pos++)];
}

uint32_t readWord(const rt::Bytes& b, int& pos) {
    if (!b.inRange(pos, 4)) truncated();
    uint32_t v = uint32_t(b.getInt32(pos));
    pos += 4;
    return v;
}

// The count is 64-bit so that an unsigned 32-bit length from the frame cannot turn negative before
// the range check; once in range, it fits an int.
void skip(const rt::Bytes& b, int& pos, int64_t n) {
    if (n < 0 || !b.inRange(pos, n)) truncated();
    pos += int(n);
}
}  // namespace

std::vector<uint8_t> base64Decode(const rt::String& text) {
    auto v = text.view();
    while (!v.empty() && v.back() == u'=') v.remove_suffix(1);
    std::vector<uint8_t> out;
    out.reserve(v.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char16_t c : v) {
        int d;
        if (c >= u'A' && c <= u'Z') d = c - u'A';
        else if (c >= u'a' && c <= u'z') d = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9') d = c - u'0' + 52;
        else if (c == u'+') d = 62;
        else if (c == u'/') d = 63;
        else rt::throwError(rt::Value(rt::String("Invalid Base64 character ") + rt::String::fromCharCode(c)));
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        // A byte is complete once 8 bits have gathered. For "QUI" the values are 16, 20 and 8: the
        // second makes 12 bits and gives 65, keeping 4 bits; the third makes 10 bits and gives 66,
        // dropping the last 2.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

rt::Ref<rt::Bytes> Lz4Reader::decodeString(const rt::String& text) {
    if (text.empty()) return rt::Bytes::alloc(0);
    auto raw = rt::Bytes::of(base64Decode(text));
    // The magic number that read tests as one little-endian word, here byte by byte.
    if (raw->length() >= 4 && raw->data[0] == 0x04 && raw->data[1] == 0x22 && raw->data[2] == 0x4D &&
        raw->data[3] == 0x18)
        return rt::create<Lz4Reader>()->read(raw);
    return raw;
}

// The output must hold at least 2 bytes on entry, since a length of 0 or 1 would never grow; read
// starts with 128. With 100 bytes used and 200 needed, 128 becomes 192, 288, then 432.
void Lz4Reader::grow(std::vector<uint8_t>& out, int used, int needed) {
    size_t size = out.size();
    size_t want = size_t(used) + size_t(needed);
    if (want > kMaxOutput) rt::throwError("LZ4 frame too large");
    while (size < want) size = size * 3 / 2;
    std::vector<uint8_t> bigger(size);
    std::memcpy(bigger.data(), out.data(), size_t(used));
    out.swap(bigger);
}

std::array<int, 3> Lz4Reader::uncompress(const rt::Bytes& src, int srcPos, int srcLen, std::vector<uint8_t>& out,
                                          int outPos) {
    if (srcLen == 0) return {srcPos, outPos, 0};
    const int end = srcPos + srcLen;
    if (!src.inRange(srcPos, srcLen)) truncated();
    const uint8_t* s = src.data.data();
    auto next = [&]() -> int {
        if (srcPos >= end) truncated();
        return s[srcPos++];
    };
    while (true) {
        int start = srcPos;
        int token = next();
        int lits = token >> 4;
        // A nibble of 15 means that more length bytes follow, up to and including the first that
        // is not 255: 15, 255, 10 gives 280 literals.
        if (lits == 15) {
            int b;
            do {
                b = next();
                lits += b;
            } while (b == 255);
        }
        // Tested before anything of this sequence is copied; returning its start lets the caller
        // decode it again from the token.
        if (size_t(outPos) + size_t(lits) > out.size()) return {start, outPos, lits + (token & 15)};
        if (srcPos + lits > end)
            rt::throwError(rt::Value(rt::String("Read too much data ") + rt::String(std::to_string(srcPos + lits - srcLen))));
        std::memcpy(out.data() + outPos, s + srcPos, size_t(lits));
        srcPos += lits;
        outPos += lits;
        // The last sequence of a block has literals only, so the block may end here, without a
        // match.
        if (srcPos == end) return {end, outPos, 0};
        if (srcPos + 2 > end) rt::throwError(rt::Value(rt::String("Read too much data ") + rt::String(std::to_string(srcPos + 2 - srcLen))));
        int offset = s[srcPos] | (s[srcPos + 1] << 8);
        srcPos += 2;
        int len = token & 15;
        if (len == 15) {
            int b;
            do {
                b = next();
                len += b;
            } while (b == 255);
        }
        // Matches are at least 4 bytes long, and the stored length leaves those out: 0 stands for
        // 4.
        len += 4;
        // The literals are already copied, but the output position goes back before them because
        // the retry starts at the token and copies them again. The room asked for covers both
        // literals and match.
        if (size_t(outPos) + size_t(len) > out.size()) return {start, outPos - lits, lits + len};
        if (offset == 0 || offset > outPos) rt::throwError("Invalid LZ4 match offset");
        uint8_t* o = out.data();
        // A block copy needs source and target not to overlap. Otherwise the bytes go one by one,
        // so that a match can read what it has just written: offset 1 and length 5 after "a" adds
        // five more.
        if (len >= 64 && offset >= len) {
            std::memcpy(o + outPos, o + outPos - offset, size_t(len));
        } else {
            for (int i = 0; i < len; i++) o[outPos + i] = o[outPos - offset + i];
        }
        outPos += len;
    }
}

rt::Ref<rt::Bytes> Lz4Reader::read(const rt::Ref<rt::Bytes>& frame) {
    bytes = frame;
    pos = 0;
    const rt::Bytes& b = *bytes;
    if (readWord(b, pos) != 0x184D2204u) rt::throwError("Invalid header");
    int flg = readByte(b, pos);
    int version = flg >> 6;
    if (version != 1) rt::throwError(rt::Value(rt::String("Invalid version ") + rt::String(std::to_string(version))));
    if (flg & 2) rt::throwError("assert");
    int bd = readByte(b, pos);
    if (bd & 0x80) rt::throwError("assert");
    int sizeCode = (bd >> 4) & 7;
    if (sizeCode < 4) rt::throwError("assert");
    if (bd & 15) rt::throwError("assert");
    // An optional 8-byte content size is stepped over; the output grows as needed instead.
    if (flg & 8) skip(b, pos, 8);
    if (flg & 1) rt::throwError("Preset dictionary not supported");
    skip(b, pos, 1);

    std::vector<uint8_t> out(128);
    int written = 0;
    while (true) {
        uint32_t word = readWord(b, pos);
        if (word == 0) break;
        // The sixteen magic numbers of skippable frames differ only in the low 4 bits; a length
        // word follows, then that many bytes to pass over.
        if ((word >> 4) == 0x184D2A5u) {
            skip(b, pos, int64_t(readWord(b, pos)));
            continue;
        }
        // The high bit marks a block stored uncompressed; the other 31 bits are its length.
        if (word & 0x80000000u) {
            int64_t n = word & 0x7FFFFFFFu;
            if (!b.inRange(pos, n)) truncated();
            if (size_t(written) + size_t(n) > out.size()) grow(out, written, int(n));
            std::memcpy(out.data() + written, b.data.data() + pos, size_t(n));
            pos += int(n);
            written += int(n);
        } else {
            if (!b.inRange(pos, int64_t(word))) truncated();
            int end = pos + int(word);
            // Each pass either finishes the block or stops at a sequence that needs more room;
            // growing before the next pass ensures that sequence then fits.
            while (pos < end) {
                auto r = uncompress(b, pos, end - pos, out, written);
                pos = r[0];
                written = r[1];
                if (r[2] > 0) grow(out, written, r[2]);
            }
        }
        if (flg & 16) skip(b, pos, 4);
    }
    out.resize(size_t(written));
    return rt::Bytes::of(std::move(out));
}

}  // namespace cdb
