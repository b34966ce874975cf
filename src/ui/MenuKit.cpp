/*
 * Looks up interface texts in Texts::DATA, fills their named places, plays menu sounds and works
 * out which list row a tap or an axis selects. Both text calls go through raw(), so a missing
 * table, group or key becomes a null string or, in textWith(), a null text passed to fill(). The
 * list helpers hold no state: the caller owns the current row, the wait and the confirm flag and
 * passes them by reference.
 */
#include "ui/MenuKit.h"

#include <cmath>
#include <span>
#include <string>

#include "game/Data.h"
#include "game/Sfx.h"
#include "game/Texts.h"
#include "h2d/Sprite.h"
#include "h2d/col/Bounds.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Function.h"
#include "rt/Number.h"
#include "ui/Bar.h"

namespace ui::kit {

namespace {
// A null group makes the table itself the object searched. An absent group is returned as null
// before the key is looked up in it.
rt::Value raw(const char* group, const char* key) {
    if (!Texts::DATA) return rt::Value();
    rt::Value v = group ? Texts::DATA->get(rt::String(group)) : rt::Value(Texts::DATA);
    return v.isNull() ? v : rt::get(v, rt::String(key));
}
}  // namespace

rt::String text(const char* group, const char* key) {
    rt::Value v = raw(group, key);
    return v.isNull() ? rt::String() : v.toString();
}

rt::String textWith(const char* group, const char* key, std::initializer_list<std::pair<const char*, rt::String>> values) {
    rt::Value v = raw(group, key);
    // A text stored as a function takes one argument, a record with the named values as fields,
    // and does its own filling. Other values go to fill() as strings.
    if (auto f = v.as<rt::Function>()) {
        auto record = rt::create<rt::Anon>();
        for (auto& [k, val] : values) record->set(rt::String(k), rt::Value(val));
        rt::Value arg(record);
        rt::Value out = f->call(std::span<const rt::Value>(&arg, 1));
        return out.isNull() ? rt::String() : out.toString();
    }
    return fill(v.isNull() ? rt::String() : v.toString(), values);
}

rt::String fill(const rt::String& t, std::initializer_list<std::pair<const char*, rt::String>> values) {
    if (t.isNull()) return t;
    std::string s = t.utf8();
    for (auto& [k, v] : values) {
        std::string key = std::string("::") + k + "::", val = v.isNull() ? "null" : v.utf8();
        // The search resumes after the inserted value, so a value that contains its own "::name::"
        // cannot loop for ever. Values go in list order, so a later name occurring inside an
        // earlier value is still replaced.
        for (size_t p = s.find(key); p != std::string::npos; p = s.find(key, p + val.size())) s.replace(p, key.size(), val);
    }
    return rt::String(s.c_str());
}

void sound(const char* path) {
    // The listener is told before the loader is checked, so it also hears of sounds that are not
    // in the packs.
    if (onSound) onSound(path);
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return;
    Sfx::play(loader->loadCache<hxd::res::Sound>(p));
}

rt::Value member(const rt::Value& row, const char* name) {
    if (row.isNull()) return rt::Value();
    return rt::get(row, rt::String(name));
}

int itemIconRow(const rt::Value& row) {
    rt::Value icon = member(row, "icon");
    if (!icon.isNull()) return rt::get(icon, rt::String("y")).toInt();
    rt::Value index = member(row, "index");
    return index.isNull() ? 0 : index.toInt();
}

rt::Ref<h2d::Tile> itemTile(const rt::Value& row) {
    return resTile("extra/items.png")->sub(0, 16 * itemIconRow(row), 16, 16);
}

rt::String str(int v) { return rt::String(std::to_string(v).c_str()); }

void tapRow(h2d::Sprite& scroll, int32_t count, double y, int32_t& current, bool& confirm) {
    if (count <= 0) return;
    // The bounds are taken in the list's own frame, and y - scroll.y brings the tap into it. With
    // 5 rows in 80 pixels a row is 16 high; a tap at 20 with the list at -32 gives 52 / 16, row 3.
    auto b = scroll.getBounds(&scroll);
    double h = (b->yMax - b->yMin) / count;
    if (h <= 0) return;
    int32_t r = rt::clampToInt(std::floor((y - scroll.y) / h));
    if (r < 0 || r >= count) return;
    if (r == current)
        confirm = true;
    else
        current = r;
}

// With dt 1 and a key held from its press, the press moves at once and leaves wait at 1 - 5 = -4.
// The next frame clears that wrong sign and counts from 1, so the first repeat comes on frame 22,
// when wait is 21. Taking 5 off leaves 16, so later repeats come 5 frames apart. At either end of
// the list nothing moves or sounds.
void stepByAxis(double held, double pressed, double dt, double& wait, int32_t& current, int32_t count) {
    if (held == 0) {
        wait = 0;
    } else {
        if ((wait > 0) != (held > 0) && wait != 0) wait = 0;
        wait += held > 0 ? dt : -dt;
    }
    if ((pressed < 0 || wait < -20) && current > 0) {
        current--;
        wait += 5;
        sound("sfxBank/ui/cursor.wav");
    }
    if ((pressed > 0 || wait > 20) && current < count - 1) {
        current++;
        wait -= 5;
        sound("sfxBank/ui/cursor.wav");
    }
}

}  // namespace ui::kit
