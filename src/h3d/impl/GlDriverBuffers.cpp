// GL driver storage: the stream buffer through which every upload passes, vertex and index
// buffers, attribute binding, the indexed draw call, and textures.
#include <algorithm>
#include <bit>
#include <cstring>

#include "h3d/impl/GlDriver.h"
#include "rt/Error.h"

namespace h3d::impl {

using sdl::GL;
using mat::TextureFlags;
using PF = hxd::PixelFormat;
// The format after ETC1; its enumerator's name is also a macro of the GL header.
constexpr PF kEtc2 = PF(int(PF::GL_COMPRESSED_RGB8_ETC1) + 1);

// ---- Stream buffer ----

const uint8_t* GlDriver::streamCopy(const uint8_t* src, int64_t length) {
    int64_t total = (streamPos + length + 7) & ~int64_t(7);
    if (streamLen < total) {
        expandStream(total);
        // A reset moved the copy to the block's start: the position follows it there.
        total = (streamPos + length + 7) & ~int64_t(7);
    }
    uint8_t* dst = streamBytes.get() + streamPos;
    if (length) std::memcpy(dst, src, size_t(length));
    streamPos = total;
    return dst;
}

void GlDriver::expandStream(int64_t needed) {
    GL::finish();  // every earlier upload has read its source
    // So the block starts again from its beginning, and grows only for a copy larger than itself:
    // growing by the copies of a whole level's entry (one frame) took fresh pages again and again.
    needed -= streamPos;
    streamPos = 0;
    if (needed <= streamLen) return;
    int64_t size = streamLen ? streamLen : 65536;
    while (size < needed) size = (size * 3) >> 1;
    std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(size)]);
    int64_t keep = std::min(streamPos, streamLen);
    if (keep > 0) std::memcpy(block.get(), streamBytes.get(), size_t(keep));
    streamLen = size;
    // GL may still read the old block in this frame: keep it until the frame after.
    if (streamBytes) streamKeep.push_back({frame, std::move(streamBytes)});
    streamBytes = std::move(block);
}

void GlDriver::resetStream() {
    streamPos = 0;
    size_t n = 0;
    while (n < streamKeep.size() && streamKeep[n].f < frame - 1) n++;
    streamKeep.erase(streamKeep.begin(), streamKeep.begin() + long(n));
}

// ---- Vertex and index buffers ----

