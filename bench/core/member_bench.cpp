// Reading a native object's members by name with a key that is kept (its hash cached), as a
// script's field access does: 1,000,000 reads per iteration.
#include <benchmark/benchmark.h>

#include "rt/Reflect.h"
#define QV_BENCH_GET(o, k) rt::get(o, k)

namespace memberbench {

// A base with a dozen fields and a property, and a derived class with fields and methods of its
// own: a realistic spread of members to search.
class Shape : public rt::Object {
    QV_CLASS(Shape, rt::Object)
public:
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0, a8 = 0, a9 = 0, a10 = 0, a11 = 0;
    double x = 0;
    double get_x() { return x; }
    double set_x(double v) { return x = v; }
    double area() { return a0 * a1; }
};

class Box : public Shape {
    QV_CLASS(Box, Shape)
public:
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0;
    int32_t count = 7;
    double volume() { return b0 * b1 * b2; }
    double depth() { return b3; }
};

}  // namespace memberbench

QV_REFLECT(memberbench::Shape, "memberbench.Shape") {
    using S = memberbench::Shape;
    for (auto [n, f] : {std::pair{"a0", &S::a0}, {"a1", &S::a1}, {"a2", &S::a2}, {"a3", &S::a3}, {"a4", &S::a4},
                        {"a5", &S::a5}, {"a6", &S::a6}, {"a7", &S::a7}, {"a8", &S::a8}, {"a9", &S::a9},
                        {"a10", &S::a10}, {"a11", &S::a11}, {"x", &S::x}})
        b.field(n, f);
    b.method("area", &S::area);
    b.method("get_x", &S::get_x);
    b.method("set_x", &S::set_x);
}

QV_REFLECT(memberbench::Box, "memberbench.Box") {
    using B = memberbench::Box;
    for (auto [n, f] : {std::pair{"b0", &B::b0}, {"b1", &B::b1}, {"b2", &B::b2}, {"b3", &B::b3}, {"b4", &B::b4},
                        {"b5", &B::b5}, {"b6", &B::b6}, {"b7", &B::b7}})
        b.field(n, f);
    b.field("count", &B::count);
    b.method("volume", &B::volume);
    b.method("depth", &B::depth);
}

namespace memberbench {

constexpr int kReads = 1000000;

// A property of the base class, reached from the derived class (the getter runs).
void PropertyRead(benchmark::State& st) {
    auto box = rt::create<Box>();
    box->x = 2.5;
    rt::Value o(box);
    rt::String key("x");
    for (auto _ : st)
        for (int i = 0; i < kReads; i++) benchmark::DoNotOptimize(QV_BENCH_GET(o, key));
    st.SetItemsProcessed(st.iterations() * kReads);
}
BENCHMARK(PropertyRead)->Unit(benchmark::kMillisecond);

// A plain field of the derived class.
void FieldRead(benchmark::State& st) {
    auto box = rt::create<Box>();
    rt::Value o(box);
    rt::String key("count");
    for (auto _ : st)
        for (int i = 0; i < kReads; i++) benchmark::DoNotOptimize(QV_BENCH_GET(o, key));
    st.SetItemsProcessed(st.iterations() * kReads);
}
BENCHMARK(FieldRead)->Unit(benchmark::kMillisecond);

}  // namespace memberbench

#undef QV_BENCH_GET
