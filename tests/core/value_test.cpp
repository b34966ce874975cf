// The dynamic value: conversions, text forms, equality, containers and lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "failure.h"
#include "rt/rt.h"

namespace value_test {

using namespace rt;

namespace {

using test::failure;

TEST(Value, TextForms) {
    auto arr = Array::of({Value(1), Value(2.5), Value(), Value("x")});
    auto anon = create<Anon>();
    // Set in the order b, a so that the text form shows insertion order and not sorted names.
    anon->set("b", Value(1));
    anon->set("a", Value(true));
    struct Row {
        Value v;
        const char* text;
    };
    // A whole float is written without a decimal point, so 2.0 reads like the int 2. Others carry
    // at most 15 significant digits, as 1.0 / 3 shows, and 1e15 is the first power of ten written
    // with an exponent.
    const Row rows[] = {
        {Value(), "null"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(-42), "-42"},
        {Value(2.0), "2"},
        {Value(0.1), "0.1"},
        {Value(1e21), "1e+21"},
        // Whole floats below 10^15 are written without the formatter: the edges of that path.
        {Value(-0.0), "-0"},
        {Value(-123.0), "-123"},
        {Value(999999999999999.0), "999999999999999"},
        {Value(-999999999999999.0), "-999999999999999"},
        {Value(1e15), "1e+15"},
        {Value(123456.5), "123456.5"},
        {Value(INT32_MIN), "-2147483648"},
        {Value(1.0 / 3), "0.333333333333333"},
        {Value(NAN), "NaN"},
        {Value(INFINITY), "Infinity"},
        {Value(-INFINITY), "-Infinity"},
        {Value("héllo"), "héllo"},
        {Value(arr), "[1,2.5,null,x]"},
        {Value(anon), "{b : 1, a : true}"},
        {toValue(test::Blend::Add), "Add"},
        {Value(create<test::Base>(3)), "Base#3"},
    };
    for (auto& r : rows) EXPECT_EQ(r.v.toString().utf8(), r.text);
}

TEST(Value, IntsAndFloatsStayDistinct) {
    EXPECT_TRUE(Value(2).isInt());
    EXPECT_TRUE(Value(2.0).isFloat());
    // equals compares numbers by amount across the two kinds, while same also wants the kind to
    // match. NaN is unequal even to itself.
    EXPECT_TRUE(Value(2).equals(Value(2.0)));
    EXPECT_FALSE(Value(2).same(Value(2.0)));
    EXPECT_FALSE(Value(NAN).equals(Value(NAN)));
    // 32-bit ints wrap.
    int32_t big = 2147483647;
    EXPECT_EQ(Value(big + 1).asInt(), -2147483647 - 1);
}

TEST(Value, Conversions) {
    struct Row {
        Value v;
        int32_t i;
        double f;
    };
    // Null and false read as 0 and true as 1. toInt truncates toward zero, but 1e12 is out of
    // range and gives INT32_MIN, whereas rt::clampToInt would stop at INT32_MAX.
    const Row rows[] = {
        {Value(), 0, 0.0},           {Value(true), 1, 1.0},      {Value(false), 0, 0.0},
        {Value(7), 7, 7.0},          {Value(7.9), 7, 7.9},       {Value(-7.9), -7, -7.9},
        {Value(1e12), INT32_MIN, 1e12},
    };
    for (auto& r : rows) {
        EXPECT_EQ(r.v.toInt(), r.i) << r.v.utf8();
        EXPECT_EQ(r.v.toFloat(), r.f) << r.v.utf8();
    }
    // Strings are not parsed as numbers, even when they hold one. The message names the source
    // type first and the target second.
    EXPECT_EQ(failure([] { Value("1").toInt(); }), "Can't cast String to Int");
    EXPECT_EQ(failure([] { Value(Array::of({})).toFloat(); }), "Can't cast Array to Float");
    EXPECT_EQ(failure([] { fromValue<Ref<test::Base>>(Value(create<test::Unrelated>())); }),
              "Can't cast test.Unrelated to test.Base");
    // A derived object converts to a reference to its base; the unrelated class above is refused
    // with an error and does not turn into null.
    EXPECT_EQ(fromValue<Ref<test::Base>>(Value(create<test::Derived>(1))).get() != nullptr, true);
}

TEST(Value, EqualityOfReferences) {
    auto a = Array::of({});
    auto b = Array::of({});
    EXPECT_TRUE(Value(a).equals(Value(a)));
    // Arrays are compared by identity, so two empty ones differ; strings are compared by content,
    // even when one was just joined together.
    EXPECT_FALSE(Value(a).equals(Value(b)));
    EXPECT_TRUE(Value(String("ab")).equals(Value(String("a") + String("b"))));
    EXPECT_TRUE(Value().equals(Value(String())));  // a null string is null
    EXPECT_FALSE(Value("").equals(Value()));
}

TEST(Containers, ArraysReadNullPastTheEndAndGrowOnWrite) {
    auto a = Array::of({Value(1)});
    EXPECT_TRUE(a->get(5).isNull());
    EXPECT_TRUE(a->get(-1).isNull());
    // Writing index 3 in an array of length 1 grows it to 4 and fills places 1 and 2 with null. A
    // negative index reads as null too, but writing there throws.
    a->set(3, Value(4));
    EXPECT_EQ(a->length(), 4);
    EXPECT_EQ(a->toString(), String("[1,null,null,4]"));
    EXPECT_THROW(a->set(-1, Value(0)), Error);
}

TEST(Containers, MapsKeepInsertionOrder) {
    auto m = create<StringMap>();
    // The order goes z, a, m; then a is overwritten in place, z is removed and z is added again,
    // which leaves a, m, z.
    for (const char* k : {"z", "a", "m"}) m->set(k, Value(String(k)));
    m->set("a", Value(1));  // an existing key keeps its place
    m->remove("z");
    m->set("z", Value(2));  // a removed key comes back last
    EXPECT_EQ(m->toString(), String("{a => 1, m => m, z => 2}"));
    auto im = create<IntMap>();
    for (int k : {30, 10, 20}) im->set(k, Value(k));
    EXPECT_EQ(im->toString(), String("{30 => 30, 10 => 10, 20 => 20}"));
    // Many removals compact the storage without changing the order.
    for (int k = 0; k < 100; k++) im->set(k + 100, Value(k));
    // The removed keys are 100 to 199, so the first three entries must come through untouched.
    for (int k = 0; k < 100; k++) im->remove(k + 100);
    EXPECT_EQ(im->toString(), String("{30 => 30, 10 => 10, 20 => 20}"));
    // Enumeration keys compare by constructor and arguments.
    auto em = create<EnumMap>();
    Value p[] = {Value("bat")};
    em->set(createEnum(&test::kindEnum(), "EMob", p), Value(1));
    // The key is built afresh here. As a Value it would not equal the stored one, yet the map has
    // to find the entry.
    EXPECT_EQ(em->get(createEnum(&test::kindEnum(), "EMob", p)).toInt(), 1);
}

// A long random run of sets, removes and clears over keys that collide in their first slots
// (ints a table's size apart, objects at nearby addresses, strings): every key stays found, none
// that was removed is, and the order stays that of insertion.
TEST(Containers, MapsFindEveryKeyThroughGrowthRemovalsAndCompaction) {
    // These references keep all 64 objects alive for the whole run, so no address is reused for a
    // different key.
    std::vector<Ref<Anon>> objects;
    for (int i = 0; i < 64; i++) objects.push_back(create<Anon>());
    auto im = create<IntMap>();
    auto sm = create<StringMap>();
    auto om = create<ObjectMap>();
    std::vector<int> order;  // the live int keys in insertion order
    // A fixed seed makes the run repeat exactly, so a step number printed by a failure can be
    // reached again.
    uint32_t seed = 12345;
    // The comma first advances the seed, then returns a number from 0 to 999. The lowest 8 bits
    // are dropped because they repeat with a short period in this kind of generator.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) % 1000); };
    for (int step = 0; step < 6000; step++) {
        // An odd r gives keys 0 to 63, an even one multiples of 256 up to 16128. For the latter k
        // % 64 is 0, so they all land on the first object.
        int r = next(), k = (next() % 64) * (r % 2 ? 1 : 256);  // multiples of 256 share low bits
        String sk(std::to_string(k));
        // Of the 1000 possible values of r, 600 set, 395 remove and the last 5 clear.
        if (r < 600) {
            // Asked before the set, because an existing key keeps its place and must not be listed
            // twice.
            if (!im->has(k)) order.push_back(k);
            im->set(k, Value(step));
            sm->set(sk, Value(step));
            om->set(Value(objects[size_t(k % 64)]), Value(k % 64));
        } else if (r < 995) {
            // Read before the removal, which has to report whether the key was there.
            bool had = im->has(k);
            EXPECT_EQ(im->remove(k), had);
            EXPECT_EQ(sm->remove(sk), had);
            if (had) order.erase(std::find(order.begin(), order.end(), k));
            om->remove(Value(objects[size_t(k % 64)]));
        } else {
            // Only the int and string maps are emptied. The object map keeps its entries, so it is
            // never compared with order and is checked on its own at the end.
            im->map.clear();
            sm->map.clear();
            order.clear();
        }
        ASSERT_EQ(im->size(), order.size()) << step;
        ASSERT_EQ(sm->size(), order.size()) << step;
        for (int key : order) {
            ASSERT_TRUE(im->has(key)) << step << " " << key;
            // Both maps stored the step of the latest set, so a stale or swapped entry shows as a
            // difference.
            ASSERT_EQ(im->get(key).toInt(), sm->get(String(std::to_string(key))).toInt()) << step;
        }
        // The key just touched must not be found unless order lists it, which catches a removed
        // key that still answers.
        ASSERT_FALSE(im->has(k) && std::find(order.begin(), order.end(), k) == order.end()) << step;
    }
    std::vector<int> keys;
    im->map.forEach([&](int k, const Value&) { keys.push_back(k); });
    EXPECT_EQ(keys, order);
    // An object may or may not be present by now, but if it is, its value must be its own index;
    // another number would mean the lookup stopped at the wrong entry.
    for (int i = 0; i < 64; i++) {
        if (om->has(Value(objects[size_t(i)]))) {
            EXPECT_EQ(om->get(Value(objects[size_t(i)])).toInt(), i);
        }
    }
}

TEST(Containers, BytesReadZeroOutsideAndRefuseWrites) {
    auto b = Bytes::alloc(4);
    // In little-endian order -2 is stored as FE FF FF FF, so the last byte reads 0xFF.
    b->setInt32(0, -2);
    EXPECT_EQ(b->getInt32(0), -2);
    EXPECT_EQ(b->get(3), 0xFF);
    EXPECT_EQ(b->get(4), 0);
    // Bytes 1 to 4 are needed and the buffer ends at 3, so the whole read gives 0 and not a partly
    // filled number.
    EXPECT_EQ(b->getInt32(1), 0);
    EXPECT_EQ(failure([&] { b->set(4, 1); }), "OutsideBounds");
    // Three bytes from position 2 would end at 5, past the length of 4; the next check starts from
    // a negative position.
    EXPECT_EQ(failure([&] { b->blit(2, *b, 0, 3); }), "OutsideBounds");
    EXPECT_EQ(failure([&] { b->blit(0, *b, -1, 1); }), "OutsideBounds");
}

TEST(Objects, NullAccessIsACatchableError) {
    Ref<test::Base> none;
    // A null reference, string, callback and value all fail with the same text, so a caller can
    // handle them alike.
    EXPECT_EQ(failure([&] { none->count = 1; }), "Null access");
    EXPECT_EQ(failure([] { String().length(); }), "Null access");
    EXPECT_EQ(failure([] { Callback<void()>()(); }), "Null access");
    EXPECT_EQ(failure([] { getField(Value(), "x"); }), "Null access");
}

TEST(Objects, UnreferencedObjectsAreFreed) {
    long before = Object::liveObjects();
    {
        auto a = create<test::Base>(1);
        auto b = create<test::Base>(2);
        a->next = b;
        b->next = a;  // a cycle, broken by its owner below
        auto arr = Array::of({Value(a), Value(b)});
        // The three are a, b and the array; the links between them add no objects.
        EXPECT_EQ(Object::liveObjects(), before + 3);
        // Without this the two objects would hold each other after the scope ends, and the count
        // below would stay two too high.
        a->next = nullptr;
    }
    EXPECT_EQ(Object::liveObjects(), before);
}

TEST(Errors, CarryAnyValueAndTellTypesApart) {
    try {
        throwError(Value(create<test::Derived>(2)));
    } catch (const Error& e) {
        // The thrown object is a Derived, so asking for its base class matches as well. The
        // message comes from its toString, inherited from Base.
        EXPECT_TRUE(e.as<test::Base>());
        EXPECT_FALSE(e.as<test::Unrelated>());
        EXPECT_EQ(e.message(), String("Base#2"));
        EXPECT_FALSE(e.callStack().empty());
    }
    class Unprintable : public Object {
        String toString() const override { throwError("no text"); }
    };
    // toString throws while the message is being formed. The second error must not escape, so a
    // fixed text takes its place.
    Error e{Value(Ref<Object>(new Unprintable()))};
    EXPECT_EQ(e.message(), String("????"));
}

}  // namespace

}  // namespace value_test
