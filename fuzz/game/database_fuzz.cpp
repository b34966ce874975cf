// Fuzz target: any text as the game database "data.cdb", read by the game's own loader (the JSON
// document, its column types and the game's indexes), then every indexed row looked up by id.
// Every input must end in a database or an rt::Error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/StartupOrder.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    try {
        Data::load(rt::String(std::string(reinterpret_cast<const char*>(data), size)), rt::String("data.cdb"));
        for (auto* index : {&Data::collide, &Data::monster, &Data::npc, &Data::active, &Data::item, &Data::enigma,
                            &Data::card, &Data::deck, &Data::levelEntry}) {
            if (!*index) continue;
            for (auto& row : (*index)->all->items) (*index)->resolve(cdb::member(row, "id"), true);
        }
    } catch (const rt::Error&) {
    }
    return 0;
}
