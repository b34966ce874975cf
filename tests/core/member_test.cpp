// The member table: one lookup per name, the accessor rule resolved at registration, and the
// dynamic get, set and call every seam uses.
#include <gtest/gtest.h>

#include "core/fixtures.h"
#include "failure.h"
#include "rt/Reflect.h"

namespace {

using namespace rt;

TEST(MemberTable, FlattensBasesAndResolvesAccessors) {
    const ClassInfo& d = test::Derived::staticClass();
    // Inherited members are in the derived class's own table.
    const ClassInfo::Member* twice = d.member("twice");
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->getter && twice->setter);
    EXPECT_FALSE(twice->field || twice->method);
    const ClassInfo::Member* getter = d.member("get_twice");
    ASSERT_TRUE(getter);
    EXPECT_EQ(getter->method, twice->getter);  // a property's getter is also a method by that name
    ASSERT_TRUE(d.member("count") && d.member("count")->field);
    EXPECT_EQ(d.findField("count"), test::Base::staticClass().findField("count"));
    EXPECT_EQ(d.member("missing"), nullptr);
    EXPECT_EQ(d.member("get_"), nullptr);  // no property named ""
}

TEST(MemberTable, LaterRegistrationIsSeen) {
    ClassInfo& u = test::Unrelated::staticClass();
    EXPECT_EQ(u.member("late"), nullptr);
    u.addMethod({String("get_late"), [](Object*, std::span<const Value>) { return Value(42); }});
    ASSERT_TRUE(u.member("late"));
    auto o = create<test::Unrelated>();
    EXPECT_EQ(rt::get(Value(o), "late").toInt(), 42);
}

TEST(MemberTable, GetSetAndCall) {
    auto o = create<test::Derived>(3);
    Value v(o);
    // Reads: getter, field, bound method; a missing member reads as null.
    EXPECT_EQ(rt::get(v, "twice").toInt(), 6);
    EXPECT_EQ(rt::get(v, "count").toInt(), 3);
    EXPECT_EQ(rt::get(v, "add").type(), Type::Function);
    EXPECT_TRUE(rt::get(v, "missing").isNull());
    // Writes: setter (its result comes back), field (the value comes back), missing member.
    Value result(1);
    EXPECT_TRUE(rt::set(v, "twice", Value(10), &result));
    EXPECT_EQ(o->count, 5);
    EXPECT_TRUE(result.isNull());  // set_twice returns nothing
    EXPECT_TRUE(rt::set(v, "ratio", Value(2), &result));
    EXPECT_EQ(result.toInt(), 2);
    EXPECT_FALSE(rt::set(v, "missing", Value(1)));
    // Calls: a method, nothing for a missing member or a null field, a failure for a field that
    // holds no function.
    Value out;
    Value args[] = {Value(1), Value(2.5)};
    ASSERT_TRUE(rt::call(v, "add", args, out));
    EXPECT_EQ(out.toInt(), 8);
    EXPECT_FALSE(rt::call(v, "missing", {}, out));
    EXPECT_FALSE(rt::call(v, "next", {}, out));
    EXPECT_EQ(test::failure([&] { rt::call(v, "count", {}, out); }), "Invalid function 5");
    // Anonymous objects and null.
    Ref<Anon> a(new Anon());
    EXPECT_TRUE(rt::set(Value(a), "k", Value(7)));
    EXPECT_EQ(rt::get(Value(a), "k").toInt(), 7);
    EXPECT_THROW(rt::get(Value(), "k"), Error);
}

}  // namespace
