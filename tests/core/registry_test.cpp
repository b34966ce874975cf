// Class registration and reflection: lookups by name, creation, enumerations, type tests,
// static initialisers.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "failure.h"
#include "rt/StaticInit.h"

namespace registry_test {

using namespace rt;

namespace {

// Filled by the three blocks below and compared as a whole list by the StaticInit test, so another
// push from anywhere would break that test.
std::vector<std::string> initLog;
// Game stands before State here, the reverse of startupOrder(). With matching orders the test
// could not tell the fixed order from the order of registration.
QV_STATIC_INIT("Game") { initLog.push_back("Game"); }
QV_STATIC_INIT("State") { initLog.push_back("State"); }
QV_STATIC_INIT("hxd.System") { initLog.push_back("hxd.System"); }

using test::failure;

TEST(Registry, LookupsByName) {
    struct Row {
        const char* name;
        bool isClass;
        bool isEnum;
    };
    const Row rows[] = {
        {"test.Base", true, false},   {"test.Derived", true, false}, {"test.Drawable", true, false},
        {"test.Blend", false, true},  {"test.Kind", false, true},    {"test.Missing", false, false},
        {"Int", true, false},         {"Float", true, false},        {"Bool", true, false},
        {"Dynamic", true, false},     {"Array", true, false},
    };
    // Both lookups are asked for each name, so a class must not turn up as an enumeration or the
    // reverse. An unknown name gives null from both and does not throw.
    for (auto& r : rows) {
        EXPECT_EQ(resolveClass(String(r.name)) != nullptr, r.isClass) << r.name;
        EXPECT_EQ(resolveEnum(String(r.name)) != nullptr, r.isEnum) << r.name;
    }
    ClassInfo* d = resolveClass("test.Derived");
    EXPECT_EQ(d->name(), String("test.Derived"));
    EXPECT_EQ(getSuperClass(d), &test::Base::staticClass());
    // Base derives from rt::Object in C++, yet reflection reports no superclass for it: code
    // walking up the chain ends at Base.
    EXPECT_EQ(getSuperClass(&test::Base::staticClass()), nullptr);
}

TEST(Registry, CreationRunsTheConstructorBodyOrNot) {
    Value args[] = {Value(7)};
    // Derived has no construct of its own, so the 7 goes to Base::construct, which stores it in
    // count, sets name to "base" and then calls hook().
    auto made = createInstance(resolveClass("test.Derived"), args).cast<test::Derived>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->count, 7);
    EXPECT_EQ(made->name, String("base"));
    // The base constructor's virtual call reached the derived override.
    EXPECT_TRUE(made->derivedHook);
    // Derived::hook does not call the base version, so the base counter stays at 0.
    EXPECT_EQ(made->hookCalls, 0);
    EXPECT_EQ(getClass(Value(made)), &test::Derived::staticClass());

    // An empty instance skips construct, so the fields keep their in-class initialisers: count is
    // 0, ratio is 0 and not 0.5, and name is null and not "base".
    auto empty = createEmptyInstance(resolveClass("test.Derived")).cast<test::Derived>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(empty->ratio, 0.0);
    EXPECT_TRUE(empty->name.isNull());
    EXPECT_FALSE(empty->derivedHook);

    // Missing arguments take the constructor's own defaults.
    ClassInfo* u = resolveClass("test.Unrelated");
    // The field w starts at 0 and construct defaults it to 1, so reading 1 shows that construct
    // ran even with no arguments.
    EXPECT_EQ(createInstance(u, {}).cast<test::Unrelated>()->w, 1.0);
    Value two[] = {Value(2), Value(3)};
    EXPECT_EQ(createInstance(u, two).cast<test::Unrelated>()->w, 3.0);
    // One argument fills x and leaves w to its default.
    Value one[] = {Value(5)};
    EXPECT_EQ(createInstance(u, one).cast<test::Unrelated>()->x, 5.0);
    EXPECT_EQ(createInstance(u, one).cast<test::Unrelated>()->w, 1.0);

