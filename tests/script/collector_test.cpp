// The collector of the script's containers: cycles through maps and through what native functions
// give freed while a run goes on and as it ends, and what the script holds kept whole whatever it
// does between the slices of a collection.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <span>
#include <string>

#include "hscript/Collector.h"
#include "rt/Array.h"
#include "rt/Containers.h"
#include "rt/Map.h"
#include "rt/Reflect.h"
#include "script_helpers.h"
#include "tool_run.h"

namespace collector_test {

using namespace hscript;
using namespace scripttest;
using rt::String;
using rt::Value;

namespace {

// An interpreter with natives that make containers as the game's functions do: a new object, an
// array and a string-keyed map, each holding what it is given.
rt::Ref<Interp> withNatives() {
    auto interp = rt::create<Interp>();
    interp->variables[String("makeObject")] = Value(rt::fn([](Value v) {
        auto o = rt::create<rt::Anon>();
        o->set(String("v"), v);
        return Value(o);
    }));
    interp->variables[String("makeArray")] = Value(rt::fn([](Value v) { return Value(rt::Array::of({v})); }));
    interp->variables[String("makeMap")] = Value(rt::fn([](Value v) {
        auto m = rt::create<rt::StringMap>();
        m->set(String("v"), v);
        return Value(m);
    }));
    return interp;
}

// The cycles of each kind, made in a function from the loop's index i and dropped.
const char* kCycles[] = {
    // Maps of each kind of key; the closure over the map of the issue's kind.
    "var m = ['life' => 3]; m.set('hit', function() { return m.get('life'); });",
    "var m = [1 => 3]; m[2] = m;",
    "var o = {}; var m = [o => 1]; o.m = m;",
    // What native functions give, as the game's do.
    "var o = makeObject(i); o.self = o;",
    "var a = makeArray(i); a.push(a);",
    "var m = makeMap(i); m.set('f', function() { return m; });",
    "var a = [i].concat([i]); a.push(function() { return a; });",
    "var a = 'x,y'.split(','); a.push(a);",
};

}  // namespace

// 30,000 cycles of each kind, made and dropped in one run: the objects alive stay few, and
// whatever the run made is gone once it ends.
TEST(Collector, CyclesThroughMapsAndWhatNativesGiveAreFreedWhileARunGoesOn) {
    for (const char* cycle : kCycles) {
        SCOPED_TRACE(cycle);
        Collector::finish();
        long before = rt::Object::liveObjects();
        long most = 0;
        {
            auto interp = withNatives();
            interp->variables[String("count")] =
                Value(rt::fn([&] { most = std::max(most, rt::Object::liveObjects() - before); }));
            std::string src = std::string("function make(i) { ") + cycle +
                              " return 0; } for (i in 0...30000) { make(i); if (i % 500 == 0) count(); } 1";
            EXPECT_EQ(run(src.c_str(), interp.get()).toInt(), 1);
            interp->dispose();
        }
        EXPECT_GT(most, 0);
        EXPECT_LT(most, 60000);  // four objects or more a cycle: 120,000 were nothing freed
        EXPECT_EQ(rt::Object::liveObjects(), before);
    }
}

// The cycles a run made and dropped go as it ends, whether it is a run of a whole script or a
// function of the script that native code calls later (as the game calls a level's handlers); what
// the script still holds stays.
TEST(Collector, ARunsOwnCyclesGoAsItEnds) {
    for (const char* cycle : kCycles) {
        SCOPED_TRACE(cycle);
        auto interp = withNatives();
        // The second run of the same tree: the first left its resolved copy with the interpreter.
        Parser p;
        ExprRef top = p.parseString(String((std::string("var i = 7; ") + cycle + " 0").c_str()));
        interp->execute(top);
        Collector::finish();
        long before = rt::Object::liveObjects();
        interp->execute(top);
        EXPECT_EQ(rt::Object::liveObjects(), before);
        run((std::string("kept = []; function handler(i) { ") + cycle + " kept.push([i]); return i; } 0").c_str(),
            interp.get());
        Value handler = interp->variables[String("handler")];
        long held = rt::Object::liveObjects();
        for (int k = 0; k < 3; k++) {
            Value arg = Value(int32_t(k));
            Value r = static_cast<rt::Function*>(handler.object())->call(std::span<const Value>(&arg, 1));
            EXPECT_EQ(r.toInt(), k);
        }
        // Each call keeps one array of one element in `kept`.
        EXPECT_EQ(rt::Object::liveObjects(), held + 3);
        EXPECT_EQ(interp->variables[String("kept")].as<rt::Array>()->length(), 3);
        handler = Value();
        interp->dispose();
    }
}

// A collection in slices while the script changes what it holds between them. The plain case of
// trial deletion in steps gone wrong: x is held by d alone and d by x and the frame; the marking
// has looked at x (held by nothing else, so far) and not yet at d, when the script takes x out of
// d into a variable and drops d. Both now look held by each other alone, and x is on the frame.
// Each part of what a collection in slices finds is confirmed at once before it is emptied: x
// stays whole, with d.
TEST(Collector, WhatTheScriptHoldsSurvivesItsChangesBetweenSlices) {
    auto interp = rt::create<Interp>();
    rt::Object* xo = nullptr;
    rt::Object* dob = nullptr;
    interp->variables[String("note")] = Value(rt::fn([&](Value x, Value d) {
        xo = x.object();
        dob = d.object();
    }));
    // Slices of one unit until the marking has passed x and not d.
    interp->variables[String("markBetween")] = Value(rt::fn([&] {
        Collector::finish();
        Collector::sliceNow(1, true);
        for (int k = 0; k < 1000000; k++) {
            Collector::Progress p = Collector::progress();
            int64_t x = rt::Containers::find(xo), d = rt::Containers::find(dob);
            if (std::string(p.phase) == "mark" && int64_t(p.cursor) > x && int64_t(p.cursor) <= d) return true;
            if (std::string(p.phase) == "idle") return false;
            Collector::sliceNow(1, true);
        }
        return false;
    }));
    interp->variables[String("finish")] = Value(rt::fn([] { Collector::finish(); }));
    Value v = run(R"(
        var x = {n: 7};
        var d = {x: x};
        x.d = d;
        note(x, d);
        x = null;
        var between = markBetween();
        var back = d.x;
        d = null;
        finish();
        '' + between + ' ' + back.n + ' ' + (back.d.x == back);
    )", interp.get());
    EXPECT_EQ(v.toString().utf8(), "true 7 true");
    interp->dispose();
}

// The same, many ways: in each round a collection of all or of the young counts, then marks in
// slices of one unit; as it passes each pair's x (and not yet its d), the script takes x out of d
// and drops d (keeping x in an array made before the pairs), holds d's function alone for a slice,
// swaps pairs or replaces one; everything it keeps reads back whole once the collection ended, and
// once it drops it all, all is freed.
TEST(Collector, SlicesBetweenEveryChangeOfAChurningScript) {
    Collector::finish();
    long before = rt::Object::liveObjects();
    size_t collections = rt::Containers::collections();
    {
        auto interp = rt::create<Interp>();
        int round = 0;
        // Begins a collection (of all in three rounds of four) and runs it to its marking.
        interp->variables[String("toMarking")] = Value(rt::fn([&] {
            Collector::finish();
            bool all = round++ % 4 != 0;
            do Collector::sliceNow(1, all);
            while (std::string(Collector::progress().phase) == "count");
        }));
        interp->variables[String("slice")] = Value(rt::fn([] { Collector::sliceNow(1, false); }));
        interp->variables[String("finish")] = Value(rt::fn([] { Collector::finish(); }));
        // Whether the marking has looked at x (or is over).
        interp->variables[String("passed")] = Value(rt::fn([](Value x) {
            Collector::Progress p = Collector::progress();
            std::string phase = p.phase;
            if (phase == "count") return false;
            return phase != "mark" || int64_t(p.cursor) > rt::Containers::find(x.object());
        }));
        Value v = run(R"(
            var seed = 12345;
            function rand(n) { seed = (seed * 75 + 74) % 65537; return seed % n; }
            function pair(k) {
                var x = {k: k};
                var d = {x: x};
                x.d = d;
                x.me = function() { return x; };
                return d;
            }
            function whole(d) { return d != null && d.x.d == d && d.x.me() == d.x && d.x.k >= 0; }
            var ok = 0;
            var n = 0;
            for (round in 0...100) {
                // An array made before the pairs, looked at before them; the pairs' holder after (made
                // is emptied, not dropped, so that slots keeps its place after the pairs).
                var early = [];
                var made = [];
                for (i in 0...30) made.push(pair(round * 30 + i));
                var slots = made.copy();
                for (i in 0...30) made.pop();
                var boxes = [for (i in 0...5) {held: null}];
                toMarking();
                for (i in 0...30) {
                    var d = slots[i];
                    if (d == null) continue;
                    while (!passed(d.x)) slice();
                    switch (rand(4)) {
                        case 0:
                            slots[i] = null;
                            var x = d.x;
                            d = null;
                            early.push(x);
                        case 1:
                            var k = rand(30);
                            slots[i] = slots[k];
                            slots[k] = d;
                        case 2:
                            boxes[rand(5)].held = d;
                            slots[i] = pair(i);
                        default:
                            var me = d.x.me;
                            slots[i] = null;
                            d = null;
                            slice();
                            slots[i] = me().d;
                    }
                    d = null;
                }
                finish();
                for (x in early) if (whole(x.d)) ok++;
                for (d in slots) if (d != null) if (whole(d)) ok++;
                for (b in boxes) if (b.held != null) if (whole(b.held)) ok++;
                n += early.length + 30 - [for (d in slots) if (d == null) 1].length;
                for (b in boxes) if (b.held != null) n++;
            }
            '' + (ok == n) + ' ' + n;
        )", interp.get());
        EXPECT_EQ(v.toString().utf8().substr(0, 5), "true ") << v.toString().utf8();
        interp->dispose();
    }
    Collector::finish();
    EXPECT_GT(rt::Containers::collections(), collections + 90);
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

// qornval-script --stats tells the collector's work on a line of its standard error as the script
// ends, after the script's own output.
TEST(ScriptTool, StatsTellTheCollections) {
    if (!std::getenv("QV_TOOLS")) FAIL() << test::kNeedsEnv;
    std::string script = testing::TempDir() + "qv_stats_script.hx";
    std::ofstream(script) << "var n = 0;\nfor (i in 0...20000) { var m = {n: i}; m.self = m; n++; }\nn;\n";
    test::ToolRun r = test::runTool("qornval-script", "--stats " + script);
    EXPECT_EQ(r.status, 0) << r.out;
    size_t at = r.out.find('\n');
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, at), "20000");
    std::string line = r.out.substr(at + 1);
    EXPECT_TRUE(std::regex_match(line, std::regex("collections [1-9][0-9]*, total [0-9]+\\.[0-9] ms, longest "
                                                  "[0-9]+\\.[0-9] ms\n")))
        << line;
    test::ToolRun plain = test::runTool("qornval-script", script);
    EXPECT_EQ(plain.out, "20000\n");
    std::remove(script.c_str());
}

}  // namespace collector_test
