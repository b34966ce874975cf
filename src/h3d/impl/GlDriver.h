// The GL driver: OpenGL ES 3 where present (ES 2 paths kept) through the sdl.GL bindings. It keeps
// a copy of the GL state it set last (program, attribute arrays, vertex and index buffers, packed
// render state, stencil words, texture units, render target) and sends a GL call only for a
// difference. Its operations are spread over four files: core (frames, clears, targets, capture),
// render state, programs and parameter upload, buffers and textures.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "h3d/Buffer.h"
#include "h3d/impl/Driver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "sdl/GL.h"

namespace hxsl {
class GlslOut;
}

namespace h3d::impl {

// GL enums of extensions and of desktop GL that the ES 3 header lacks.
namespace glx {
inline constexpr int BGRA = 0x80E1;
inline constexpr int HALF_FLOAT_OES = 0x8D61;
inline constexpr int ALPHA16F = 0x881C;
inline constexpr int ALPHA32F = 0x8816;
inline constexpr int PVRTC_4BPP = 0x8C00;
inline constexpr int ETC1_RGB8 = 0x8D64;
inline constexpr int ASTC_5x5 = 0x93B2;
inline constexpr int ASTC_6x6 = 0x93B4;
}  // namespace glx

struct CompiledShader {
    sdl::GLName s = 0;
    bool vertex = false;
    int globals = -1, params = -1;  // uniform locations, -1 when the program has none
    std::vector<int> textures, cubeTextures;
    rt::Ref<RuntimeShaderData> shader;
};

struct CompiledAttribute {
    int index = 0;  // GL attribute location
    int type = 0;   // GL_FLOAT or GL_BYTE
    int size = 0;   // components
    int offset = 0; // floats from the start of the vertex, in the program's own packing
};

struct CompiledProgram {
    sdl::GLName p = 0;
    CompiledShader vertex, fragment;
    int stride = 0;
    std::vector<rt::String> attribNames;
    std::vector<CompiledAttribute> attribs;
    int instances = 0;  // the instanced variant: copies of the parameters it holds
};

class GlDriver : public Driver {
    QV_CLASS(GlDriver, Driver)
public:
    // Tables from the packed enumeration numbers to GL constants; an index beyond reads as 0.
    static const int FACES[4], BLEND[15], COMPARE[8], STENCIL_OP[8], OP[3], TWRAP[2];
    static const int TFILTERS[3][2][2];
    static const int CUBE_FACES[6];
    static const GLenum CBUFFERS[32];

    sdl::GLName commonFB = 0;
    int curAttribs = 0;
    CompiledProgram* curShader = nullptr;
    rt::Ref<Buffer> curBuffer;
    IndexBuffer curIndexBuffer = 0;
    int curMatBits = -1;
    int curStOpBits = 0, curStFrBits = 0, curStBrBits = 0;
    bool curStEnabled = false;
    rt::Ref<mat::Stencil> defStencil;
    std::unordered_map<int, std::unique_ptr<CompiledProgram>> programs;
    // The instanced variants by program id (null: the program cannot draw instances).
    std::unordered_map<int, std::unique_ptr<CompiledProgram>> instancedPrograms;
    int maxVertexVectors_ = 0, maxFragmentVectors_ = 0;  // uniform vec4 limits, read once
    int frame = 0;
    int lastActiveIndex = 0;
    int bufferWidth = 0, bufferHeight = 0;
    rt::Ref<mat::Texture> curTarget;
    int numTargets = 0;
    int curTargetFace = 0, curTargetMip = 0;
    bool debug = false;
    std::vector<rt::Ref<TextureHandle>> boundTextures;
    std::optional<double> glES;
    std::optional<int> shaderVersion;
    int maxTextureSize_ = 0;  // GL_MAX_TEXTURE_SIZE, read once
    bool firstShader = true;
    int lowRes = 0;
    rt::Ref<mat::DepthBuffer> defaultDepth;

    // The stream buffer every upload passes through.
    struct Kept {
        int f;
        std::unique_ptr<uint8_t[]> b;
    };
    std::vector<Kept> streamKeep;
    std::unique_ptr<uint8_t[]> streamBytes;
    int64_t streamLen = 0;
    int64_t streamPos = 0;

    // Dynamic vertex buffers let go, kept for reuse by their storage size (a power of two): a
    // buffer made and freed every frame (a particle system's) takes last frame's storage again
    // instead of fresh memory that the software renderer clears. One freed in this frame waits for
    // the next, as a draw of this frame may still read it. The oldest go first beyond
    // kMaxFreeVertexes buffers or kMaxFreeVertexBytes, and any not taken again for kFreeVertexFrames.
    struct FreeVertexes {
        sdl::GLName b;
        int64_t bytes;
        int f;  // frame in which it was let go
    };
    static constexpr size_t kMaxFreeVertexes = 32;
    static constexpr int64_t kMaxFreeVertexBytes = int64_t(16) << 20;
    static constexpr int kFreeVertexFrames = 60;
    std::vector<FreeVertexes> freeVertexes;  // oldest first
    int64_t freeVertexBytes = 0;

    // Creates the common framebuffer, detects the GL version and sets the pixel alignment.
    void construct();

