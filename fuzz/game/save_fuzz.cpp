// Fuzz target: any bytes as a save slot file, read by the slots' own reader (the tagged text, only
// the classes a slot may hold, field kinds checked). Every input must end in a state or the
// default; a state read must write, read back and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/StartupOrder.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        State::PREFIX_SAVE_PATH = rt::String("/nonexistent/");  // reading only: nothing may be written
        return true;
    }();
    (void)registered;
    // As hxd::Save::load takes a file's bytes: any failure gives the default.
    rt::Value v;
    try {
        v = hxd::Save::loadData(rt::String(std::string(reinterpret_cast<const char*>(data), size)), false,
                                State::READ_ALLOWED);
    } catch (const rt::Error&) {
        return 0;
    }
    auto s = v.as<State>();
    if (!s) return 0;
    rt::String text = hxd::Save::serialize(rt::Value(s));
    auto again = hxd::Save::loadData(text, false, State::READ_ALLOWED).as<State>();
    if (!again) __builtin_trap();
    if (!(hxd::Save::serialize(rt::Value(again)) == text)) __builtin_trap();
    return 0;
}
