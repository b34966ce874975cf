// The touch-pad layout editor's rules, apart from any scene: the control geometry the game's touch
// pad lays its controls out with (and its inverse), the drag that slides along obstacles, and the
// pinch held to 10-40 % of the screen height. Sizes are in pixels of a W x H scene.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace ui::touch_layout {

struct Rect {
    double xMin, yMin, xMax, yMax;
};

// A control of diameter d (percent of the height) at (x, y) (percents of width and height).
inline double sizeOf(double H, double d) { return H * d / 100; }
inline double centreX(double W, double H, double x, double d) { return W * x / 100 + (W * d / 100 - H * d / 100) * 0.5; }
inline double centreY(double H, double y) { return H * y / 100; }
// The inverse: the diameter, then the position of a control of that diameter centred at (cx, cy).
inline double diameterOf(double H, double size) { return size / H * 100; }
inline double positionX(double W, double H, double cx, double d) {
    return cx / W * 100 - (W * d / 100 - H * d / 100) * 0.5 / W * 100;
}
inline double positionY(double H, double cy) { return cy / H * 100; }

// Clear of an obstacle on one axis at centre c with extent e: touching edges overlap.
inline bool clearX(const Rect& o, double x, double w) { return o.xMax < x - w / 2 || x + w / 2 < o.xMin; }
inline bool clearY(const Rect& o, double y, double h) { return o.yMax < y - h / 2 || y + h / 2 < o.yMin; }

// The new centre of a control whose touch rectangle is w x h, at (x, y), dragged towards (cx, cy):
// held inside the area, moved whole when it overlaps nothing there, otherwise along the axes that
// stay clear of every obstacle.
inline std::pair<double, double> drag(double x, double y, double w, double h, double cx, double cy, const Rect& area,
                                      const std::vector<Rect>& obstacles) {
    cx = std::min(std::max(cx, area.xMin + w / 2), area.xMax - w / 2);
    cy = std::min(std::max(cy, area.yMin + h / 2), area.yMax - h / 2);
    bool whole = true;
    for (auto& o : obstacles)
        if (!clearX(o, cx, w) && !clearY(o, cy, h)) {
            whole = false;
            break;
        }
    if (whole) return {cx, cy};
    bool xOk = true, yOk = true;
    for (auto& o : obstacles) {
        if (!(clearY(o, y, h) || clearX(o, cx, w))) xOk = false;
        if (!(clearX(o, x, w) || clearY(o, cy, h))) yOk = false;
    }
    return {xOk ? cx : x, yOk ? cy : y};
}

// The size a pinch gives: the start size grown by the change of finger distance as a share of the
// height, held between 10 % and 40 % of the height.
inline double pinch(double startSize, double startDistance, double distance, double H) {
    double s = ((distance - startDistance) / H + 1) * startSize;
    return std::min(std::max(s, H * 0.10), H * 0.40);
}

}  // namespace ui::touch_layout
