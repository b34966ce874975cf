// Surfaces made from pixel bytes and the platform's cursors.
#pragma once

#include <cstdint>

struct SDL_Surface;
struct SDL_Cursor;

namespace sdl {

class Surface {
public:
    // Wraps BGRA bytes (width x 4 per row) without copying; the bytes must outlive the surface.
    static SDL_Surface* fromBGRA(const uint8_t* pixels, int width, int height);
    static void free(SDL_Surface* s);
};

class Cursor {
public:
    static void show(bool visible);
    static SDL_Cursor* createColor(SDL_Surface* s, int hotX, int hotY);
    // The platform has no system cursors: null for every kind.
    static SDL_Cursor* createSystem(int kind) { return nullptr; }
    static void set(SDL_Cursor* c) { setCurrent(c); }
    static void setCurrent(SDL_Cursor* c);
};

}  // namespace sdl
