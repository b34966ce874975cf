// The render engine's only way to the GPU: an abstract driver with do-nothing defaults, and the
// records the GL driver hands out for textures, depth buffers and vertex buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hxd/Pixels.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "sdl/GLName.h"

namespace hxd {
class BitmapData;
}

namespace h3d {
class Buffer;
class BufferOffset;
class Vector;
namespace mat {
class Texture;
class DepthBuffer;
class Pass;
}  // namespace mat
namespace shader {
struct Buffers;
}
}  // namespace h3d

namespace hxsl {
class RuntimeShader;
class RuntimeShaderData;
}  // namespace hxsl

namespace h3d::impl {

class ManagedBuffer;
// The driver runs the shader system's linked programs.
using RuntimeShader = hxsl::RuntimeShader;
using RuntimeShaderData = hxsl::RuntimeShaderData;

enum class Feature { StandardDerivatives, FloatTextures, AllocDepthBuffer, HardwareAccelerated, MultipleRenderTargets, Queries };

class TextureHandle : public rt::Object {
public:
    sdl::GLName t = 0;
    int width = 0, height = 0;
    int internalFmt = 0, pixelFmt = 0;
    int bits = -1;  // sampling state last applied, -1 when none
    int bind = 0;   // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    uint32_t levels = 0;     // 2D textures: a bit per mip level whose storage GL holds at its size
    bool immutable = false;  // the whole chain made at once: levels are only written in place
};

class DepthBufferHandle : public rt::Object {
public:
    sdl::GLName r = 0;
};

class VertexBufferHandle : public rt::Object {
public:
    sdl::GLName b = 0;
    int stride = 0;  // floats per vertex
    int64_t bytes = 0;  // storage of a dynamic buffer, rounded up for reuse; 0 for a static one
};

// An index buffer is its GL buffer name alone; 0 is none.
using IndexBuffer = sdl::GLName;

class Driver : public rt::Object {
    QV_CLASS(Driver, rt::Object)
public:
    bool logEnable = false;

    virtual bool hasFeature(Feature f) { return false; }
    virtual bool isDisposed() { return true; }
    virtual void begin(int frame) {}
    virtual void generateMipMaps(mat::Texture* t);
    virtual void clear(const Vector* color, std::optional<double> depth, std::optional<int> stencil) {}
    virtual rt::Ref<hxd::Pixels> capturePixels(mat::Texture* t, int layer, int mipLevel);
    // Reads the default surface (the frame about to be presented) into px (RGBA, sized already);
    // false when the driver cannot.
    virtual bool captureFrame(hxd::Pixels& px) { (void)px; return false; }
    virtual void init(rt::Callback<void(bool)> onCreate, bool software) {}
    virtual void resize(int width, int height, std::optional<int> lowRes) {}
    virtual bool selectShader(RuntimeShader* shader) { return false; }
    virtual void selectMaterial(mat::Pass* pass) {}
    virtual void uploadShaderBuffers(shader::Buffers& buffers, int which) {}
    virtual const std::vector<rt::String>* getShaderInputNames() { return nullptr; }
    virtual void selectBuffer(Buffer* buffer) {}
    virtual void selectMultiBuffers(BufferOffset* buffers) {}
    virtual void draw(IndexBuffer indexes, int startIndex, int triangles) {}
    // Instanced drawing: how many copies of a program's parameters one draw takes (0 when the
    // driver or the program cannot draw instances); the program's variant reading its parameters
    // by instance, selected like selectShader; the parameters of `count` instances, each stage's
    // blocks one after the other (paramsSize vec4 values each). Draws take drawInstances copies.
    virtual int instanceCapacity(RuntimeShader* shader) { (void)shader; return 0; }
    virtual bool selectInstancedShader(RuntimeShader* shader) { (void)shader; return false; }
    virtual void uploadInstanceParams(const float* vertex, const float* fragment, int count) {
        (void)vertex, (void)fragment, (void)count;
    }
    int drawInstances = 1;
    virtual void setRenderZone(int x, int y, int width, int height) {}
    virtual void setRenderTarget(mat::Texture* t, int layer = 0, int mipLevel = 0) {}
    virtual rt::Ref<DepthBufferHandle> allocDepthBuffer(mat::DepthBuffer* b) { return nullptr; }
    virtual void disposeDepthBuffer(mat::DepthBuffer* b) {}
    virtual rt::Ref<mat::DepthBuffer> getDefaultDepthBuffer();
    virtual void present() {}
    virtual void end() {}
    virtual void setDebug(bool on) {}
    virtual rt::Ref<TextureHandle> allocTexture(mat::Texture* t) { return nullptr; }
    // The largest width or height of a texture the GPU takes (no limit without one).
    virtual int maxTextureSize() { return INT32_MAX; }
    virtual rt::Ref<TextureHandle> allocCompressedTexture(mat::Texture* t) { return nullptr; }
    virtual IndexBuffer allocIndexes(int count) { return 0; }
    virtual rt::Ref<VertexBufferHandle> allocVertexes(ManagedBuffer* m) { return nullptr; }
    virtual void disposeTexture(mat::Texture* t) {}
    virtual void disposeIndexes(IndexBuffer i) {}
    virtual void disposeVertexes(VertexBufferHandle* v) {}
    // dataPos counts indexes (u16) in both index uploads and floats in both vertex uploads.
    virtual void uploadIndexBuffer(IndexBuffer i, int startIndex, int count, std::span<const uint16_t> data, int dataPos) {}
    virtual void uploadIndexBytes(IndexBuffer i, int startIndex, int count, std::span<const uint8_t> data, int dataPos) {}
    virtual void uploadVertexBuffer(VertexBufferHandle* v, int startVertex, int count, std::span<const float> data, int dataPos) {}
    virtual void uploadVertexBytes(VertexBufferHandle* v, int startVertex, int count, std::span<const uint8_t> data, int dataPos) {}
    // The bitmap's pixels through uploadTexturePixels.
    void uploadTextureBitmap(mat::Texture* t, const hxd::BitmapData& bitmap, int mipLevel, int side);
    virtual void uploadTexturePixels(mat::Texture* t, const hxd::Pixels& pixels, int mipLevel, int side) {}
    // Writes the pixels over the rectangle of a 2D texture's level whose top-left corner is (x, y),
    // counted from the level's top row; the rest of the level keeps what it held.
    virtual void uploadTextureRect(mat::Texture* t, const hxd::Pixels& pixels, int mipLevel, int x, int y) {}
    virtual void uploadTextureCompressed(mat::Texture* t, std::span<const uint8_t> data, int width, int height, int mipLevel) {}

    // Frees the driver's own GL objects and drops what it holds of the engine's (the engine
    // calls it last when it is disposed).
    virtual void dispose() {}

    // The copy pass draws the copy itself when this answers false.
    bool copyTexture(mat::Texture* from, mat::Texture* to) { return false; }
};

}  // namespace h3d::impl

QV_ENUM(h3d::impl::Feature)
