// Stand-ins for two presentations of the rules service that land with the HUD's windows: the
// tutorial banner (a title and a text) and the window of an ally joining the team. Both show
// their text through the rules service's announcement and call the completion when it closes.
#pragma once

#include "rt/Function.h"
#include "rt/String.h"

namespace logic {

class Logic;

namespace rules_stand_in {

// The tutorial banner: title and body are formatted (a missing one reads "NULL?").
void tuto(Logic& l, const rt::String& title, const rt::String& text, rt::Callback<void()> onEnd);
// The joining window of the character n.
void allyJoin(Logic& l, const rt::String& name, rt::Callback<void()> onEnd);

}  // namespace rules_stand_in
}  // namespace logic
