// The member table: one lookup per name, the accessor rule resolved at registration, and the
// dynamic get, set and call every seam uses.
#include <gtest/gtest.h>

#include "core/fixtures.h"
#include "failure.h"
#include "rt/Bytes.h"
#include "rt/Map.h"
#include "rt/Members.h"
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
    u.addMethod({String("get_late"), [](Object*, std::span<const Value>) { return Value(42); }, {}});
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

// Arrays, strings, maps and bytes answer through the same member lookup as classes, for any caller.
TEST(MemberTable, ValueKindsHaveMemberRecords) {
    Value arr(Array::of({Value(1), Value(2)}));
    Value str(String("abc"));
    Value map(Ref<StringMap>(new StringMap()));
    Value buf(Bytes::of({1, 2, 3, 4}));
    auto call = [](const Value& o, const char* name, std::vector<Value> args) {
        Value out;
        if (!rt::call(o, String(name), args, out)) return std::string("(no member)");
        return out.toString().utf8();
    };
    struct Row {
        Value o;
        const char* name;
        std::vector<Value> args;
        const char* result;
    };
    for (const Row& r : std::vector<Row>{
             {arr, "push", {Value(3)}, "3"},
             {arr, "join", {Value(String("-"))}, "1-2-3"},
             {arr, "slice", {Value(-2)}, "[2,3]"},
             {str, "toUpperCase", {}, "ABC"},
             {str, "charCodeAt", {Value(1)}, "98"},
             {str, "split", {Value(String("b"))}, "[a,c]"},
             {map, "set", {Value(String("k")), Value(5)}, "null"},
             {map, "exists", {Value(String("k"))}, "true"},
             {map, "get", {Value(7)}, "null"},
             {buf, "getInt32", {Value(0)}, "67305985"},
             {buf, "set", {Value(1), Value(9)}, "null"},
             {buf, "getUInt16", {Value(0)}, "2305"},
             {arr, "missing", {}, "(no member)"},
             {str, "push", {}, "(no member)"},
         })
        EXPECT_EQ(call(r.o, r.name, r.args), r.result) << r.name;
    // "length" is a property; methods read as values are bound to their receiver, strings included.
    EXPECT_EQ(rt::get(arr, "length").toInt(), 3);
    EXPECT_EQ(rt::get(str, "length").toInt(), 3);
    EXPECT_EQ(rt::get(buf, "length").toInt(), 4);
    Ref<Function> upper = rt::getMethod(str, "toUpperCase");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->call({}).toString().utf8(), "ABC");
    EXPECT_TRUE(rt::get(map, "keys").type() == Type::Function);
    EXPECT_FALSE(rt::set(arr, "length", Value(0)));  // no setter
    EXPECT_EQ(test::failure([&] { call(buf, "set", {Value(9), Value(1)}); }), "OutsideBounds");
    EXPECT_EQ(kindClass(Type::Array), Registry::builtin("Array"));
    EXPECT_EQ(kindClass(Type::Int), nullptr);
}
