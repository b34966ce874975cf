// Reads the tagged text that Serializer writes. The texts come from files that a user or another
// device can change (save slots, settings, cloud entries, presets), so a reader creates only the
// classes and enumerations its caller allows and bounds nesting and sizes: any bad text ends in an
// rt::Error, which callers turn into their default record.
#pragma once

#include <unordered_map>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Class.h"

class Unserializer : public rt::Object {
    QV_CLASS(Unserializer, rt::Object)
public:
    // Finds the classes and enumerations a text names; null refuses the name.
    class Resolver : public rt::Object {
    public:
        virtual rt::ClassInfo* resolveClass(const rt::String& name) const = 0;
        virtual rt::EnumInfo* resolveEnum(const rt::String& name) const = 0;
    };

    // Resolves only the records it was given: what a reader of outside files passes.
    class AllowList : public Resolver {
    public:
        rt::ClassInfo* resolveClass(const rt::String& name) const override;
        rt::EnumInfo* resolveEnum(const rt::String& name) const override;
        AllowList& allow(rt::ClassInfo& c);
        AllowList& allow(rt::EnumInfo& e);
        // A registered class (QV_CLASS) or linked enumeration (QV_ENUM).
        template <class T>
        AllowList& allow() {
            if constexpr (std::is_enum_v<T>) {
                return allow(rt::EnumLink<T>::info());
            } else {
                return allow(T::staticClass());
            }
        }

    private:
        std::unordered_map<rt::String, rt::ClassInfo*> classes_;
        std::unordered_map<rt::String, rt::EnumInfo*> enums_;
    };

    // Bounds that keep a hostile text from exhausting the stack or memory.
    struct Limits {
        int maxDepth = 1000;            // items nested inside each other
        int64_t maxNulls = 1 << 20;     // null elements made by `u` runs in one text
    };

    // Used when no resolver is given: it allows no class and no enumeration, so that a caller
    // must name what an outside text may create. Plain data (numbers, strings, arrays, maps,
    // anonymous objects, dates, bytes) needs no resolver.
    static rt::Ref<Resolver> DEFAULT_RESOLVER;
    static rt::String BASE64;
    // Character code to 6-bit value of the bytes alphabet; built on first use by initCodes.
    static std::vector<int> CODES;

    // Every registered class and enumeration: only for texts that the program itself carries
    // (the stored shader descriptions), never for files.
    static rt::Ref<Resolver> registryResolver();

    rt::String buf;
    int pos = 0;
    int length = 0;
    std::vector<rt::Value> cache;    // objects read so far: targets of `r`
    std::vector<rt::String> scache;  // strings read with `y`: targets of `R`
    Limits limits;
    // Lets `r` name an object still being read (a structure's field pointing back to it). Only for
    // the program's own texts, whose reader must break the cycles it gets; see clearCache.
    bool allowOpenReferences = false;

    void construct(const rt::String& text);

    // The value of a text; the second form names what the text may create.
    static rt::Value run(const rt::String& text);
    static rt::Value run(const rt::String& text, const rt::Ref<Resolver>& resolver);

    // Null stands for DEFAULT_RESOLVER.
    void setResolver(const rt::Ref<Resolver>& r);
    const rt::Ref<Resolver>& getResolver() const { return resolver_; }

    // Reads one item at pos.
    rt::Value unserialize();
    // An optional "-" and decimal digits, wrapping at 32 bits; no digits give 0.
    int readDigits();
    // The characters "+" to "9", "e" and "E", read as the longest leading number (NaN if none).
    double readFloat();
    // (name, value) pairs up to `g`, set on o by name.
    void unserializeObject(const rt::Value& o);
    // ":", a parameter count and the parameters of constructor ctor of e.
    rt::Value unserializeEnum(rt::EnumInfo* e, const rt::String& ctor);
    static void initCodes();
    // Empties every object read so far (fields, elements, arguments), so that a graph read with
    // allowOpenReferences frees once its reader has taken what it needs.
    void clearCache();

private:
    int at(int p) const noexcept { return p >= 0 && p < length ? int(buf[p]) : -1; }
    rt::String decodeString(int start, int len) const;
    rt::Ref<rt::Bytes> decodeBytes(int start, int len) const;
    // A name item read as text (class, enumeration or constructor name).
    rt::String readName();
    // Appends an object to the cache before its contents are read; done() marks it complete.
    size_t remember(const rt::Value& v);
    void done(size_t index) { complete_[index] = 1; }
    // A new T in the cache, filled by fill(T&), then marked complete.
    template <class T, class F>
    rt::Value readContainer(F fill) {
        auto o = rt::create<T>();
        rt::Value v(o);
        size_t index = remember(v);
        fill(*o);
        done(index);
        return v;
    }
    // The resolver's record, or the failure "Class not found " / "Enum not found " + name.
    rt::ClassInfo* needClass(const rt::String& name) const;
    rt::EnumInfo* needEnum(const rt::String& name) const;
    rt::Value readInstance(bool custom);
    rt::Value readEnum(bool byIndex);

    rt::Ref<Resolver> resolver_;
    std::vector<uint8_t> complete_;  // per cache entry: its contents have all been read
    int depth_ = 0;
    int64_t nulls_ = 0;
};
