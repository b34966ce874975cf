// Images on the GPU: uploading a 1024 × 1024 picture into a texture in the texture's own layout and
// in one the upload converts, and a PNG resource made into its texture (decode, then upload), on a
// real (software) GL context.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Image.h"
#include "../../tests/engine/image_fixtures.h"

namespace image_texture_bench {

using h3d::mat::Texture;
using hxd::PixelFormat;

namespace {

constexpr int N = 1024;

struct Gpu;
Gpu& gpu();

struct Gpu {
    rt::Ref<h3d::impl::GlDriver> driver;
    rt::Ref<h3d::Engine> engine;
    Gpu() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<h3d::impl::GlDriver>();
        engine = rt::create<h3d::Engine>(driver, 64, 64);
        engine->init();
        engine->begin();
        // The engine and its memory manager hold each other until the engine's dispose.
        bench_main::atEnd([] { gpu().engine->dispose(); });
    }
};

Gpu& gpu() {
    static Gpu g;
    return g;
}

void report(benchmark::State& st) { st.SetItemsProcessed(st.iterations() * int64_t(N) * N); }

void upload(benchmark::State& st, PixelFormat format, bool flipped) {
    gpu();
    auto pixels = hxd::Pixels::alloc(N, N, format);
    pixels->setFlag(hxd::Flags::FlipY, flipped);
    auto t = rt::create<Texture>(N, N);
    for (auto _ : st) {
        t->uploadPixels(*pixels);
        gpu().driver->resetStream();  // one upload a frame
    }
    t->dispose();
    report(st);
}

}  // namespace

// Stored as given: one copy into the stream buffer.
static void UploadRGBABottomFirst(benchmark::State& st) { upload(st, PixelFormat::RGBA, true); }
BENCHMARK(UploadRGBABottomFirst)->Unit(benchmark::kMillisecond);
// Rows flipped and channels reordered on the way.
static void UploadBGRATopFirst(benchmark::State& st) { upload(st, PixelFormat::BGRA, false); }
BENCHMARK(UploadBGRATopFirst)->Unit(benchmark::kMillisecond);

static void PngResourceToTexture(benchmark::State& st) {
    gpu();
    static auto png = rt::Bytes::of(imgtest::writePNG(imgtest::gradientRGBA(N, N), N, N));
    for (auto _ : st) {
        auto entry = rt::create<hxd::fs::BytesFileEntry>(rt::String("bench.png"), png);
        auto img = rt::create<hxd::res::Image>(rt::Ref<hxd::fs::FileEntry>(entry));
        auto t = img->toTexture().cast<Texture>();
        t->dispose();
        gpu().driver->resetStream();
    }
    report(st);
}
BENCHMARK(PngResourceToTexture)->Unit(benchmark::kMillisecond);

}  // namespace image_texture_bench
