// GIF reader: header, logical screen, colour tables, extensions, and LZW-decoded frames.
#include "format/gif/Reader.h"

#include <algorithm>
#include <string>
#include "rt/Error.h"

#include "hxd/Pixels.h"

namespace format::gif {

namespace {

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::String(text)); }

// Codes never grow beyond 12 bits.
constexpr int kMaxCodes = 4096;

}  // namespace

int Reader::readByte() {
    if (p_ == end_) rt::throwError("Eof");
    return *p_++;
}

// Low byte first: 0x40 0x01 reads as 320. The low byte has its own statement because C++ doesn't
// fix the order in which the operands of | are evaluated.
int Reader::readUInt16() {
    int lo = readByte();
    return lo | (readByte() << 8);
}

ByteList Reader::readBytes(size_t n) {
    // Compares against what remains instead of forming p_ + n, which could point past the buffer.
    // A short read also uses up the input, so later reads fail as well.
    if (size_t(end_ - p_) < n) {
        p_ = end_;
        rt::throwError("Eof");
    }
    ByteList out(p_, p_ + n);
    p_ += n;
    return out;
}

rt::String Reader::readText(size_t n) {
    ByteList b = readBytes(n);
    return rt::String(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Joins a chain of length-prefixed pieces and consumes the zero length that ends it: 3 a b c 2 d e
// 0 gives five bytes. The piece boundaries are lost.
ByteList Reader::readSubBlocks() {
    ByteList out;
    for (int n = readByte(); n != 0; n = readByte()) {
        ByteList part = readBytes(size_t(n));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Data Reader::read() {
    for (char c : {'G', 'I', 'F'})
        if (readByte() != c) rt::throwError("Invalid header");
    Data d;
    d.version.text = readText(3);
    // An unknown version isn't rejected; the rest is read in the same way.
    d.version.kind = d.version.text == rt::String("87a")   ? Version::GIF87a
                     : d.version.text == rt::String("89a") ? Version::GIF89a
                                                           : Version::Unknown;
    auto& s = d.logicalScreenDescriptor;
    s.width = readUInt16();
    s.height = readUInt16();
    int packed = readByte();
    s.backgroundColorIndex = readByte();
    int aspect = readByte();
    s.hasGlobalColorTable = packed & 0x80;
    s.colorResolution = (packed >> 4) & 7;
    s.sorted = packed & 0x08;
    // The low three bits are an exponent: 0 gives 2 colours, 7 gives 256. The size is filled in
    // even when the flag says no table follows.
    s.globalColorTableSize = 2 << (packed & 7);
    // An aspect byte of 0 means none was given; 49 gives (49 + 15) / 64 = 1.0.
    s.pixelAspectRatio = aspect != 0 ? (aspect + 15) / 64.0 : 1.0;
    if (s.hasGlobalColorTable) d.globalColorTable = readColorTable(s.globalColorTableSize);
    // Each pass consumes at least one byte or throws, so the loop ends even on damaged input, and
    // a returned tree has its EndOfFile last.
    while (true) {
        d.blocks.push_back(readBlock());
        if (std::holds_alternative<EndOfFile>(d.blocks.back())) break;
    }
    return d;
}

Block Reader::readBlock() {
    switch (readByte()) {
        case 0x21: return readExtension();
        case 0x2C: return readImage();
        default: return EndOfFile{};  // the trailer 0x3B, or anything unexpected
    }
}

Block Reader::readExtension() {
    switch (int label = readByte()) {
        case 0x01: {
            // The fixed part is four 16-bit values and four single bytes, 12 in total; the text
            // follows in sub-blocks.
            if (readByte() != 12) fail("Incorrect size of Plain Text Extension introducer block.");
            PlainText t;
            t.textGridX = readUInt16();
            t.textGridY = readUInt16();
            t.textGridWidth = readUInt16();
            t.textGridHeight = readUInt16();
            t.charCellWidth = readByte();
            t.charCellHeight = readByte();
            t.textForegroundColorIndex = readByte();
            t.textBackgroundColorIndex = readByte();
            ByteList text = readSubBlocks();
            t.text = rt::String(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
            return Extension(t);
        }
        case 0xF9: {
            if (readByte() != 4) fail("Incorrect Graphic Control Extension block size!");
            int packed = readByte();
            GraphicControl g;
            int d = (packed >> 2) & 7;
            // Values 0 to 3 match the enum's order, so reordering the enum would break this cast.
            // A packed byte of 0x09 gives d = 2, FILL_BACKGROUND, with the transparent flag set.
            g.disposalMethod.kind = d >= 4 ? DisposalMethod::UNDEFINED : DisposalMethod::Kind(d);
            g.disposalMethod.value = d;
            g.userInput = packed & 2;
            g.hasTransparentColor = packed & 1;
            g.delay = readUInt16();
            g.transparentIndex = readByte();
            readByte();  // block terminator
            return Extension(g);
        }
        case 0xFE: {
            ByteList text = readSubBlocks();
            return Extension(Comment{rt::String(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))});
        }
        case 0xFF: return readApplicationExtension();
        default: return Extension(UnknownExtension{label, readSubBlocks()});
    }
}

Block Reader::readApplicationExtension() {
    if (readByte() != 11) fail("Incorrect size of Application Extension introducer block.");
    rt::String name = readText(8);
    rt::String version = readText(3);
    ByteList data = readSubBlocks();
    // The leading 1 marks the looping sub-block and the count follows low byte first: 1, 5, 0
    // means 5 loops. Other data under the same name is kept as AppUnknown.
    if (name == rt::String("NETSCAPE") && version == rt::String("2.0") && !data.empty() && data[0] == 1) {
        // A short block reads its missing count bytes as 0.
        int lo = data.size() > 1 ? data[1] : 0, hi = data.size() > 2 ? data[2] : 0;
        return Extension(ApplicationExtension(NetscapeLooping{lo + 256 * hi}));
    }
    return Extension(ApplicationExtension(AppUnknown{name, version, std::move(data)}));
}

Block Reader::readImage() {
    Frame f;
    f.x = readUInt16();
    f.y = readUInt16();
    f.width = readUInt16();
    f.height = readUInt16();
    int packed = readByte();
    f.localColorTable = packed & 0x80;
    f.interlaced = packed & 0x40;
    f.sorted = packed & 0x20;
    f.localColorTableSize = 2 << (packed & 7);
    // The local table lies between the descriptor and the pixel data, so it has to be read before
    // `readPixels`.
    if (f.localColorTable) f.colorTable = readColorTable(f.localColorTableSize);
    f.pixels = readPixels(f.width, f.height, f.interlaced);
    return f;
}

ByteList Reader::readColorTable(int n) { return readBytes(size_t(n) * 3); }

ByteList Reader::readPixels(int width, int height, bool interlaced) {
    // Computed in 64 bits, because 65535 x 65535 doesn't fit in an int.
    int64_t count = int64_t(width) * height;
    // Checked before the buffer is made: the size comes from the file, its pixels may not.
    if (!hxd::Pixels::validSize(width, height))
        fail("Invalid GIF frame size " + std::to_string(width) + "x" + std::to_string(height));
    // The total covers all frames this reader has decoded and is never lowered, so many moderate
    // frames reach the limit just as one huge frame would.
    if (pixelsHeld_ + count > MAX_TOTAL_PIXELS)
        fail("GIF too large: frames of " + std::to_string(pixelsHeld_ + count) + " pixels");
    pixelsHeld_ += count;
    ByteList out(size_t(count), 0);

    int minCodeSize = readByte();
    // With 11, the first codes are 12 bits wide, the widest the dictionary can hold; a larger
    // value would start beyond that.
    if (minCodeSize > 11) fail("Invalid LZW code size " + std::to_string(minCodeSize));
    int blockLeft = readByte() - 1;
    uint32_t bits = uint32_t(readByte());
    int bitCount = 8;

    // A code size of 8 gives clear code 256, end code 257, first free entry 258 and codes of 9
    // bits, with the limit at 512.
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    const int startSize = minCodeSize + 1;
    int codeSize = startSize, limit = 1 << codeSize, mask = limit - 1, next = clearCode + 2, prev = 0;

    // Each entry is its prefix code and last value, so a sequence is read backwards along the
    // chain; entries past 4095 can never be named by a 12-bit code and are not kept.
    struct Entry {
        uint16_t prefix, length;
        uint8_t first, last;
    };
    std::vector<Entry> dict(kMaxCodes);
    for (int i = 0; i < clearCode; i++) dict[size_t(i)] = {0, 1, uint8_t(i), uint8_t(i)};
    bool ready = false;  // the working dictionary is empty until the first clear code
    // The clear and end codes are not sequences, so they are refused even though they lie below
    // `next`.
    auto has = [&](int code) { return ready && (code < clearCode || (code >= clearCode + 2 && code < next)); };
    auto missing = [](int code) { fail("Invalid LZW code " + std::to_string(code) + ": not in the dictionary"); };
    // Appends one value to a known sequence. `next` goes on counting when the table is full, which
    // keeps every later 12-bit code in the known branch.
    auto add = [&](int prefix, uint8_t last) {
        if (next < kMaxCodes) dict[size_t(next)] = {uint16_t(prefix), uint16_t(dict[size_t(prefix)].length + 1),
                                                    dict[size_t(prefix)].first, last};
        next++;
    };

    int64_t pos = 0;
    while (pos < count) {
        // Bytes enter above the bits still waiting, lowest bits first. At most 11 bits wait when a
        // byte is added, so 32 bits are ample.
        while (blockLeft != 0 && bitCount < codeSize) {
            int b = readByte();
            // Taking a piece's last byte loads the next piece's length at once, so 0 here means
            // the terminator has been read.
            blockLeft = blockLeft == 1 ? readByte() : blockLeft - 1;
            bits |= uint32_t(b) << bitCount;
            bitCount += 8;
        }
        // Past the data every code is 0, which writes the zeros the output already holds.
        if (blockLeft == 0 && bits == 0) {
            // Code 0 is valid only after a clear code, so data that runs out before one still
            // fails.
            if (!has(0)) missing(0);
            break;
        }
        int code = int(bits & uint32_t(mask));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode) {
            ready = true;
            codeSize = startSize;
            limit = 1 << codeSize;
            mask = limit - 1;
            next = clearCode + 2;
            // The clear code stands for no previous sequence: the first code after it is written
            // without adding an entry.
            prev = clearCode;
            continue;
        }
        // Pixels not reached by then keep the index 0 they were filled with.
        if (code == endCode) break;
        if (code < next) {
            if (!has(code)) missing(code);
            if (prev != clearCode) {
                if (!has(prev)) missing(prev);
                // The new entry is the previous sequence plus the first value of this one.
                add(prev, dict[size_t(code)].first);
            }
        } else {
            if (code != next)
                fail("Invalid LZW code. Excepted: " + std::to_string(next) + ", got: " + std::to_string(code));
            if (!has(prev)) missing(prev);
            // The code names the entry about to be made, which must be the previous sequence plus
            // its own first value. With clear code 4, the codes 4, 1, 6 write 1, then 1 1. It has
            // to be added before the copy below reads it.
            add(prev, dict[size_t(prev)].first);
        }
        // A sequence running past the frame's last pixel is cut there.
        int len = dict[size_t(code)].length;
        for (int k = len - 1, c = code; k >= 0; k--) {
            if (pos + k < count) out[size_t(pos + k)] = dict[size_t(c)].last;
            c = dict[size_t(c)].prefix;
        }
        pos += len;
        // Codes widen as soon as the next entry no longer fits: once 511 is added, `next` is 512
        // and codes take 10 bits. At 12 bits the width stays until a clear code.
        if (codeSize <= 11 && next == limit) {
            codeSize++;
            limit = 1 << codeSize;
            mask = limit - 1;
        }
        prev = code;
    }
    // Skips what the pixels didn't need, so that `readBlock` starts at the next block and not
    // inside image data.
    while (blockLeft > 0) {
        readByte();
        blockLeft = blockLeft == 1 ? readByte() : blockLeft - 1;
    }
    return interlaced ? deinterlace(out, width, height) : out;
}

// The stored rows come in four passes, and `from` walks them in order. For height 10 they belong
// to rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
ByteList Reader::deinterlace(const ByteList& pixels, int width, int height) {
    ByteList out(pixels.size());
    size_t row = size_t(width), from = 0;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step, from += row)
            std::copy_n(pixels.begin() + from, row, out.begin() + size_t(y) * row);
    return out;
}

}  // namespace format::gif
