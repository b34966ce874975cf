// The level script runner: rewritten snippets run on a manual clock (waits, loops, branches,
// short-cuts, literals), the rewrite's error texts, a loop that never waits in constant native
// stack, calls and "this", resume mode, the utilities, failures naming the script's line, the
// polls of waitUntil across level changes and the runners freed once nothing holds them.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptGlobals.h"
#include "logic/ScriptInterp.h"
#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "hscript/Collector.h"
#include "hscript/Parser.h"
#include "rt/Array.h"
#include "rt/Stack.h"
#include "rt/Trace.h"
#include "rt/rt.h"
#include "ui/UI.h"

namespace script_runner_test {

using rt::String;
using rt::Value;

// A runner without a game: its waits go to its own queue, which `frames` steps by 1/60 s.
struct Runner {
    rt::Ref<logic::Script> s;
    std::vector<std::string> log;
    int ended = 0;

    explicit Runner(const std::string& src, const char* path = "extra/script/past/Test.js") {
        s = rt::create<logic::Script>(String("Test"), String(path));
        s->load(String(src));
        bindLog();
    }
    ~Runner() {
        if (s) s->dispose();
    }
    void bindLog() {
        auto* self = this;
        s->bindSync(String("log"), rt::fn([self](Value v) { self->log.push_back(v.toString().utf8()); }));
    }
    void start(const char* name = "main") {
        s->call(String(name), {}, [this] {
            ended++;
            log.push_back("end");
        });
    }
    void frames(int n) {
        for (int k = 0; k < n; k++) {
            hxd::Timer::deltaT = 1.0 / 60;
            s->waitQueue().update(1);
        }
    }
    std::string text() const {
        std::string t;
        for (auto& l : log) t += (t.empty() ? "" : " ") + l;
        return t;
    }
};

std::string failure(const std::string& src) {
    try {
        Runner r(src);
        r.start();
        r.frames(200);
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "(no failure)";
}

// Each row: a script defining main (and helpers); what is logged when main is called, and then
// after three seconds of frames.
TEST(ScriptRunner, RewrittenSnippetsOnAManualClock) {
    struct Row {
        const char* what;
        const char* src;
        const char* atCall;
        const char* later;
    };
    const Row rows[] = {
        {"wait suspends the rest", "function main() { log(1); wait(1); log(2); }", "1", "1 2 end"},
        {"a declared variable is set in the continuation",
         "function main() { var x = ident(5); wait(0.1); log(x + 1); }", "", "6 end"},
        {"if with a wait in a branch",
         "function main() { if (ident(true)) { wait(0.1); log('a'); } else log('b'); log('c'); }", "", "a c end"},
        {"while with a wait per step", "function main() { var i = 0; while (i < 3) { wait(0.05); log(i); i++; } }",
         "", "0 1 2 end"},
        {"for over a list with waits", "function main() { for (x in [4, 5]) { wait(0.05); log(x); } log('done'); }",
         "", "4 5 done end"},
        {"break and continue",
         "function main() { var i = 0; while (true) { i++; if (i == 2) continue; if (i > 3) break; log(i); } log('out'); }",
         "1 3 out end", "1 3 out end"},
        {"return ends the function with its value",
         "function main() { log(f()); } function f() { log(1); return 5; log(2); }", "1 5 end", "1 5 end"},
        {"the last statement's value goes on", "function main() { log(f()); } function f() { ident(3); ident(4); }",
         "4 end", "4 end"},
        {"only true passes && and ||",
         "function main() { log(ident(false) && boom()); log(ident(true) || boom()); log(ident(1) && true); "
         "log(ident(true) && ident(7)); }",
         "false true false 7 end", "false true false 7 end"},
        {"! on a call", "function main() { log(!ident(true)); }", "false end", "false end"},
        {"async goes on at once",
         "function main() { async(branch('a', 0.2), branch('b', 0.1)); log('after'); } "
         "function branch(n, t) { wait(t); log(n); }",
         "after end", "after end b a"},
        {"split goes on when every branch ended",
         "function main() { split(branch('a', 0.2), branch('b', 0.1)); log('after'); } "
         "function branch(n, t) { wait(t); log(n); }",
         "", "b a after end"},
        {"split of nothing goes on at once", "function main() { split(); log('x'); }", "x end", "x end"},
        {"array and object literals wait element by element",
         "function main() { var a = [ident(1), wait(0.01), ident(3)]; log(a); var o = {x: ident(1), y: ident(2)}; "
         "log(o.y); }",
         "", "[1,null,3] 2 end"},
        {"switch with a wait in a case",
         "function main() { switch (ident(2)) { case 1: log('one'); case 2: wait(0.01); log('two'); default: "
         "log('other'); } log('after'); }",
         "", "two after end"},
        {"compound assignments to fields and indexes",
         "function main() { var o = {n: 1}; o.n += ident(2); var a = [1]; a[0] -= ident(1); log(o.n); log(a[0]); }",
         "3 0 end", "3 0 end"},
        {"init functions are plain calls", "function initTwice(v) { return v * 2; } function main() { log(initTwice(3)); }",
         "6 end", "6 end"},
        {"a function received as a parameter is called as waiting",
         "function apply(fn, v) { return fn(v); } function inc(v) { wait(0.01); return v + 1; } "
         "function main() { log(apply(inc, 1)); }",
         "", "2 end"},
        {"arguments from the left, each possibly waiting",
         "function pair(a, b) { return a + '/' + b; } function late(v) { wait(0.1); return v; } "
         "function main() { log(pair(late('x'), ident('y'))); }",
         "", "x/y end"},
        {"sync starts a waiting function from plain code",
         "function initGo() { sync(later); } function later() { wait(0.1); log('later'); } "
         "function main() { initGo(); log('now'); }",
         "now end", "now end later"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        Runner r(row.src);
        r.start();
        EXPECT_EQ(r.text(), row.atCall);
        r.frames(180);
        EXPECT_EQ(r.text(), row.later);
        EXPECT_EQ(r.ended, 1);
    }
}

TEST(ScriptRunner, ThrowRaisesItsValueOnce) {
    Runner r("function main() { throw ident('bad'); }");
    try {
        r.start();
        FAIL() << "no failure";
    } catch (const rt::Error& e) {
        auto se = e.as<logic::ScriptError>();
        ASSERT_TRUE(se);
        EXPECT_EQ(se->error.toString().utf8(), "bad");
    }
    EXPECT_EQ(r.ended, 0);
}

TEST(ScriptRunner, RewriteAndParseErrors) {
    struct Row {
        const char* src;
        const char* starts;
    };
    const Row rows[] = {
        {"function main() { try { ident(1); } catch (e:Dynamic) {} }", "Unsupported ETry("},
        {"function main() { do { ident(1); } while (false); }", "Unsupported EDoWhile("},
        {"function main() { break; }", "Break outside loop"},
        {"function main() { ident(1); continue; }", "Continue outside loop"},
        {"function main() { (x) = ident(1); }", "assert EParent(EIdent(x))"},
        {"function main() {\n\n  var = 3;\n}", ""},
    };
    for (auto& row : rows) {
        std::string m = failure(row.src);
        EXPECT_EQ(m.substr(0, std::string(row.starts).size()), row.starts) << m;
    }
    // A failed parse is told at the script's path and line, in words.
    struct Told {
        const char* src;
        const char* told;
    };
    const Told parses[] = {
        {"function main() {\n\n  var = 3;\n}", "extra/script/past/Test.js:3: unexpected '=', where a name was expected"},
        {"function main() {\n  wait(1);\n", "extra/script/past/Test.js:3: the script ends too soon: the '{' of line 1 is never closed"},
        {"function main() {\n  log(\xff);\n}", "extra/script/past/Test.js:2: a byte that is not text"},
    };
    for (auto& row : parses) EXPECT_EQ(failure(row.src), row.told) << row.src;
}

// A run-time failure after a wait names the script's path and line; the runner goes on working.
TEST(ScriptRunner, FailuresNameTheScriptAndLine) {
    Runner r("function main() {\n  wait(0.1);\n  log(1);\n  var o = null;\n  o.x = 3;\n}\nfunction ok() { log('ok'); }");
    r.start();
    std::string m;
    try {
        r.frames(30);
    } catch (const rt::Error& e) {
        m = e.message().utf8();
    }
    EXPECT_EQ(m.substr(0, 29), "extra/script/past/Test.js:5: ") << m;
    EXPECT_EQ(r.text(), "1");
    r.start("ok");
    EXPECT_EQ(r.text(), "1 ok end");
}

// A loop of 20,000 steps that never waits, calling an operation and a waiting function each
// step, uses the same native stack at its last step as at its tenth.
TEST(ScriptRunner, LoopWithoutWaitsRunsInConstantStack) {
    Runner r("function step(v) { return v + 1; }\n"
             "function main() { var i = 0; var x = 0; while (i < 20000) { x = abs(x); i = step(i); probe(i); } log(i); }");
    size_t at10 = 0, atEnd = 0;
    auto probe = [&](Value v) {
        if (v.toInt() == 10) at10 = rt::stackRemaining();
        if (v.toInt() == 20000) atEnd = rt::stackRemaining();
    };
    r.s->bindSync(String("probe"), rt::fn(probe));
    r.start();
    EXPECT_EQ(r.text(), "20000 end");
    ASSERT_GT(at10, 0u);
    EXPECT_LT(at10 > atEnd ? at10 - atEnd : atEnd - at10, 64u * 1024) << at10 << " " << atEnd;
}

// A script that never waits, at the top level, in "init" or in a waiting function, ends with a
// failure naming its line (a budget of steps, or the depth of nested calls), and the runner's
// next run after a wait has a budget of its own.
TEST(ScriptRunner, ScriptsThatNeverWaitEndNamingTheirLine) {
    const std::string steps = " steps without waiting";
    auto loadFailure = [](const std::string& src) {
        // A runner whose load failed is disposed all the same: its structure holds itself.
        auto s = rt::create<logic::Script>(String("Test"), String("extra/script/past/Test.js"));
        std::string m = "(no failure)";
        try {
            s->load(String(src));
        } catch (const rt::Error& e) {
            m = e.message().utf8();
        }
        s->dispose();
        return m;
    };
    const std::string budget = "Script ran " + std::to_string(int64_t(1) << 22) + steps;
    EXPECT_EQ(loadFailure("function init() {\n  var i = 0;\n  while (true) i++;\n}"),
              "extra/script/past/Test.js:3: " + budget);
    EXPECT_EQ(loadFailure("var a = [];\nwhile (true)\n  a.push(a.length);"), "extra/script/past/Test.js:2: " + budget);
    // Script functions recurse by chained calls (the rewrite), each continuation holding its
    // caller's: the bound of nested calls ends the recursion long before the budget, at its line.
    EXPECT_EQ(loadFailure("function f(n) {\n  return f(n + 1) + 1;\n}\nfunction start() {\n  f(0);\n}\n"
                          "function init() {\n  sync(start);\n}"),
              "extra/script/past/Test.js:2: Stack overflow");
    // After a wait, with a small budget.
    auto later = [](const std::string& body) {
        Runner r("function main() {\n  wait(0.1);\n" + body + "}\n");
        r.s->i->maxSteps = 2000;
        r.start();
        try {
            r.frames(20);
        } catch (const rt::Error& e) {
            return e.message().utf8();
        }
        return r.text();
    };
    EXPECT_EQ(later("  while (true) {}\n"), "extra/script/past/Test.js:3: Script ran 2000" + steps);
    // Endless recursion of a waiting function in tail position hands on its continuation: a
    // chain of calls that nest nothing, each a step.
    std::string m = later("  log(1);\n  again();\n}\nfunction again() {\n  again();\n");
    EXPECT_EQ(m.substr(0, 26), "extra/script/past/Test.js:") << m;
    EXPECT_NE(m.find(": Script ran 2000" + steps), std::string::npos) << m;
    // A few hundred steps between each two waits, thousands in all.
    EXPECT_EQ(later("  for (k in 0...8) {\n    for (i in 0...300) {}\n    wait(0.01);\n  }\n  log('done');\n"), "done end");
}

// Loops of a million turns in a waiting function calling a method each turn (an array's), alone
// and inside a loop that waits, and of 10,000 turns calling an object's function, which waits
// itself: the turn after a method call is the caller's next step, not a call nested in it, and a
// run of a million fits the budget. They ended in "Stack overflow" some 3,000 turns in.
TEST(ScriptRunner, MillionTurnLoopsInAWaitingFunction) {
    Runner r("var a = [];\n"
             "function main() {\n"
             "  for (i in 0...1000000) a.push(i);\n"
             "  log(a.length);\n"
             "  var o = {n: 0};\n"
             "  o.add = function(v) { o.n += v; };\n"
             "  var round = 0;\n"
             "  while (round < 2) {\n"
             "    wait(0.5);\n"
             "    if (round == 0) for (i in 0...1000000) a.push(i);\n"
             "    else for (i in 0...10000) o.add(1);\n"
             "    log(a.length + o.n);\n"
             "    round++;\n"
             "  }\n"
             "}\n");
    r.start();
    EXPECT_EQ(r.text(), "1000000");
    r.frames(40);
    EXPECT_EQ(r.text(), "1000000 2000000");
    r.frames(40);
    EXPECT_EQ(r.text(), "1000000 2000000 2010000 end");
}

// A million turns of a loop calling a function of the script fit the budget of a run between two
// waits, whatever the loop's form: 10,000 turns in a hundredth of the budget, which costs the same
// per turn. About 600,000 fitted.
TEST(ScriptRunner, AMillionTurnsCallingAFunctionFitTheBudget) {
    const char* loops[] = {
        "for (i in 0...10000) n = inc(n);",
        "var i = 0; while (i < 10000) { n = inc(n); i++; }",
        "for (i in 0...10000) n = apply(inc, n);",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        Runner r(std::string("function inc(n) { return n + 1; }\nfunction apply(g, x) { return g(x); }\n"
                             "function main() {\n  wait(0);\n  var n = 0;\n  ") +
                 loop + "\n  log(n);\n}\n");
        EXPECT_EQ(r.s->i->maxSteps, int64_t(1) << 22);
        r.s->i->maxSteps /= 100;
        r.start();
        r.frames(2);
        EXPECT_EQ(r.text(), "10000 end");
    }
}

// 10,000 threads that each wait a frame for good: each frame wakes every one, at a cost per
// thread that does not grow with their number (the processor time of a frame per thread, at 1,000
// and at 10,000). Started by a loop of async, they ended in "Stack overflow".
TEST(ScriptRunner, TenThousandWaitingThreads) {
    auto perThread = [](int n) {
        Runner r("function idle() {\n  while (true) {\n    wait(0);\n    woken++;\n  }\n}\n"
                 "function main() {\n  for (i in 0...count) async(idle());\n}\n");
        r.s->setVar(String("count"), Value(n));
        r.s->setVar(String("woken"), Value(0));
        r.start();
        EXPECT_EQ(r.text(), "end");
        EXPECT_EQ(r.s->threads->alive, n);
        r.frames(2);
        double best = 1e9;
        for (int attempt = 0; attempt < 2; attempt++) {
            timespec t0, t1;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
            r.frames(5);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
            double s = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
            best = std::min(best, s / (5.0 * n));
        }
        EXPECT_EQ(r.s->getVar(String("woken")).toInt(), 12 * n);
        EXPECT_EQ(r.s->threads->alive, n);
        return best;
    };
    double small = perThread(1000), large = perThread(10000);
    EXPECT_LT(large, 3 * small) << large * 1e9 << " ns against " << small * 1e9 << " ns";
}

// A thread is alive while its chain of continuations is: the count goes back as branches end,
// whichever operation started them.
TEST(ScriptRunner, ThreadsCountWhileTheyLive) {
    const char* starts[] = {"async(w(), w(), w())", "split(w(), w(), w())", "sync(w3)"};
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        Runner r(std::string("function w() { wait(0.1); }\nfunction w3() { w(); w(); w(); }\nfunction main() { ") +
                 start + "; }\n");
        r.start();
        int64_t expected = std::string(start) == "sync(w3)" ? 1 : 3;
        EXPECT_EQ(r.s->threads->alive, expected);
        r.frames(30);
        EXPECT_EQ(r.s->threads->alive, 0);
        EXPECT_EQ(r.ended, 1);
    }
}

// The bound of a runner's threads alive lowered to 100 while a case runs.
struct ThreadBound {
    int64_t saved = logic::Script::maxThreads;
    ThreadBound() { logic::Script::maxThreads = 100; }
    ~ThreadBound() { logic::Script::maxThreads = saved; }
};

// Threads that double every frame meet the bound of the threads alive: the first start past it
// fails naming its line; the later ones start nothing, and the threads alive go on, and the
// runner with them, frame after frame, at the bound (a thread that ended counts no more, though
// the frame's walk of the wait queue still holds it).
TEST(ScriptRunner, ThreadsThatDoubleMeetTheBound) {
    ThreadBound bound;
    Runner r("function f() {\n  wait(0);\n  async(f(), f());\n}\n"
             "function tick() {\n  while (true) {\n    wait(0);\n    frames++;\n  }\n}\n"
             "function main() {\n  async(tick());\n  f();\n}\n");
    r.s->setVar(String("frames"), Value(0));
    r.start();
    std::vector<std::string> errors;
    int64_t most = 0;
    for (int k = 0; k < 40; k++) {
        try {
            r.frames(1);
        } catch (const rt::Error& e) {
            errors.push_back(e.message().utf8());
        }
        most = std::max(most, r.s->threads->alive);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "extra/script/past/Test.js:3: A script keeps at most 100 threads alive: async cannot start 2 more");
    EXPECT_LE(most, 100);
    EXPECT_GT(r.s->threads->alive, 90);
    EXPECT_GE(r.s->getVar(String("frames")).toInt(), 38);
}

// Each overrun of the bound is told once: threads that go back within it (to half the bound) and
// overrun it again later in the level are told again. A split that cannot start every branch
// starts none: the first time it fails, naming its line; told already, it goes on at once.
TEST(ScriptRunner, ThreadBoundOverrunsAreToldEachOnceAndSplitStartsWhole) {
    ThreadBound bound;
    Runner r("function idle() {\n  wait(0.5);\n}\n"
             "function burst() {\n  for (i in 0...150) async(idle());\n}\n"
             "function branch(n) {\n  log(n);\n  wait(0.1);\n}\n"
             "function fill() {\n  for (i in 0...98) async(idle());\n}\n"
             "function three() {\n  split(branch('a'), branch('b'), branch('c'));\n  log('after');\n}\n");
    auto failure = [&](const char* fn) {
        try {
            r.start(fn);
        } catch (const rt::Error& e) {
            return e.message().utf8();
        }
        return std::string("(no failure)");
    };
    const std::string said = "extra/script/past/Test.js:5: A script keeps at most 100 threads alive: async cannot start one more";
    EXPECT_EQ(failure("burst"), said);
    EXPECT_EQ(r.s->threads->alive, 100);
    EXPECT_EQ(failure("burst"), "(no failure)");  // the same overrun
    r.frames(40);
    EXPECT_EQ(r.s->threads->alive, 0);
    EXPECT_EQ(failure("burst"), said);  // a new one
    r.frames(40);
    // 98 threads alive: a split of three starts none of them.
    r.log.clear();
    EXPECT_EQ(failure("fill"), "(no failure)");
    EXPECT_EQ(failure("three"), "extra/script/past/Test.js:15: A script keeps at most 100 threads alive: split cannot start 3 more");
    EXPECT_EQ(r.s->threads->alive, 98);
    EXPECT_EQ(failure("three"), "(no failure)");  // told already: it goes on
    EXPECT_EQ(r.s->threads->alive, 98);
    EXPECT_EQ(r.text(), "end after end");
    r.frames(40);
    // Within the bound again, every branch runs and the split goes on once all have ended.
    r.log.clear();
    EXPECT_EQ(failure("three"), "(no failure)");
    EXPECT_EQ(r.text(), "a b c");
    r.frames(10);
    EXPECT_EQ(r.text(), "a b c after end");
}

// Failures about a script's own functions name them and their parameters as the script wrote
// them, at the line of the call (at the function's own line when the game calls it), never by a
// name the rewrite made: a handler with too few arguments, a method arrays do not have, a function
// that waits called by native code for its result at once.
TEST(ScriptRunner, FailuresInTheScriptsOwnWords) {
    EXPECT_EQ(failure("function main() {\n  var m = {life: 3};\n  m.hit = function(a, b, c) { m.life--; };\n"
                      "  m.hit(1);\n}\n"),
              "extra/script/past/Test.js:4: function(a, b, c) needs 3 arguments, given 1");
    EXPECT_EQ(failure("function main() {\n  helper(1);\n}\nfunction helper(a, ?b, c) {\n}\n"),
              "extra/script/past/Test.js:2: helper(a, ?b, c) needs 2 arguments, given 1");
    EXPECT_EQ(failure("function main() {\n  var a = [3, 1, 2];\n  a.sort(function(x, y) { wait(0.1); return x - y; });\n}\n"),
              "extra/script/past/Test.js:3: [3,1,2] has no method sort");
    // A function the script never defined; a variable that holds no function of the script.
    EXPECT_EQ(failure("function main() {\n  nothere(1);\n}\n"), "extra/script/past/Test.js:2: nothere is not a name the level knows");
    EXPECT_EQ(failure("function main() {\n  var t = 3;\n  t(1);\n}\n"),
              "extra/script/past/Test.js:3: t is called, but holds 3, not a function");
    // Called by the game with none of its arguments.
    try {
        Runner r("function main() {}\n\nfunction on_bell(who, what, when) {\n  log(who);\n}\n");
        r.start("on_bell");
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "extra/script/past/Test.js:3: on_bell(who, what, when) needs 3 arguments, given 0");
    }
    // Native code calling a script's function for its result, as a comparator would be.
    Runner r("function main() {\n  log(compare(function(x, y) { return x - y; }));\n}\n");
    r.s->bindSync(String("compare"), rt::fn([](rt::Ref<rt::Function> f) {
                      Value one(1);
                      return f->call(std::span<const Value>(&one, 1));
                  }));
    try {
        r.start();
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(),
                  "extra/script/past/Test.js:2: function(x, y) waits, as every function of the script but an init one "
                  "does: it cannot run where its result is wanted at once");
    }
    // An object's function that waits runs as a waiting call, given what it needs.
    Runner ok("function main() {\n  var m = {life: 3};\n  m.hit = function(n) { wait(0.1); m.life -= n; return m.life; };\n"
              "  log(m.hit(2));\n}\n");
    ok.start();
    ok.frames(10);
    EXPECT_EQ(ok.text(), "1 end");
}

