// The tagged text: every tag written and read, string escapes per 16-bit unit, the failure texts,
// a class round trip, and hostile texts that must end as the reader's failure.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

#include "global/Date.h"
#include "global/List.h"
#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "failure.h"
#include "rt/Reflect.h"
#include "rt/rt.h"

namespace serialtest {

using namespace rt;

enum class Mood { Calm, Angry, Sleepy };

}  // namespace serialtest

QV_ENUM(serialtest::Mood)
QV_ENUM_IMPL(serialtest::Mood, "serialtest.Mood", Calm, Angry, Sleepy);

namespace serialtest {

using namespace rt;

// An enumeration with parameters.
EnumInfo& shapeEnum() {
    static EnumInfo* e = makeEnumRecord("serialtest.Shape", {{"Dot", 0}, {"Circle", 1}, {"Rect", 2}});
    return *e;
}
const detail::Registrar shapeReg{[] { (void)shapeEnum(); }};

class Base : public Object {
    QV_CLASS(Base, Object)
public:
    int id = 0;
};

// A record like the save's: nested anonymous records, maps, enumerations, nulls, ints and floats.
class Record : public Base {
    QV_CLASS(Record, Base)
public:
    String name;
    double ratio = 0;
    Value extra;
    Ref<StringMap> names;
    Ref<IntMap> slots;
    Ref<Array> items;
    Mood mood = Mood::Calm;
    Ref<EnumValue> shape;
    Ref<Record> child;
};

// A class with its own serialization hook: writes one int between `C` and `g`.
class Custom : public Object {
    QV_CLASS(Custom, Object)
public:
    int n = 0;
    void hxSerialize(Ref<Serializer> s) { s->serialize(Value(n)); }
    void hxUnserialize(Ref<Unserializer> u) { n = u->unserialize().toInt(); }
};

}  // namespace serialtest

QV_REFLECT(serialtest::Base, "serialtest.Base") {
    b.constructor<>();
    b.field("id", &serialtest::Base::id);
}

QV_REFLECT(serialtest::Record, "serialtest.Record") {
    using R = serialtest::Record;
    b.constructor<>();
    b.field("name", &R::name);
    b.field("ratio", &R::ratio);
    b.field("extra", &R::extra);
    b.field("names", &R::names);
    b.field("slots", &R::slots);
    b.field("items", &R::items);
    b.field("mood", &R::mood);
    b.field("shape", &R::shape);
    b.field("child", &R::child);
}

QV_REFLECT(serialtest::Custom, "serialtest.Custom") {
    b.constructor<>();
    b.method("hxSerialize", &serialtest::Custom::hxSerialize);
    b.method("hxUnserialize", &serialtest::Custom::hxUnserialize);
}

