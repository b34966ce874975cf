/*
 * Turns a tileset's `sets` into lookup tables, then walks a painted layer and lists the border
 * tiles to lay over it. `construct` must run first: it ranks the grounds into ids, maps layer
 * values to those ids and files border tiles under a key made of two ground ids. `buildGrounds`
 * only reads these tables, comparing each cell's ground with its eight neighbours and adding tiles
 * where the pair has a table. Variants come from a hash of the position, so the same layer gives
 * the same tiles each time.
 */
#include "cdb/TileBuilder.h"

#include <algorithm>

#include "cdb/Parser.h"
#include "rt/Reflect.h"

QV_REFLECT(cdb::TileBuilder, "cdb.TileBuilder") {
    b.constructor<rt::Value, int, int>();
}

namespace cdb {

namespace {

uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

struct Set {
    rt::Value v;
    rt::String kind;
    int x, y, w, h;
    rt::Value opts;
    rt::String opt(const char* n) const { return member(opts, n).asString(); }
    bool has(const char* n) const { return !member(opts, n).isNull(); }
};

// The slot of the tile at (dx, dy) of a border set of the given mode, or -1.
int borderSlot(const rt::String& mode, bool plain, int dx, int dy, int w, int h) {
    // The ring of the block is numbered row by row without its centre: in a 3 by 3 set (0,0) is 0,
    // (2,1) is 4, (2,2) is 7 and (1,1) is -1. The `> 0` tests make a single column or row count as
    // the first, so a set one tile wide fills only 0, 3 and 5.
    if (plain) {
        bool first = dx == 0, last = dx == w - 1 && dx > 0, middle = !first && !last;
        if (dy == 0) return first ? 0 : middle ? 1 : 2;
        if (dy == h - 1 && dy > 0) return first ? 5 : middle ? 6 : 7;
        if (first) return 3;
        if (last) return 4;
        return -1;
    }
    if (mode == rt::String("corner")) {
        if (dx == 0 && dy == 0) return 9;
        if (dx == w - 1 && dy == 0) return 10;
        if (dx == 0 && dy == h - 1) return 11;
        if (dx == w - 1 && dy == h - 1) return 12;
        return -1;
    }
    if (mode == rt::String("u")) {
        if (dx == 1 && dy == 0) return 13;
        if (dx == 0 && dy == 1) return 14;
        if (dx == 2 && dy == 1) return 15;
        if (dx == 1 && dy == 2) return 16;
        return -1;
    }
    if (mode == rt::String("bottom")) {
        if (dx == 0) return 17;
        if (dx == w - 1 && dx > 0) return 19;
        return 18;
    }
    return -1;
}

}  // namespace

int TileBuilder::random(int n) {
    uint32_t k = uint32_t(n) * 0xCC9E2D51u;
    k = rotl(k, 15);
    k *= 0x1B873593u;
    uint32_t h = 5381u ^ k;
    h = rotl(h, 13);
    h = h * 5 + 0xE6546B64u;
    // Shifts keep the sign, as the game's integer arithmetic does.
    h ^= uint32_t(int32_t(h) >> 16);
    h *= 0x85EBCA6Bu;
    h ^= uint32_t(int32_t(h) >> 13);
    h *= 0xC2B2AE35u;
    h ^= uint32_t(int32_t(h) >> 16);
    // Clearing the sign bit keeps the result at 0 or above, so callers can take it modulo a list
    // size and get a valid index.
    return int32_t(h) & 0x7FFFFFFF;
}

const TileBuilder::Ground* TileBuilder::ground(const rt::String& name) const {
    if (name.isNull()) return nullptr;
    for (auto& [n, g] : groundIds)
        if (n == name) return &g;
    return nullptr;
}

void TileBuilder::construct(const rt::Value& tileset, int stride, int total) {
    groundMap.assign(size_t(std::max(0, total) + 1), 0);
    groundIds.clear();
    borders.clear();
    std::vector<Set> sets;
    if (auto list = member(tileset, "sets").as<rt::Array>()) {
        for (auto& s : list->items)
            sets.push_back({s, member(s, "t").asString(), member(s, "x").toInt(), member(s, "y").toInt(),
                            member(s, "w").toInt(), member(s, "h").toInt(), member(s, "opts")});
    }
    auto tileOf = [&](const Set& s, int dx, int dy) { return (s.x + dx) + (s.y + dy) * stride; };

    // Grounds, grouped by name in set order, then by priority and name.
    std::vector<std::pair<rt::String, std::vector<const Set*>>> groups;
    for (auto& s : sets) {
        if (s.kind != rt::String("ground")) continue;
        rt::String name = s.opt("name");
        if (name.empty()) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == name; });
        if (it == groups.end()) groups.push_back({name, {&s}});
        else it->second.push_back(&s);
    }
    auto priority = [](const Set* s) { return member(s->opts, "priority").toInt(); };
    std::stable_sort(groups.begin(), groups.end(), [&](auto& a, auto& b) {
        int pa = priority(a.second[0]), pb = priority(b.second[0]);
        if (pa != pb) return pa < pb;
        return a.first.compare(b.first) < 0;
    });
    int id = 0;
    for (auto& [name, group] : groups) {
        // Grounds of priority 0 or less sort first and share id 0; each later one gets its own id,
        // even at equal priority. Priorities 0, 0, 5, 5 give ids 0, 0, 1, 2.
        if (priority(group[0]) > 0) id++;
        Ground g;
        g.id = id;
        for (const Set* s : group) {
            for (int dx = 0; dx < s->w; dx++) {
                for (int dy = 0; dy < s->h; dy++) {
                    int tile = tileOf(*s, dx, dy);
                    g.fill.push_back(tile);
                    if (tile + 1 < 0) continue;
                    // Layer values are tile index + 1, so tile 40 is entry 41 and needs a size of
                    // 42.
                    if (size_t(tile + 1) >= groundMap.size()) groundMap.resize(size_t(tile) + 2, 0);
                    groundMap[size_t(tile + 1)] = id;
                }
            }
        }
        groundIds.push_back({name, std::move(g)});
    }
    const int top = id;

    // Borders, sorted stably by how specific they are.
    std::vector<const Set*> bs;
    for (auto& s : sets)
        if (s.kind == rt::String("border")) bs.push_back(&s);
    // Less specific sets come first, as later ones add to or replace what they filed. A plain set
    // naming two grounds scores 1 + 2 + 8 = 11, a corner set with only `borderIn` 1 + 4 = 5.
    auto score = [](const Set* s) {
        bool in = s->has("borderIn"), out = s->has("borderOut");
        int sc = (in ? 1 : 0) + (out ? 2 : 0) + (s->has("borderMode") ? 4 : 0);
        if (in && out && s->opt("borderIn") != rt::String("lower") && s->opt("borderOut") != rt::String("upper")) sc += 8;
        return sc;
    };
    std::stable_sort(bs.begin(), bs.end(), [&](const Set* a, const Set* b) { return score(a) < score(b); });

    for (const Set* s : bs) {
        rt::String inName = s->opt("borderIn"), outName = s->opt("borderOut");
        const Ground* inside = ground(inName);
        const Ground* outside = ground(outName);
        // Past this test at least one ground is found, so the branches below that lack one can
        // read the other's id.
        if (!inside && !outside) continue;
        std::vector<int> ins, outs;
        if (inside) {
            ins.push_back(inside->id);
        } else if (inName == rt::String("lower")) {
            for (int i = 0; i < outside->id; i++) ins.push_back(i);
        } else if (inName.isNull()) {
            // With no `borderIn` the set serves every ground ranked above the outside one: outside
            // id 1 and `top` 3 give 2 and 3.
            for (int i = outside->id + 1; i <= top; i++) ins.push_back(i);
        } else {
            continue;
        }
        if (outside) {
            outs.push_back(outside->id);
        } else if (outName == rt::String("upper")) {
            for (int i = inside->id + 1; i <= top; i++) outs.push_back(i);
        } else if (outName.isNull()) {
            for (int i = 0; i < inside->id; i++) outs.push_back(i);
        } else {
            continue;
        }
        rt::String mode = s->opt("borderMode");
        bool plain = mode.isNull();
        bool fresh = inside && outside && plain;
        bool corner = mode == rt::String("corner");
        auto fillTable = [&](int key) {
            if (size_t(key) >= borders.size()) borders.resize(size_t(key) + 1);
            auto& t = borders[size_t(key)];
            // A plain set between two named grounds starts a new table, discarding whatever
            // earlier sets filed under this key; other sets append their tiles as further
            // variants.
            if (!t || fresh) {
                t = std::make_shared<BorderTable>();
                if (inside) (*t)[8] = inside->fill;
            }
            for (int dx = 0; dx < s->w; dx++)
                for (int dy = 0; dy < s->h; dy++) {
                    int slot = borderSlot(mode, plain, dx, dy, s->w, s->h);
                    if (slot >= 0) (*t)[size_t(slot)].push_back(tileOf(*s, dx, dy));
                }
        };
        // The key is 256 × the ground of the cell drawn on + the neighbour's ground. Corner sets
        // are drawn on inside cells, other sets on outside cells, hence the swap: inside 2 and
        // outside 1 give 513 for a corner and 258 otherwise. Ids must stay below 256 for the keys
        // to be distinct.
        if (corner) {
            for (int o : outs)
                for (int i : ins) fillTable(256 * i + o);
        } else {
            for (int i : ins)
                for (int o : outs) fillTable(256 * o + i);
        }
    }
}