rt::Ref<VertexBufferHandle> GlDriver::allocVertexes(ManagedBuffer* m) {
    const bool dynamic = m->has(BufferFlag::Dynamic);
    int64_t bytes = int64_t(m->size) * m->stride * 4;
    if (dynamic && bytes > 0) {
        // Rounded up, so that a size changing a little from frame to frame finds last frame's buffer.
        bytes = int64_t(std::bit_ceil(uint64_t(bytes)));
        for (auto it = freeVertexes.begin(); it != freeVertexes.end(); ++it) {
            if (it->bytes != bytes || it->f >= frame) continue;
            rt::Ref<VertexBufferHandle> h(new VertexBufferHandle());
            h->b = it->b;
            h->stride = m->stride;
            h->bytes = bytes;
            freeVertexBytes -= bytes;
            freeVertexes.erase(it);
            return h;
        }
    }
    sdl::GLName b = GL::createBuffer();
    GL::bindBuffer(GL_ARRAY_BUFFER, b);
    if (bytes == 0) rt::throwError("assert");
    GL::bufferDataSize(GL_ARRAY_BUFFER, bytes, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    int err = GL::getError();
    GL::bindBuffer(GL_ARRAY_BUFFER, 0);
    if (err == GL_OUT_OF_MEMORY) {
        GL::deleteBuffer(b);
        // The kept buffers are the first memory to give back.
        if (!freeVertexes.empty()) {
            trimFreeVertexes(true);
            return allocVertexes(m);
        }
        return nullptr;
    }
    rt::Ref<VertexBufferHandle> h(new VertexBufferHandle());
    h->b = b;
    h->stride = m->stride;
    h->bytes = dynamic ? bytes : 0;
    return h;
}

IndexBuffer GlDriver::allocIndexes(int count) {
    sdl::GLName b = GL::createBuffer();
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
    GL::bufferDataSize(GL_ELEMENT_ARRAY_BUFFER, int64_t(count) * 2, GL_STATIC_DRAW);
    int err = GL::getError();
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    curIndexBuffer = 0;
    if (err == GL_OUT_OF_MEMORY) {
        GL::deleteBuffer(b);
        return 0;
    }
    return b;
}

void GlDriver::disposeVertexes(VertexBufferHandle* v) {
    if (v->bytes == 0) {
        GL::deleteBuffer(v->b);
        return;
    }
    freeVertexes.push_back({v->b, v->bytes, frame});
    freeVertexBytes += v->bytes;
    v->b = 0;  // the storage may go to another buffer: this handle no longer reaches it
    trimFreeVertexes();
}

void GlDriver::trimFreeVertexes(bool all) {
    size_t n = 0;
    while (n < freeVertexes.size() &&
           (all || freeVertexes.size() - n > kMaxFreeVertexes || freeVertexBytes > kMaxFreeVertexBytes ||
            freeVertexes[n].f < frame - kFreeVertexFrames)) {
        GL::deleteBuffer(freeVertexes[n].b);
        freeVertexBytes -= freeVertexes[n].bytes;
        n++;
    }
    freeVertexes.erase(freeVertexes.begin(), freeVertexes.begin() + long(n));
}

void GlDriver::disposeIndexes(IndexBuffer i) {
    GL::deleteBuffer(i);
    if (curIndexBuffer == i) curIndexBuffer = 0;
}

static void checkRange(int64_t avail, int64_t pos, int64_t len) {
    if (pos < 0 || len < 0 || pos + len > avail) rt::throwError("OutsideBounds");
}

void GlDriver::uploadVertexRange(VertexBufferHandle* v, int startVertex, int count, const uint8_t* data, int64_t avail,
                                 int64_t bytePos) {
    int64_t len = int64_t(count) * v->stride * 4;
    checkRange(avail, bytePos, len);
    GL::bindBuffer(GL_ARRAY_BUFFER, v->b);
    const uint8_t* p = streamCopy(data + bytePos, len);
    GL::bufferSubData(GL_ARRAY_BUFFER, int64_t(startVertex) * v->stride * 4, p, 0, len);
    GL::bindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlDriver::uploadIndexRange(IndexBuffer i, int startIndex, int count, const uint8_t* data, int64_t avail,
                                int64_t bytePos) {
    int64_t len = int64_t(count) * 2;
    checkRange(avail, bytePos, len);
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, i);
    const uint8_t* p = streamCopy(data + bytePos, len);
    GL::bufferSubData(GL_ELEMENT_ARRAY_BUFFER, int64_t(startIndex) * 2, p, 0, len);
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    curIndexBuffer = 0;
}

void GlDriver::uploadVertexBuffer(VertexBufferHandle* v, int startVertex, int count, std::span<const float> data, int dataPos) {
    uploadVertexRange(v, startVertex, count, reinterpret_cast<const uint8_t*>(data.data()), int64_t(data.size()) * 4,
                      int64_t(dataPos) * 4);
}

void GlDriver::uploadVertexBytes(VertexBufferHandle* v, int startVertex, int count, std::span<const uint8_t> data, int dataPos) {
    uploadVertexRange(v, startVertex, count, data.data(), int64_t(data.size()), int64_t(dataPos) * 4);
}

void GlDriver::uploadIndexBuffer(IndexBuffer i, int startIndex, int count, std::span<const uint16_t> data, int dataPos) {
    uploadIndexRange(i, startIndex, count, reinterpret_cast<const uint8_t*>(data.data()), int64_t(data.size()) * 2,
                     int64_t(dataPos) * 2);
}

void GlDriver::uploadIndexBytes(IndexBuffer i, int startIndex, int count, std::span<const uint8_t> data, int dataPos) {
    uploadIndexRange(i, startIndex, count, data.data(), int64_t(data.size()), int64_t(dataPos) * 2);
}

// ---- Attributes and drawing ----

void GlDriver::selectBuffer(Buffer* v) {
    Buffer* cur = curBuffer.get();
    if (v == cur) return;
    // Another range of the same managed buffer: the attribute pointers already point at it.
    if (cur && v->buffer == cur->buffer && v->has(BufferFlag::RawFormat) == cur->has(BufferFlag::RawFormat)) {
        curBuffer = v;
        return;
    }
    if (!curShader) rt::throwError("No shader selected");
    curBuffer = v;
    const VertexBufferHandle& h = *v->buffer->vbuf;
    if (h.stride < curShader->stride)
        rt::throwError(rt::String("Buffer stride (" + std::to_string(h.stride) + ") and shader stride (" +
                                  std::to_string(curShader->stride) + ") mismatch"));
    GL::bindBuffer(GL_ARRAY_BUFFER, h.b);
    setAttribPointers(h, v->has(BufferFlag::RawFormat));
}

void GlDriver::setAttribPointers(const VertexBufferHandle& h, bool raw) {
    const CompiledProgram& p = *curShader;
    int stride = h.stride * 4;
    if (raw) {
        for (const auto& a : p.attribs) GL::vertexAttribPointer(a.index, a.size, a.type, false, stride, a.offset * 4);
        return;
    }
    // The standard layout: position at 0, normal at 3, uv at 6, the other inputs from 8 on.
    int next = 8;
    static const rt::String normal("normal"), position("position"), uv("uv");
    for (size_t i = 0; i < p.attribs.size(); i++) {
        const CompiledAttribute& a = p.attribs[i];
        const rt::String& name = p.attribNames[i];
        int pos;
        if (name == normal) {
            if (h.stride < 6) rt::throwError("Buffer is missing NORMAL data, set it to RAW format ?");
            pos = 3;
        } else if (name == position) {
            pos = 0;
        } else if (name == uv) {
            if (h.stride < 8) rt::throwError("Buffer is missing UV data, set it to RAW format ?");
            pos = 6;
        } else {
            pos = next;
            next += a.size;
            if (next > h.stride)
                rt::throwError(rt::String("Buffer is missing '") + name + rt::String("' data, set it to RAW format ?"));
        }
        GL::vertexAttribPointer(a.index, a.size, a.type, false, stride, pos * 4);
    }
}

void GlDriver::selectMultiBuffers(BufferOffset* e) {
    if (!curShader) rt::throwError("No shader selected");
    for (const auto& a : curShader->attribs) {
        if (!e) rt::throwError("Too few buffers for the shader's inputs");
        const VertexBufferHandle& h = *e->buffer->buffer->vbuf;
        GL::bindBuffer(GL_ARRAY_BUFFER, h.b);
        GL::vertexAttribPointer(a.index, a.size, a.type, false, h.stride * 4, e->offset * 4);
        e = e->next.get();
    }
    curBuffer = nullptr;
}

void GlDriver::draw(IndexBuffer indexes, int startIndex, int triangles) {
    if (indexes != curIndexBuffer) {
        curIndexBuffer = indexes;
        GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexes);
    }
    if (drawInstances > 1)
        GL::drawElementsInstanced(GL_TRIANGLES, triangles * 3, GL_UNSIGNED_SHORT, intptr_t(startIndex) * 2, drawInstances);
    else
        GL::drawElements(GL_TRIANGLES, triangles * 3, GL_UNSIGNED_SHORT, intptr_t(startIndex) * 2);
}

