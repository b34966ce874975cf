// The game's binding of the interpreter: accessors, setter results, the "a_" fallback and
// "has no method", on a registered C++ class.
#include <gtest/gtest.h>

#include "hscript/Parser.h"
#include "logic/ScriptInterp.h"
#include "rt/rt.h"
#include "rt/Reflect.h"

namespace scripttest {

// A scriptable class whose members give distinct numbers, so a result shows which path ran:
// reading x gives ten times raw, while the setter stores its argument unscaled and returns it plus
// 1000.
class Probe : public rt::Object {
    QV_CLASS(Probe, rt::Object)
public:
    int32_t raw = 0;
    double speed = 0;
    int32_t setCalls = 0;
    rt::Callback<void(int32_t)> onDone;

    void construct(int32_t r) { raw = r; }
    int32_t get_x() { return raw * 10; }
    int32_t set_x(int32_t v) {
        setCalls++;
        raw = v;
        return v + 1000;
    }
    int32_t m(int32_t a) { return a * 2; }
    // Takes its continuation first and returns 7 itself, which tells a direct call from the "a_"
    // fallback, whose call gives null.
    int32_t a_own(rt::Callback<void(int32_t)> k, int32_t a) {
        k(a + 1);
        return 7;
    }
    void finish(int32_t v) {
        if (onDone) onDone(v);
    }
};

}  // namespace scripttest

// Scripts see the names given here. No field "x" is bound, so p.x has to go through get_x and
// set_x, and "a_m" is left out so that calling it needs the fallback to m.
QV_REFLECT(scripttest::Probe, "scripttest.Probe") {
    b.constructor<int32_t>();
    b.field("raw", &scripttest::Probe::raw);
    b.field("speed", &scripttest::Probe::speed);
    b.field("onDone", &scripttest::Probe::onDone);
    b.method("get_x", &scripttest::Probe::get_x);
    b.method("set_x", &scripttest::Probe::set_x);
    b.method("m", &scripttest::Probe::m);
    b.method("a_own", &scripttest::Probe::a_own);
    b.method("finish", &scripttest::Probe::finish);
}

namespace {

using rt::String;
using rt::Value;
using scripttest::Probe;

struct Fixture {
    rt::Ref<logic::ScriptInterp> interp = rt::create<logic::ScriptInterp>();
    rt::Ref<Probe> probe = rt::create<Probe>(3);
    // The script's p and the C++ probe are one object, so a test can check in C++ what a script
    // changed.
    Fixture() { interp->variables[String("p")] = Value(probe); }
    ~Fixture() { interp->dispose(); }
    // The parser is new for each run but the interpreter is shared, so changes to the probe and to
    // global variables carry over to the next run of a test.
    Value run(const char* src) {
        hscript::Parser parser;
        return interp->execute(parser.parseString(String(src)));
    }
    std::string fail(const char* src) {
        try {
            run(src);
        } catch (const rt::Error& e) {
            return e.message().utf8();
        }
        // Matches no expected message, so a script that wrongly succeeds fails the comparison.
        return "(no failure)";
    }
};

TEST(ScriptInterp, AccessorsAndFields) {
    Fixture f;
    EXPECT_EQ(f.run("p.x").toInt(), 30);
    EXPECT_EQ(f.run("p.x = 4").toInt(), 1004);  // the setter's result is the assignment's value
    EXPECT_EQ(f.probe->raw, 4);
    // raw is 4, so the getter gives 40; 41 is stored and the setter returns 1041.
    EXPECT_EQ(f.run("p.x += 1").toInt(), 1041);  // get then set
    EXPECT_EQ(f.probe->raw, 41);
    EXPECT_EQ(f.run("p.raw = 7.9; p.raw").toInt(), 7);  // floats truncate into int fields
    EXPECT_EQ(f.run("p.speed = 7 - 2; p.speed").toFloat(), 5.0);
    EXPECT_EQ(f.run("p.raw++; p.raw").toInt(), 8);
    EXPECT_TRUE(f.run("p.nothing").isNull());
    EXPECT_EQ(f.fail("p.nothing = 1"), "scripttest.Probe has no field nothing");
    EXPECT_EQ(f.run("var o = { a : 1 }; o.a + (o.b == null ? 10 : 0)").toInt(), 11);
    EXPECT_EQ(f.fail("var o = null; o.x"), "EInvalidAccess(x)");
    EXPECT_EQ(f.fail("var o = null; o.x = 1"), "EInvalidAccess(x)");
}

TEST(ScriptInterp, AnonymousAccessorsGoThroughSetters) {
    Fixture f;
    // The setter logs 3 and returns 6, which becomes r; the later read gives the getter's 5. One
    // log entry shows the setter ran once.
    EXPECT_EQ(f.run("var log = []; var o = { get_v : function() return 5, set_v : function(x) { log.push(x); return x * 2; } };"
                    "var r = o.v = 3; '' + o.v + ',' + r + ',' + log")
                  .utf8(),
              "5,6,[3]");
}

TEST(ScriptInterp, MethodsAndAsyncFallback) {
    Fixture f;
    EXPECT_EQ(f.run("p.m(2.7)").toInt(), 4);  // ints and floats interchange
    // The fallback runs m(2) and hands its 4 to the callback.
    EXPECT_EQ(f.run("var got = null; var r = p.a_m(function(v) got = v, 2); '' + r + ',' + got").utf8(), "null,4");
    EXPECT_EQ(f.run("var got = null; var r = p.a_own(function(v) got = v, 2); '' + r + ',' + got").utf8(), "7,3");
    EXPECT_EQ(f.fail("p.a_foo(function(v) v)"), "scripttest.Probe has no method a_foo");
    EXPECT_EQ(f.fail("p.zap()"), "scripttest.Probe has no method zap");
    // m exists, but there is no callback to take its result.
    EXPECT_EQ(f.fail("p.a_m()"), "Invalid function null");
    EXPECT_EQ(f.fail("var o = null; o.m()"), "EInvalidAccess(m)");
    // An anonymous object's function field is a method too.
    EXPECT_EQ(f.run("var o = { m : function(a) return a + 1 }; var got = 0; o.a_m(function(v) got = v, 1); got").toInt(), 2);
}

TEST(ScriptInterp, ClosuresStoredByNativeCode) {
    Fixture f;
    // Assigned without var, total lands in the interpreter's variables, where the test reads it
    // after run has returned.
    f.run("total = 0; p.onDone = function(v) total += v;");
    f.probe->finish(5);
    f.probe->finish(6);
    EXPECT_EQ(f.interp->variables[String("total")].toInt(), 11);
    // Drops the script's closure from the probe before the fixture disposes the interpreter.
    f.probe->onDone = nullptr;
}

TEST(ScriptInterp, NewByDottedName) {
    Fixture f;
    EXPECT_EQ(f.run("new scripttest.Probe(2).x").toInt(), 20);
    EXPECT_EQ(f.fail("new no.Such(1)"), "EUnknownVariable(no.Such)");
}

}  // namespace