int TileBuilder::groundAt(const std::vector<int>& values, int p) const {
    int v = values[size_t(p)];
    // Values outside the map, negative ones included, count as ground 0; `p` itself must be a
    // valid position.
    return v >= 0 && size_t(v) < groundMap.size() ? groundMap[size_t(v)] : 0;
}

std::vector<int> TileBuilder::buildGrounds(const std::vector<int>& values, int width) const {
    std::vector<int> out;
    if (width <= 0) return out;
    int height = int(values.size()) / width;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int p = x + y * width;
            int g = groundAt(values, p);
            auto at = [&](int dx, int dy) {
                int nx = x + dx, ny = y + dy;
                // Beyond the layer's edge the cell's own ground is assumed, so the edge doesn't
                // look like a change of ground.
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) return g;
                return groundAt(values, nx + ny * width);
            };
            // Bit k of `bits` stands for n[k]: 1, 2, 4 are the row above from left to right, 8 and
            // 16 the left and right cells, 32, 64, 128 the row below.
            const int n[8] = {at(-1, -1), at(0, -1), at(1, -1), at(-1, 0), at(1, 0), at(-1, 1), at(0, 1), at(1, 1)};
            int mn = *std::min_element(n, n + 8), mx = *std::max_element(n, n + 8);
            // Ids in this range that no neighbour has leave `bits` at 0, and then no `place` call
            // succeeds.
            for (int t = mn; t <= mx; t++) {
                int key = 256 * g + t;
                if (key < 0 || size_t(key) >= borders.size() || !borders[size_t(key)]) continue;
                const BorderTable& table = *borders[size_t(key)];
                int bits = 0;
                for (int k = 0; k < 8; k++)
                    if (n[k] == t) bits |= 1 << k;
                auto pick = [&](int slot, int pos) {
                    auto& l = table[size_t(slot)];
                    return l[size_t(random(pos) % int(l.size()))];
                };
                // Success clears the sides the tile covers, so later calls don't draw them again.
                // An empty slot clears nothing, which lets narrower pieces fill in: with 2, 8 and
                // 16 set and slot 13 empty, slot 9 can take 2 and 8, and slot 3 then 16.
                auto place = [&](int required, int slot, int cleared) {
                    if ((bits & required) != required || table[size_t(slot)].empty()) return false;
                    out.insert(out.end(), {x, y, pick(slot, p)});
                    bits &= ~cleared;
                    return true;
                };
                auto below = [&](int slot) {
                    auto& l = table[size_t(slot)];
                    if (l.empty()) return;
                    out.insert(out.end(), {x, y + 1, pick(slot, x + (y + 1) * width)});
                };
                // The order matters: three sides first, then two, then one, then bare diagonals.
                // An edge tile sits opposite its neighbour, so ground above uses slot 6, the
                // bottom of the block.
                place(2 | 8 | 16, 13, 1 | 2 | 4 | 8 | 16);
                place(2 | 8 | 64, 14, 1 | 2 | 8 | 32 | 64);
                place(2 | 16 | 64, 15, 2 | 4 | 16 | 64 | 128);
                place(8 | 16 | 64, 16, 8 | 16 | 32 | 64 | 128);
                place(2 | 8, 9, 1 | 2 | 4 | 8 | 32);
                place(2 | 16, 10, 1 | 2 | 4 | 16 | 128);
                place(8 | 64, 11, 1 | 8 | 32 | 64 | 128);
                place(16 | 64, 12, 4 | 16 | 32 | 64 | 128);
                if (place(2, 6, 1 | 2 | 4)) {
                    auto& l = table[18];
                    if (!l.empty()) {
                        int tile;
                        // Under the end of a run the first or last tile is used, elsewhere one
                        // from between: four tiles give index 1 or 2. `n` is read because `place`
                        // has already cleared these bits.
                        if (x > 0 && y > 0 && n[0] != t) tile = l.front();
                        else if (x < width - 1 && y > 0 && n[2] != t) tile = l.back();
                        else if (l.size() == 1) tile = l[0];
                        else if (l.size() == 2) tile = l[1];
                        else tile = l[1 + size_t(random(p) % int(l.size() - 2))];
                        out.insert(out.end(), {x, y + 1, tile});
                    }
                }
                place(8, 4, 1 | 8 | 32);
                place(16, 3, 4 | 16 | 128);
                place(64, 1, 32 | 64 | 128);
                if (place(1, 7, 1)) below(19);
                if (place(4, 5, 4)) below(17);
                place(32, 2, 32);
                place(128, 0, 0);
            }
        }
    }
    return out;
}

}  // namespace cdb
