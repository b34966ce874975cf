/*
 * Shortens long text for messages, stepping back where the cut would split a character.
 */
#include "rt/Excerpt.h"

#include <string>

namespace rt {

String excerpt(const String& text, int max) {
    if (text.isNull() || text.length() <= max) return text;
    // A pair of surrogates is not cut in two.
    int cut = max;
    char16_t last = text.view()[size_t(cut - 1)];
    if (last >= 0xD800 && last <= 0xDBFF) cut--;
    return text.substr(0, cut) + String("...");
}

std::string excerpt(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    // text[cut] is the first byte dropped: "aé" with max 2 gives "a...".
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    return text.substr(0, cut) + "...";
}

}  // namespace rt
