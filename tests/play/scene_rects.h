// What the looks play-tests measure of the 2D scene graph: the rectangles that texts' letters,
// bitmaps and sprites take, in the coordinates of a box they lie in (or of their scene), so that a
// case tells whether a text keeps inside its box and clear of every other text and picture.
#pragma once

#include <string>

namespace h2d {
class Anim;
class Bitmap;
class Sprite;
class Text;
}  // namespace h2d

namespace scene_rects {

// A rectangle of pixels [x0, x1) x [y0, y1) and what it is.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string what;
    bool text = false;  // a text or a number: what must keep clear of everything else
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Whether two rectangles share a pixel or touch along a side or a corner (no empty pixel between).
bool touch(const Rect& a, const Rect& b);
// Whether two rectangles share a pixel.
bool overlap(const Rect& a, const Rect& b);
// Whether `a` lies wholly inside `b`.
bool inside(const Rect& a, const Rect& b);

// A rectangle of `s`'s own coordinates in `box`'s (null: the scene's), through the moves, scales
// and turns between them (the bounds of its turned corners).
Rect inBox(const h2d::Sprite* s, const h2d::Sprite* box, double x0, double y0, double x1, double y1, const std::string& what);
// The letters' ink of a one-line text: its glyphs' pictures as the text lays them out.
Rect ink(h2d::Text& t, const h2d::Sprite* box);
// A bitmap's tile as drawn.
Rect bitmapRect(const h2d::Bitmap& b, const h2d::Sprite* box, const std::string& what);
// The drawn pixels of an animation's current frame (the rectangle of its opaque pixels, read from
// the content generator's sheet its texture was loaded from); the whole frame when the sheet is not
// one of the generator's; empty without a frame.
Rect frameInk(const h2d::Anim& a, const h2d::Sprite* box, const std::string& what);

// "what [x,y wxh]".
std::string show(const Rect& r);

}  // namespace scene_rects