// Its own namespace, so that the file can share a unit with others (unity build).
namespace serial_test {

using namespace rt;
using serialtest::Mood;
using serialtest::Record;

Ref<Unserializer::Resolver> recordTypes() {
    auto r = create<Unserializer::AllowList>();
    r->allow<Record>().allow<serialtest::Base>().allow<serialtest::Custom>().allow<Mood>().allow(serialtest::shapeEnum());
    return r;
}

Value read(const char* text) { return Unserializer::run(String(text), recordTypes()); }

std::string write(const Value& v) { return Serializer::run(v).utf8(); }

using test::failure;

Value anon(std::initializer_list<std::pair<const char*, Value>> fields) {
    auto a = create<Anon>();
    for (auto& [k, v] : fields) a->set(String(k), v);
    return Value(a);
}

Value bytes(std::vector<uint8_t> b) { return Value(Bytes::of(std::move(b))); }

Value shape(const char* ctor, std::vector<Value> params) {
    return createEnum(&serialtest::shapeEnum(), String(ctor), params);
}

TEST(Serializer, WritesEveryKind) {
    auto smap = create<StringMap>();
    smap->set(String("k"), Value(1));
    smap->set(String("a b"), Value());
    auto imap = create<IntMap>();
    imap->set(1, Value(2));
    imap->set(-3, Value());
    auto omap = create<ObjectMap>();
    omap->set(Value(toValue(Mood::Angry)), Value(true));
    auto list = create<List>();
    list->add(Value(1));
    list->add(Value("x"));
    auto one = anon({{"x", Value(1)}});
    struct Row {
        Value v;
        const char* text;
    };
    const Row rows[] = {
        {Value(), "n"},
        {Value(true), "t"},
        {Value(false), "f"},
        {Value(0), "z"},
        {Value(-5), "i-5"},
        {Value(INT32_MIN), "i-2147483648"},
        {Value(3.5), "d3.5"},
        {Value(2.0), "d2"},
        {Value(0.1), "d0.1"},
        {Value(1e20), "d1e+20"},
        {Value(1.0 / 3), "d0.333333333333333"},
        {Value(-0.0), "d-0"},
        {Value(double(NAN)), "k"},
        {Value(-double(INFINITY)), "m"},
        {Value(double(INFINITY)), "p"},
        // Strings: kept characters, escapes of each 16-bit unit's UTF-8 bytes, a cut at unit 0.
        {Value(""), "y0:"},
        {Value("a b"), "y5:a%20b"},
        {Value("Az09-._"), "y7:Az09-._"},
        {Value("~+%"), "y9:%7E%2B%25"},
        {Value(u"\u00e9"), "y6:%C3%A9"},
        {Value(u"\u07ff\u0800"), "y15:%DF%BF%E0%A0%80"},
        {Value(u"\u20ac"), "y9:%E2%82%AC"},
        {Value(u"\U0001F600"), "y18:%ED%A0%BD%ED%B8%80"},
        {Value(String(std::u16string_view(u"a\0b", 3))), "y1:a"},
        // Containers.
        {Value(Array::of({Value("x"), Value("x")})), "ay1:xR0h"},
        {Value(Array::of({Value(1), Value(), Value(), Value(), Value(2), Value()})), "ai1u3i2nh"},
        {Value(Array::of({Value(), Value()})), "au2h"},
        {Value(Array::of({})), "ah"},
        {one, "oy1:xi1g"},
        {Value(Array::of({anon({{"x", Value(1)}}), anon({{"x", Value(1)}})})), "aoy1:xi1goR0i1gh"},
        {Value(smap), "by1:ki1y5:a%20bnh"},
        {Value(imap), "q:1i2:-3nh"},
        {Value(omap), "Mwy15:serialtest.Moody5:Angry:0th"},
        {Value(list), "li1y1:xh"},
        {Value(Date::fromTime(0)), "v0"},
        {Value(Date::fromTime(1609556645000.0)), "v1609556645000"},
        // Bytes in the alphabet that ends "%:", tails of one and two bytes without padding.
        {bytes({0x00, 0x10, 0x83}), "s4:ABCD"},
        {bytes({0xFF}), "s2::w"},
        {bytes({0xFF, 0xFE}), "s3:::4"},
        {bytes({0xFB, 0xEF, 0xBE}), "s4:%%%%"},
        {bytes({}), "s0:"},
        // Enumerations, records and classes.
        {toValue(Mood::Angry), "wy15:serialtest.Moody5:Angry:0"},
        {shape("Rect", {Value(1), Value(2.5)}), "wy16:serialtest.Shapey4:Rect:2i1d2.5"},
        {Value(&Record::staticClass()), "Ay17:serialtest.Record"},
        {Value(&EnumLink<Mood>::info()), "By15:serialtest.Mood"},
    };
    for (auto& r : rows) EXPECT_EQ(write(r.v), r.text) << r.v.toString().utf8();

    // One string table for the whole text: names, keys and values share it.
    auto s = create<Serializer>();
    s->serialize(Value("x"));
    s->serialize(Value("x"));
    EXPECT_EQ(s->toString().utf8(), "y1:xR0");
}

TEST(Serializer, WritesInstancesWithEveryFieldOwnClassFirst) {
    auto r = createEmpty<Record>();
    EXPECT_EQ(write(Value(r)),
              "cy17:serialtest.Recordy4:nameny5:ratiod0y5:extrany5:namesny5:slotsny5:itemsn"
              "y4:moodwy15:serialtest.Moody4:Calm:0y5:shapeny5:childny2:idzg");
    auto c = createEmpty<serialtest::Custom>();
    c->n = 7;
    EXPECT_EQ(write(Value(c)), "Cy17:serialtest.Customi7g");
}

TEST(Serializer, CacheAndEnumIndexSwitches) {
    auto shared = anon({{"x", Value(1)}});
    auto s = create<Serializer>();
    EXPECT_FALSE(s->useCache);
    EXPECT_FALSE(s->useEnumIndex);
    s->useCache = true;
    s->useEnumIndex = true;
    // Cache order: the array (0), the object (1); an enumeration value after its parameters (the
    // circle 3, after the constant inside it, 2); the instance 4 keeps its index though its name
    // is written after it was counted; its field's constant is 5.
    auto rec = createEmpty<Record>();
    rec->mood = Mood::Sleepy;
    Value circle = shape("Circle", {toValue(Mood::Angry)});
    s->serialize(Value(Array::of({shared, shared, circle, circle, Value(rec), Value(rec)})));
    std::string text = s->toString().utf8();
    EXPECT_EQ(text,
              "aoy1:xi1gr1jy16:serialtest.Shape:1:1jy15:serialtest.Mood:1:0r3"
              "cy17:serialtest.Recordy4:nameny5:ratiod0y5:extrany5:namesny5:slotsny5:itemsn"
              "y4:moodjR2:2:0y5:shapeny5:childny2:idzgr4h");
    // The reader counts the same way: every `r` lands on the object written there.
    auto a = read(text.c_str()).as<Array>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->get(0).object(), a->get(1).object());
    EXPECT_EQ(a->get(2).object(), a->get(3).object());
    EXPECT_EQ(a->get(4).object(), a->get(5).object());
    EXPECT_EQ(a->get(4).as<Record>()->mood, Mood::Sleepy);
}

