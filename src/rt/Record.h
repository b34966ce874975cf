// Plain records: a struct's fields declared once, and used both to write the struct as an
// anonymous record (fields in the declared order) and to read it back by strict rules: null reads
// as the field's empty value, a value of another kind (or an int out of range) is a failure.
// Save files use them for the sub-records of the progress record.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Number.h"

namespace rt {

// Called with the failing field's name ("level.attack"); never returns.
using ReadFail = void (*)(const String& what);

// How one C++ type is stored and strictly read back; specialised below and by RecordOf.
template <class T, class = void>
struct Stored;

// A struct T that declares its record specialises RecordOf<T> with `static const Record<T>& get()`.
template <class T>
struct RecordOf {};
template <class T>
concept HasRecord = requires { RecordOf<T>::get(); };

template <class T>
class Record {
public:
    // The name prefixes the field names in failure texts; an empty name leaves them bare.
    explicit Record(const char* name) : name_(name) {}

    template <class F>
    Record& field(const char* name, F T::*m) {
        String what = qualified(name);
        fields_.push_back({String(name), what, [m](const T& x) { return Stored<F>::to(x.*m); },
                           [m, what](T& x, const Value& v, ReadFail fail) { x.*m = Stored<F>::from(v, what, fail); }});
        return *this;
    }
    // A map field whose values must each read as V.
    template <class V, class M>
    Record& mapField(const char* name, Ref<M> T::*m) {
        String what = qualified(name);
        fields_.push_back({String(name), what, [m](const T& x) { return Value(x.*m); },
                           [m, what](T& x, const Value& v, ReadFail fail) {
                               Ref<M> r = Stored<Ref<M>>::from(v, what, fail);
                               if (r) r->map.forEach([&](const auto&, const Value& e) { Stored<V>::from(e, what, fail); });
                               x.*m = r;
                           }});
        return *this;
    }

    struct Field {
        String name;
        String what;
        std::function<Value(const T&)> write;
        std::function<void(T&, const Value&, ReadFail)> read;
    };
    const std::vector<Field>& fields() const noexcept { return fields_; }
    const String& name() const noexcept { return name_; }

    // The struct as an anonymous record.
    Value write(const T& x) const {
        Ref<Anon> a(new Anon());
        for (auto& f : fields_) a->set(f.name, f.write(x));
        return Value(a);
    }
    // Reads every declared field from an anonymous record; anything else (null too) fails.
    void read(const Value& v, T& out, ReadFail fail) const {
        auto a = v.as<Anon>();
        if (!a) fail(name_);
        for (auto& f : fields_) f.read(out, a->get(f.name), fail);
    }

private:
    String qualified(const char* field) const { return name_.empty() ? String(field) : name_ + String(".") + String(field); }
    String name_;
    std::vector<Field> fields_;
};

template <>
struct Stored<int32_t> {
    static Value to(int32_t x) { return Value(x); }
    static int32_t from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return 0;
        if (!isWholeInt(v)) fail(what);
        return int32_t(v.asNumber());
    }
};
template <>
struct Stored<double> {
    static Value to(double x) { return Value(x); }
    static double from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return 0;
        if (!v.isNumber()) fail(what);
        return v.asNumber();
    }
};
template <>
struct Stored<bool> {
    static Value to(bool x) { return Value(x); }
    static bool from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return false;
        if (!v.isBool()) fail(what);
        return v.asBool();
    }
};
template <>
struct Stored<String> {
    static Value to(const String& x) { return Value(x); }
    static String from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return String();
        if (!v.isString()) fail(what);
        return v.asString();
    }
};
// A shared object of the runtime's kinds (maps, arrays): null stays null.
template <class T>
struct Stored<Ref<T>, std::enable_if_t<!HasRecord<T>>> {
    static Value to(const Ref<T>& x) { return Value(x); }
    static Ref<T> from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return nullptr;
        Ref<T> r = v.as<T>();
        if (!r) fail(what);
        return r;
    }
};
// A shared object with a declared record: written as its record (null as null); must be present.
template <class T>
struct Stored<Ref<T>, std::enable_if_t<HasRecord<T>>> {
    static Value to(const Ref<T>& x) { return x ? RecordOf<T>::get().write(*x) : Value(); }
    static Ref<T> from(const Value& v, const String& what, ReadFail fail) {
        Ref<T> r(new T());
        RecordOf<T>::get().read(v, *r, fail);
        return r;
    }
};
// A plain struct with a declared record: must be present.
template <class T>
struct Stored<T, std::enable_if_t<HasRecord<T>>> {
    static Value to(const T& x) { return RecordOf<T>::get().write(x); }
    static T from(const Value& v, const String& what, ReadFail fail) {
        T x{};
        RecordOf<T>::get().read(v, x, fail);
        return x;
    }
};
// Absent (null) or the value.
template <class T>
struct Stored<std::optional<T>> {
    static Value to(const std::optional<T>& x) { return x ? Stored<T>::to(*x) : Value(); }
    static std::optional<T> from(const Value& v, const String& what, ReadFail fail) {
        if (v.isNull()) return std::nullopt;
        return Stored<T>::from(v, what, fail);
    }
};
// An array; null reads as empty.
template <class T>
struct Stored<std::vector<T>> {
    static Value to(const std::vector<T>& xs) {
        Ref<Array> a(new Array());
        a->items.reserve(xs.size());
        for (auto& x : xs) a->items.push_back(Stored<T>::to(x));
        return Value(a);
    }
    static std::vector<T> from(const Value& v, const String& what, ReadFail fail) {
        std::vector<T> out;
        auto a = Stored<Ref<Array>>::from(v, what, fail);
        if (a)
            for (auto& x : a->items) out.push_back(Stored<T>::from(x, what, fail));
        return out;
    }
};

// Declares a class's instance fields from its record, so that reflection (and with it the tagged
// text serialization) writes and reads them by the record's strict rules. The record lives for
// the whole run.
template <class T>
void addFields(ClassInfo& c, const Record<T>& r, ReadFail fail) {
    for (auto& f : r.fields())
        c.addField({f.name, [&f](Object* o) { return f.write(*static_cast<T*>(o)); },
                    [&f, fail](Object* o, const Value& v) { f.read(*static_cast<T*>(o), v, fail); }});
}

}  // namespace rt