// A function the script keeps in a variable (given at its declaration or later, or a loop's
// variable) is called under the variable's name, and waits as the script's functions do.
TEST(ScriptRunner, FunctionsInVariablesAreCalled) {
    Runner r("function main() {\n"
             "  var h = function(n) { wait(0.1); return n + 1; };\n"
             "  log(h(1));\n"
             "  var self = null;\n"
             "  self = function(n) { return n > 0 ? self(n - 1) + 1 : 0; };\n"
             "  log(self(3));\n"
             "  var fs = [function() { log(\"a\"); }, function() { wait(0.1); log(\"b\"); }];\n"
             "  for (f in fs) f();\n"
             "}\n");
    r.start();
    r.frames(20);
    EXPECT_EQ(r.text(), "2 3 a b end");
}

// What a script traces: its top level and init as it loads, then main (when it defines one) and
// a second of frames; a failure's text ends it.
std::string traced(const std::string& src) {
    std::vector<std::string> lines;
    rt::setTraceHandler([&](const Value& v, const rt::TracePos&) { lines.push_back(v.toString().utf8()); });
    try {
        Runner r(src);
        if (r.s->hasMethod(String("main"))) r.start();
        r.frames(60);
    } catch (const rt::Error& e) {
        lines.push_back(e.message().utf8());
    }
    rt::setTraceHandler(nullptr);
    std::string t;
    for (auto& l : lines) t += (t.empty() ? "" : " ") + l;
    return t;
}

