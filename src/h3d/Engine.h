// The render engine: the one object through which everything is drawn. It owns the GPU driver and
// the memory manager, follows the stage's size, frames each image (begin, the application's
// drawing, end), keeps the render-target stack whose binding waits for the next draw or clear,
// forwards shader, state and buffer selection to the driver, issues the indexed draws, counts what
// a frame drew and keeps a smoothed frame rate. It is the platform layer's hxd::EngineApi.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>

#include "h3d/Vector.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/EngineApi.h"
#include "hxd/Stage.h"

namespace h3d {

namespace shader {
struct Buffers;
}

// One link of the engine's render-target stack: the target, the link below it (or the next spare
// link on the free list), and the cube face and mip level drawn to.
class TargetTmp : public rt::Object {
    QV_CLASS(TargetTmp, rt::Object)
public:
    rt::Ref<mat::Texture> t;
    rt::Ref<TargetTmp> next;
    int face = 0;
    int mipLevel = 0;

    void construct(rt::Ref<mat::Texture> t, rt::Ref<TargetTmp> next, int face, int mipLevel);
};

class Engine : public rt::Object, public hxd::EngineApi {
    QV_CLASS(Engine, rt::Object)
public:
    rt::Ref<impl::Driver> driver;
    rt::Ref<impl::MemoryManager> mem;
    bool hardware = true;
    int width = 0, height = 0;
    bool debug = false;
    int drawTriangles = 0;
    int drawCalls = 0;
    int shaderSwitches = 0;
    std::optional<int> backgroundColor;  // 0xAARRGGBB; none: frames are not cleared
    bool autoResize = true;
    bool fullScreen = false;
    int frameCount = 0;
    double realFps = 0;
    double lastTime = 0;  // seconds (rt::stamp) at the end of the last frame
    int antiAlias = 0;
    rt::Ref<Vector> tmpVector;
    rt::Ref<hxd::Stage> stage;
    rt::Ref<TargetTmp> targetTmp;    // free list of spare stack links
    rt::Ref<TargetTmp> targetStack;  // top of the stack; null: the default surface
    rt::Ref<mat::Texture> currentTargetTex;
    int currentTargetFace = 0;
    int currentTargetMip = 0;
    bool needFlushTarget = false;
    std::unordered_map<int, rt::Ref<mat::Texture>> textureColorCache;
    bool ready = false;
    rt::Callback<void()> onContextLost, onReady, onResized;

    // The engine last constructed or last created by the driver.
    static inline rt::Ref<Engine> CURRENT;

    // Draws a caller holds back to send them as one (the 2D context's quads). The engine has them
    // drawn before anything else reaches the driver (state, buffers, targets, clears, texture
    // uploads and reads), so the frame keeps the order in which it was asked for.
    struct HeldDraws {
        virtual void flushHeldDraws() = 0;

    protected:
        ~HeldDraws() = default;
    };
    // The holder whose draws are pending; one at a time (a new one has the previous one's drawn).
    void holdDraws(HeldDraws* h) {
        if (held_ != h) flushHeldDraws();
        held_ = h;
    }
    // Forgets the holder without drawing (it went away).
    void releaseDraws(HeldDraws* h) {
        if (held_ == h) held_ = nullptr;
    }
    void flushHeldDraws() {
        if (HeldDraws* h = held_) {
            held_ = nullptr;
            h->flushHeldDraws();
        }
    }

    // The program's engine: a GL driver on the current context, sized by the stage and following it.
    void construct(bool hardware = true, int antiAlias = 0);
    // An engine over a given driver and size (tests, tools, benchmarks): it does not follow the
    // stage and keeps the size it is given until resized.
    void construct(rt::Ref<impl::Driver> driver, int width, int height);