TEST(Serializer, Failures) {
    EXPECT_EQ(failure([] { write(Value(fn([](int a) { return a; }))); }), "Cannot serialize function");
    EXPECT_EQ(failure([] { write(Value(create<Cell<int>>())); }), "Cannot serialize #object");
    // A graph that contains itself ends as a failure, not a crash.
    auto loop = create<Array>();
    loop->push(Value(loop));
    EXPECT_EQ(failure([&] { write(Value(loop)); }), "Nesting too deep");
    EXPECT_EQ(failure([] { write(Value(Date::fromTime(NAN))); }), "Cannot serialize Invalid Date");
    EXPECT_EQ(Date::fromTime(1e300)->toString().utf8(), "Invalid Date");  // past what dates print
    loop->items.clear();
}

// Whatever the writer writes, the reader reads: around the reader's nesting bound, a value nested
// in lists, in arrays of enumeration values or of records without fields either reads back or is
// refused by the writer already, with the reader's own text.
TEST(Serializer, WritesNothingTheReaderRefusesForItsNesting) {
    const int bound = Unserializer::Limits{}.maxDepth;
    auto nested = [](int depth, const Value& leaf, bool lists) {
        Value v = leaf;
        for (int i = 1; i < depth; i++) {
            if (lists) {
                auto l = create<List>();
                l->add(v);
                v = Value(l);
            } else {
                auto a = create<Array>();
                a->push(v);
                v = Value(a);
            }
        }
        return v;
    };
    int written = 0;
    for (int depth = bound - 3; depth <= bound + 3; depth++) {
        for (const Value& leaf : {Value(1), Value(toValue(Mood::Angry)), Value(create<serialtest::Base>())}) {
            for (bool lists : {true, false}) {
                SCOPED_TRACE(std::to_string(depth) + (lists ? " lists" : " arrays"));
                Value v = nested(depth, leaf, lists);
                std::string text;
                std::string why = failure([&] { text = write(v); });
                if (why != "(no failure)") {
                    EXPECT_EQ(why, "Nesting too deep");
                    EXPECT_GE(depth, bound - 1);  // a record's field is one deeper
                    continue;
                }
                written++;
                EXPECT_EQ(failure([&] { read(text.c_str()); }), "(no failure)");
            }
        }
    }
    EXPECT_GT(written, 0);
    // Far past the bound: refused at once, as before the stack runs out.
    EXPECT_EQ(failure([&] { write(nested(3000, Value(1), true)); }), "Nesting too deep");
}

