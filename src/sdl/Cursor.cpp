/*
 * Passes pixel surfaces and cursor calls straight to SDL; a surface from fromBGRA can feed
 * createColor, whose cursor setCurrent installs.
 */
#include "sdl/Cursor.h"

#include <SDL.h>

namespace sdl {

SDL_Surface* Surface::fromBGRA(const uint8_t* pixels, int width, int height) {
    // The masks apply to a 32-bit pixel value, so B comes first in memory on little-endian
    // machines.
    return SDL_CreateRGBSurfaceFrom(const_cast<uint8_t*>(pixels), width, height, 32, width * 4, 0xFF0000, 0xFF00, 0xFF,
                                    0xFF000000);
}

void Surface::free(SDL_Surface* s) { SDL_FreeSurface(s); }

void Cursor::show(bool visible) { SDL_ShowCursor(visible ? 1 : 0); }

SDL_Cursor* Cursor::createColor(SDL_Surface* s, int hotX, int hotY) { return SDL_CreateColorCursor(s, hotX, hotY); }

void Cursor::setCurrent(SDL_Cursor* c) { SDL_SetCursor(c); }

}  // namespace sdl
