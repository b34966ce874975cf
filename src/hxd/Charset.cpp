#include "hxd/Charset.h"

namespace hxd {

std::unique_ptr<Charset> Charset::inst;

namespace {
// Ranges of characters drawn as one plain character.
struct Replacement {
    // Both ends belong to the range.
    int from, to, repl;
};
// The keys here and in the full-width range start at 0xA0, above the ASCII replacements, so a
// lookup in the unedited map ends after one replacement.
constexpr Replacement TABLE[] = {
    {0xC0, 0xC6, 'A'},     {0xE0, 0xE6, 'a'},     {0xC8, 0xCB, 'E'},     {0xE8, 0xEB, 'e'},   {0xCC, 0xCF, 'I'},
    {0xEC, 0xEF, 'i'},     {0xD2, 0xD6, 'O'},     {0xF2, 0xF6, 'o'},     {0xD9, 0xDC, 'U'},   {0xF9, 0xFC, 'u'},
    {0xC7, 0xC7, 'C'},     {0xE7, 0xE7, 'c'},     {0xD0, 0xD0, 'D'},     {0xDE, 0xDE, 'd'},   {0xD1, 0xD1, 'N'},
    {0xF1, 0xF1, 'n'},     {0xDD, 0xDD, 'Y'},     {0xFD, 0xFD, 'y'},     {0xFF, 0xFF, 'y'},   {0x20AC, 0x20AC, 'E'},
    {0x3000, 0x3000, ' '}, {0xA0, 0xA0, ' '},     {0xAB, 0xAB, '"'},     {0xBB, 0xBB, '"'},   {0x201C, 0x201D, '"'},
    {0x2018, 0x2019, '\''}, {0xB4, 0xB4, '\''},    {0x2039, 0x2039, '<'}, {0x203A, 0x203A, '>'}, {0x2013, 0x2013, '-'},
};
}  // namespace

Charset::Charset() {
    // Full-width forms of the printable ASCII characters.
    for (int c = 0xFF01; c <= 0xFF5E; c++) map[c] = c - 0xFEE0;
    for (const auto& r : TABLE)
        for (int c = r.from; c <= r.to; c++) map[c] = r.repl;
}

Charset& Charset::getDefault() {
    // Later calls return the same object, so an edit to its map shows for all its users.
    if (!inst) inst = std::make_unique<Charset>();
    return *inst;
}

}  // namespace hxd
