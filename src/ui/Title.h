// Stand-in for the title screen until it lands: the first application object, which on its first
// frame hands over the state of slot 0 when that slot's file exists, else a new game in slot 0.
#pragma once

#include "game/State.h"
#include "hxd/App.h"

namespace ui {

class Title : public hxd::App {
    QV_CLASS(Title, hxd::App)
public:
    rt::Callback<void(rt::Ref<State>)> onChosen;

    void construct(rt::Callback<void(rt::Ref<State>)> onChosen);
    void init() override;
    // Slot 0's state, or the state of a new game in slot 0.
    static rt::Ref<State> chooseState();
};

}  // namespace ui