// A call through a value runs what the value holds, decided as the call runs: a function of the
// script waits and is given the continuation; anything else (a native, a method taken as a value,
// an init function) is called with the arguments, and its result goes on. So wherever the value
// came from: a parameter, a variable, a loop's variable, a field, an element, a call's result,
// before and after a wait, in init and at the top level.
TEST(ScriptRunner, CallsThroughValuesRunWhatTheyHold) {
    const std::string apply = "function apply1(g, x) { return g(x); }\n";
    struct Row {
        const char* what;
        std::string src;
        const char* out;
    };
    const Row rows[] = {
        {"a native in a parameter", apply + "function main() { trace(apply1(floor, 2.7)); apply1(trace, 'via param'); }",
         "2 via param"},
        {"a native in a variable", "function main() { var h = trace; h(7); var f = null; f = floor; trace(f(1.5)); }", "7 1"},
        {"a native in a loop's variable", "function main() { var fs = [trace]; for (f in fs) f('x'); }", "x"},
        {"a native in a field", "function main() { var o = {t: trace}; o.t('field'); }", "field"},
        {"a waiting function in a parameter",
         apply + "function inc(v) { wait(0.1); return v + 1; } function main() { trace(apply1(inc, 1)); }", "2"},
        {"an init function in a parameter",
         apply + "function initDouble(v) { return v * 2; } function main() { trace(apply1(initDouble, 3)); }", "6"},
        {"a field's function in a variable",
         "function main() { var o = {f: function(n) { return n + 1; }}; var h = o.f; trace(h(5)); }", "6"},
        {"a call's result",
         "function maker() { return function(n) { return n * 10; }; } function main() { var m = maker(); trace(m(2)); }",
         "20"},
        {"an element", "function main() { var a = [function(n) { return n * 3; }, trace]; var e = a[0]; trace(e(3)); "
                       "e = a[1]; e('el'); }",
         "9 el"},
        {"a variable given a function in a nested closure",
         "function main() { var g = null; var put = function() { g = function(n) { return n - 1; }; }; put(); "
         "trace(g(10)); }",
         "9"},
        {"a method taken as a value", "function main() { var arr = []; var p = arr.push; p(1); p(2); trace(arr); }", "[1,2]"},
        {"a field's function that waits", "function main() { var o = {}; o.f = function(n) { wait(0.1); return n * 2; }; "
                                          "trace(o.f(4)); }",
         "8"},
        {"before and after a wait",
         "function main() { var h = floor; trace(h(1.5)); wait(0.1); trace(h(2.5)); "
         "var k = function(n) { wait(0.1); return n; }; trace(k(3)); wait(0.1); trace(k(4)); }",
         "1 2 3 4"},
        {"the inline functions of a for's array",
         "function main() { var s = ''; for (f in [function() { return 'a'; }, function() { return 'b'; }]) s += f(); "
         "trace(s); }",
         "ab"},
        {"an inline function of a for's array that waits",
         "function main() { for (f in [function() { wait(0.1); return 'w'; }, trace]) trace(f('t')); }", "w t null"},
        {"a for over a call's result", "function list() { wait(0.1); return [1, 2]; } function main() { for (x in list()) trace(x); }",
         "1 2"},
        {"a closure called inside init", "function init() { var c = {n: 4}; c.f = function() { return c.n; }; trace(c.f()); }",
         "4"},
        {"values called inside init",
         "function init() { var h = function(n) { return n + 1; }; trace(h(1)); var t = trace; t('t'); }", "2 t"},
        {"an init's variable in a closure it starts",
         "function init() { var t = trace; sync(function() { wait(0.1); t('later'); }); }", "later"},
        {"a top-level variable seen by the functions after it", "var cb = trace;\nfunction main() { cb('seen'); }", "seen"},
        {"a closure called at the top level", "var f = function() { return 2; };\ntrace(f());", "2"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(traced(row.src), row.out) << row.src;
    }
}

// What a script cannot do through a value is told at its line, in its own words.
TEST(ScriptRunner, CallsThroughValuesThatCannotRunSaySo) {
    const std::string at = "extra/script/past/Test.js:";
    const std::string unseen = "cb is a variable of the script's top level, which its functions do not see: "
                               "declare it before the functions that use it";
    EXPECT_EQ(traced("function main() {\n  cb('x');\n}\nvar cb = trace;\n"), at + "2: " + unseen);
    EXPECT_EQ(traced("function main() {\n  trace(cb);\n}\nvar cb = 1;\n"), at + "2: " + unseen);
    EXPECT_EQ(traced("function main() {\n  var t = 3;\n  t(1);\n}\n"), at + "3: t is called, but holds 3, not a function");
    EXPECT_EQ(traced("function init() {\n  var t = null;\n  t(1);\n}\n"), at + "3: t is called, but holds null, not a function");
    EXPECT_EQ(traced("function init() {\n  var h = function() { wait(1); };\n  h();\n}\n"),
              at + "3: init calls h, which waits: init runs at once, without waiting (sync(h) starts it)");
    // Refused as the script loads: an element or a call's result called in a waiting function.
    EXPECT_EQ(traced("function main() {\n  var a = [trace];\n  a[0]('x');\n}\n"),
              at + "3: a[0](...) calls an element: a function that waits calls a name or a field; "
                   "keep the element in a variable first (var f = a[0]; f(...))");
    EXPECT_EQ(traced("function maker() {\n  return trace;\n}\nfunction main() {\n\n  maker()(2);\n}\n"),
              at + "6: maker(...)(...) calls a call's result: a function that waits calls a name or a field; "
                   "keep the result in a variable first (var f = maker(...); f(...))");
}

TEST(ScriptRunner, NaNWaitResumesAsAWaitOfZero) {
    Runner r("function main() {\n  log(1);\n  wait(0 / 0);\n  log(2);\n}");
    r.start();
    EXPECT_EQ(r.text(), "1");
    r.frames(1);
    EXPECT_EQ(r.text(), "1 2 end");
}

TEST(ScriptRunner, BindingsAndHasMethod) {
    Runner r("function init() {} function talk() {}");
    auto bound = [&](const char* n) { return !r.s->getVar(String(n)).isNull(); };
    for (const char* n : {"int", "a_int", "_enter", "_leave", "_stack", "__new__", "a_wait", "async", "split",
                          "global", "PI", "trace", "a_trace", "fmt", "a_fmt", "get_pendingRTC"})
        EXPECT_TRUE(bound(n)) << n;
    for (const char* n : {"_int", "a_a_wait", "wait", "__enter"}) EXPECT_FALSE(bound(n)) << n;
    EXPECT_TRUE(r.s->hasMethod(String("wait")));
    EXPECT_TRUE(r.s->hasMethod(String("talk")));
    EXPECT_FALSE(r.s->hasMethod(String("init")));
}

TEST(ScriptRunner, CallOfAMissingFunctionTracesAndEnds) {
    Runner r("");
    std::vector<std::string> traced;
    rt::setTraceHandler([&](const Value& v, const rt::TracePos&) { traced.push_back(v.toString().utf8()); });
    r.start("nothing");
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(r.text(), "end");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], "Missing function nothing()");
}

