/*
 * Rasterises SVG text through librsvg onto a cairo surface and converts the result to the
 * straight-alpha pixels of a Picture; blit then lays one such picture over another. Library
 * objects sit in unique_ptrs, so the throwing paths release them too, while a GError is copied
 * into the message and freed by hand.
 */
#include "Svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace samplegen {

Picture renderSvg(const std::string& svgText, int width, int height, const std::string& where) {
    if (width <= 0 || height <= 0) throw std::runtime_error(where + ": empty picture size");
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error),
        g_object_unref);
    if (!handle) {
        std::string message = error ? error->message : "unreadable SVG";
        if (error) g_error_free(error);
        throw std::runtime_error(where + ": " + message);
    }
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    // Declared after the surface, so the context is destroyed before the surface it draws on.
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
    // Pixel art keeps hard edges where its shapes say so (shape-rendering="crispEdges").
    RsvgRectangle viewport{0, 0, double(width), double(height)};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
        std::string message = error ? error->message : "cannot draw";
        if (error) g_error_free(error);
        throw std::runtime_error(where + ": " + message);
    }
    // Cairo may still hold pending drawing; it must be flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(surface.get());
    Picture p(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows can be padded, so they are stepped by the stride in bytes, not by width * 4.
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; y++) {
        auto row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; x++) {
            // Cairo stores premultiplied ARGB; the pictures hold straight alpha.
            uint32_t v = row[x];
            uint32_t a = v >> 24;
            // Also keeps the division by alpha below from dividing by zero.
            if (a == 0) continue;
            // Undoes the premultiplication, rounding to nearest: with a = 128, a stored 64 becomes
            // (64 * 255 + 64) / 128 = 128.
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            p.set(x, y, a << 24 | un((v >> 16) & 255) << 16 | un((v >> 8) & 255) << 8 | un(v & 255));
        }
    }
    return p;
}

void blit(Picture& dst, const Picture& src, int x, int y) {
    for (int j = 0; j < src.height; j++)
        for (int i = 0; i < src.width; i++) {
            uint32_t s = src.get(i, j);
            uint32_t a = s >> 24;
            if (a == 0) continue;
            int dx = x + i, dy = y + j;
            // Parts of the source that hang over an edge are clipped, so x and y may be negative.
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            if (a == 255) {
                dst.set(dx, dy, s);
                continue;
            }
            uint32_t d = dst.get(dx, dy);
            uint32_t da = d >> 24;
            // Source-over: the target's alpha counts only as far as the source lets it through. A
            // source alpha of 128 over an opaque pixel gives 128 + 255 * 127 / 255 = 255.
            uint32_t oa = a + da * (255 - a) / 255;
            auto mix = [&](int shift) {
                uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
                // Each colour is weighted by its own alpha, then divided by the combined one to
                // stay straight: 255 at alpha 128 over opaque 0 gives 255 * 128 / 255 = 128.
                return (sc * a + dc * da * (255 - a) / 255) / std::max<uint32_t>(oa, 1);
            };
            dst.set(dx, dy, oa << 24 | mix(16) << 16 | mix(8) << 8 | mix(0));
        }
}

}  // namespace samplegen
