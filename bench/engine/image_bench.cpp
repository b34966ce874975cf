// Decoding of a 2048 × 2048 PNG and JPEG into each layout the game asks for (RGBA bottom row
// first for textures, BGRA top row first for bitmaps, ARGB), next to the bare library decoding
// the same file into a plain buffer: the difference is our overhead. Also GIF reading and
// composition, pixel conversion and flips, and the bitmap's smoothed scaling.
#include <benchmark/benchmark.h>

#include "format/gif/Reader.h"
#include "format/gif/Tools.h"
#include "hxd/res/Image.h"
#include "../../tests/engine/image_fixtures.h"

namespace image_bench {

using hxd::PixelFormat;
using imgtest::ByteVec;

namespace {

constexpr int N = 2048;

// A picture with smooth areas and edges, so that both codecs do representative work.
const ByteVec& source() {
    // Built on the first call and kept for the whole run, because both encoders and the pixel
    // conversion start from the same picture.
    static ByteVec px = [] {
        ByteVec p(size_t(N) * N * 4);
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                uint8_t* d = &p[(size_t(y) * N + x) * 4];
                // Dividing by 8 spreads 0 to 255 exactly once over the 2048 columns; green does
                // the same over the rows.
                d[0] = uint8_t(x / 8);
                d[1] = uint8_t(y / 8);
                // A checkerboard of 64-pixel squares: the low bit of the xor tells whether the
                // column and row squares differ in parity. At x = 64, y = 0 it is 1 and gives 200;
                // at x = 64, y = 64 it is 0 and gives 40.
                d[2] = uint8_t(((x / 64) ^ (y / 64)) & 1 ? 200 : 40);
                d[3] = 255;
            }
        return p;
    }();
    return px;
}
// Encoded once, on first use. Callers fetch the file before their timed loop, so the encoding
// stays out of the figures.
const rt::Ref<rt::Bytes>& pngFile() {
    static auto b = rt::Bytes::of(imgtest::writePNG(source(), N, N));
    return b;
}
const rt::Ref<rt::Bytes>& jpegFile() {
    static auto b = rt::Bytes::of(imgtest::writeJPEG(source(), N, N));
    return b;
}

// One item is one pixel, 4,194,304 per iteration, which makes the rates of the library and engine
// runs comparable. The cast widens the product to 64 bits.
void report(benchmark::State& st) { st.SetItemsProcessed(st.iterations() * int64_t(N) * N); }

void decodeFile(benchmark::State& st, const rt::Ref<rt::Bytes>& file, PixelFormat f, bool flip) {
    // The header is parsed once, ahead of the loop, so the loop times decode alone.
    auto inf = hxd::res::image::readHeader(*file, "bench");
    for (auto _ : st) benchmark::DoNotOptimize(hxd::res::image::decode(*file, *inf, f, flip, "bench"));
    report(st);
}

}  // namespace

static void PngBareLibraryRGBA(benchmark::State& st) {
    const auto& f = pngFile()->data;
    // One buffer serves all iterations, so its allocation is not part of this baseline.
    ByteVec out(size_t(N) * N * 4);
    for (auto _ : st) {
        png_image img{};
        // libpng's simplified API wants a zeroed structure with its version set before reading
        // begins. The output format is chosen between begin and finish, since begin fills in the
        // file's own.
        img.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&img, f.data(), f.size());
        img.format = PNG_FORMAT_RGBA;
        // The positive stride of N * 4 bytes writes the top row first. No background colour is
        // needed because the output keeps its alpha channel.
        png_image_finish_read(&img, nullptr, out.data(), N * 4, nullptr);
        png_image_free(&img);
        benchmark::DoNotOptimize(out.data());
    }
    report(st);
}
BENCHMARK(PngBareLibraryRGBA)->Unit(benchmark::kMillisecond);

static void PngTextureRGBAFlipped(benchmark::State& st) { decodeFile(st, pngFile(), PixelFormat::RGBA, true); }
BENCHMARK(PngTextureRGBAFlipped)->Unit(benchmark::kMillisecond);
static void PngBitmapBGRA(benchmark::State& st) { decodeFile(st, pngFile(), PixelFormat::BGRA, false); }
BENCHMARK(PngBitmapBGRA)->Unit(benchmark::kMillisecond);
static void PngARGB(benchmark::State& st) { decodeFile(st, pngFile(), PixelFormat::ARGB, false); }
BENCHMARK(PngARGB)->Unit(benchmark::kMillisecond);