// ---- Textures ----

rt::Ref<TextureHandle> GlDriver::allocTexture(mat::Texture* t) {
    // A size the GPU does not take never reaches it: some drivers abort on it.
    if (t->width > maxTextureSize_ || t->height > maxTextureSize_)
        rt::throwError(rt::String("Texture " + (t->name.isNull() ? std::string("#") + std::to_string(t->id) : t->name.utf8()) +
                                  " of " + std::to_string(t->width) + "x" + std::to_string(t->height) +
                                  " exceeds the largest texture size, " + std::to_string(maxTextureSize_)));
    bool cube = t->has(TextureFlags::Cube);
    rt::Ref<TextureHandle> h(new TextureHandle());
    h->width = t->width;
    h->height = t->height;
    h->internalFmt = GL_RGBA;
    h->pixelFmt = GL_UNSIGNED_BYTE;
    h->bits = -1;
    h->bind = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    bool es = glES.has_value(), es3 = es && *glES >= 3;
    // Desktop GL takes the sized formats; ES takes BGRA through its own enum and float alpha
    // formats unsized, and ES 2 float colour formats unsized.
    switch (t->format) {
        case PF::BGRA: h->internalFmt = es ? glx::BGRA : GL_RGBA8; break;
        case PF::RGBA: break;
        case PF::RGBA16F:
            h->internalFmt = es && !es3 ? GL_RGBA : GL_RGBA16F;
            h->pixelFmt = es && !es3 ? glx::HALF_FLOAT_OES : GL_HALF_FLOAT;
            break;
        case PF::RGBA32F:
            h->internalFmt = es && !es3 ? GL_RGBA : GL_RGBA32F;
            h->pixelFmt = GL_FLOAT;
            break;
        case PF::ALPHA8: h->internalFmt = GL_ALPHA; break;
        case PF::ALPHA16F:
            h->internalFmt = es ? GL_ALPHA : glx::ALPHA16F;
            h->pixelFmt = es ? glx::HALF_FLOAT_OES : GL_HALF_FLOAT;
            break;
        case PF::ALPHA32F:
            h->internalFmt = es ? GL_ALPHA : glx::ALPHA32F;
            h->pixelFmt = GL_FLOAT;
            break;
        default: rt::throwError(rt::String("Unsupported texture format " + hxd::formatName(t->format)));
    }
    h->t = GL::createTexture();
    t->lastFrame = frame;
    t->flags &= ~mat::bit(TextureFlags::WasCleared);
    GL::bindTexture(h->bind, h->t);
    bool outOfMemory = false;
    int channels = getChannels(*h);
    // A mip-mapped 8-bit RGBA texture gets its whole chain at once: made level by level, the
    // driver allocates (and clears) a level at a time, then the chain again when it is sampled.
    if (!cube && es3 && t->has(TextureFlags::MipMapped) && h->internalFmt == GL_RGBA && h->pixelFmt == GL_UNSIGNED_BYTE) {
        int levels = 1;
        for (int s = std::max(t->width, t->height); s > 1; s >>= 1) levels++;
        GL::texStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, t->width, t->height);
        outOfMemory = GL::getError() == GL_OUT_OF_MEMORY;
        h->immutable = true;
        h->levels = levels >= 32 ? ~0u : (1u << levels) - 1;
    }
    for (int f = 0; f < (cube ? 6 : 1) && !outOfMemory && !h->immutable; f++) {
        GL::texImage2D(cube ? CUBE_FACES[f] : GL_TEXTURE_2D, 0, h->internalFmt, t->width, t->height, 0, channels,
                       h->pixelFmt, nullptr);
        outOfMemory = GL::getError() == GL_OUT_OF_MEMORY;
    }
    restoreBind();
    if (outOfMemory) {
        GL::deleteTexture(h->t);
        return nullptr;
    }
    if (!cube && !h->immutable) h->levels = 1;
    return h;
}

