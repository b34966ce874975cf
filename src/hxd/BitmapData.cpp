// CPU bitmaps: fill, pixel access, sub-rectangles, scaled drawing, exchange with pixel buffers.
#include "hxd/BitmapData.h"
#include "rt/Reflect.h"

#include <algorithm>
#include "rt/Bytes.h"
#include "rt/Error.h"

QV_REFLECT(hxd::BitmapInnerDataImpl, "hxd.BitmapInnerDataImpl") {
    b.field("width", &hxd::BitmapInnerDataImpl::width);
    b.field("height", &hxd::BitmapInnerDataImpl::height);
}

QV_REFLECT(hxd::BitmapData, "hxd.BitmapData") {
    b.constructor<int, int>();
    b.field("data", &hxd::BitmapData::data);
}

namespace hxd {

namespace {

rt::Ref<BitmapInnerDataImpl> makeInner(int width, int height) {
    // The size is checked before it is multiplied and used for the allocation. The zero words are
    // transparent black.
    Pixels::checkSize(width, height);
    auto d = rt::create<BitmapInnerDataImpl>();
    d->width = width;
    d->height = height;
    d->pixels.assign(size_t(width) * size_t(height), 0);
    return d;
}

[[noreturn]] void outsideBounds() { rt::throwError("Outside bounds"); }

// One axis of a fill rectangle clipped to [0, size): its start and count (≤ 0 when empty).
// In 64 bits: a huge w must not wrap x + w back inside.
std::pair<int64_t, int64_t> clipSpan(int64_t x, int64_t w, int64_t size) {
    int64_t start = std::max<int64_t>(x, 0);
    // A span that ends past size is cut there; otherwise only the part before 0 is taken off. With
    // size 10, x = -3 and w = 5 give start 0 and count 2, x = 8 and w = 5 give 8 and 2, and x = 12
    // and w = 4 give 12 and -2, which is empty.
    int64_t count = x + w > size ? size - start : w + std::min<int64_t>(x, 0);
    return {start, count};
}

// Scales the region (sw × sh at src, source rows of srcStride words) into w × h pixels at dst
// (rows of dstStride words), with bilinear weights of 8 fractional bits when smooth.
void scale(uint32_t* dst, int dstStride, int w, int h, const uint32_t* src, int srcStride, int sw, int sh,
           bool smooth) {
    if (h < 1 || w < 1) return;
    // An empty source region has nothing to sample.
    if (sw < 1 || sh < 1) return;
    // The step makes the last sample fall just short of the last source pixel, so that its right
    // neighbour is still in the region. For sw = 4 and w = 8 the step is 2.999 / 7, and the last u
    // is about 2.999: column 2 blended with column 3. A target one pixel wide has step 0, which
    // also avoids a division by zero.
    float fx = w >= 2 ? (float(sw) - 1.001f) / float(w - 1) : 0.f;
    float fy = h >= 2 ? (float(sh) - 1.001f) / float(h - 1) : 0.f;
    for (int j = 0; j < h; j++) {
        float v = fy * float(j);
        int row = int(v);
        float r = v - float(row);
        // A region one pixel high (or wide) would sample the row below (column right of) the
        // region, possibly outside the source: those samples are clamped to the region.
        int row0 = std::clamp(row, 0, sh - 1);
        int row1 = std::min(row0 + 1, sh - 1);
        const uint32_t* line0 = src + size_t(row0) * srcStride;
        const uint32_t* line1 = src + size_t(row1) * srcStride;
        uint32_t* out = dst + size_t(j) * dstStride;
        for (int i = 0; i < w; i++) {
            float u = fx * float(i);
            int col = int(u);
            float c = u - float(col);
            int col0 = std::clamp(col, 0, sw - 1);
            if (!smooth) {
                out[i] = line0[col0];
                continue;
            }
            int col1 = std::min(col0 + 1, sw - 1);
            // The four weights are cut to whole 256ths and add up to 256 at most. With r = c = 0.5
            // each is 64.
            int w00 = int((1 - r) * (1 - c) * 256);
            int w10 = int((1 - r) * c * 256);
            int w01 = int(r * (1 - c) * 256);
            int w11 = int(r * c * 256);
            uint32_t p00 = line0[col0], p10 = line0[col1], p01 = line1[col0], p11 = line1[col1];
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Each of the four channels is blended on its own, alpha like the colours. The 128
                // rounds to nearest; the largest sum, 256 * 255 + 128 = 65408, shifts down to 255,
                // so no channel spills into the next.
                int sum = w00 * int((p00 >> shift) & 0xFF) + w10 * int((p10 >> shift) & 0xFF) +
                          w01 * int((p01 >> shift) & 0xFF) + w11 * int((p11 >> shift) & 0xFF) + 128;
                result |= uint32_t((sum >> 8) & 0xFF) << shift;
            }
            out[i] = result;
        }
    }
}

}  // namespace

