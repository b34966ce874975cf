// Composition of GIF frames into full-screen BGRA pictures.
#include "format/gif/Tools.h"

#include "hxd/Pixels.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace format::gif::Tools {

// Replays the frames in order up to `frameIndex` onto one canvas. An index that matches no frame
// returns the canvas after all of them.
rt::Ref<rt::Bytes> extractFullBGRA(const Data& data, int frameIndex) {
    const auto& screen = data.logicalScreenDescriptor;
    hxd::Pixels::checkSize(screen.width, screen.height);
    auto out = rt::Bytes::alloc(size_t(screen.width) * size_t(screen.height) * 4);
    uint8_t* o = out->data.data();
    const int64_t size = int64_t(out->data.size());
    const GraphicControl* gce = nullptr;
    int i = 0;
    for (const Block& block : data.blocks) {
        if (auto* ext = std::get_if<Extension>(&block)) {
            // A control block applies to the next frame only; it is dropped once that frame is
            // done.
            if (auto* g = std::get_if<GraphicControl>(ext)) gce = g;
            continue;
        }
        auto* f = std::get_if<Frame>(&block);
        if (!f) continue;
        const ByteList* table = f->localColorTable && f->colorTable ? &*f->colorTable
                                : data.globalColorTable                ? &*data.globalColorTable
                                                                       : nullptr;
        if (!table) rt::throwError("Frame does not have a color table!");
        // -1 can't equal a byte index, so without a transparent colour all pixels are drawn.
        int transparent = gce && gce->hasTransparentColor ? gce->transparentIndex : -1;
        // Earlier frames show only what they leave behind: a filled one clears its area, a
        // RENDER_PREVIOUS one is skipped. The requested frame is drawn whatever its method.
        auto method = gce && i != frameIndex ? gce->disposalMethod.kind : DisposalMethod::NO_ACTION;
        if (method != DisposalMethod::RENDER_PREVIOUS) {
            // A frame wider than the screen wraps into the following rows; one that reaches past
            // the output fails instead of writing there.
            int64_t p = (int64_t(f->x) + int64_t(f->y) * screen.width) * 4;
            // Leads from a row's last pixel to the next row's first. On a screen 100 wide, a frame
            // 20 wide at (10, 2) starts at byte 840, ends its row at 916, and 916 + 324 = 1240 is
            // (10, 3).
            const int64_t rowEnd = (int64_t(screen.width) - f->width) * 4 + 4;
            int col = 0;
            for (uint8_t index : f->pixels) {
                if (method == DisposalMethod::FILL_BACKGROUND || index != transparent) {
                    if (p < 0 || p + 4 > size) rt::throwOutsideBounds();
                    if (method == DisposalMethod::FILL_BACKGROUND) {
                        std::memset(o + p, 0, 4);
                    } else {
                        size_t c = size_t(index) * 3;
                        auto at = [&](size_t k) { return k < table->size() ? (*table)[k] : uint8_t(0); };
                        // The table holds red, green, blue, so the order is reversed here. An
                        // index beyond a short table gives opaque black.
                        o[p] = at(c + 2);
                        o[p + 1] = at(c + 1);
                        o[p + 2] = at(c);
                        o[p + 3] = 255;
                    }
                }
                if (++col == f->width) {
                    col = 0;
                    p += rowEnd;
                } else {
                    p += 4;
                }
            }
        }
        if (i == frameIndex) break;
        gce = nullptr;
        i++;
    }
    return out;
}

}  // namespace format::gif::Tools
