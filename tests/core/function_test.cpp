// Function values, callbacks, the loop of delayed calls, the trace log and the stack guard.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "rt/rt.h"

namespace function_test {

using namespace rt;

namespace {

TEST(Functions, CallWithAnyArgumentCountAndConvert) {
    auto f = fn([](int a, double b) { return a * 10 + b; });
    EXPECT_EQ((*f)(1, 2).toFloat(), 12.0);
    EXPECT_EQ((*f)(1.9, 2).toFloat(), 12.0);  // a float where an int is taken is truncated
    EXPECT_EQ((*f)().toFloat(), 0.0);         // missing arguments read as null
    Value extra[] = {Value(1), Value(2), Value(3)};
    EXPECT_EQ(f->call(extra).toFloat(), 12.0);
}

TEST(Functions, BoundMethodsCompareByObjectAndMethod) {
    auto a = create<test::Base>(1);
    auto b = create<test::Base>(1);
    Callback<int(int, double)> x = bind(a, &test::Base::add);
    Callback<int(int, double)> y = bind(a, &test::Base::add);
    Callback<int(int, double)> z = bind(b, &test::Base::add);
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x == z);
    EXPECT_EQ(x(2, 3.5), 6);
    // Two lambdas are distinct even when written alike.
    Callback<void()> p = [] {};
    Callback<void()> q = [] {};
    EXPECT_FALSE(p == q);
    EXPECT_TRUE(p == p);
}

TEST(Functions, ClosuresShareCapturedCells) {
    auto counter = create<Cell<int>>();
    Callback<void()> inc = [counter] { counter->value++; };
    Callback<int()> get = [counter] { return counter->value; };
    inc();
    inc();
    EXPECT_EQ(get(), 2);
}

TEST(MainLoop, CallsThenEventsByPriorityAndDueTime) {
    MainLoop::reset();
    std::vector<std::string> log;
    MainLoop::runInMainThread([&] { log.push_back("call1"); });
    MainLoop::runInMainThread([&] { log.push_back("call2"); });
    auto low = MainLoop::add([&] { log.push_back("low"); }, 0);
    auto high = MainLoop::add([&] { log.push_back("high"); }, 5);
    MainLoop::delay([&] { log.push_back("later"); }, 0);
    EXPECT_TRUE(MainLoop::runPass());
    EXPECT_EQ(log, (std::vector<std::string>{"call1", "call2", "high", "low", "later"}));
    log.clear();
    low->stop();
    high->stop();
    // Delayed calls run once; with nothing blocking left the loop ends.
    EXPECT_FALSE(MainLoop::runPass());
    EXPECT_TRUE(log.empty());
    MainLoop::reset();
}

TEST(Trace, CarriesItsSourcePosition) {
    String text;
    TracePos pos{};
    setTraceHandler([&](const String& t, const TracePos& p) {
        text = t;
        pos = p;
    });
    trace(Value(42));
    setTraceHandler(nullptr);
    EXPECT_EQ(text, String("42"));
    EXPECT_NE(std::string(pos.file).find("function_test.cpp"), std::string::npos);
    EXPECT_GT(pos.line, 0);
}

// Recurses until the stack guard stops it (the guard is the only way out).
int recurse(int n) {
    checkStack();
    volatile char pad[512];
    pad[0] = char(n);
    if (n < 0) return 0;
    return recurse(n + 1) + pad[0];
}

TEST(Stack, RunawayRecursionEndsInAnError) {
    std::string msg;
    runWithStack(size_t(8) << 20, [&] {
        try {
            recurse(0);
        } catch (const Error& e) {
            msg = e.message().utf8();
        }
        return 0;
    });
    EXPECT_EQ(msg, "Stack overflow");
}

// Deep nesting is normal for scripts: 100,000 nested native calls fit on the game's stack.
int nest(int n) { return n == 0 ? 0 : 1 + nest(n - 1); }
TEST(Stack, TheGameStackHoldsDeepNesting) {
    volatile int depth = 100000;
    EXPECT_EQ(nest(depth), 100000);
    EXPECT_GT(stackRemaining(), size_t(1) << 30);
}

}  // namespace

}  // namespace function_test
