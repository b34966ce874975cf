// GL driver core: construction and version detection, frames, clearing, resizing, the scissor
// zone, render targets, the default depth buffer and pixel capture.
#include "h3d/impl/GlDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>

#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::impl {

const int GlDriver::CUBE_FACES[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

const GLenum GlDriver::CBUFFERS[32] = {
#define QV_CB(i) GL_COLOR_ATTACHMENT0 + i
    QV_CB(0),  QV_CB(1),  QV_CB(2),  QV_CB(3),  QV_CB(4),  QV_CB(5),  QV_CB(6),  QV_CB(7),
    QV_CB(8),  QV_CB(9),  QV_CB(10), QV_CB(11), QV_CB(12), QV_CB(13), QV_CB(14), QV_CB(15),
    QV_CB(16), QV_CB(17), QV_CB(18), QV_CB(19), QV_CB(20), QV_CB(21), QV_CB(22), QV_CB(23),
    QV_CB(24), QV_CB(25), QV_CB(26), QV_CB(27), QV_CB(28), QV_CB(29), QV_CB(30), QV_CB(31),
#undef QV_CB
};

using sdl::GL;
using mat::TextureFlags;

void GlDriver::construct() {
    lowRes = 0;
    firstShader = true;
    lastActiveIndex = 0;
    commonFB = GL::createFramebuffer();
    curAttribs = 0;
    curMatBits = -1;
    defStencil = rt::create<mat::Stencil>();

    std::string version = GL::getString(GL_VERSION);
    std::smatch m;
    if (std::regex_search(version, m, std::regex("ES ([0-9]+\\.[0-9]+)"))) glES = std::stod(m[1].str());
    std::string sl = GL::getString(GL_SHADING_LANGUAGE_VERSION);
    if (std::regex_search(sl, m, std::regex("[0-9]+\\.[0-9]+")))
        shaderVersion = int(std::floor(std::stod(m[0].str()) * 100 + 0.5));

    // Seamless cube filtering is a desktop capability; ES 3 always filters seamlessly and ES
    // reports the enum as invalid.
    if (!glES) GL::enable(0x884F);
    maxTextureSize_ = GL::getInteger(GL_MAX_TEXTURE_SIZE);
    GL::pixelStorei(GL_PACK_ALIGNMENT, 1);
    GL::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GL::finish();
}

rt::String GlDriver::getDriverName(bool details) {
    std::string renderer = GL::getString(GL_RENDERER);
    if (details) return rt::String("OpenGL " + renderer + " GLv" + GL::getString(GL_VERSION));
    return rt::String("OpenGL " + renderer.substr(0, renderer.find('/')));
}

void GlDriver::init(rt::Callback<void(bool)> onCreate, bool) {
    // Called at once: the engine only needs it before the first frame that draws.
    onCreate_ = onCreate;
    onCreate(false);
}

void GlDriver::begin(int f) {
    frame = f;
    resetStream();
    trimFreeVertexes();
    GL::useProgram(0);
    curShader = nullptr;
    curBuffer = nullptr;
}

void GlDriver::present() {
    // The window layer swaps the buffers (sdl.Window.present); the driver has nothing to flush.
}

void GlDriver::clear(const Vector* color, std::optional<double> depth, std::optional<int> stencil) {
    int bits = 0;
    if (color) {
        GL::colorMask(true, true, true, true);
        if (curMatBits >= 0) curMatBits |= 15 << 26;
        GL::clearColor(color->x, color->y, color->z, color->w);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        GL::depthMask(true);
        if (curMatBits >= 0) curMatBits |= 1 << 2;
        GL::clearDepth(*depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil) {
        // The default stencil's write mask of 255 must be in force for the clear.
        selectStencilBits(defStencil->opBits, defStencil->frontRefBits, defStencil->backRefBits);
        GL::clearStencil(*stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) GL::clear(bits);
    if (curTarget) curTarget->flags |= mat::bit(TextureFlags::WasCleared);
}

void GlDriver::resize(int width, int height, std::optional<int> lr) {
    bufferWidth = width;
    bufferHeight = height;
    lowRes = lr.value_or(0);
    GL::viewport(0, 0, width, height);
    if (defaultDepth) {
        disposeDepthBuffer(defaultDepth.get());
        defaultDepth->width = width >> lowRes;
        defaultDepth->height = height >> lowRes;
        defaultDepth->b = allocDepthBuffer(defaultDepth.get());
    }
}

rt::Ref<mat::DepthBuffer> GlDriver::getDefaultDepthBuffer() {
    if (defaultDepth) return defaultDepth;
    defaultDepth = rt::create<mat::DepthBuffer>(0, 0);
    defaultDepth->width = bufferWidth >> lowRes;
    defaultDepth->height = bufferHeight >> lowRes;
    defaultDepth->b = allocDepthBuffer(defaultDepth.get());
    return defaultDepth;
}

rt::Ref<DepthBufferHandle> GlDriver::allocDepthBuffer(mat::DepthBuffer* b) {
    sdl::GLName r = GL::createRenderbuffer();
    GL::bindRenderbuffer(GL_RENDERBUFFER, r);
    // 24-bit depth is core in ES 3; an ES 2 context only promises 16 bits.
    int format = glES && *glES < 3 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
    GL::renderbufferStorage(GL_RENDERBUFFER, format, b->width, b->height);
    GL::bindRenderbuffer(GL_RENDERBUFFER, 0);
    rt::Ref<DepthBufferHandle> h(new DepthBufferHandle());
    h->r = r;
    return h;
}

void GlDriver::disposeDepthBuffer(mat::DepthBuffer* b) {
    if (b->b && b->b->r) {
        GL::deleteRenderbuffer(b->b->r);
        b->b = nullptr;
    }
}

void GlDriver::setRenderZone(int x, int y, int width, int height) {
    if (x == 0 && y == 0 && width < 0 && height < 0) {
        GL::disable(GL_SCISSOR_TEST);
        return;
    }
    GL::enable(GL_SCISSOR_TEST);
    // The engine's zone has its origin at the top left, GL's at the bottom left.
    int h = curTarget ? curTarget->height : bufferHeight;
    // Counted wide and held to an int: a zone at the ends of the int range must not overflow.
    int64_t bottom = std::clamp(int64_t(h) - y - height, int64_t(INT32_MIN), int64_t(INT32_MAX));
    GL::scissor(x, int(bottom), width, height);
}

void GlDriver::setRenderTarget(mat::Texture* t, int layer, int mipLevel) {
    // Checked before anything changes, so a refused target leaves the cache in step with GL.
    if (t) {
        if (t->depthBuffer && (t->depthBuffer->width != t->width || t->depthBuffer->height != t->height))
            rt::throwError("Invalid depth buffer size : does not match render target size");
        if (glES && *glES == 1 && mipLevel > 0)
            rt::throwError("Cannot render to mipLevel in WebGL1, use upload() instead");
    }
    if (curTarget && numTargets > 1) {
        while (numTargets > 1) {
            numTargets--;
            GL::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + numTargets, GL_TEXTURE_2D, 0, 0);
        }
        setDrawBuffers(1);
    }
    curTarget = t;
    if (!t) {
        GL::bindFramebuffer(GL_FRAMEBUFFER, 0);
        GL::viewport(0, 0, bufferWidth, bufferHeight);
        return;
    }
    if (!t->t) t->alloc();
    if (t->has(TextureFlags::MipMapped) && !t->has(TextureFlags::WasCleared)) {
        // Every level must exist before the texture becomes an attachment.
        GL::bindTexture(t->t->bind, t->t->t);
        GL::generateMipmap(t->t->bind);
        restoreBind();
    }
    t->flags |= mat::bit(TextureFlags::WasCleared);
    t->lastFrame = frame;
    curTargetFace = layer;
    curTargetMip = mipLevel;
    GL::bindFramebuffer(GL_FRAMEBUFFER, commonFB);
    GL::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                             t->has(TextureFlags::Cube) ? CUBE_FACES[layer] : GL_TEXTURE_2D, t->t->t, mipLevel);
    sdl::GLName depth = t->depthBuffer && t->depthBuffer->b ? t->depthBuffer->b->r : 0;
    GL::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    GL::viewport(0, 0, t->width >> mipLevel, t->height >> mipLevel);
    for (auto& b : boundTextures) b = nullptr;
}

void GlDriver::setDrawBuffers(int count) { GL::drawBuffers(count, CBUFFERS); }

rt::Ref<hxd::Pixels> GlDriver::capturePixels(mat::Texture* t, int layer, int mipLevel) {
    rt::Ref<mat::Texture> prev = curTarget;
    int prevTargets = numTargets, prevFace = curTargetFace, prevMip = curTargetMip;
    numTargets = 1;
    setRenderTarget(t, layer, mipLevel);
    auto pixels = hxd::Pixels::alloc(std::max(1, t->width >> mipLevel), std::max(1, t->height >> mipLevel),
                                     hxd::PixelFormat::RGBA);
    captureRenderBuffer(*pixels);
    setRenderTarget(prev.get(), prevFace, prevMip);
    if (prevTargets >= 2) {
        setDrawBuffers(prevTargets);
        numTargets = prevTargets;
    }
    return pixels;
}

bool GlDriver::captureFrame(hxd::Pixels& px) {
    if (curTarget) return false;  // a target is still bound: not the frame being presented
    int64_t need = int64_t(px.width) * px.height * 4;
    if (!px.bytes || !hxd::Pixels::validSize(px.width, px.height) || !px.bytes->inRange(px.offset, need)) return false;
    GL::readPixels(0, 0, px.width, px.height, GL_RGBA, GL_UNSIGNED_BYTE, px.bytes->data.data() + px.offset);
    px.set_innerFormat(hxd::PixelFormat::RGBA);
    px.setFlag(hxd::Flags::FlipY, true);  // GL returns the bottom row first
    return true;
}

void GlDriver::captureRenderBuffer(hxd::Pixels& pixels) {
    if (!curTarget) rt::throwError("Can't capture main render buffer in GL");
    if (!pixels.bytes || !hxd::Pixels::validSize(pixels.width, pixels.height) ||
        !pixels.bytes->inRange(pixels.offset, int64_t(pixels.width) * pixels.height * 4))
        rt::throwError("OutsideBounds");
    GL::readPixels(0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.bytes->data.data() + pixels.offset);
    pixels.set_innerFormat(hxd::PixelFormat::RGBA);
    pixels.setFlag(hxd::Flags::FlipY, true);  // GL returns the bottom row first
}

void GlDriver::restoreBind() {
    size_t i = size_t(lastActiveIndex);
    TextureHandle* h = i < boundTextures.size() ? boundTextures[i].get() : nullptr;
    if (h)
        GL::bindTexture(h->bind, h->t);
    else
        GL::bindTexture(GL_TEXTURE_2D, 0);
}

void GlDriver::dispose() {
    curShader = nullptr;
    curBuffer = nullptr;
    curTarget = nullptr;
    boundTextures.clear();
    if (defaultDepth) disposeDepthBuffer(defaultDepth.get());
    defaultDepth = nullptr;
    programs.clear();  // GL frees the programs with the context
    instancedPrograms.clear();
    streamKeep.clear();
    trimFreeVertexes(true);
    if (commonFB) GL::deleteFramebuffer(commonFB);
    commonFB = 0;
}

void GlDriver::resetStateCache() {
    curMatBits = -1;
    curStOpBits = ~defStencil->opBits;
    curStFrBits = ~defStencil->frontRefBits;
    curStBrBits = ~defStencil->backRefBits;
    curShader = nullptr;
    curBuffer = nullptr;
    curIndexBuffer = 0;
    curStEnabled = true;
    for (auto& b : boundTextures) b = nullptr;
}

void GlDriver::restoreContext() {
    resetStateCache();
    boundTextures.clear();
    curTarget = nullptr;
    numTargets = 0;
    curTargetFace = curTargetMip = 0;
    curAttribs = 0;
    lastActiveIndex = 0;
    firstShader = true;
    programs.clear();
    instancedPrograms.clear();
    streamKeep.clear();
    // The kept buffers' names belonged to the old context: forgotten, never deleted.
    freeVertexes.clear();
    freeVertexBytes = 0;
    commonFB = GL::createFramebuffer();
    GL::pixelStorei(GL_PACK_ALIGNMENT, 1);
    GL::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The engine frees the old objects first: their names mean nothing in the new context, and
    // GL ignores them as long as nothing new took them, so no buffer, texture or depth buffer
    // is made before.
    int w = bufferWidth, h = bufferHeight, lr = lowRes;
    if (onCreate_) onCreate_(true);
    // So are the old buffers the engine let go just now (kept in this frame, none was reused).
    freeVertexes.clear();
    freeVertexBytes = 0;
    // The engine's rebuild sizes the screen at full resolution; the size and resolution drawn at
    // come back, with the default depth buffer (kept as the same object: render targets may hold
    // it as theirs) at that size.
    if (Engine::CURRENT) Engine::CURRENT->resize(w, h, lr);
    else if (defaultDepth) defaultDepth->b = allocDepthBuffer(defaultDepth.get());
}

}  // namespace h3d::impl

QV_REFLECT(h3d::impl::GlDriver, "h3d.impl.GlDriver") {
    using G = h3d::impl::GlDriver;
    b.field("curMatBits", &G::curMatBits);
    b.field("frame", &G::frame);
    b.field("bufferWidth", &G::bufferWidth);
    b.field("bufferHeight", &G::bufferHeight);
}
