// Small helpers the pop-up windows share: interface texts by group and key with their "::name::"
// templates, the menu sounds, item rows and their icons in "extra/items.png", integer halving,
// and the tap on a scrolled list's row.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>

#include "rt/Object.h"
#include "rt/String.h"
#include "rt/Value.h"

namespace h2d {
class Sprite;
class Tile;
}

namespace ui::kit {

// `Texts.DATA`.group.key (group null: a top-level key), or null when absent.
rt::String text(const char* group, const char* key);
// An interface text filled with named values: a template of the text files is called with them,
// a plain text has its "::name::" places replaced.
rt::String textWith(const char* group, const char* key, std::initializer_list<std::pair<const char*, rt::String>> values);
// Replaces every "::name::" of a text by its value.
rt::String fill(const rt::String& t, std::initializer_list<std::pair<const char*, rt::String>> values);
// Plays a sound of the packs when present ("sfxBank/ui/cursor.wav"...).
void sound(const char* path);
// Tests listen to the sounds played here.
inline std::function<void(const char*)> onSound;
// The row of the item's picture in "extra/items.png": its `icon` cell's y, else its `index`, else 0.
int itemIconRow(const rt::Value& row);
// The item's 16 x 16 picture.
rt::Ref<h2d::Tile> itemTile(const rt::Value& row);
// A member of a row, null when the row is null.
rt::Value member(const rt::Value& row, const char* name);
// Integer halving as an arithmetic shift does (towards minus infinity).
inline int half(int v) { return v >> 1; }
rt::String str(int v);

// A tap at `y` (the list's frame) on a scrolled list of `count` rows of equal height: the row
// under it becomes the current one, or the current one is confirmed (`confirm` set).
void tapRow(h2d::Sprite& scroll, int32_t count, double y, int32_t& current, bool& confirm);
// The keys' step through a list of `count` rows: the pressed axis moves the current row at once,
// the held one (`held`) again each time `wait` (frames held, signed by direction) passes 20; the
// cursor sound plays on each move.
void stepByAxis(double held, double pressed, double dt, double& wait, int32_t& current, int32_t count);

}  // namespace ui::kit