    // Ints and floats are interchangeable as constructor arguments.
    Value fargs[] = {Value(3.9)};
    // The parameter is an int, so 3.9 is truncated to 3.
    EXPECT_EQ(createInstance(&test::Base::staticClass(), fargs).cast<test::Base>()->count, 3);
}

TEST(Registry, Enumerations) {
    EnumInfo* blend = resolveEnum("test.Blend");
    std::vector<std::string> names;
    // The names come back in order of declaration, which also fixes the indexes used below.
    for (auto& v : allEnums(blend)) names.push_back(v->toString().utf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Add", "KillAlpha", "AlphaBlend"}));
    // With parameters on all constructors there is no ready-made value to list, so the result is
    // empty.
    EXPECT_TRUE(allEnums(&test::allParamsEnum()).empty());

    // Shared constants: one value per constructor, compared by identity, carrying its index.
    Value a = createEnum(blend, "KillAlpha");
    // Indexes count from 0: Normal is 0, Add is 1 and KillAlpha is 2.
    Value b = createEnumIndex(blend, 2);
    EXPECT_EQ(a.object(), b.object());
    EXPECT_EQ(a.as<EnumValue>()->index, 2);
    // Converting the C++ enumerator yields the same shared object, so values from native code and
    // values looked up by name compare equal by identity.
    EXPECT_EQ(toValue(test::Blend::KillAlpha).object(), a.object());
    EXPECT_EQ(fromValue<test::Blend>(a), test::Blend::KillAlpha);

    EnumInfo* kind = &test::kindEnum();
    // This single argument is reused in the failure rows below, where EPair wants two arguments
    // and EHero none.
    Value p[] = {Value("bat")};
    Value mob = createEnum(kind, "EMob", p);
    EXPECT_EQ(mob.toString(), String("EMob(bat)"));
    Value pp[] = {Value(1), Value(2.5)};
    EXPECT_EQ(createEnum(kind, "EPair", pp).toString(), String("EPair(1,2.5)"));
    EXPECT_FALSE(mob.equals(createEnum(kind, "EMob", p)));  // built values equal only themselves
    EXPECT_EQ(getEnumConstructs(kind), (std::vector<String>{"EHero", "EMob", "EPair", "ENull"}));

    struct Row {
        std::function<void()> f;
        const char* text;
    };
    // Leaving out the arguments altogether has its own message, distinct from passing the wrong
    // number. Whole texts are compared, so rewording an error means changing its row here.
    const Row rows[] = {
        {[&] { createEnum(kind, "EBoss"); }, "Unknown enum constructor test.Kind.EBoss"},
        {[&] { createEnumIndex(kind, 9); }, "Invalid enum index test.Kind.9"},
        {[&] { createEnum(kind, "EMob"); }, "Constructor test.Kind.EMob takes parameters"},
        {[&] { createEnum(kind, "EPair", p); }, "Constructor test.Kind.EPair does not takes 1 parameters"},
        {[&] { createEnum(kind, "EHero", p); }, "Constructor test.Kind.EHero does not takes 1 parameters"},
    };
    for (auto& r : rows) EXPECT_EQ(failure(r.f), r.text);
}

TEST(Registry, TypeTest) {
    auto d = create<test::Derived>(1);
    auto base = create<test::Base>(1);
    auto other = create<test::Unrelated>();
    ClassInfo* drawable = &test::Drawable::staticClass();
    // Drawable is an interface beside the superclass chain: Derived passes the test through it,
    // while a plain Base does not.
    EXPECT_TRUE(isOfType(Value(d), drawable));
    EXPECT_TRUE(isOfType(Value(d), &test::Base::staticClass()));
    EXPECT_FALSE(isOfType(Value(base), drawable));
    EXPECT_FALSE(isOfType(Value(base), &test::Derived::staticClass()));
    EXPECT_FALSE(isOfType(Value(other), &test::Base::staticClass()));
    EXPECT_FALSE(isOfType(Value(), &test::Base::staticClass()));
    EXPECT_TRUE(isOfType(Value(3), resolveClass("Int")));
    // An int passes as a Float too, but a string of digits is neither parsed nor accepted as an
    // Int.
    EXPECT_TRUE(isOfType(Value(3), resolveClass("Float")));
    EXPECT_FALSE(isOfType(Value("3"), resolveClass("Int")));
}

TEST(Registry, FieldsAndAccessors) {
    auto o = create<test::Base>(4);
    Value v(o);
    EXPECT_EQ(getField(v, "count").toInt(), 4);
    EXPECT_TRUE(setField(v, "ratio", Value(2)));  // an int stored into a float field
    EXPECT_EQ(o->ratio, 2.0);
    // A missing field is reported softly, by false on writing and null on reading. A value of the
    // wrong type for an existing field throws, as the "x" written to count below does.
    EXPECT_FALSE(setField(v, "missing", Value(1)));
    EXPECT_TRUE(getField(v, "missing").isNull());
    // The accessor rule: get_twice / set_twice stand for the property "twice".
    EXPECT_EQ(rt::get(v, "twice").toInt(), 8);
    // set_twice stores half of what it is given, so 10 leaves count at 5.
    EXPECT_TRUE(rt::set(v, "twice", Value(10)));
    EXPECT_EQ(o->count, 5);
    Ref<Function> add = getMethod(v, "add");
    ASSERT_TRUE(add);
    // The function is bound to o, whose count is now 5, and the float is truncated for the sum: 5
    // + 1 + 2 = 8.
    EXPECT_EQ((*add)(1, 2.7).toInt(), 8);
    // Two lookups of one method on one object must give equal functions, so a callback can be
    // matched against a later lookup.
    EXPECT_TRUE(add->equals(*getMethod(v, "add")));
    EXPECT_THROW(setField(v, "count", Value("x")), Error);
    // Class-level fields and operations by name, found from a derived class's record too.
    ClassInfo* d = &test::Derived::staticClass();
    // SRC is declared on Base, so writing through Derived's record must reach the one C++ static
    // and not create a separate entry on Derived.
    d->setStatic("SRC", Value("shader"));
    EXPECT_EQ(test::Base::SRC, String("shader"));
    EXPECT_EQ(d->getStatic("SRC").toString(), String("shader"));
    EXPECT_TRUE(d->getStatic("missing").isNull());
    // A static method is read as a function value and needs no receiver; 9 / 2 is an integer
    // division, giving 4.
    EXPECT_EQ((*d->getStatic("half").as<Function>())(9).toInt(), 4);
}

TEST(StaticInit, RunInTheFixedOrderOnce) {
    // Registered above in another order; the core tests' start-up order puts State before Game
    // and hxd.System last.
    EXPECT_EQ(initLog, (std::vector<std::string>{"State", "Game", "hxd.System"}));
    // The blocks must have run before this test starts. A second runAll throws, so initialisers
    // cannot be repeated by accident.
    EXPECT_TRUE(StaticInit::hasRun());
    EXPECT_THROW(StaticInit::runAll(test::startupOrder()), Error);
}

}  // namespace

}  // namespace registry_test