// "this" stays bound after call (callVal's binding of an entity: see the script API tests).
TEST(ScriptRunner, ThisBinding) {
    Runner r("function who() { log(this); wait(0.1); log(this); }");
    r.s->call(String("who"), {}, [] {}, Value(String("caller")));
    EXPECT_EQ(r.s->getVar(String("this")).toString().utf8(), "caller");
    r.frames(20);
    EXPECT_EQ(r.text(), "caller caller");
}

// Resume mode runs updates until the function reaches "resume"; without one it gives up.
TEST(ScriptRunner, ResumeRunsUpToTheResumeCall) {
    Runner r("function scene() { wait(5); log('skipped'); resume(); log('after'); wait(5); log('late'); }");
    r.start("scene");
    r.s->hasResume = true;
    r.s->resume();
    EXPECT_FALSE(r.s->hasResume);
    EXPECT_EQ(r.text(), "skipped after");
    // The scene's end clears the mode: a runner of its own for the one that never ends.
    Runner stuck("function stuck() { block(); }");
    std::string m;
    try {
        stuck.start("stuck");
        stuck.s->hasResume = true;
        stuck.s->resume();
    } catch (const rt::Error& e) {
        m = e.message().utf8();
    }
    EXPECT_EQ(m, "resume() not reachable");
}