static void JpegBareLibraryRGBA(benchmark::State& st) {
    const auto& f = jpegFile()->data;
    ByteVec out(size_t(N) * N * 4);
    // The decompressor is made once and reused, so its set-up and release fall outside the loop.
    tjhandle tj = tjInitDecompress();
    for (auto _ : st) {
        // The pitch is in bytes, hence N * 4, and with no flags set the top row comes first.
        tjDecompress2(tj, f.data(), f.size(), out.data(), N, N * 4, N, TJPF_RGBA, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    report(st);
}
BENCHMARK(JpegBareLibraryRGBA)->Unit(benchmark::kMillisecond);

static void JpegTextureRGBAFlipped(benchmark::State& st) { decodeFile(st, jpegFile(), PixelFormat::RGBA, true); }
BENCHMARK(JpegTextureRGBAFlipped)->Unit(benchmark::kMillisecond);
static void JpegBitmapBGRA(benchmark::State& st) { decodeFile(st, jpegFile(), PixelFormat::BGRA, false); }
BENCHMARK(JpegBitmapBGRA)->Unit(benchmark::kMillisecond);
static void JpegARGB(benchmark::State& st) { decodeFile(st, jpegFile(), PixelFormat::ARGB, false); }
BENCHMARK(JpegARGB)->Unit(benchmark::kMillisecond);

// A 512 × 512 interface picture of 256 colours, read and composed.
static void GifReadAndCompose512(benchmark::State& st) {
    ByteVec idx(512 * 512);
    // Blocks 16 pixels wide and 32 high: the column adds 0 to 31, the row 0 to 240 in steps of 16.
    // The cast wraps the sum at 256, so the bottom right block, 31 + 240 = 271, gets index 15.
    for (size_t i = 0; i < idx.size(); i++) idx[i] = uint8_t((i % 512) / 16 + (i / 512) / 32 * 16);
    auto file = imgtest::GifBuilder(512, 512, ByteVec(256 * 3, 7)).frame(0, 0, 512, 512, idx, {}, false, 8).end();
    for (auto _ : st) {
        auto data = format::gif::Reader(file.data(), file.size()).read();
        benchmark::DoNotOptimize(format::gif::Tools::extractFullBGRA(data, 0));
    }
    st.SetItemsProcessed(st.iterations() * 512 * 512);
}
BENCHMARK(GifReadAndCompose512)->Unit(benchmark::kMillisecond);

static void PixelsConvertAndFlip2048(benchmark::State& st) {
    auto p = rt::create<hxd::Pixels>(N, N, rt::Bytes::of(source()), PixelFormat::RGBA);
    bool flip = false;
    for (auto _ : st) {
        // Each pass converts to the other layout, so there are always channels to reorder; a fixed
        // target would leave nothing to convert after the first pass.
        p->convert(p->innerFormat == PixelFormat::RGBA ? PixelFormat::BGRA : PixelFormat::RGBA);
        // The assignment is also the argument: the first pass asks for true, the second for false,
        // so the requested row order changes every time.
        p->setFlip(flip = !flip);
    }
    report(st);
}
BENCHMARK(PixelsConvertAndFlip2048)->Unit(benchmark::kMillisecond);

static void BitmapDrawScaledSmooth1024(benchmark::State& st) {
    auto src = rt::create<hxd::BitmapData>(N, N);
    auto dst = rt::create<hxd::BitmapData>(1024, 1024);
    for (auto _ : st) dst->drawScaled(0, 0, 1024, 1024, *src, 0, 0, N, N, h2d::BlendMode::None, true);
    // Counts destination pixels, a quarter of the source pixels that the halving covers.
    st.SetItemsProcessed(st.iterations() * 1024 * 1024);
}
BENCHMARK(BitmapDrawScaledSmooth1024)->Unit(benchmark::kMillisecond);

}  // namespace image_bench
