// Registration mistakes that must not compile; each case is built alone (see tests/CMakeLists.txt).
#include "rt/Reflect.h"

namespace cf {

class A : public rt::Object {
    QV_CLASS(A, rt::Object)
};
class B : public A {
    QV_CLASS(B, A)
};

#if defined(CASE_SKIPPED_BASE)
// Names a base further up than the nearest registered one.
class C : public B {
    QV_CLASS(C, A)
};
#elif defined(CASE_COPIED)
// A declaration copied from another class.
class C : public A {
    QV_CLASS(B, A)
};
#elif defined(CASE_FORGOTTEN)
// No declaration of its own: it must not be registered under its parent's record.
class C : public B {};
#else
class C : public B {
    QV_CLASS(C, B)
};
#endif

enum class Mode { Low, Mid, High };

}  // namespace cf

QV_ENUM(cf::Mode)

QV_REFLECT(cf::A, "cf.A") {}
QV_REFLECT(cf::B, "cf.B") {}
QV_REFLECT(cf::C, "cf.C") {}

#if defined(CASE_ENUM_ORDER)
QV_ENUM_IMPL(cf::Mode, "cf.Mode", Low, High, Mid);
#else
QV_ENUM_IMPL(cf::Mode, "cf.Mode", Low, Mid, High);
#endif
