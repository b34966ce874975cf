/*
 * Both functions pass their text and completion to `announce`; `tuto` formats title and body
 * separately around a "#", `allyJoin` sends its name unformatted.
 */
#include "logic/RulesStandIn.h"

#include "logic/Logic.h"

namespace logic::rules_stand_in {

void tuto(Logic& l, const rt::String& title, const rt::String& text, rt::Callback<void()> onEnd) {
    l.announce(l.format(title) + rt::String("#") + l.format(text), std::move(onEnd));
}

void allyJoin(Logic& l, const rt::String& name, rt::Callback<void()> onEnd) { l.announce(name, std::move(onEnd)); }

}  // namespace logic::rules_stand_in