TEST(ScriptRunner, UtilitiesTable) {
    Runner r("");
    auto run = [&](const char* expr) {
        hscript::Parser p;
        return r.s->i->execute(p.parseString(String(expr))).toString().utf8();
    };
    struct Row {
        const char* expr;
        const char* value;
    };
    const Row rows[] = {
        {"round(2.5)", "3"},
        {"round(-2.5)", "-2"},
        {"round(-2.6)", "-3"},
        {"int(-1.7)", "-1"},
        {"floor(-1.7)", "-2"},
        {"ceil(-1.2)", "-1"},
        {"random(0)", "0"},
        {"random(-5)", "0"},
        {"random(1)", "0"},
        {"sortInt(3, 5)", "-2"},
        {"min(2, 1.5)", "1.5"},
        {"toUpper('bob')", "Bob"},
        {"toUpper('')", ""},
        {"parseInt('42px')", "42"},
        {"parseInt('-0x10')", "-16"},
        {"parseInt('px')", "null"},
        {"fmt('hello $', 'bob')", "hello bob"},
        {"fmt('$UP$', 'bob')", "Bobbob"},
        {"fmt('$n coins', {n: 3})", "3 coins"},
        {"fmt('$n coins', 3)", "3n coins"},
        {"fmt('$name meets $n', {name: 'Ana', n: 1})", "Ana meets 1"},
        {"fmt('$name meets $n', {n: 1, name: 'Ana'})", "1ame meets 1"},  // fields in the object's order
        {"hasSkip([1, 2], 2)", "true"},
        {"hasSkip(null, 2)", "false"},
        {"ident(4)", "4"},
        {"isVersion('release')", "true"},
    };
    for (auto& row : rows) EXPECT_EQ(run(row.expr), row.value) << row.expr;
    // makeIterator: a list gives its iterator, an iterator without "iterator" itself.
    EXPECT_EQ(run("var it = makeIterator([7]); it.next()"), "7");
    EXPECT_EQ(run("var o = {hasNext: function() return false}; makeIterator(o) == o"), "true");
}

