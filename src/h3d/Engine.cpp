/*
 * Carries a frame from the application to the driver while putting off two kinds of work: held
 * draws and the binding of a render target. Calls that would change what those draws see flush
 * them first, and draws, clears and shader or buffer selection also bind the pending target.
 * Construction only stores the driver; init starts it, and its callback creates the memory
 * manager, applies the size and settings and marks the engine ready. Each frame then runs begin,
 * the drawing and end, with present called separately.
 */
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"

#include "h3d/Buffer.h"
#include "h3d/impl/GlDriver.h"
#include "hxd/App.h"
#include "hxd/Stage.h"
#include "hxd/System.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/MainLoop.h"  // rt::stamp
#include "rt/Reflect.h"

namespace h3d {

void TargetTmp::construct(rt::Ref<mat::Texture> tex, rt::Ref<TargetTmp> below, int f, int mip) {
    t = std::move(tex);
    next = std::move(below);
    face = f;
    mipLevel = mip;
}

void Engine::construct(bool hw, int aa) {
    hardware = hw;
    impl::FrameCapture::configure();  // the program's engine honours --screenshot
    antiAlias = aa;
    stage = hxd::Stage::getInstance();
    // Without a stage both sides stay 0 here, and the resize in onCreate raises them to 32.
    if (stage) {
        width = stage->get_width();
        height = stage->get_height();
    }
    // The GL driver has no multisampled surface of its own: the window's attributes decide.
    setup(rt::create<impl::GlDriver>());
}

void Engine::construct(rt::Ref<impl::Driver> d, int w, int h) {
    width = w;
    height = h;
    // The stage is left null on this path, so setup registers no resize listener.
    autoResize = false;
    setup(std::move(d));
}

void Engine::setup(rt::Ref<impl::Driver> d) {
    // Empty defaults let the engine call these without testing them; a callback that is already
    // set is kept.
    if (!onContextLost) onContextLost = [] {};
    if (!onReady) onReady = [] {};
    if (!onResized) onResized = [] {};
    ready = false;
    tmpVector = rt::create<Vector>();
    frameCount = 0;
    backgroundColor = int(0xFF000000u);
    set_fullScreen(!hxd::System::getValue(hxd::SystemValue::IsWindowed));
    // The measure needs a start above zero: updateFps limits each sample to twice the current
    // value, so from 0 it could never rise.
    realFps = hxd::System::getDefaultFrameRate();
    lastTime = rt::stamp();
    if (stage) {
        // The stage keeps its listeners for good; the link lets a disposed or freed engine go.
        stageLink_ = rt::create<rt::Cell<Engine*>>();
        stageLink_->value = this;
        stage->addResizeEvent([link = stageLink_] {
            if (link->value) link->value->onStageResize();
        });
    }
    driver = std::move(d);
    makeCurrent();
}

Engine::~Engine() {
    // The stage's listener outlives the engine, so the shared cell is emptied to stop it from
    // calling into freed memory.
    if (stageLink_) stageLink_->value = nullptr;
    if (hxd::EngineApi::CURRENT == this) hxd::EngineApi::CURRENT = nullptr;
}

void Engine::makeCurrent() {
    CURRENT = this;
    hxd::EngineApi::CURRENT = this;
}

// The engine becomes usable through the callback, not through this call's return: mem and ready
// are set in onCreate.
void Engine::init() {
    driver->init([this](bool disposed) { onCreate(disposed); }, !hardware);
}

// A true argument means that the context came back after a loss: the memory manager is kept and
// told about it. Otherwise a new manager is made for the driver. Both paths then reapply debug,
// full screen and size to the new context.
void Engine::onCreate(bool disposed) {
    makeCurrent();
    if (autoResize && stage) {
        width = stage->get_width();
        height = stage->get_height();
    }
    if (disposed) {
        mem->onContextLost();
    } else {
        mem = rt::create<impl::MemoryManager>(driver);
        mem->init();
    }
    hardware = driver->hasFeature(impl::Feature::HardwareAccelerated);
    set_debug(debug);
    set_fullScreen(fullScreen);
    resize(width, height);
    if (disposed)
        onContextLost();
    else
        onReady();
    // Set after the callbacks, so during the first onReady isReady still answers false.
    ready = true;
}

void Engine::onStageResize() {
    if (!autoResize || driverGone()) return;
    // The driver is resized just when the size really differs, but onResized runs for every event
    // that gets this far.
    if (stage->get_width() != width || stage->get_height() != height) resize(stage->get_width(), stage->get_height());
    onResized();
}

void Engine::resize(int w, int h, int lowRes) {
    // The size is stored even when the driver is gone. A request for 20 by 600 is kept as 32 by
    // 600.
    width = w < 32 ? 32 : w;
    height = h < 32 ? 32 : h;
    if (driverGone()) return;
    // Held draws were prepared for the old size, so they go out before it changes.
    flushHeldDraws();
    driver->resize(width, height, lowRes);
}

void Engine::set_fullScreen(bool value) {
    fullScreen = value;
    // Until onCreate has made mem, as during setup, the value is just recorded; onCreate calls
    // this again to apply it.
    if (mem && stage && hxd::System::getValue(hxd::SystemValue::IsWindowed)) stage->setFullScreen(value);
}

void Engine::set_debug(bool value) {
    debug = value;
    driver->setDebug(value);
}

bool Engine::begin() {
    if (driverGone()) return false;
    // Done before the counters are reset, so leftover draws are not counted in the new frame.
    flushHeldDraws();
    frameCount++;
    shaderSwitches = drawTriangles = drawCalls = 0;
    // Links left on the stack by the last frame go back to the free list (and let their targets go).
    while (targetStack) {
        rt::Ref<TargetTmp> e = targetStack;
        targetStack = e->next;
        e->t = nullptr;
        e->next = targetTmp;
        targetTmp = e;
    }
    // The stack is empty now, so the default surface is wanted; it needs binding again just when a
    // texture is still bound.
    needFlushTarget = currentTargetTex != nullptr;
    driver->begin(frameCount);
    if (backgroundColor) clear(*backgroundColor, 1.0, 0);
    return true;
}

void Engine::end() {
    flushHeldDraws();
    driver->end();
}

bool Engine::render(const std::function<void(Engine&)>& draw) {
    if (!begin()) return false;
    draw(*this);
    // Draws still held at the end of the callback belong to this frame and must reach the driver
    // before it ends.
    flushHeldDraws();
    driver->end();
    updateFps(rt::stamp());
    return true;
}

void Engine::render(hxd::App& app) {
    render([&app](Engine& e) { app.render(e); });
}

void Engine::updateFps(double now) {
    double dt = now - lastTime;
    // Moved on even when the sample is dropped below, so the next frame is measured from this one.
    lastTime = now;
    if (dt <= 0) return;
    // A single slow or fast frame moves the measure at most towards half or twice its value.
    double fps = 1 / dt;
    if (fps > realFps * 2)
        fps = realFps * 2;
    else if (fps < realFps * 0.5)
        fps = realFps * 0.5;
    // Longer frames weigh more, up to 0.3. At 60 fps, a frame of 0.1 s is 10 fps, limited to 30; k
    // is 0.2, and the new value is 60 * 0.8 + 30 * 0.2 = 54.
    double k = std::min(dt * 2, 0.3);
    realFps = realFps * (1 - k) + fps * k;
}

void Engine::present() {
    // A target popped since the last draw is still bound: the frame shown is the default surface.
    flushTarget();
    impl::FrameCapture::capture(*this);
    driver->present();
    if (stage && stage->window) stage->window->present();
}

void Engine::clear(std::optional<int> color, std::optional<double> depth, std::optional<int> stencil) {
    if (color) {
        // The shifts need an unsigned value: opaque colours are negative as int, and a signed
        // shift by 24 would turn alpha 255 into -1. For 0x80FF0000 the vector is (1, 0, 0, 128 /
        // 255).
        auto c = uint32_t(*color);
        tmpVector->x = ((c >> 16) & 0xFF) / 255.0;
        tmpVector->y = ((c >> 8) & 0xFF) / 255.0;
        tmpVector->z = (c & 0xFF) / 255.0;
        tmpVector->w = (c >> 24) / 255.0;
    }
    // Binds a target that was pushed but not yet used, so the clear reaches it and not the
    // previous one.
    flushTarget();
    driver->clear(color ? tmpVector.get() : nullptr, depth, stencil);
}

bool Engine::selectShader(impl::RuntimeShader* shader) {
    flushTarget();
    bool switched = driver->selectShader(shader);
    if (switched) shaderSwitches++;
    return switched;
}

void Engine::selectMaterial(mat::Pass* pass) {
    // Held draws must go out under the old state. The pending target can wait, since selecting a
    // material draws nothing.
    flushHeldDraws();
    driver->selectMaterial(pass);
}

void Engine::uploadShaderBuffers(shader::Buffers& buffers, int which) {
    flushHeldDraws();
    driver->uploadShaderBuffers(buffers, which);
}

int Engine::instanceCapacity(impl::RuntimeShader* shader) { return driver->instanceCapacity(shader); }

bool Engine::selectInstancedShader(impl::RuntimeShader* shader) {
    flushTarget();
    bool switched = driver->selectInstancedShader(shader);
    if (switched) shaderSwitches++;
    return switched;
}

void Engine::uploadInstanceParams(const float* vertex, const float* fragment, int count) {
    flushHeldDraws();
    driver->uploadInstanceParams(vertex, fragment, count);
}

void Engine::setDrawInstances(int n) {
    // Held draws were issued under the old count, so they are sent before it changes. Counts below
    // 1 become 1. With 10 instances, a draw of 2 triangles adds 20 to drawTriangles and 1 to
    // drawCalls.
    flushHeldDraws();
    drawInstances_ = n < 1 ? 1 : n;
    driver->drawInstances = drawInstances_;
}

bool Engine::selectBuffer(Buffer* buffer) {
    if (buffer->isDisposed()) return false;
    flushTarget();
    driver->selectBuffer(buffer);
    return true;
}

void Engine::setRenderZone(int x, int y, int w, int h) {
    flushTarget();
    driver->setRenderZone(x, y, w, h);
}

// Treats the chain as one run of triangles and draws the requested slice part by part. With parts
// of 300 and 90 vertices, vertPerTri 3, startTri 90 and drawTri 20, the first part draws its last
// 10 triangles and the second its first 10.
void Engine::renderBuffer(Buffer* b, Indexes* indexes, int vertPerTri, int startTri, int drawTri) {
    if (indexes->isDisposed()) return;
    for (; b; b = b->next.get()) {
        int ntri = int(double(b->vertices) / vertPerTri);
        // Triangles are counted from the start of the managed buffer, because the shared indexes
        // cover all of it. For quads at position 8, pos is 4 and drawing starts at index 12.
        int pos = int(double(b->position) / vertPerTri);
        if (startTri > 0) {
            if (startTri >= ntri) {
                startTri -= ntri;
                continue;
            }
            pos += startTri;
            ntri -= startTri;
            startTri = 0;
        }
        if (drawTri >= 0) {
            // Zero means that the request is used up, while a negative value means no limit and
            // skips this block.
            if (drawTri == 0) return;
            if (drawTri < ntri) {
                ntri = drawTri;
                drawTri = 0;
            } else {
                drawTri -= ntri;
            }
        }
        // A disposed part is passed over, but its triangles have already been taken off drawTri.
        if (ntri >= 1 && selectBuffer(b)) {
            driver->draw(indexes->ibuf, pos * 3, ntri);
            countDraw(ntri);
        }
    }
}

void Engine::renderIndexed(Buffer* b, Indexes* indexes, int startTri, int drawTri) {
    // The indexes address a single vertex range, so a chained buffer is refused.
    if (b->next) rt::throwError("Buffer is split");
    if (indexes->isDisposed()) return;
    // The rest after startTri: 36 indexes from triangle 2 leave 12 - 2 = 10.
    if (drawTri < 0) drawTri = indexes->count / 3 - startTri;
    if (drawTri >= 1 && selectBuffer(b)) {
        driver->draw(indexes->ibuf, startTri * 3, drawTri);
        countDraw(drawTri);
    }
}

void Engine::renderMultiBuffers(BufferOffset* buffers, Indexes* indexes, int startTri, int drawTri) {
    int maxTri = indexes->count / 3;
    if (maxTri < 1) return;
    flushTarget();
    driver->selectMultiBuffers(buffers);
    if (indexes->isDisposed()) return;
    int n = drawTri >= 0 ? drawTri : maxTri - startTri;
    if (n >= 1) {
        driver->draw(indexes->ibuf, startTri * 3, n);
        countDraw(n);
    }
}

void Engine::pushTarget(rt::Ref<mat::Texture> t, int face, int mipLevel) {
    // Held draws belong to the target in use so far, so they go out before the stack changes.
    flushHeldDraws();
    // A spare link is reused when there is one, so repeated pushes and pops settle into no new
    // allocations.
    rt::Ref<TargetTmp> e = targetTmp;
    if (e) {
        targetTmp = e->next;
        e->t = std::move(t);
        e->next = targetStack;
        e->face = face;
        e->mipLevel = mipLevel;
    } else {
        e = rt::create<TargetTmp>(std::move(t), targetStack, face, mipLevel);
    }
    targetStack = e;
    updateNeedFlush();
}

void Engine::popTarget() {
    flushHeldDraws();
    rt::Ref<TargetTmp> e = targetStack;
    if (!e) rt::throwError("popTarget() with no matching pushTarget()");
    targetStack = e->next;
    updateNeedFlush();
    // Spare links must not keep textures alive.
    e->t = nullptr;
    e->next = targetTmp;
    targetTmp = e;
}

// Compares the wanted target with the bound one, not with the last request. A push undone by a pop
// before any draw therefore costs no driver call, while the same texture with another face or mip
// level does need binding.
void Engine::updateNeedFlush() {
    TargetTmp* top = targetStack.get();
    if (!top)
        needFlushTarget = currentTargetTex != nullptr;
    else
        needFlushTarget = currentTargetTex != top->t || currentTargetFace != top->face || currentTargetMip != top->mipLevel;
}

void Engine::doFlushTarget() {
    if (TargetTmp* top = targetStack.get()) {
        driver->setRenderTarget(top->t.get(), top->face, top->mipLevel);
        currentTargetTex = top->t;
        currentTargetFace = top->face;
        currentTargetMip = top->mipLevel;
    } else {
        driver->setRenderTarget(nullptr);
        // Face and mip level can stay as they were: with no texture bound, an empty stack is
        // compared by texture alone.
        currentTargetTex = nullptr;
    }
    needFlushTarget = false;
}

void Engine::dispose() {
    // Pending draws are dropped, not sent, since their resources are about to go.
    held_ = nullptr;
    textureColorCache.clear();
    resCache_.clear();
    targetStack = targetTmp = nullptr;
    currentTargetTex = nullptr;
    // The manager was built on this driver, so it is disposed while the driver is still up.
    if (mem) mem->dispose();
    driver->dispose();
    disposed_ = true;
    ready = false;
    if (stageLink_) stageLink_->value = nullptr;
    if (CURRENT == this) CURRENT = nullptr;
    if (hxd::EngineApi::CURRENT == this) hxd::EngineApi::CURRENT = nullptr;
}

rt::Ref<rt::Object> Engine::getResource(const rt::Object* key) const {
    auto it = resCache_.find(key);
    return it == resCache_.end() ? nullptr : it->second.second;
}

void Engine::setResource(rt::Ref<rt::Object> key, rt::Ref<rt::Object> value) {
    // Taken before key is moved from. The entry also owns the key object, so its address cannot be
    // reused by another object while the entry exists. Setting a key again replaces its value.
    const rt::Object* k = key.get();
    resCache_[k] = {std::move(key), std::move(value)};
}

}  // namespace h3d

// The platform layer makes the program's engine through this; CURRENT keeps it for the run.
QV_STATIC_INIT("h3d.Engine") {
    hxd::EngineApi::factory = [] {
        auto e = rt::create<h3d::Engine>();
        // The local reference ends here; the raw pointer stays valid because construction has
        // already stored the engine in CURRENT.
        return static_cast<hxd::EngineApi*>(e.get());
    };
}

QV_REFLECT(h3d::Engine, "h3d.Engine") {
    using E = h3d::Engine;
    b.field("hardware", &E::hardware);
    b.field("width", &E::width);
    b.field("height", &E::height);
    b.field("debug", &E::debug);
    b.field("drawTriangles", &E::drawTriangles);
    b.field("drawCalls", &E::drawCalls);
    b.field("shaderSwitches", &E::shaderSwitches);
    b.field("autoResize", &E::autoResize);
    b.field("fullScreen", &E::fullScreen);
    b.field("frameCount", &E::frameCount);
    b.field("realFps", &E::realFps);
    b.field("ready", &E::ready);
}

QV_REFLECT(h3d::TargetTmp, "h3d._Engine.TargetTmp") {
    using T = h3d::TargetTmp;
    b.field("face", &T::face);
    b.field("mipLevel", &T::mipLevel);
}
