// Fuzz target: any bytes as the settings file "props.sav", read as the game reads it (the tagged
// text with no classes allowed, then sanitised against the defaults) and brought to the current
// version. Every input must end in a settings record or the defaults, with every declared member
// of its default's kind, and the record must write, read back whole (no member taken as its
// default) and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include <stdlib.h>

#include "app/StartupOrder.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        // Upgrading stores the settings: into a scratch folder, never the user's documents.
        char dir[] = "/tmp/qv-props-fuzz-XXXXXX";
        if (!::mkdtemp(dir)) __builtin_trap();
        State::PREFIX_SAVE_PATH = rt::String(std::string(dir) + "/");
        return true;
    }();
    (void)registered;
    rt::Value read;
    try {
        read = hxd::Save::loadData(rt::String(std::string(reinterpret_cast<const char*>(data), size)), false, {});
    } catch (const rt::Error&) {
    }
    auto props = GameProps::sanitize(read);
    GameProps::Props = props ? props : GameProps::copy(GameProps::DEFAULT_PROPS);
    GameProps::checkProps();
    for (auto& [name, def] : GameProps::DEFAULT_PROPS->fields()) {
        rt::Value got = GameProps::Props->get(name);
        if (!def.isNull() && got.type() != def.type() && !(got.isNumber() && def.isNumber())) __builtin_trap();
    }
    rt::String text = hxd::Save::serialize(rt::Value(GameProps::Props));
    // What the game writes reads back whole: nothing of it is taken as a default.
    int reset = 0;
    auto again = GameProps::sanitize(hxd::Save::loadData(text, false, {}), "", &reset);
    if (!again || reset != 0) __builtin_trap();
    if (!(hxd::Save::serialize(rt::Value(again)) == text)) __builtin_trap();
    return 0;
}
