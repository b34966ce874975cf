// CPU bitmaps: 32-bit colour images in memory that code draws into pixel by pixel. A pixel is the
// integer 0xAARRGGBB in little-endian order, so the bytes are the BGRA layout of hxd::Pixels.
#pragma once

#include <optional>

#include "h2d/BlendMode.h"
#include "hxd/Pixels.h"

namespace hxd {

class BitmapInnerDataImpl : public rt::Object {
    QV_CLASS(BitmapInnerDataImpl, rt::Object)
public:
    std::vector<uint32_t> pixels;  // width × height words, top row first
    int width = 0;
    int height = 0;
};

class BitmapData : public rt::Object {
    QV_CLASS(BitmapData, rt::Object)
public:
    rt::Ref<BitmapInnerDataImpl> data;  // null only for the sentinel size (-101, -102)

    // width × height transparent black pixels; (-101, -102) allocates nothing.
    void construct(int width, int height);
    // A bitmap over existing inner data, without copying.
    static rt::Ref<BitmapData> fromNative(rt::Ref<BitmapInnerDataImpl> data);

    int get_width() const { return data->width; }
    int get_height() const { return data->height; }

    void clear(int32_t color) { fill(0, 0, data->width, data->height, color); }
    // Sets every pixel of the rectangle, clipped to the bitmap.
    void fill(int x, int y, int w, int h, int32_t color);
    // 0 outside the bitmap.
    int32_t getPixel(int x, int y) const;
    // Ignored outside the bitmap.
    void setPixel(int x, int y, int32_t color);
    // A copy of the rectangle; "Outside bounds" unless it lies inside.
    rt::Ref<BitmapData> sub(int x, int y, int w, int h) const;
    // Draws the source rectangle (sx, sy, sw, sh) scaled into (x, y, w, h) of this bitmap. Only
    // BlendMode::None is supported; an absent mode counts as Alpha (and fails), absent smooth as true.
    void drawScaled(int x, int y, int w, int h, const BitmapData& source, int sx, int sy, int sw, int sh,
                    std::optional<h2d::BlendMode> blendMode = std::nullopt, std::optional<bool> smooth = std::nullopt);
    // A new BGRA pixel buffer holding a copy of the bitmap.
    rt::Ref<Pixels> getPixels() const;
    // Replaces the pixels with those of a buffer of the same size; the buffer itself is turned
    // top row first and BGRA on the way.
    void setPixels(const rt::Ref<Pixels>& pixels);
    void lock() {}
    void unlock() {}
    void dispose() { data = nullptr; }
};

}  // namespace hxd
