// Small registered classes and enumerations that the runtime tests reflect on.
#pragma once

#include <string>
#include <vector>

#include "rt/Class.h"

namespace test {

// The core tests' own start-up order (the program's lives with the program).
inline const std::vector<std::string>& startupOrder() {
    static const std::vector<std::string> o = {"AchievementsMap", "State", "Game", "(math constants)", "hxd.System"};
    return o;
}

class Drawable {
    QV_INTERFACE(Drawable)
public:
    virtual ~Drawable() = default;
};

class Base : public rt::Object {
    QV_CLASS(Base, rt::Object)
public:
    int count = 0;
    double ratio = 0;
    rt::String name;
    rt::Ref<Base> next;
    int hookCalls = 0;

    void construct(int c) {
        count = c;
        ratio = 0.5;
        name = "base";
        hook();
    }
    // Called from the constructor body: must reach the derived override.
    virtual void hook() { hookCalls += 1; }
    int add(int a, double b) { return count + a + int(b); }
    int get_twice() { return count * 2; }
    static int half(int v) { return v / 2; }
    static inline rt::String SRC;
    void set_twice(int v) { count = v / 2; }
    rt::String toString() const override { return rt::String("Base#") + rt::String(std::to_string(count)); }
};

class Derived : public Base, public Drawable {
    QV_CLASS(Derived, Base)
public:
    bool derivedHook = false;
    void hook() override { derivedHook = true; }
};

class Unrelated : public rt::Object {
    QV_CLASS(Unrelated, rt::Object)
public:
    double x = 0, w = 0;
    // Default arguments apply when an instance is created by name with fewer arguments.
    void construct(double x_ = 0, double w_ = 1) {
        x = x_;
        w = w_;
    }
};

enum class Blend { Normal, Add, KillAlpha, AlphaBlend };

}  // namespace test

QV_ENUM(test::Blend)

namespace test {
// An enumeration whose constructors carry parameters (and one that does not).
rt::EnumInfo& kindEnum();
// An enumeration whose constructors all carry parameters.
rt::EnumInfo& allParamsEnum();
}  // namespace test