TEST(Unserializer, ReadsEveryTag) {
    struct Row {
        const char* text;
        const char* written;  // the value read, written again
    };
    const Row rows[] = {
        {"n", "n"},
        {"t", "t"},
        {"f", "f"},
        {"z", "z"},
        {"i-5", "i-5"},
        {"i2147483648", "i-2147483648"},  // wraps at 32 bits
        {"i", "z"},
        {"d3.5", "d3.5"},
        {"d2", "d2"},
        {"d+1.5e3", "d1500"},
        {"d1.5.5", "d1.5"},  // the longest leading number
        {"d", "k"},
        {"d1e999", "p"},
        {"k", "k"},
        {"m", "m"},
        {"p", "p"},
        {"y0:", "y0:"},
        {"y5:a%20b", "y5:a%20b"},
        {"y3:a+b", "y5:a%20b"},          // "+" reads as a space
        {"y2:%4", "y4:%254"},            // "%" without two hex digits stays itself
        {"y3:%7e", "y3:%7E"},
        {"ay6:a%00bcy1:ah", "ay1:aR0h"},  // a string ends at its first unit 0
        {"y6:%C3%A9", "y6:%C3%A9"},
        {"y18:%ED%A0%BD%ED%B8%80", "y18:%ED%A0%BD%ED%B8%80"},
        {"ay1:xR0h", "ay1:xR0h"},
        {"ai1u3i2nh", "ai1u3i2nh"},
        {"au1u1h", "au2h"},
        {"au0h", "ah"},
        {"oy1:xi1g", "oy1:xi1g"},
        {"oy1:xi1R0i2g", "oy1:xi2g"},
        {"aoy1:xi1goR0i1gh", "aoy1:xi1goR0i1gh"},
        {"aoy1:xi1gr1h", "aoy1:xi1goR0i1gh"},
        {"by1:ki1h", "by1:ki1h"},
        {"q:1i2:-3nh", "q:1i2:-3nh"},
        {"qh", "qh"},
        {"Mwy15:serialtest.Moody5:Angry:0th", "Mwy15:serialtest.Moody5:Angry:0th"},
        {"li1y1:xh", "li1y1:xh"},
        {"v0", "v0"},
        {"v1.5", "v1.5"},
        {"s4:ABCD", "s4:ABCD"},
        {"s2::w", "s2::w"},
        {"s3:::4", "s3:::4"},
        {"s5:ABCDE", "s4:ABCD"},  // a tail of one character is ignored
        {"s2:!!", "s2:AA"},       // characters outside the alphabet count as 0
        {"wy15:serialtest.Moody5:Angry:0", "wy15:serialtest.Moody5:Angry:0"},
        {"jy15:serialtest.Mood:2:0", "wy15:serialtest.Moody6:Sleepy:0"},
        {"wy16:serialtest.Shapey4:Rect:2i1d2.5", "wy16:serialtest.Shapey4:Rect:2i1d2.5"},
        {"Ay17:serialtest.Record", "Ay17:serialtest.Record"},
        {"By15:serialtest.Mood", "By15:serialtest.Mood"},
        {"Cy17:serialtest.Customi7g", "Cy17:serialtest.Customi7g"},
    };
    for (auto& r : rows) {
        std::string got;
        try {
            got = write(read(r.text));
        } catch (const Error& e) {
            got = "failure: " + e.message().utf8();
        }
        EXPECT_EQ(got, r.written) << r.text;
    }

    EXPECT_TRUE(read("d2").isFloat());
    EXPECT_TRUE(read("z").isInt());
    EXPECT_EQ(read("y18:%ED%A0%BD%ED%B8%80").asString().view(), std::u16string_view(u"\U0001F600"));
    EXPECT_EQ(read("s2::w").as<Bytes>()->data, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(read("jy15:serialtest.Mood:1:0").object(), toValue(Mood::Angry).object());
    // The same string read twice is one table entry; the same enumeration constant is shared.
    auto a = read("ay1:xR0h").as<Array>();
    EXPECT_EQ(a->get(0).asString(), a->get(1).asString());

    // Local date and time form.
    std::tm tm{};
    tm.tm_year = 121;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    tm.tm_sec = 5;
    tm.tm_isdst = -1;
    EXPECT_EQ(read("v2021-01-02 03:04:05").as<Date>()->time, double(std::mktime(&tm)) * 1000.0);
}

TEST(Unserializer, FailureTexts) {
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"Q", "Invalid char Q at position 0"},
        {"", "Invalid char  at position 0"},
        {"ai1", "Invalid char  at position 3"},
        {"g", "Invalid char g at position 0"},
        {"y3:ab", "Invalid string length"},
        {"y2ab", "Invalid string length"},
        {"y-1:", "Invalid string length"},
        {"y4294967298:a", "Invalid string length"},  // wraps to 2, more than is left
        {"y99999999999:", "Invalid string length"},
        {"R0", "Invalid string reference"},
        {"ay1:xR1h", "Invalid string reference"},
        {"R-1", "Invalid string reference"},
        {"r0", "Invalid reference"},
        {"ar1h", "Invalid reference"},
        {"o", "Invalid object"},
        {"oi1i2g", "Invalid object key"},
        {"oy1:x", "Invalid char  at position 5"},
        {"bi1i2h", "Invalid object key"},
        {"cy3:Fooy1:xng", "Class not found Foo"},
        {"ci5g", "Class not found 5"},
        {"Ay3:Foo", "Class not found Foo"},
        {"wy3:Fooy1:A:0", "Enum not found Foo"},
        {"By3:Foo", "Enum not found Foo"},
        {"jy15:serialtest.Mood:7:0", "Unknown enum index serialtest.Mood@7"},
        {"jy15:serialtest.Mood:-1:0", "Unknown enum index serialtest.Mood@-1"},
        {"wy15:serialtest.Moody5:Angry0", "Invalid enum format"},
        {"wy15:serialtest.Moody4:Nope:0", "Unknown enum constructor serialtest.Mood.Nope"},
        {"wy15:serialtest.Moody5:Angry:1i1", "Constructor serialtest.Mood.Angry does not takes 1 parameters"},
        {"wy16:serialtest.Shapey6:Circle:0", "Constructor serialtest.Shape.Circle takes parameters"},
        {"Cy17:serialtest.Recordg", "Invalid custom data"},
        {"Cy17:serialtest.Customi7i8g", "Invalid custom data"},
        {"cy17:serialtest.Recordy4:nopeng", "serialtest.Record does not have field nope"},
        {"q:1i2x", "Invalid IntMap format"},
        {"q:1i2", "Invalid IntMap format"},
        {"s9:AB", "Invalid bytes length"},
        {"s-4:", "Invalid bytes length"},
        {"s2AB", "Invalid bytes length"},
        {"y6:%F0%9F", "TODO"},
        {"y3:%C3", "Malformed URL encoded"},
        {"y6:%C3x%A9", "Malformed URL encoded"},
        {"y6:%E2%82", "Malformed URL encoded"},
        {"v2021-01-0", "Invalid date format : 2021-01-0"},
        {"v2021-01-02T03:04:05", "Invalid date format : 2021-01-02T03:04:05"},
        {"xy4:boom", "boom"},
        {"v", "Invalid date format : "},
        {"v1e999", "Invalid date format : 1e999"},
    };
    for (auto& r : rows) EXPECT_EQ(failure([&] { read(r.text); }), r.message) << r.text;
}

