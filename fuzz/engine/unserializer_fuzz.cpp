// Fuzz target of the tagged text reader. Any input must end as a value or an rt::Error; a value
// must write, read back and write again to the same text, and nothing read may stay alive after.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "rt/rt.h"
#include "rt/Reflect.h"

namespace fuzz {

// A small record and enumerations, so that class and enumeration items reach the reader's paths.
class Rec : public rt::Object {
    QV_CLASS(Rec, rt::Object)
public:
    int n = 0;
    double f = 0;
    bool b = false;
    rt::String s;
    rt::Value any;
    rt::Ref<Rec> next;
    rt::Ref<rt::Array> list;
};

enum class Mode { Off, On, Auto };

rt::EnumInfo& shapeEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord("fuzz.Shape", {{"Dot", 0}, {"Circle", 1}, {"Rect", 2}});
    return *e;
}
const rt::detail::Registrar shapeReg{[] { (void)shapeEnum(); }};

}  // namespace fuzz

QV_ENUM(fuzz::Mode)
QV_ENUM_IMPL(fuzz::Mode, "fuzz.Mode", Off, On, Auto);

QV_REFLECT(fuzz::Rec, "fuzz.Rec") {
    using R = fuzz::Rec;
    b.constructor<>();
    b.field("n", &R::n);
    b.field("f", &R::f);
    b.field("b", &R::b);
    b.field("s", &R::s);
    b.field("any", &R::any);
    b.field("next", &R::next);
    b.field("list", &R::list);
}

namespace {

rt::Ref<Unserializer::Resolver>& allowed() {
    static rt::Ref<Unserializer::Resolver> r = [] {
        rt::Registry::registerAll();
        auto a = rt::create<Unserializer::AllowList>();
        a->allow<fuzz::Rec>().allow<fuzz::Mode>().allow(fuzz::shapeEnum());
        // Made before the first count of live objects, as the reader would make it on first use.
        Unserializer::run(rt::String("n"));
        return rt::Ref<Unserializer::Resolver>(a);
    }();
    return r;
}

[[noreturn]] void finding(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& resolver = allowed();
    long before = rt::Object::liveObjects();
    {
        rt::String text(std::string_view(reinterpret_cast<const char*>(data), size));
        rt::Value v;
        try {
            v = Unserializer::run(text, resolver);
        } catch (const rt::Error&) {
        }
        if (!v.isNull()) {
            std::string first, second;
            try {
                first = Serializer::run(v).utf8();
                second = Serializer::run(Unserializer::run(rt::String(first), resolver)).utf8();
            } catch (const rt::Error& e) {
                finding("a value read could not be written and read again", first, e.message().utf8());
            }
            if (first != second) finding("written twice, the texts differ", first, second);
        }
    }
    if (rt::Object::liveObjects() != before) finding("objects left alive", "", "");
    return 0;
}
