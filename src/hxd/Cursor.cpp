/*
 * Builds cursor values as records of a runtime enumeration and compares them by content.
 */
#include "hxd/Cursor.h"

#include "rt/Reflect.h"

QV_ENUM_IMPL(hxd::SystemValue, "hxd.SystemValue", IsTouch, IsWindowed, IsMobile);

namespace hxd {

rt::EnumInfo& Cursor::info() {
    // The order must be that of Index, whose numbers get and custom pass on as constructor
    // numbers.
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxd.Cursor", {{"Default", 0}, {"Button", 0}, {"Move", 0}, {"TextInput", 0}, {"Hide", 0}, {"Custom", 1}});
    return *e;
}
// Creates the enumeration during static initialisation, before a cursor is asked for.
static const rt::detail::Registrar cursorReg{[] { (void)Cursor::info(); }};

rt::Ref<rt::EnumValue> Cursor::get(Index i) { return info().constant(int(i)); }

rt::Ref<rt::EnumValue> Cursor::custom(rt::Ref<CustomCursor> c) {
    rt::Value p[] = {rt::Value(c)};
    return info().createIndex(Custom, p);
}

bool Cursor::equals(const rt::EnumValue* a, const rt::EnumValue* b) {
    if (a == b) return true;
    // One null differs from a value, while two nulls were equal above.
    if (!a || !b || a->info != b->info || a->index != b->index || a->params.size() != b->params.size()) return false;
    for (size_t i = 0; i < a->params.size(); i++)
        if (!a->params[i].equals(b->params[i])) return false;
    return true;
}

}  // namespace hxd
