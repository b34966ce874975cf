/*
 * Wraps the local backend so that a test can count the game's calls and script the failures. The
 * write, sync and report overrides record the request before they hand it to Backend.
 */
#include "mobile/TestBackend.h"

#include "hxd/Save.h"
#include "mobile/Cloud.h"

namespace mobile {

TestBackend::TestBackend(std::string r) : root(std::move(r)) {}

std::optional<std::string> TestBackend::documentPath() {
    std::string d = root + "/docs";
    if (!hxd::Save::makeFolders(d)) return std::nullopt;
    return d;
}

void TestBackend::kvsSetData(const std::string& key, const std::string& bytes) {
    kvsWrites++;
    Backend::kvsSetData(key, bytes);
}

void TestBackend::kvsSynchronize() {
    kvsSyncs++;
    Backend::kvsSynchronize();
}

// Writes through kvs() and the base class, so kvsWrites and kvsSyncs keep counting the game's
// calls alone. The notice goes last: whoever handles it already finds the new value in the store.
void TestBackend::remoteSet(const std::string& key, const std::string& bytes) {
    kvs()[key] = bytes;
    Backend::kvsSynchronize();
    Cloud::externalChange(1, {key});
}

void TestBackend::remoteRemove(const std::string& key) {
    kvs().erase(key);
    Backend::kvsSynchronize();
    Cloud::externalChange(1, {key});
}

std::optional<std::map<std::string, double>> TestBackend::loadAchievements() {
    if (achievementsLoadFails) return std::nullopt;
    return Backend::loadAchievements();
}

std::string TestBackend::reportAchievement(const std::string& id, double percent) {
    reports.emplace_back(id, percent);
    // The attempt is already in reports by now; a scripted error only keeps it from Backend.
    if (!reportError.empty()) return reportError;
    return Backend::reportAchievement(id, percent);
}

std::optional<std::string> TestBackend::bundleValue(const std::string& key) {
    auto it = bundle.find(key);
    if (it == bundle.end()) return std::nullopt;
    return it->second;
}

}  // namespace mobile
