// Fuzz target: any text as a translation file ("extra/lang/<lang>.csv"), read by the translation
// table; the first byte picks French (third column) or German. Every input must end in a table
// or an rt::Error, and every row read must be found under its key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/StartupOrder.h"
#include "game/ExtractTexts.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    if (size == 0) return 0;
    auto table = rt::create<ExtractTexts>(rt::String((data[0] & 1) ? "fr" : "de"));
    try {
        table->load(rt::String(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    } catch (const rt::Error&) {
    }
    for (auto& [key, entry] : table->keys) {
        if (!(entry.key == key)) __builtin_trap();
        table->translation(key);
    }
    return 0;
}