TEST(Unserializer, CreatesOnlyWhatTheCallerAllows) {
    std::string text = write(Value(createEmpty<Record>()));
    // No resolver given: no class and no enumeration may be made.
    EXPECT_EQ(failure([&] { Unserializer::run(String(text)); }), "Class not found serialtest.Record");
    EXPECT_EQ(failure([] { Unserializer::run(String("wy15:serialtest.Moody4:Calm:0")); }),
              "Enum not found serialtest.Mood");
    // A class allowed, but not the enumeration one of its fields holds.
    auto onlyRecord = create<Unserializer::AllowList>();
    onlyRecord->allow<Record>();
    EXPECT_EQ(failure([&] { Unserializer::run(String(text), onlyRecord); }), "Enum not found serialtest.Mood");
    EXPECT_TRUE(Unserializer::run(String(text), recordTypes()).as<Record>());
    // The program's own texts may use the whole registry.
    EXPECT_TRUE(Unserializer::run(String(text), Unserializer::registryResolver()).as<Record>());
    // Plain data needs no resolver.
    EXPECT_EQ(write(Unserializer::run(String("aoy1:xby1:yq:1i2hhgh"))), "aoy1:xby1:yq:1i2hhgh");
}

Ref<Record> sampleRecord() {
    auto r = create<Record>();
    r->id = 42;
    r->name = String(u"H\u00e9ros 1 \U0001F600");
    r->ratio = 0.125;
    r->extra = anon({{"level", anon({{"xp", Value(1200)}, {"life", Value(-3)}, {"speed", Value(2.0)}})},
                     {"flags", Value()},
                     {"seen", Value(true)},
                     {"hist", Value(Array::of({Value(1), Value(), Value(), Value(3.5), Value()}))}});
    r->names = create<StringMap>();
    r->names->set(String("zed"), Value("Z"));
    r->names->set(String("amy"), Value());
    r->slots = create<IntMap>();
    r->slots->set(7, Value(true));
    r->slots->set(-1, anon({{"qty", Value(0)}}));
    r->items = Array::of({Value("sword"), Value(), Value("shield"), Value(), Value()});
    r->mood = Mood::Sleepy;
    r->shape = shape("Circle", {Value(1.5)}).as<EnumValue>();
    r->child = create<Record>();
    r->child->id = -7;
    r->child->shape = shape("Dot", {}).as<EnumValue>();
    return r;
}