rt::Ref<TextureHandle> GlDriver::allocCompressedTexture(mat::Texture* t) {
    int ifmt;
    switch (t->format) {
        case PF::GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: ifmt = glx::PVRTC_4BPP; break;
        case PF::GL_COMPRESSED_RGB8_ETC1: ifmt = glx::ETC1_RGB8; break;
        case kEtc2: ifmt = GL_COMPRESSED_RGB8_ETC2; break;
        case PF::GL_COMPRESSED_RGBA_ASTC_5x5: ifmt = glx::ASTC_5x5; break;
        case PF::GL_COMPRESSED_RGBA_ASTC_6x6: ifmt = glx::ASTC_6x6; break;
        default: rt::throwError(rt::String("Unsupported compressed texture format " + hxd::formatName(t->format)));
    }
    rt::Ref<TextureHandle> h(new TextureHandle());
    h->t = GL::createTexture();
    h->width = t->width;
    h->height = t->height;
    h->internalFmt = ifmt;
    h->pixelFmt = GL_RGB;
    h->bits = -1;
    h->bind = t->has(TextureFlags::Cube) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    t->lastFrame = frame;
    t->flags &= ~mat::bit(TextureFlags::WasCleared);
    return h;
}

int GlDriver::getChannels(const TextureHandle& h) const {
    switch (h.internalFmt) {
        case GL_RGBA:
        case GL_RGBA32F:
        case GL_RGBA16F: return GL_RGBA;
        case GL_RGBA8:
        case glx::BGRA: return glx::BGRA;
        case GL_ALPHA:
        case glx::ALPHA32F:
        case glx::ALPHA16F: return GL_ALPHA;
        default: rt::throwError(rt::String("Invalid format " + std::to_string(h.internalFmt)));
    }
}

