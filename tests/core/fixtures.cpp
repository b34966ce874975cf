#include "fixtures.h"
#include "rt/Reflect.h"

QV_REFLECT_INTERFACE(test::Drawable, "test.Drawable");

QV_REFLECT(test::Base, "test.Base") {
    b.constructor<int>();
    b.field("count", &test::Base::count);
    b.field("ratio", &test::Base::ratio);
    b.field("name", &test::Base::name);
    b.field("next", &test::Base::next);
    b.method("add", &test::Base::add);
    b.property("twice", &test::Base::get_twice, &test::Base::set_twice);
    b.staticMethod("half", &test::Base::half);
    b.staticField("SRC", &test::Base::SRC);
}

QV_REFLECT(test::Derived, "test.Derived") {
    b.constructor<int>();
    b.implements<test::Drawable>();
}

QV_REFLECT(test::Unrelated, "test.Unrelated") {
    b.constructor<double, double>();
}

QV_ENUM_IMPL(test::Blend, "test.Blend", Normal, Add, KillAlpha, AlphaBlend);

namespace test {
rt::EnumInfo& kindEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord("test.Kind", {{"EHero", 0}, {"EMob", 1}, {"EPair", 2}, {"ENull", 0}});
    return *e;
}
rt::EnumInfo& allParamsEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord("test.Params", {{"A", 1}, {"B", 2}});
    return *e;
}
static const rt::detail::Registrar registerEnums{[] {
    kindEnum();
    allParamsEnum();
}};
}  // namespace test
