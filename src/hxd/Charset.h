// Character classes for text layout: spaces, line-break points, and the plain character drawn in
// place of one a bitmap font lacks (accented letters, full-width forms, typographic quotes).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace hxd {

class Charset {
public:
    // From a character to the ASCII character that stands in for it.
    std::unordered_map<int, int> map;

    Charset();

    // The shared instance every font keeps, made on first use.
    static Charset& getDefault();

    // The glyph of code in glyphs (an integer-keyed map from characters to glyphs), else that of its
    // replacement; an empty glyph (null) when neither is there.
    template <class Glyphs>
    typename Glyphs::mapped_type resolveChar(int code, const Glyphs& glyphs) const {
        int c = code;
        // Replacements are plain ASCII with no replacement of their own; the bound only keeps an
        // edited map with a cycle from looping.
        for (size_t step = 0; step <= map.size(); step++) {
            auto g = glyphs.find(c);
            if (g != glyphs.end()) return g->second;
            auto r = map.find(c);
            if (r == map.end()) return typename Glyphs::mapped_type();
            c = r->second;
        }
        return typename Glyphs::mapped_type();
    }

    static bool isSpace(int code) { return code == 32 || code == 0x3000; }
    // The unified CJK ideographs, U+4E00 to U+9FFF.
    static bool isCJK(int code) { return (uint32_t(code) - 0x4E00u) >> 9 <= 40; }
    // A line may break at a space and before or after any ideograph.
    static bool isBreakChar(int code) { return isSpace(code) || isCJK(code); }

private:
    static std::unique_ptr<Charset> inst;
};

}  // namespace hxd
