/*
 * Implements a reference-counted UTF-16 string whose handle, rep_, points to one heap block
 * holding the counts, the cached hash and the text. Constructors and the slicing methods end in
 * alloc or fromUnits, which make a block with one reference that the new String takes over. Blocks
 * are treated as fixed once shared; append alone writes into an existing text, and only when no
 * other handle holds it. A null rep_ is a null string: view reads it as empty, length and the case
 * methods raise an error, and joining or adding writes it as "null". UTF-8 is converted at the
 * edges by the functions at the end.
 */
#include "rt/String.h"

#include <string>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rt/Error.h"

namespace rt {

String::Rep* String::alloc(size_t length) {
    // The limit keeps lengths and capacities within int32_t.
    if (length > 0x3FFFFFFF) throwError("String too long");
    // The closing zero needs no extra unit here: sizeof(Rep) already has room for one, as emptyRep
    // shows by writing data[0].
    auto* r = static_cast<Rep*>(std::malloc(sizeof(Rep) + length * sizeof(char16_t)));
    if (!r) throw std::bad_alloc();
    r->refs = 1;
    r->length = static_cast<int32_t>(length);
    // Zero means that the hash is not computed yet.
    r->hash = 0;
    r->capacity = static_cast<int32_t>(length);
    r->data[length] = 0;
    ++liveReps_;
    grew(int64_t(length));
    return r;
}

void String::unitsPassed() noexcept {
    void (*hook)() = unitsHook_;
    // The watch is cleared before the hook runs, so strings made inside the hook do not call it
    // again, and a new watch set by the hook stays in place.
    watchUnits(INT64_MAX, nullptr);
    if (hook) hook();
}

String::Rep* String::emptyRep() noexcept {
    // Never freed: its count starts high and only the main thread touches it.
    static Rep* e = [] {
        auto* r = static_cast<Rep*>(std::malloc(sizeof(Rep)));
        // The high count also keeps append from writing into this shared block, since it needs a
        // count of exactly 1.
        r->refs = 1 << 30;
        r->length = 0;
        r->hash = 0;
        r->capacity = 0;
        r->data[0] = 0;
        return r;
    }();
    return e;
}

void String::freeRep(Rep* r) noexcept {
    // The capacity is given back, not the length, because alloc and append report capacity to
    // grew. It must be read before the block is freed.
    unitsLeft_ += r->capacity;
    std::free(r);
    --liveReps_;
}

String String::fromUnits(const char16_t* units, size_t count) {
    // Empty text shares one block, and units is not read, so it may be null. Not every empty
    // string uses that block: adding two empty strings allocates a new one, so emptiness can't be
    // tested by comparing pointers.
    if (count == 0) {
        Rep* e = emptyRep();
        ++e->refs;
        return String(e);
    }
    Rep* r = alloc(count);
    std::memcpy(r->data, units, count * sizeof(char16_t));
    return String(r);
}

String::String(std::u16string_view units) : String(fromUnits(units.data(), units.size())) {}
String::String(const char16_t* units) : String(std::u16string_view(units)) {}
String::String(const std::string& utf8) : String(std::string_view(utf8)) {}

namespace {
bool isAscii(std::string_view s) noexcept {
    for (char c : s)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}
}  // namespace

// ASCII text, most names made from literals, is widened straight into the buffer: no
// intermediate UTF-16 copy.
String::String(std::string_view utf8) {
    if (!isAscii(utf8)) {
        *this = String(std::u16string_view(utf8ToUtf16(utf8)));
        return;
    }
    if (utf8.empty()) {
        rep_ = emptyRep();
        ++rep_->refs;
        return;
    }
    rep_ = alloc(utf8.size());
    for (size_t i = 0; i < utf8.size(); i++) rep_->data[i] = char16_t(uint8_t(utf8[i]));
}
String::String(const char* utf8) {
    if (utf8) *this = String(std::string_view(utf8));
}

String String::fromCharCode(int32_t code) {
    // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. Other values keep their
    // low 16 bits.
    if (code >= 0x10000 && code <= 0x10FFFF) {
        code -= 0x10000;
        char16_t pair[2] = {char16_t(0xD800 + (code >> 10)), char16_t(0xDC00 + (code & 0x3FF))};
        return fromUnits(pair, 2);
    }
    char16_t c = char16_t(code & 0xFFFF);
    return fromUnits(&c, 1);
}

String String::join(const std::vector<String>& parts, const String& sep) {
    std::u16string out;
    for (size_t i = 0; i < parts.size(); i++) {
        // A null separator adds nothing, unlike a null part, which is written out.
        if (i) out += sep.view();
        out += parts[i].isNull() ? std::u16string_view(u"null") : parts[i].view();
    }
    return String(std::u16string_view(out));
}

int String::length() const {
    if (!rep_) throwNullAccess();
    return rep_->length;
}

int String::charCodeAt(int i) const noexcept {
    if (!rep_ || i < 0 || i >= rep_->length) return -1;
    return rep_->data[i];
}

std::u16string_view String::view() const noexcept {
    if (!rep_) return {};
    return {rep_->data, size_t(rep_->length)};
}

std::string String::utf8() const { return utf16ToUtf8(view()); }

int String::indexOf(const String& sub, int start) const {
    auto v = view();
    if (start < 0) start = 0;
    // An empty sub is found even past the end, at the length: searching "abc" from 9 gives 3.
    if (size_t(start) > v.size()) return sub.empty() ? int(v.size()) : -1;
    size_t p = v.find(sub.view(), size_t(start));
    return p == std::u16string_view::npos ? -1 : int(p);
}

int String::lastIndexOf(const String& sub, int start) const {
    auto v = view();
    // start is the last place where a match may begin; a negative one searches the whole text.
    size_t from = start < 0 ? std::u16string_view::npos : size_t(start);
    size_t p = v.rfind(sub.view(), from);
    return p == std::u16string_view::npos ? -1 : int(p);
}

String String::substr(int pos, int len) const {
    int n = length();
    // A negative pos counts from the end: on "hello", substr(-3, 2) starts at 2 and gives "ll".
    // One that reaches before the start becomes 0.
    if (pos < 0) {
        pos += n;
        if (pos < 0) pos = 0;
    }
    if (pos > n) return String(u"");
    // A negative len takes everything up to the end.
    if (len < 0 || pos + len > n) len = n - pos;
    return fromUnits(rep_->data + pos, size_t(len));
}

String String::substring(int start, int end) const {
    int n = length();
    if (start < 0) start = 0;
    if (end < 0) end = 0;
    if (start > n) start = n;
    if (end > n) end = n;
    // Reversed bounds are swapped after clamping, so on "hello" both (1, 4) and (4, 1) give "ell".
    if (start > end) std::swap(start, end);
    return fromUnits(rep_->data + start, size_t(end - start));
}

std::vector<String> String::split(const String& delim) const {
    std::vector<String> out;
    auto v = view();
    auto d = delim.view();
    // An empty or null delimiter cuts between all units, which also separates surrogate pairs; an
    // empty text then gives no parts.
    if (d.empty()) {
        for (char16_t c : v) out.push_back(fromUnits(&c, 1));
        return out;
    }
    size_t pos = 0;
    while (true) {
        size_t p = v.find(d, pos);
        if (p == std::u16string_view::npos) {
            // The rest is added even when empty: "a,b," gives "a", "b" and "", and an empty text
            // gives one empty part.
            out.push_back(String(v.substr(pos)));
            break;
        }
        out.push_back(String(v.substr(pos, p - pos)));
        pos = p + d.size();
    }
    return out;
}

// substr stops at the end of the text, so a text shorter than s compares unequal.
bool String::startsWith(const String& s) const { return view().substr(0, s.view().size()) == s.view(); }

bool String::endsWith(const String& s) const {
    auto v = view();
    auto e = s.view();
    // The size test comes first because the unsigned subtraction would wrap for a longer suffix.
    return v.size() >= e.size() && v.substr(v.size() - e.size()) == e;
}

// Case mapping covers ASCII and Latin-1, which is what the game's texts need of it.
static char16_t upper(char16_t c) {
    // 0xF7 is the division sign, which lies among the letters but has no case.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 32);
    // The capital of 0xFF lies outside Latin-1, so the shift by 32 does not reach it.
    if (c == 0xFF) return 0x178;
    return c;
}
static char16_t lower(char16_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
    if (c == 0x178) return 0xFF;
    return c;
}

String String::toUpperCase() const {
    std::u16string s(view());
    if (!rep_) throwNullAccess();
    for (auto& c : s) c = upper(c);
    return String(std::u16string_view(s));
}

String String::toLowerCase() const {
    std::u16string s(view());
    if (!rep_) throwNullAccess();
    for (auto& c : s) c = lower(c);
    return String(std::u16string_view(s));
}

String String::replace(const String& from, const String& to) const {
    // Without this, split would cut between all units and join would put `to` in each gap.
    if (from.empty()) return *this;
    return join(split(from), to);
}

String String::operator+(const String& o) const {
    auto a = isNull() ? std::u16string_view(u"null") : view();
    auto b = o.isNull() ? std::u16string_view(u"null") : o.view();
    Rep* r = alloc(a.size() + b.size());
    if (!a.empty()) std::memcpy(r->data, a.data(), a.size() * 2);
    if (!b.empty()) std::memcpy(r->data + a.size(), b.data(), b.size() * 2);
    return String(r);
}

String& String::append(const String& o) {
    // Writing in place needs a block that no other handle sees. Appending a string to itself also
    // takes the copying path, since realloc could move the very text being read.
    if (isNull() || !rep_ || rep_->refs != 1 || o.rep_ == rep_) return *this = *this + o;
    auto b = o.isNull() ? std::u16string_view(u"null") : o.view();
    size_t n = size_t(rep_->length) + b.size();
    if (n > size_t(rep_->capacity)) {
        if (n > 0x3FFFFFFF) throwError("String too long");
        // Growing by half keeps repeated appends from copying each time: adding 1 unit to a full
        // block of 100 makes room for 166.
        size_t cap = std::min<size_t>(std::max(n, size_t(rep_->length) * 3 / 2 + 16), 0x3FFFFFFF);
        auto* r = static_cast<Rep*>(std::realloc(rep_, sizeof(Rep) + cap * sizeof(char16_t)));
        // The old block is still held by rep_ when realloc fails, so the string keeps its text.
        if (!r) throw std::bad_alloc();
        rep_ = r;
        // The difference is taken before the old capacity is overwritten.
        int64_t more = int64_t(cap) - rep_->capacity;
        rep_->capacity = int32_t(cap);
        grew(more);
    }
    if (!b.empty()) std::memcpy(rep_->data + rep_->length, b.data(), b.size() * 2);
    rep_->length = int32_t(n);
    rep_->data[n] = 0;
    // The cached hash belonged to the shorter text.
    rep_->hash = 0;
    return *this;
}

namespace {
// Whether the `bytes` bytes at a and b are the same, for a count between one word W and two: as
// two words from either end, which overlap when the text is shorter than both.
template <class W>
inline bool sameByEnds(const char* a, const char* b, size_t bytes) {
    W x0, y0, x1, y1;
    std::memcpy(&x0, a, sizeof(W));
    std::memcpy(&y0, b, sizeof(W));
    std::memcpy(&x1, a + bytes - sizeof(W), sizeof(W));
    std::memcpy(&y1, b + bytes - sizeof(W), sizeof(W));
    // For 6 bytes and a 4-byte word, the pairs cover bytes 0 to 3 and 2 to 5, so the middle is
    // compared twice but nothing is missed.
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}
}  // namespace

// Both strings must be non-null and of equal length: only this one's length is read, and neither
// pointer is tested.
bool String::sameUnits(const String& o) const noexcept {
    // Hashes can only prove a difference, and only when both are computed; equal ones still need
    // the comparison below.
    if (rep_->hash && o.rep_->hash && rep_->hash != o.rep_->hash) return false;
    size_t bytes = size_t(rep_->length) * 2;
    const char* a = reinterpret_cast<const char*>(rep_->data);
    const char* b = reinterpret_cast<const char*>(o.rep_->data);
    // The commonest (names, states, keys) up to 8 units, without the library's call.
    if (bytes >= 8 && bytes <= 16) return sameByEnds<uint64_t>(a, b, bytes);
    if (bytes >= 4 && bytes < 8) return sameByEnds<uint32_t>(a, b, bytes);
    return std::memcmp(a, b, bytes) == 0;
}

int String::compare(const String& o) const noexcept {
    if (rep_ == o.rep_) return 0;
    if (!rep_) return -1;
    if (!o.rep_) return 1;
    // Order goes by UTF-16 unit, so a surrogate pair sorts before a character from 0xE000 up.
    int c = view().compare(o.view());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

size_t String::hashSlow() const noexcept {
    if (!rep_) return 0;
    if (rep_->hash == 0) {
        uint32_t h = 2166136261u;
        for (int i = 0; i < rep_->length; i++) {
            h ^= rep_->data[i];
            h *= 16777619u;
        }
        // A result of 0 is stored as 1, because 0 would mean "not computed" and be worked out
        // again at each call.
        rep_->hash = h ? h : 1;
    }
    return rep_->hash;
}

// ---- UTF-8 <-> UTF-16 ----

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for the whole result: no sequence gives more units than it has bytes.
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    // Tests the bound before reading, so a sequence cut off at the end counts as malformed.
    auto cont = [&](size_t k) { return k < n && (uint8_t(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t c = uint8_t(s[i]);
        if (c < 0x80) {
            // ASCII runs, the common case, in one pass.
            size_t j = i + 1;
            while (j < n && uint8_t(s[j]) < 0x80) j++;
            size_t at = out.size();
            out.resize(at + (j - i));
            for (size_t k = i; k < j; k++) out[at + k - i] = char16_t(uint8_t(s[k]));
            i = j;
        } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
            out.push_back(char16_t(((c & 0x1F) << 6) | (uint8_t(s[i + 1]) & 0x3F)));
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
            // The bytes E2 82 AC give 0x2000, 0x80 and 0x2C, together 0x20AC. Surrogate values
            // pass unchanged, so a lone one written by utf16ToUtf8 can be read back.
            uint32_t cp = ((c & 0x0F) << 12) | ((uint8_t(s[i + 1]) & 0x3F) << 6) | (uint8_t(s[i + 2]) & 0x3F);
            if (cp < 0x800) cp = 0xFFFD;  // overlong
            out.push_back(char16_t(cp));
            i += 3;
        } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            uint32_t cp = ((c & 0x07) << 18) | ((uint8_t(s[i + 1]) & 0x3F) << 12) |
                          ((uint8_t(s[i + 2]) & 0x3F) << 6) | (uint8_t(s[i + 3]) & 0x3F);
            // Overlong forms and values past the Unicode range become one replacement character
            // for all four bytes.
            if (cp < 0x10000 || cp > 0x10FFFF) {
                out.push_back(0xFFFD);
            } else {
                cp -= 0x10000;
                out.push_back(char16_t(0xD800 + (cp >> 10)));
                out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            }
            i += 4;
        } else {
            // A stray or malformed byte is replaced alone, and reading resumes at the very next
            // byte.
            out.push_back(0xFFFD);
            i++;
        }
    }
    return out;
}

// Picks the shortest form by range: 0xE9 becomes C3 A9. Surrogates are not refused and take three
// bytes.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        uint32_t c = s[i];
        if (c < 0x80) {
            size_t j = i + 1;
            while (j < s.size() && s[j] < 0x80) j++;
            size_t at = out.size();
            out.resize(at + (j - i));
            for (size_t k = i; k < j; k++) out[at + k - i] = char(s[k]);
            // The loop's own i++ then lands on j, the first unit after the run.
            i = j - 1;
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Joins the pair again: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
            // The extra i++ skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace rt
