/*
 * Turns the backend's machine identifier into a model name, and that name into yes-or-no answers
 * by looking it up in fixed lists. The path is machineId, then the table built from kModels, then
 * a list search; the identifier is asked for anew on each call, while the table is built once.
 * Screen size and bundle texts come straight from the backend, the texts with a fallback when the
 * key is missing.
 */
#include "mobile/Utils.h"

#include <algorithm>
#include <unordered_map>

#include "mobile/Backend.h"
#include "rt/Value.h"
#include "rt/Reflect.h"

namespace mobile {

QV_REFLECT(mobile::Utils, "mobile.Utils") {}

namespace {

// Model names by the identifiers that map to them.
const std::vector<std::pair<const char*, std::vector<const char*>>> kModels = {
    {"Simulator", {"i386", "x86_64"}},
    {"iPod Touch", {"iPod7,1"}},
    {"iPhone 5s", {"iPhone6,1", "iPhone6,2"}},
    {"iPhone 6 Plus", {"iPhone7,1"}},
    {"iPhone 6", {"iPhone7,2"}},
    {"iPhone 6S", {"iPhone8,1"}},
    {"iPhone 6S Plus", {"iPhone8,2"}},
    {"iPhone SE", {"iPhone8,4"}},
    {"iPhone 7", {"iPhone9,1", "iPhone9,3"}},
    {"iPhone 7 Plus", {"iPhone9,2", "iPhone9,4"}},
    {"iPhone 8", {"iPhone10,1", "iPhone10,4"}},
    {"iPhone 8 Plus", {"iPhone10,2", "iPhone10,5"}},
    {"iPhone X", {"iPhone10,3", "iPhone10,6"}},
    {"iPhone XS", {"iPhone11,2"}},
    {"iPhone XS Max", {"iPhone11,4", "iPhone11,6"}},
    {"iPhone XR", {"iPhone11,8"}},
    {"iPhone 11", {"iPhone12,1"}},
    {"iPhone 11 Pro", {"iPhone12,3"}},
    {"iPhone 11 Pro Max", {"iPhone12,5"}},
    {"iPhone SE 2nd Gen", {"iPhone12,8"}},
    {"iPhone 12 Mini", {"iPhone13,1"}},
    {"iPhone 12", {"iPhone13,2"}},
    {"iPhone 12 Pro", {"iPhone13,3"}},
    {"iPhone 12 Pro Max", {"iPhone13,4"}},
    {"iPad Air", {"iPad4,1", "iPad4,2", "iPad4,3"}},
    {"iPad Mini 2", {"iPad4,4", "iPad4,5", "iPad4,6"}},
    {"iPad Mini 3", {"iPad4,7", "iPad4,8", "iPad4,9"}},
    {"iPad Mini 4", {"iPad5,1", "iPad5,2"}},
    {"iPad Air 2", {"iPad5,3", "iPad5,4"}},
    {"iPad Pro (9.7\")", {"iPad6,3", "iPad6,4"}},
    {"iPad Pro (12.9\")", {"iPad6,7", "iPad6,8"}},
    {"iPad (5th generation)", {"iPad6,11", "iPad6,12"}},
    {"iPad Pro 2 (12.9\")", {"iPad7,1", "iPad7,2"}},
    {"iPad Pro 2 (10.5\")", {"iPad7,3", "iPad7,4"}},
    {"iPad (6th Gen)", {"iPad7,5", "iPad7,6"}},
    {"iPad (7th Gen)", {"iPad7,11", "iPad7,12"}},
    {"iPad Pro 3", {"iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4", "iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8"}},
    {"iPad Pro 4", {"iPad8,9", "iPad8,10", "iPad8,11", "iPad8,12"}},
    {"iPad mini 5", {"iPad11,1", "iPad11,2"}},
    {"iPad Air 3", {"iPad11,3", "iPad11,4"}},
    {"iPad 8", {"iPad11,6", "iPad11,7"}},
    {"iPad air 4", {"iPad13,1", "iPad13,2"}},
    {"Apple TV", {"AppleTV5,3"}},
    {"Apple TV 4K", {"AppleTV6,2"}},
};

// Entries here and in the next two lists are compared letter for letter with the names in kModels,
// so a name changed there must change here as well ("iPad air 4" keeps its small "a").
const std::vector<std::string> kOldModels = {"iPad Air", "iPad Mini 2", "iPad Mini 3", "iPhone 5s",
                                             "iPhone 6", "iPhone 6 Plus", "iPod Touch",  "Simulator"};
// A model may be in neither this list nor kOldModels: "iPhone 6S" gets high DPI but does not count
// as powerful.
const std::vector<std::string> kPowerful = {
    "iPhone 7",          "iPhone 7 Plus",     "iPhone 8",           "iPhone 8 Plus",
    "iPhone X",          "iPhone XS",         "iPhone XS Max",      "iPhone XR",
    "iPhone 11",         "iPhone 11 Pro",     "iPhone 11 Pro Max",  "iPhone SE 2nd Gen",
    "iPhone 12 Mini",    "iPhone 12",         "iPhone 12 Pro",      "iPhone 12 Pro Max",
    "iPad Pro (9.7\")",  "iPad Pro (12.9\")", "iPad (5th generation)", "iPad Pro 2 (12.9\")",
    "iPad Pro 3",        "iPad Pro 4",        "iPad Air 3",         "iPad air 4",
    "iPad mini 5",       "iPad 8",            "iPad (6th Gen)",     "iPad (7th Gen)",
    "Apple TV 4K"};
// "Simulator" is also in kOldModels, so it reports a notch and no high DPI at once.
const std::vector<std::string> kNotch = {"Simulator", "iPhone X",  "iPhone XS",      "iPhone XS Max",
                                         "iPhone XR", "iPhone 11", "iPhone 11 Pro",  "iPhone 11 Pro Max",
                                         "iPhone 12", "iPhone 12 Mini", "iPhone 12 Pro", "iPhone 12 Pro Max"};

// Turns kModels round, from identifier to name: "iPhone9,1" and "iPhone9,3" both lead to "iPhone
// 7". The static is filled on the first call, and later calls share it. An identifier listed under
// two models would take the later one.
const std::unordered_map<std::string, std::string>& modelTable() {
    static const std::unordered_map<std::string, std::string> t = [] {
        std::unordered_map<std::string, std::string> m;
        for (auto& [name, ids] : kModels)
            for (auto* id : ids) m[id] = name;
        return m;
    }();
    return t;
}

bool inList(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::string deviceModelName() {
    std::string id = backend().machineId();
    auto& t = modelTable();
    // The exact identifier goes first; the family tests below only catch what the table lacks.
    // "iPad8,1" gives "iPad Pro 3", while "iPhone14,2" is not listed and gives "iPhone Unknown".
    if (auto it = t.find(id); it != t.end()) return it->second;
    if (id.find("iPod") != std::string::npos) return "iPod Touch Unknown";
    if (id.find("iPad") != std::string::npos) return "iPad Unknown";
    if (id.find("iPhone") != std::string::npos) return "iPhone Unknown";
    if (id.find("AppleTV") != std::string::npos) return "Apple TV Unknown";
    return "Unknown";
}

// The "Unknown" names are in none of the lists, so an unlisted device gets high DPI but counts as
// neither powerful nor notched.
bool allowsHighDpi() { return !inList(kOldModels, deviceModelName()); }
bool isPowerfulDevice() { return inList(kPowerful, deviceModelName()); }
bool hasNotchDevice() { return inList(kNotch, deviceModelName()); }

// Width is the longer side whatever order the bounds come in: 1536 by 2048 and 2048 by 1536 both
// give 2048, and screenHeightPixels gives 1536.
int32_t screenWidthPixels() {
    auto [w, h] = backend().nativeBounds();
    return rt::truncToInt(std::max(w, h));
}

int32_t screenHeightPixels() {
    auto [w, h] = backend().nativeBounds();
    return rt::truncToInt(std::min(w, h));
}

rt::String Utils::getVersion() {
    // The fallback stands in only for a missing key; a value that is present but empty is returned
    // as it is.
    return rt::String(backend().bundleValue("CFBundleShortVersionString").value_or("vX.YY"));
}

rt::String Utils::getBuildNumber() { return rt::String(backend().bundleValue("CFBundleVersion").value_or("bX.YY")); }

bool Utils::isDevicePowerful() { return isPowerfulDevice(); }
bool Utils::hasNotch() { return hasNotchDevice(); }
bool Utils::isLandscapeLeft() { return backend().orientation() == 3; }

}  // namespace mobile
