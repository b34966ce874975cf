// Play-tests' reading of where a 3D object lies in the window: its bounds' corners through a
// camera, in the window's pixels.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "play/screen_box.h"

namespace screen_project {

// The window's drawable size in pixels.
inline std::pair<int, int> windowSize() {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(win, &w, &h);
    return {w, h};
}

// The window rectangle that a 3D box covers through the camera (the box of its eight corners'
// projections); an empty box when a corner lies behind the camera.
inline play::Box project(const h3d::Camera& cam, const h3d::col::Bounds& b) {
    auto [w, h] = windowSize();
    const h3d::Matrix& m = *cam.m;
    play::Box out{1e9, 1e9, -1e9, -1e9};
    for (int i = 0; i < 8; i++) {
        double x = i & 1 ? b.xMax : b.xMin, y = i & 2 ? b.yMax : b.yMin, z = i & 4 ? b.zMax : b.zMin;
        double px = x * m._11 + y * m._21 + z * m._31 + m._41, py = x * m._12 + y * m._22 + z * m._32 + m._42;
        double pw = x * m._14 + y * m._24 + z * m._34 + m._44;
        if (pw <= 0) return {};
        double sx = (px / pw + 1) * 0.5 * w, sy = (1 - py / pw) * 0.5 * h;
        out.x0 = std::min(out.x0, sx), out.x1 = std::max(out.x1, sx);
        out.y0 = std::min(out.y0, sy), out.y1 = std::max(out.y1, sy);
    }
    return out;
}

// The window rectangle of a 3D object with its children (empty for an object that draws nothing).
inline play::Box project(const h3d::Camera& cam, h3d::scene::Object& o) {
    auto b = o.getBounds();
    if (!b || b->isEmpty()) return {};
    return project(cam, *b);
}

// Whether a box lies wholly inside the window.
inline bool inWindow(const play::Box& b) {
    auto [w, h] = windowSize();
    return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= w && b.y1 <= h;
}

// "[x0 y0 x1 y1]" of a box.
inline std::string show(const play::Box& b) {
    char s[64];
    std::snprintf(s, sizeof s, "[%.0f %.0f %.0f %.0f]", b.x0, b.y0, b.x1, b.y1);
    return s;
}

}  // namespace screen_project