void GlDriver::disposeTexture(mat::Texture* t) {
    rt::Ref<TextureHandle> h = std::move(t->t);
    if (!h) return;
    for (auto& b : boundTextures)
        if (b && (b == h || b->t == h->t)) b = nullptr;
    GL::deleteTexture(h->t);
}

void GlDriver::generateMipMaps(mat::Texture* t) {
    int target = t->has(TextureFlags::Cube) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GL::bindTexture(target, t->t->t);
    GL::generateMipmap(target);
    restoreBind();
}

const uint8_t* GlDriver::streamPixels(const hxd::Pixels& px, PF df, bool flip) {
    PF sf = px.innerFormat;
    hxd::Pixels::LayoutChange change = sf == df ? nullptr : hxd::Pixels::layoutChange(sf, df);
    if (sf != df && !change)
        rt::throwError(rt::String("Cannot convert from " + hxd::formatName(sf) + " to " + hxd::formatName(df)));
    // Sized by the texture format's own pixel size, not 4 bytes for every format.
    int64_t row = int64_t(px.width) * hxd::Pixels::bytesPerPixel(df), len = row * px.height;
    if (!px.bytes || !hxd::Pixels::validSize(px.width, px.height) || !px.bytes->inRange(px.offset, len))
        rt::throwError("OutsideBounds");
    // Pixels already in the texture's layout and row order are read in place: GL has taken them
    // when the upload call returns.
    if (!change && !flip) return px.bytes->data.data() + px.offset;
    // Rows are flipped and the 4-byte layouts converted on the way into the stream buffer, in one
    // pass that leaves the caller's pixels as they are (and flips pixels of any size).
    int64_t total = (streamPos + len + 7) & ~int64_t(7);
    if (streamLen < total) expandStream(total);
    uint8_t* dst = streamBytes.get() + streamPos;
    streamPos = (streamPos + len + 7) & ~int64_t(7);
    const uint8_t* src = px.bytes->data.data() + px.offset;
    for (int y = 0; y < px.height; y++) {
        const uint8_t* s = src + (flip ? px.height - 1 - y : y) * row;
        uint8_t* d = dst + y * row;
        if (!change) {
            std::memcpy(d, s, size_t(row));
        } else {
            for (int x = 0; x < px.width; x++, s += 4, d += 4) {
                uint32_t v;
                std::memcpy(&v, s, 4);
                v = change(v);
                std::memcpy(d, &v, 4);
            }
        }
    }
    return dst;
}