    // Has the driver create its context; the driver then calls back (onCreate).
    void init() override;
    // One frame: begin, draw(engine), end, the frame-rate measure. False when it did not begin.
    bool render(const std::function<void(Engine&)>& draw);
    void render(hxd::App& app) override;
    // Presents the frame: the driver, then the stage's window (with the frame lock).
    void present() override;
    // Starts a frame (false when the driver is disposed): counters, target stack, background clear.
    bool begin();
    void end();
    // Clears what is given of the current target (colour 0xAARRGGBB).
    void clear(std::optional<int> color = std::nullopt, std::optional<double> depth = std::nullopt,
               std::optional<int> stencil = std::nullopt);
    // Each side at least 32; lowRes is a right shift of the default depth buffer's size.
    void resize(int width, int height, int lowRes = 0);
    void set_fullScreen(bool value);
    void set_debug(bool value);

    // Forwarding to the driver. selectShader counts program switches; selectBuffer refuses a
    // disposed buffer (false, no driver call). Both bind a pending render target first.
    bool selectShader(impl::RuntimeShader* shader);
    void selectMaterial(mat::Pass* pass);
    void uploadShaderBuffers(shader::Buffers& buffers, int which);
    bool selectBuffer(Buffer* buffer);
    // Instanced drawing (see impl::Driver): the capacity, the variant's selection (counted as a
    // program switch), the instances' parameters, and the copies the following draws take.
    int instanceCapacity(impl::RuntimeShader* shader);
    bool selectInstancedShader(impl::RuntimeShader* shader);
    void uploadInstanceParams(const float* vertex, const float* fragment, int count);
    void setDrawInstances(int n);
    void setRenderZone(int x = 0, int y = 0, int width = -1, int height = -1);

    // Draws: a possibly split buffer with a shared index buffer (vertPerTri 3 for triangle lists,
    // 2 for quad lists), one buffer with its own indexes, several buffers bound together.
    // drawTri < 0 draws to the end.
    void renderBuffer(Buffer* buffer, Indexes* indexes, int vertPerTri, int startTri = 0, int drawTri = -1);
    void renderIndexed(Buffer* buffer, Indexes* indexes, int startTri = 0, int drawTri = -1);
    void renderMultiBuffers(BufferOffset* buffers, Indexes* indexes, int startTri = 0, int drawTri = -1);

    // The render-target stack; binding waits for the next draw, clear, shader or buffer selection.
    void pushTarget(rt::Ref<mat::Texture> t, int face = 0, int mipLevel = 0);
    void popTarget();
    mat::Texture* getCurrentTarget() const { return targetStack ? targetStack->t.get() : nullptr; }

    // The smoothing step of the frame rate for a frame ending at `now` (seconds).
    void updateFps(double now);

    // Frees every GPU resource of the engine (tests and tools; the program's engine lives to the end).
    void dispose();

    // Engine-wide resources by key object (identity).
    rt::Ref<rt::Object> getResource(const rt::Object* key) const;
    void setResource(rt::Ref<rt::Object> key, rt::Ref<rt::Object> value);

    // The platform layer's view.
    bool isReady() const override { return ready; }
    int getFrameCount() const override { return frameCount; }
    void setOnReady(rt::Callback<void()> f) override { onReady = std::move(f); }
    void setOnResized(rt::Callback<void()> f) override { onResized = std::move(f); }
    void setOnContextLost(rt::Callback<void()> f) override { onContextLost = std::move(f); }

    ~Engine() override;

private:
    // The link the stage's resize listener holds: cleared when the engine goes.
    rt::Ref<rt::Cell<Engine*>> stageLink_;
    bool disposed_ = false;
    HeldDraws* held_ = nullptr;
    int drawInstances_ = 1;
    std::unordered_map<const rt::Object*, std::pair<rt::Ref<rt::Object>, rt::Ref<rt::Object>>> resCache_;

    void setup(rt::Ref<impl::Driver> driver);
    void makeCurrent();
    bool driverGone() const { return disposed_ || driver->isDisposed(); }
    void onCreate(bool disposed);
    void onStageResize();
    void updateNeedFlush();
    void flushTarget() {
        flushHeldDraws();
        if (needFlushTarget) doFlushTarget();
    }
    void doFlushTarget();
    void countDraw(int triangles) {
        drawTriangles += triangles * drawInstances_;
        drawCalls++;
    }
};

}  // namespace h3d