TEST(Unserializer, RoundTripOfARecordFieldForField) {
    auto r = sampleRecord();
    String text = Serializer::run(Value(r));
    auto back = Unserializer::run(text, recordTypes()).as<Record>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, 42);
    EXPECT_EQ(back->name, r->name);
    EXPECT_EQ(back->ratio, 0.125);
    auto extra = back->extra.as<Anon>();
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->keys().size(), 4u);
    auto level = extra->get("level").as<Anon>();
    EXPECT_TRUE(level->get("xp").isInt());
    EXPECT_EQ(level->get("life").asInt(), -3);
    EXPECT_TRUE(level->get("speed").isFloat());
    EXPECT_TRUE(extra->has("flags"));
    EXPECT_TRUE(extra->get("flags").isNull());
    auto hist = extra->get("hist").as<Array>();
    EXPECT_EQ(hist->length(), 5);
    EXPECT_TRUE(hist->get(3).isFloat());
    EXPECT_EQ(back->names->map.keys(), (std::vector<String>{String("zed"), String("amy")}));
    EXPECT_TRUE(back->names->has(String("amy")));
    EXPECT_EQ(back->slots->map.keys(), (std::vector<int32_t>{7, -1}));
    EXPECT_EQ(back->items->length(), 5);
    EXPECT_EQ(back->mood, Mood::Sleepy);
    EXPECT_EQ(back->shape->constructorName(), String("Circle"));
    EXPECT_EQ(back->shape->params[0].asNumber(), 1.5);
    ASSERT_TRUE(back->child);
    EXPECT_EQ(back->child->id, -7);
    EXPECT_EQ(back->child->shape.get(), shape("Dot", {}).object());  // the shared constant
    EXPECT_FALSE(back->child->child);
    // Written again, it is the same text.
    EXPECT_EQ(Serializer::run(Value(back)), text);
}

