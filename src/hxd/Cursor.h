// hxd.Cursor: the pointer's look (Default, Button, Move, TextInput, Hide, or Custom carrying an
// hxd.CustomCursor) and hxd.SystemValue, the questions hxd::System::getValue answers.
#pragma once

#include "hxd/SceneEvents.h"
#include "rt/Enum.h"

namespace hxd {

class Cursor {
public:
    enum Index { Default, Button, Move, TextInput, Hide, Custom };
    static rt::EnumInfo& info();
    // The shared value of a constructor without parameters.
    static rt::Ref<rt::EnumValue> get(Index i);
    static rt::Ref<rt::EnumValue> custom(rt::Ref<CustomCursor> c);
    // Enumeration equality: same constructor and the same parameters.
    static bool equals(const rt::EnumValue* a, const rt::EnumValue* b);
};

enum class SystemValue { IsTouch, IsWindowed, IsMobile };

}  // namespace hxd

QV_ENUM(hxd::SystemValue)
