#include "hxd/Charset.h"

namespace hxd {

std::unique_ptr<Charset> Charset::inst;

Charset::Charset() {
    auto range = [this](int from, int to, int repl) {
        for (int c = from; c <= to; c++) map[c] = repl;
    };
    // Full-width forms of the printable ASCII characters.
    for (int c = 0xFF01; c <= 0xFF5E; c++) map[c] = c - 0xFEE0;
    range(0xC0, 0xC6, 'A');
    range(0xE0, 0xE6, 'a');
    range(0xC8, 0xCB, 'E');
    range(0xE8, 0xEB, 'e');
    range(0xCC, 0xCF, 'I');
    range(0xEC, 0xEF, 'i');
    range(0xD2, 0xD6, 'O');
    range(0xF2, 0xF6, 'o');
    range(0xD9, 0xDC, 'U');
    range(0xF9, 0xFC, 'u');
    map[0xC7] = 'C';
    map[0xE7] = 'c';
    map[0xD0] = 'D';
    map[0xDE] = 'd';
    map[0xD1] = 'N';
    map[0xF1] = 'n';
    map[0xDD] = 'Y';
    map[0xFD] = 'y';
    map[0xFF] = 'y';
    map[0x20AC] = 'E';
    map[0x3000] = ' ';
    map[0xA0] = ' ';
    for (int c : {0xAB, 0xBB, 0x201C, 0x201D}) map[c] = '"';
    for (int c : {0x2018, 0x2019, 0xB4}) map[c] = '\'';
    map[0x2039] = '<';
    map[0x203A] = '>';
    map[0x2013] = '-';
}

Charset& Charset::getDefault() {
    if (!inst) inst = std::make_unique<Charset>();
    return *inst;
}

}  // namespace hxd
