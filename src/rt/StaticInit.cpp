/*
 * Collects initialiser functions under their class names while the program loads, then runs them
 * once in the order handed over.
 */
#include "rt/StaticInit.h"

#include <unordered_map>

#include "rt/Error.h"

namespace rt::StaticInit {

namespace {
struct Entry {
    std::string name;
    Fn f;
};
std::vector<Entry>& entries() {
    // Built at the first call, so add works from a global constructor in whichever source file
    // comes first.
    static std::vector<Entry> e;
    return e;
}
bool ran = false;
}  // namespace

void add(const char* className, Fn f) { entries().push_back({className, f}); }

std::vector<std::string> runAll(const std::vector<std::string>& order) {
    if (ran) throwError("Static initialisers already ran");
    // Set before the work starts, so a run that throws cannot be repeated.
    ran = true;
    std::unordered_map<std::string, std::vector<Fn>> byName;
    for (auto& e : entries()) byName[e.name].push_back(e.f);
    std::unordered_map<std::string, bool> known;
    for (auto& n : order) known[n] = true;
    // This check comes before the first initialiser runs, so an unknown name stops the start with
    // nothing half done.
    for (auto& e : entries())
        if (!known.count(e.name)) throwError(Value(String("Static initialiser outside the start-up order: ") + String(e.name)));
    std::vector<std::string> done;
    for (auto& n : order) {
        auto it = byName.find(n);
        if (it == byName.end()) continue;
        for (Fn f : it->second) f();
        done.push_back(n);
    }
    return done;
}

bool hasRun() { return ran; }

}  // namespace rt::StaticInit
