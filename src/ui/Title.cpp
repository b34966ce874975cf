#include "ui/Title.h"

#include "rt/MainLoop.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::Title, "ui.Title") {}

void Title::construct(rt::Callback<void(rt::Ref<State>)> cb) {
    onChosen = std::move(cb);
    App::construct();
}

void Title::init() {
    // After the set-up has finished, as a player's choice would come.
    rt::Ref<Title> self(this);
    rt::MainLoop::delay(
        [self] {
            rt::Ref<State> s = chooseState();
            self->dispose();
            self->onChosen(s);
        },
        0);
}

rt::Ref<State> Title::chooseState() {
    hxd::Save::Read r = State::read(State::SAVE_NAME + rt::String("0"));
    if (r.found == hxd::Save::Found::Value)
        if (auto s = r.value.as<State>()) {
            s->saveIndex = 0;
            return s;
        }
    rt::Ref<State> s = State::get(Step::Pre);
    s->saveIndex = 0;
    return s;
}

}  // namespace ui