TEST(ScriptRunner, NewNextDDIconGivesNothingBack) {
    // The arrow lives on the HUD and the game's queue: the script gets no handle (and without a
    // game there is no HUD to show it on).
    EXPECT_EQ(failure("function main() { var p = new NextDDIcon(1, 2, 0, 'left'); if( p != null ) throw 'handle'; }"),
              "(no failure)");
}

TEST(ScriptRunner, DisposedRunnersAreFreed) {
    long before = rt::Object::liveObjects();
    {
        Runner r("function main() { var i = 0; while (i < 3) { wait(0.01); i++; } }");
        r.start();
        r.frames(10);
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

// ---- with a game ----

class ScriptGameTest : public gametest::GameTest {};

// A poll of waitUntil stops only when the level changed since the call: a runner that is not the
// level runner (a cutscene) still resumes.
TEST_F(ScriptGameTest, WaitUntilStopsOnlyAtALevelChange) {
    Game& g = startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function main() { waitUntil(ready); log('done'); } function ready() { return getVar('go') == true; }"));
    std::vector<std::string> log;
    cut->setVar(String("a_log"), Value(rt::varargs([&](std::span<const Value> a) {
        log.push_back(a[1].toString().utf8());
        return Value();
    })));
    cut->call(String("main"), {}, [] {});
    frame();
    frame();
    EXPECT_TRUE(log.empty());
    cut->setVar(String("go"), Value(true));
    frame();
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    // Across a level change the poll stops: the script never resumes.
    log.clear();
    cut->setVar(String("go"), Value(false));
    cut->call(String("main"), {}, [] {});
    frame();
    go("Outdoors", 0);
    cut->setVar(String("go"), Value(true));
    for (int k = 0; k < 5; k++) frame();
    EXPECT_TRUE(log.empty());
    cut->dispose();
    (void)g;
}

// Level runners left with waits pending keep working and are freed once the waits have run.
TEST_F(ScriptGameTest, LevelRunnersAreFreedOnceNothingHoldsThem) {
    Game& g = startGame(stateAt("Outdoors", 0));
    go("Library", 0);
    go("Outdoors", 0);
    for (int k = 0; k < 80; k++) frame();
    long live = rt::Object::liveObjects();
    for (int n = 0; n < 3; n++) {
        go("Library", 0);
        bool ended = false;
        g.script->call(String("chat"), {}, [&] { ended = true; });
        go("Outdoors", 0);
        EXPECT_FALSE(ended);
        for (int k = 0; k < 80; k++) frame();
        EXPECT_TRUE(ended);  // the old runner resumed in the new level
    }
    for (int k = 0; k < 30; k++) frame();  // the collector's turn comes twice a second
    EXPECT_EQ(rt::Object::liveObjects(), live);
}

// A runner whose waiting functions ran loops to their end (a for, a while left by break) is freed
// once nothing holds it: an ended loop keeps nothing of it.
TEST_F(ScriptGameTest, ARunnerWhoseLoopsEndedIsFreed) {
    startGame(stateAt("Library", 0));
    size_t runners = logic::Script::liveCount();
    auto looper = rt::create<logic::Script>(String("looper"), String("extra/rtc/looper.js"));
    looper->load(String("function main() { var n = 0; for( i in 0...3 ) { wait(0); n++; } "
                        "while( true ) { n++; if( n > 5 ) break; } for( i in 0...2 ) n++; }"));
    bool ended = false;
    looper->call(String("main"), {}, [&] { ended = true; });
    for (int k = 0; k < 10 && !ended; k++) frame();
    EXPECT_TRUE(ended);
    looper = nullptr;
    logic::Script::collect();
    EXPECT_EQ(logic::Script::liveCount(), runners);
}

// A game's runners end with the game, though a wait of theirs is still pending; one in the middle
// of its step (it ended the game) is left for the next collect.
TEST_F(ScriptGameTest, AnEndedGamesRunnersGoWithItOnceTheirStepIsOver) {
    Game& g = startGame(stateAt("Library", 0));
    auto waiting = rt::create<logic::Script>(String("waiting"), String("extra/rtc/waiting.js"));
    waiting->load(String("function main() { wait(100); }"));
    waiting->call(String("main"), {}, [] {});
    auto ender = rt::create<logic::Script>(String("ender"), String("extra/rtc/ender.js"));
    ender->load(String("function main() { endGame(); }"));
    bool disposedInStep = true;
    logic::Script* self = ender.get();
    ender->bindSync(String("endGame"), rt::fn([&g, self, &disposedInStep](Value) {
        g.dispose();
        logic::Script::collect();
        disposedInStep = self->disposed;
    }));
    logic::Script::collect();
    EXPECT_FALSE(waiting->disposed);  // the game's wait queue holds it while the game runs
    EXPECT_FALSE(ender->disposed);
    ender->call(String("main"), {}, [] {});
    EXPECT_TRUE(waiting->disposed);
    EXPECT_FALSE(disposedInStep);
    EXPECT_FALSE(ender->disposed);
    logic::Script::collect();
    EXPECT_TRUE(ender->disposed);
    Game::inst = nullptr;  // already ended
}

// A library loaded by a script: its top level ran, its "init" did not; its functions and the
// API's bindings are the returned object's fields.
TEST_F(ScriptGameTest, LoadScriptGivesALibrarysVariables) {
    Game& g = startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function main() { var lib = loadScript('Lib'); log(lib.greet('x')); log(lib.top); log(lib.int(2.5)); "
                     "log(loadScript('Missing').greet); }"));
    std::vector<std::string> log;
    cut->bindSync(String("log"), rt::fn([&](Value v) { log.push_back(v.toString().utf8()); }));
    cut->call(String("main"), {}, [] {});
    EXPECT_EQ(log, (std::vector<std::string>{"hi x", "null", "2", "null"}));
    EXPECT_FALSE(g.logic->hasFlag(String("libInit")));
    cut->dispose();
}

// A library that is not there loads empty, as before, and says so in one line naming the
// calling script's line.
TEST_F(ScriptGameTest, LoadScriptOfAMissingLibrarySaysSo) {
    startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function main() {\n\tvar lib = loadScript('Missing');\n}"));
    testing::internal::CaptureStderr();
    cut->call(String("main"), {}, [] {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "extra/rtc/cut.js:2: loadScript: no library extra/script/" + Game::inst->getTimeString().utf8() +
                       "/Missing.js, an empty one is loaded\n");
    cut->dispose();
}

// Cycles through what the game's functions give a script (an object of the camera's place, the
// inventory's array of records, an array of entity handles, a path's array of points) are freed
// while the script runs: 8,000 of each, made and dropped in one loop, keep the objects alive few
// once the collections have their pace (the first may wait for 16,384 containers).
TEST_F(ScriptGameTest, CyclesThroughWhatGameFunctionsGiveAreFreedWhileAScriptRuns) {
    startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function main() { for (i in 0...8000) {\n"
                     "\tvar s = getScroll(); s.self = s;\n"
                     "\tvar it = global.items; it.push(function() { return it; });\n"
                     "\tvar es = getEntities('hero'); es.push(es);\n"
                     "\tvar p = getPath(2, 2, 3, 2); p.push({path: p});\n"
                     "\tif (i >= 4000 && i % 500 == 0) count();\n"
                     "} }"));
    hscript::Collector::finish();  // a collection left in progress lets the young pile up meanwhile
    long before = rt::Object::liveObjects(), most = 0;
    cut->bindSync(String("count"), rt::fn([&] { most = std::max(most, rt::Object::liveObjects() - before); }));
    bool ended = false;
    cut->call(String("main"), {}, [&] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_GT(most, 0);
    EXPECT_LT(most, 12000);  // 6 objects or more a turn: 24,000 by then were nothing freed
    cut->dispose();
}

// "on_" functions become the level runner's event handlers, run with "this" bound; event marks
// the rules service's current event until its function ends.
TEST_F(ScriptGameTest, EventsAndTheCurrentEvent) {
    Game& g = startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    // "event" in plain code (the waiting form, in waiting code, leaves the current event alone).
    cut->load(String("function on_bell() { log(this); }\nfunction initMain() { event(long); }\n"
                     "function long() { wait(0.1); }\nfunction initSecond() { event(long); }\n"
                     "function drop() { setEvent('bell', null); }"));
    std::vector<std::string> log;
    cut->bindSync(String("log"), rt::fn([&](Value v) { log.push_back(v.toString().utf8()); }));
    auto h = g.script->getEvent(String("bell"));
    ASSERT_TRUE(h);
    bool unlocked = false;
    Value args[] = {Value(rt::create<rt::Array>()), Value(rt::fn([&](Value) { unlocked = true; })), Value(String("trigger"))};
    h->call(args);
    EXPECT_EQ(log, std::vector<std::string>{"trigger"});
    EXPECT_TRUE(unlocked);
    auto plain = [&](const char* n) { cut->getVar(String(n)).as<rt::Function>()->call(std::span<const Value>()); };
    plain("initMain");
    EXPECT_FALSE(g.logic->event.isNull());
    std::string m;
    try {
        plain("initSecond");
    } catch (const rt::Error& e) {
        m = e.message().utf8();
    }
    EXPECT_NE(m.find("Already an event !"), std::string::npos) << m;
    for (int k = 0; k < 10; k++) frame();
    EXPECT_TRUE(g.logic->event.isNull());
    cut->call(String("drop"), {}, [] {});
    EXPECT_FALSE(g.script->getEvent(String("bell")));
    cut->dispose();
}

// Resume mode runs whole game updates of 10 frames: the game's queue moves on with them.
TEST_F(ScriptGameTest, ResumeRunsGameUpdates) {
    Game& g = startGame(stateAt("Library", 0));
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function scene() { wait(2); log('a'); resume(); log('b'); wait(1); log('c'); }"));
    std::vector<std::string> log;
    cut->bindSync(String("log"), rt::fn([&](Value v) { log.push_back(v.toString().utf8()); }));
    int updates = 0;
    g.event->add([&](double step) {
        updates++;
        EXPECT_EQ(step, 10.0);
    });
    cut->call(String("scene"), {}, [] {});
    cut->hasResume = true;
    cut->resume();
    EXPECT_FALSE(cut->hasResume);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(updates, 12);  // 2 s are 12 steps of 1/6 s
    g.event->clear(true);
    cut->dispose();
}

// _stack writes the names of the functions under way to the HUD's console, outermost first.
TEST_F(ScriptGameTest, StackGoesToTheHudsConsole) {
    Game& g = startGame(stateAt("Library", 0));
    ASSERT_TRUE(g.ui && g.ui->console);
    auto cut = rt::create<logic::Script>(String("cut"), String("extra/rtc/cut.js"));
    cut->load(String("function main() { inner(); } function inner() { _stack(); }"));
    cut->call(String("main"), {}, [] {});
    std::string shown = g.ui->console->logTxt->text.utf8();
    size_t head = shown.find("SCRIPT STACK 2"), outer = shown.find("main"), in = shown.find("inner");
    EXPECT_NE(head, std::string::npos) << shown;
    EXPECT_TRUE(head < outer && outer < in && in != std::string::npos) << shown;
    cut->dispose();
}

}  // namespace script_runner_test