void GlDriver::uploadTextureRect(mat::Texture* t, const hxd::Pixels& px, int mipLevel, int x, int y) {
    const TextureHandle& h = *t->t;
    int lw = std::max(1, h.width >> std::clamp(mipLevel, 0, 31)), lh = std::max(1, h.height >> std::clamp(mipLevel, 0, 31));
    if (t->has(TextureFlags::Cube) || mipLevel < 0 || mipLevel >= 32 || !(h.levels >> mipLevel & 1) || x < 0 || y < 0 ||
        int64_t(x) + px.width > lw || int64_t(y) + px.height > lh)
        rt::throwError(rt::String("Texture rectangle " + std::to_string(px.width) + "x" + std::to_string(px.height) + " at " +
                                  std::to_string(x) + "," + std::to_string(y) + " is outside level " +
                                  std::to_string(mipLevel) + " of the texture's storage"));
    // 2D textures are stored bottom row first: the rectangle's rows too, from its own bottom row.
    const uint8_t* dst = streamPixels(px, t->format, !px.hasFlag(hxd::Flags::FlipY));
    GL::bindTexture(h.bind, h.t);
    GL::texSubImage2D(GL_TEXTURE_2D, mipLevel, x, lh - y - px.height, px.width, px.height, getChannels(h), h.pixelFmt, dst);
    restoreBind();
}

void GlDriver::uploadTexturePixels(mat::Texture* t, const hxd::Pixels& px, int mipLevel, int side) {
    bool cube = t->has(TextureFlags::Cube);
    const TextureHandle& h = *t->t;
    if (cube && (side < 0 || side > 5)) rt::throwError("Invalid cube side");
    int target = cube ? CUBE_FACES[side] : GL_TEXTURE_2D;
    // 2D textures are stored bottom row first, cube faces top row first.
    const uint8_t* dst = streamPixels(px, t->format, px.hasFlag(hxd::Flags::FlipY) != !cube);
    GL::bindTexture(h.bind, h.t);
    // A level whose storage is already there at this size is written in place: making it again
    // costs the driver a fresh allocation (and its clearing) of the whole level.
    bool made = !cube && mipLevel >= 0 && mipLevel < 32 && (h.levels >> mipLevel & 1) &&
                px.width == std::max(1, h.width >> mipLevel) && px.height == std::max(1, h.height >> mipLevel);
    if (made) {
        GL::texSubImage2D(target, mipLevel, 0, 0, px.width, px.height, getChannels(h), h.pixelFmt, dst);
    } else if (h.immutable) {
        restoreBind();
        rt::throwError(rt::String("Texture level " + std::to_string(mipLevel) + " of " + std::to_string(px.width) + "x" +
                                  std::to_string(px.height) + " does not fit the texture's storage of " + std::to_string(h.width) +
                                  "x" + std::to_string(h.height)));
    } else {
        GL::texImage2D(target, mipLevel, h.internalFmt, px.width, px.height, 0, getChannels(h), h.pixelFmt, dst);
        if (!cube && mipLevel >= 0 && mipLevel < 32) {
            bool fits = px.width == std::max(1, h.width >> mipLevel) && px.height == std::max(1, h.height >> mipLevel);
            t->t->levels = fits ? (t->t->levels | 1u << mipLevel) : (t->t->levels & ~(1u << mipLevel));
        }
    }
    restoreBind();
}

void GlDriver::uploadTextureCompressed(mat::Texture* t, std::span<const uint8_t> data, int width, int height, int mipLevel) {
    const TextureHandle& h = *t->t;
    GL::bindTexture(GL_TEXTURE_2D, h.t);
    const uint8_t* p = streamCopy(data.data(), int64_t(data.size()));
    GL::compressedTexImage2d(GL_TEXTURE_2D, mipLevel, h.internalFmt, width ? width : 1, height ? height : 1, 0,
                             int(data.size()), p);
    restoreBind();
}

}  // namespace h3d::impl