void BitmapData::construct(int width, int height) {
    if (width == -101 && height == -102) return;
    data = makeInner(width, height);
}

rt::Ref<BitmapData> BitmapData::fromNative(rt::Ref<BitmapInnerDataImpl> data) {
    // Bitmaps made over the same inner data see each other's writes, and dispose on one only drops
    // its own reference.
    auto b = rt::createEmpty<BitmapData>();
    b->data = std::move(data);
    return b;
}

void BitmapData::fill(int x, int y, int w, int h, int32_t color) {
    auto [cx, cw] = clipSpan(x, w, data->width);
    auto [cy, ch] = clipSpan(y, h, data->height);
    // A negative width would give std::fill a reversed range. An empty height needs no test, since
    // the row loop then does not run.
    if (cw <= 0) return;
    for (int64_t row = cy; row < cy + ch; row++) {
        uint32_t* p = data->pixels.data() + row * data->width + cx;
        std::fill(p, p + cw, uint32_t(color));
    }
}

int32_t BitmapData::getPixel(int x, int y) const {
    // The caller cannot tell this 0 from a transparent black pixel inside the bitmap.
    if (x < 0 || y < 0 || x >= data->width || y >= data->height) return 0;
    return int32_t(data->pixels[size_t(x) + size_t(y) * data->width]);
}

void BitmapData::setPixel(int x, int y, int32_t color) {
    if (x < 0 || y < 0 || x >= data->width || y >= data->height) return;
    data->pixels[size_t(x) + size_t(y) * data->width] = uint32_t(color);
}

rt::Ref<BitmapData> BitmapData::sub(int x, int y, int w, int h) const {
    // The sums are made in 64 bits, as a large x plus w would overflow an int and could pass the
    // test.
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > data->width || int64_t(y) + h > data->height)
        outsideBounds();
    auto inner = makeInner(w, h);
    for (int row = 0; row < h; row++) {
        const uint32_t* from = data->pixels.data() + size_t(x) + size_t(y + row) * data->width;
        std::copy(from, from + w, inner->pixels.data() + size_t(row) * w);
    }
    return fromNative(inner);
}

void BitmapData::drawScaled(int x, int y, int w, int h, const BitmapData& source, int sx, int sy, int sw, int sh,
                            std::optional<h2d::BlendMode> blendMode, std::optional<bool> smooth) {
    h2d::BlendMode mode = blendMode.value_or(h2d::BlendMode::Alpha);
    // Nothing is blended: scale overwrites the target's words, alpha included.
    if (mode != h2d::BlendMode::None)
        rt::throwError("BitmapData.drawScaled blendMode no supported : " + rt::toValue(mode).toString());
    const BitmapInnerDataImpl& src = *source.data;
    BitmapInnerDataImpl& dst = *data;
    // Unlike fill, this does not clip. scale checks no bounds of its own, so both rectangles must
    // be proved inside here.
    if (x < 0 || y < 0 || w < 0 || h < 0 || sx < 0 || sy < 0 || sw < 0 || sh < 0 || int64_t(x) + w > dst.width ||
        int64_t(y) + h > dst.height || int64_t(sx) + sw > src.width || int64_t(sy) + sh > src.height)
        outsideBounds();
    scale(dst.pixels.data() + size_t(x) + size_t(y) * dst.width, dst.width, w, h,
          src.pixels.data() + size_t(sx) + size_t(sy) * src.width, src.width, sw, sh, smooth.value_or(true));
}

rt::Ref<Pixels> BitmapData::getPixels() const {
    auto out = rt::Bytes::alloc(data->pixels.size() * 4);
    // The pixel 0xFF102030, for example, becomes the bytes 30 20 10 FF.
    std::memcpy(out->data.data(), data->pixels.data(), out->data.size());  // words are little-endian BGRA
    return rt::create<Pixels>(data->width, data->height, out, PixelFormat::BGRA);
}

void BitmapData::setPixels(const rt::Ref<Pixels>& p) {
    if (p->width != data->width || p->height != data->height) rt::throwError("Invalid pixels size");
    // The size was compared first, so a buffer of the wrong size is left as it was. Flip and
    // format must be settled before the copy, which takes the bytes as they lie.
    p->setFlip(false);
    p->convert(PixelFormat::BGRA);
    size_t n = data->pixels.size() * 4;
    // memcpy checks nothing, so the buffer must hold all n bytes from its offset on. On failure
    // the bitmap is unchanged.
    if (!p->bytes->inRange(p->offset, int64_t(n))) rt::throwOutsideBounds();
    std::memcpy(data->pixels.data(), p->bytes->data.data() + p->offset, n);
}

}  // namespace hxd