    bool hasFeature(Feature f) override { return true; }
    bool isDisposed() override { return sdl::GL::isContextLost(); }
    rt::String getDriverName(bool details);
    void setDebug(bool on) override { debug = on; }
    void init(rt::Callback<void(bool)> onCreate, bool software) override;
    void begin(int frame) override;
    void end() override {}
    void present() override;
    void clear(const Vector* color, std::optional<double> depth, std::optional<int> stencil) override;
    void resize(int width, int height, std::optional<int> lowRes) override;
    void setRenderZone(int x, int y, int width, int height) override;
    void setRenderTarget(mat::Texture* t, int layer = 0, int mipLevel = 0) override;
    void setDrawBuffers(int count);
    rt::Ref<hxd::Pixels> capturePixels(mat::Texture* t, int layer, int mipLevel) override;
    void captureRenderBuffer(hxd::Pixels& pixels);
    bool captureFrame(hxd::Pixels& px) override;
    rt::Ref<mat::DepthBuffer> getDefaultDepthBuffer() override;
    rt::Ref<DepthBufferHandle> allocDepthBuffer(mat::DepthBuffer* b) override;
    void disposeDepthBuffer(mat::DepthBuffer* b) override;
    void restoreBind();

    // Render state.
    void selectMaterial(mat::Pass* pass) override;
    void selectMaterialBits(int bits);
    void selectStencilBits(int opBits, int frontRefBits, int backRefBits);

    // Programs and parameters.
    bool selectShader(RuntimeShader* shader) override;
    CompiledShader compileShader(hxsl::GlslOut& writer, RuntimeShaderData& stage);
    void initShader(CompiledProgram& p, CompiledShader& s, RuntimeShaderData& stage);
    void uploadShaderBuffers(shader::Buffers& buffers, int which) override;
    void uploadBuffer(CompiledShader& s, shader::ShaderBuffers& buf, int which);
    const std::vector<rt::String>* getShaderInputNames() override;
    // The vertex inputs of a linked program (locations, packing, names).
    void initAttribs(CompiledProgram& p, RuntimeShader& shader);
    // Makes the current program p: binds it and enables its inputs.
    void useProgram(CompiledProgram* p);
    int instanceCapacity(RuntimeShader* shader) override;
    bool selectInstancedShader(RuntimeShader* shader) override;
    void uploadInstanceParams(const float* vertex, const float* fragment, int count) override;
    // A stage's text rewritten to read its parameters as `instances` blocks of paramsSize vec4
    // values, the block of the instance drawn (the fragment stage gets the index from the vertex
    // stage); empty when the text does not have the expected form.
    static std::string instancedStageCode(const std::string& code, bool vertex, int paramsSize, int instances);

    // Buffers, streaming and textures.
    const uint8_t* streamCopy(const uint8_t* src, int64_t length);
    void expandStream(int64_t needed);
    void resetStream();
    rt::Ref<VertexBufferHandle> allocVertexes(ManagedBuffer* m) override;
    IndexBuffer allocIndexes(int count) override;
    void disposeVertexes(VertexBufferHandle* v) override;
    void disposeIndexes(IndexBuffer i) override;
    // Deletes the kept dynamic buffers beyond the bounds, or all of them.
    void trimFreeVertexes(bool all = false);
    void uploadIndexBuffer(IndexBuffer i, int startIndex, int count, std::span<const uint16_t> data, int dataPos) override;
    void uploadIndexBytes(IndexBuffer i, int startIndex, int count, std::span<const uint8_t> data, int dataPos) override;
    void uploadVertexBuffer(VertexBufferHandle* v, int startVertex, int count, std::span<const float> data, int dataPos) override;
    void uploadVertexBytes(VertexBufferHandle* v, int startVertex, int count, std::span<const uint8_t> data, int dataPos) override;
    void selectBuffer(Buffer* v) override;
    void selectMultiBuffers(BufferOffset* chain) override;
    void draw(IndexBuffer indexes, int startIndex, int triangles) override;
    rt::Ref<TextureHandle> allocTexture(mat::Texture* t) override;
    int maxTextureSize() override { return maxTextureSize_; }
    rt::Ref<TextureHandle> allocCompressedTexture(mat::Texture* t) override;
    int getChannels(const TextureHandle& h) const;
    void disposeTexture(mat::Texture* t) override;
    void generateMipMaps(mat::Texture* t) override;
    void uploadTexturePixels(mat::Texture* t, const hxd::Pixels& pixels, int mipLevel, int side) override;
    void uploadTextureRect(mat::Texture* t, const hxd::Pixels& pixels, int mipLevel, int x, int y) override;
    // Copies the pixels into the stream buffer in the texture's format, rows flipped when `flip`.
    const uint8_t* streamPixels(const hxd::Pixels& px, hxd::PixelFormat df, bool flip);
    void uploadTextureCompressed(mat::Texture* t, std::span<const uint8_t> data, int width, int height, int mipLevel) override;

    void dispose() override;

    // Forgets every cached state, so the next calls send everything again (benchmarks and tests).
    void resetStateCache();
    // The platform replaced a lost context with a new, current one: every GL name held belonged to
    // the old one and is forgotten (never freed), the driver's own objects are made again, and the
    // engine is called back as for a lost context (its memory manager lets every buffer and
    // texture go, textures that can refill themselves do so when next drawn, and the program's
    // onContextLost rebuilds what it drew).
    void restoreContext();

private:
    rt::Callback<void(bool)> onCreate_;  // the engine's, from init
    void uploadVertexRange(VertexBufferHandle* v, int startVertex, int count, const uint8_t* data, int64_t avail, int64_t bytePos);
    void uploadIndexRange(IndexBuffer i, int startIndex, int count, const uint8_t* data, int64_t avail, int64_t bytePos);
    void setAttribPointers(const VertexBufferHandle& h, bool raw);
};

}  // namespace h3d::impl
