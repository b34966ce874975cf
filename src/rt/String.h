// Immutable, shared, nullable text of 16-bit code units: the one string type of the system.
// UTF-8 is only used at the boundaries (files, libraries, the console).
#pragma once

#include <cstdint>
#include <iosfwd>  // declares std::string, std::u16string; their definitions (<string>) are not needed here
#include <string_view>
#include <vector>

namespace rt {

class String {
public:
    // The default string is null, which differs from the empty string.
    String() noexcept = default;
    String(std::nullptr_t) noexcept {}
    String(const char* utf8);
    String(std::string_view utf8);
    String(const std::string& utf8);
    String(const char16_t* units);
    String(std::u16string_view units);
    String(const String& o) noexcept : rep_(o.rep_) { retain(); }
    String(String&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
    // Inline, as strings are assigned everywhere; the buffer given up is released last.
    String& operator=(const String& o) noexcept {
        Rep* old = rep_;
        rep_ = o.rep_;
        retain();
        if (old && --old->refs == 0) freeRep(old);
        return *this;
    }
    String& operator=(String&& o) noexcept {
        if (this != &o) {
            Rep* old = rep_;
            rep_ = o.rep_;
            o.rep_ = nullptr;
            if (old && --old->refs == 0) freeRep(old);
        }
        return *this;
    }
    ~String() { release(); }

    static String fromUtf8(std::string_view utf8) { return String(utf8); }
    static String fromUnits(const char16_t* units, size_t count);
    // One character; codes above 0xFFFF become a surrogate pair.
    static String fromCharCode(int32_t code);
    static String join(const std::vector<String>& parts, const String& sep);

    bool isNull() const noexcept { return rep_ == nullptr; }
    // The same text buffer (shared names), which equal texts need not be.
    bool sameBuffer(const String& o) const noexcept { return rep_ == o.rep_; }
    // Length in code units; a null string raises the null-access error.
    int length() const;
    bool empty() const noexcept { return rep_ == nullptr || rep_->length == 0; }
    // Unchecked unit access (callers check the index).
    char16_t operator[](int i) const noexcept { return rep_->data[i]; }
    // The unit at i, or -1 outside the string.
    int charCodeAt(int i) const noexcept;
    std::u16string_view view() const noexcept;
    const char16_t* data() const noexcept { return rep_ ? rep_->data : u""; }
    std::string utf8() const;

    int indexOf(const String& sub, int start = 0) const;
    int lastIndexOf(const String& sub, int start = -1) const;
    // Negative pos counts from the end; len < 0 means "to the end".
    String substr(int pos, int len = -1) const;
    // Units from start to end (exclusive); the bounds are clamped and swapped when reversed.
    String substring(int start, int end = 0x7FFFFFFF) const;
    std::vector<String> split(const String& delim) const;
    bool startsWith(const String& s) const;
    bool endsWith(const String& s) const;
    String toUpperCase() const;
    String toLowerCase() const;
    String replace(const String& from, const String& to) const;

    String operator+(const String& o) const;
    // Appends in place when this is the only owner of its text (with room to grow by half again);
    // otherwise makes a new text, as + does.
    String& append(const String& o);
    String& operator+=(const String& o) { return append(o); }
    friend String operator+(const char* a, const String& b) { return String(a) + b; }

    // Equality by content; a null string equals only a null string.
    bool operator==(const String& o) const noexcept {
        if (rep_ == o.rep_) return true;
        if (!rep_ || !o.rep_ || rep_->length != o.rep_->length) return false;
        return sameUnits(o);
    }
    bool operator==(const char* utf8) const { return *this == String(utf8); }
    // Order by code units, a prefix first; null sorts before everything.
    int compare(const String& o) const noexcept;
    bool operator<(const String& o) const noexcept { return compare(o) < 0; }
    // (Computed once per buffer, then kept in it.)
    size_t hash() const noexcept { return rep_ && rep_->hash ? rep_->hash : hashSlow(); }

    // Live string buffers, for leak tests.
    static long liveBuffers() noexcept { return liveReps_; }
    // The 16-bit units those buffers hold room for: the program's text in memory.
    static int64_t liveUnits() noexcept { return unitsWatched_ - unitsLeft_; }
    // Calls `hook` once, as soon as liveUnits grows past `units` (INT64_MAX and no hook: nothing
    // watched), replacing what was watched before; the hook must not throw. A bound on the text is
    // checked so where text grows rather than wherever it matters: the allocator keeps one count,
    // of the units left before the watched one.
    static void watchUnits(int64_t units, void (*hook)()) noexcept {
        int64_t live = liveUnits();
        unitsWatched_ = units;
        unitsLeft_ = units - live;
        unitsHook_ = hook;
    }

private:
    struct Rep {
        int32_t refs;
        int32_t length;
        mutable uint32_t hash;  // 0: not computed yet
        int32_t capacity;       // units that fit in data before the terminating 0
        char16_t data[1];
    };
    static Rep* alloc(size_t length);
    // The text in memory grew by `n` units.
    static void grew(int64_t n) noexcept {
        if ((unitsLeft_ -= n) < 0) [[unlikely]] unitsPassed();
    }
    static void unitsPassed() noexcept;
    bool sameUnits(const String& o) const noexcept;
    static Rep* emptyRep() noexcept;
    void retain() noexcept { if (rep_) ++rep_->refs; }
    // Inline, as strings are copied and dropped everywhere; the last owner frees out of line.
    void release() noexcept {
        if (rep_ && --rep_->refs == 0) freeRep(rep_);
        rep_ = nullptr;
    }
    static void freeRep(Rep* r) noexcept;
    size_t hashSlow() const noexcept;
    explicit String(Rep* r) noexcept : rep_(r) {}

    Rep* rep_ = nullptr;
    static inline long liveReps_ = 0;
    static inline int64_t unitsLeft_ = INT64_MAX;  // the watched count less the units in memory
    static inline int64_t unitsWatched_ = INT64_MAX;
    static inline void (*unitsHook_)() = nullptr;
};

// UTF-8 to UTF-16: invalid bytes become U+FFFD; a 3-byte encoded surrogate is kept as that unit,
// so that every String survives a round trip through utf8().
std::u16string utf8ToUtf16(std::string_view s);
// UTF-16 to UTF-8: pairs become 4-byte sequences; a lone surrogate is written as its 3-byte form.
std::string utf16ToUtf8(std::u16string_view s);
// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace rt

template <>
struct std::hash<rt::String> {
    size_t operator()(const rt::String& s) const noexcept { return s.hash(); }
};