TEST(Unserializer, HostileTextsEndAsFailures) {
    long objectsBefore = Object::liveObjects();
    std::string text = Serializer::run(Value(sampleRecord())).utf8();
    // Every cut of a valid text fails cleanly.
    for (size_t n = 0; n < text.size(); n++) {
        std::string cut = text.substr(0, n);
        EXPECT_NE(failure([&] { read(cut.c_str()); }), "(no failure)") << cut;
    }
    // Nesting deeper than the limit, and far deeper than any stack.
    EXPECT_EQ(failure([] { read((std::string(999, 'a') + std::string(999, 'h')).c_str()); }), "(no failure)");
    EXPECT_EQ(failure([] { read(std::string(1001, 'a').c_str()); }), "Nesting too deep");
    EXPECT_EQ(failure([] { read(std::string(1000000, 'o').c_str()); }), "Nesting too deep");
    EXPECT_EQ(failure([] { read(std::string(1000000, 'a').c_str()); }), "Nesting too deep");
    // Null runs: 2^31 wraps to a negative count; 2^31 - 1 and many runs pass the budget.
    EXPECT_EQ(failure([] { read("au2147483648h"); }), "Invalid null run");
    EXPECT_EQ(failure([] { read("au2147483647h"); }), "Invalid null run");
    EXPECT_EQ(failure([] { read("au-1h"); }), "Invalid null run");
    EXPECT_EQ(failure([] { read("aau1048576hau1hh"); }), "Invalid null run");
    EXPECT_EQ(read("au1048576h").as<Array>()->length(), 1 << 20);
    // Counts that claim more than the text holds.
    EXPECT_EQ(failure([] { read("wy15:serialtest.Moody5:Angry:2147483647"); }), "Invalid char  at position 39");
    EXPECT_EQ(failure([] { read("s2147483647:AB"); }), "Invalid bytes length");
    // Wrong types for typed fields.
    EXPECT_NE(failure([] { read("cy17:serialtest.Recordy2:idy3:abcg"); }), "(no failure)");
    EXPECT_NE(failure([] { read("cy17:serialtest.Recordy5:childoy1:xzgg"); }), "(no failure)");
    // A class that refers to itself is refused: the result could never be freed.
    EXPECT_EQ(failure([] { read("cy17:serialtest.Recordy5:childr0g"); }), "Invalid reference");
    EXPECT_EQ(failure([] { read("aoy1:ar0gh"); }), "Invalid reference");
    // Nothing made on the way stays alive.
    EXPECT_EQ(Object::liveObjects(), objectsBefore);
}

TEST(Unserializer, LimitsAreTheReadersOwn) {
    auto u = create<Unserializer>(String("aaaahhhh"));
    u->limits.maxDepth = 3;
    EXPECT_EQ(failure([&] { u->unserialize(); }), "Nesting too deep");
    u = create<Unserializer>(String("au5h"));
    u->limits.maxNulls = 4;
    EXPECT_EQ(failure([&] { u->unserialize(); }), "Invalid null run");
    // Reading goes on from pos: several items of one text share its tables.
    u = create<Unserializer>(String("y1:xR0i3"));
    EXPECT_EQ(u->unserialize().asString(), String("x"));
    EXPECT_EQ(u->unserialize().asString(), String("x"));
    EXPECT_EQ(u->unserialize().asInt(), 3);
    EXPECT_EQ(u->pos, u->length);
}

}  // namespace serial_test
