// A driver without a GPU that keeps what it is given: the contents of every vertex and index
// buffer, and each draw with the buffers bound for it, so tests can check what a primitive uploads
// and draws. The test names the current program's inputs (`setInputs`: a new program each call).
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/ManagedBuffer.h"
#include "hxd/EngineApi.h"

namespace rectest {

class RecordingDriver : public h3d::impl::Driver {
public:
    struct Draw {
        h3d::impl::IndexBuffer indexes = 0;
        int startIndex = 0, triangles = 0;
        const h3d::impl::VertexBufferHandle* vertexes = nullptr;  // a single-buffer draw
        std::vector<std::pair<const h3d::impl::VertexBufferHandle*, int>> multi;  // buffer and offset per input
    };
    std::map<const h3d::impl::VertexBufferHandle*, std::vector<float>> vertexData;
    std::map<h3d::impl::IndexBuffer, std::vector<uint16_t>> indexData;
    std::vector<Draw> draws;
    std::deque<std::vector<rt::String>> programs;  // input names of each program set, the current last
    const h3d::impl::VertexBufferHandle* bound = nullptr;
    std::vector<std::pair<const h3d::impl::VertexBufferHandle*, int>> boundMulti;
    h3d::impl::IndexBuffer nextIndex = 1;
    int liveVertexBuffers = 0, liveIndexBuffers = 0;

    bool isDisposed() override { return false; }
    void init(rt::Callback<void(bool)> onCreate, bool) override { onCreate(false); }
    void setInputs(std::vector<rt::String> names) { programs.push_back(std::move(names)); }
    const std::vector<rt::String>* getShaderInputNames() override { return programs.empty() ? nullptr : &programs.back(); }
    rt::Ref<h3d::impl::TextureHandle> allocTexture(h3d::mat::Texture*) override {
        return rt::Ref<h3d::impl::TextureHandle>(new h3d::impl::TextureHandle);
    }
    h3d::impl::IndexBuffer allocIndexes(int count) override {
        indexData[nextIndex].assign(size_t(count), 0);
        liveIndexBuffers++;
        return nextIndex++;
    }
    rt::Ref<h3d::impl::VertexBufferHandle> allocVertexes(h3d::impl::ManagedBuffer* m) override {
        auto h = rt::Ref<h3d::impl::VertexBufferHandle>(new h3d::impl::VertexBufferHandle);
        h->stride = m->stride;
        vertexData[h.get()].assign(size_t(m->size) * size_t(m->stride), 0);
        liveVertexBuffers++;
        return h;
    }
    void disposeIndexes(h3d::impl::IndexBuffer i) override { indexData.erase(i), liveIndexBuffers--; }
    void disposeVertexes(h3d::impl::VertexBufferHandle* v) override { vertexData.erase(v), liveVertexBuffers--; }
    void uploadIndexBuffer(h3d::impl::IndexBuffer i, int start, int count, std::span<const uint16_t> data, int pos) override {
        auto& d = indexData[i];
        for (int k = 0; k < count; k++) d.at(size_t(start + k)) = data[size_t(pos + k)];
    }
    void uploadIndexBytes(h3d::impl::IndexBuffer i, int start, int count, std::span<const uint8_t> data, int pos) override {
        auto& d = indexData[i];
        for (int k = 0; k < count; k++) std::memcpy(&d.at(size_t(start + k)), data.data() + pos + 2 * k, 2);
    }
    void uploadVertexBuffer(h3d::impl::VertexBufferHandle* v, int start, int count, std::span<const float> data, int pos) override {
        auto& d = vertexData[v];
        size_t n = size_t(count) * size_t(v->stride);
        for (size_t k = 0; k < n; k++) d.at(size_t(start) * size_t(v->stride) + k) = data[size_t(pos) + k];
    }
    void uploadVertexBytes(h3d::impl::VertexBufferHandle* v, int start, int count, std::span<const uint8_t> data, int pos) override {
        auto& d = vertexData[v];
        size_t n = size_t(count) * size_t(v->stride);
        for (size_t k = 0; k < n; k++) std::memcpy(&d.at(size_t(start) * size_t(v->stride) + k), data.data() + pos + 4 * k, 4);
    }
    void selectBuffer(h3d::Buffer* b) override { bound = b->buffer->vbuf.get(), boundMulti.clear(); }
    void selectMultiBuffers(h3d::BufferOffset* b) override {
        bound = nullptr;
        boundMulti.clear();
        for (; b; b = b->next.get()) boundMulti.push_back({b->buffer->buffer->vbuf.get(), b->offset});
    }
    void draw(h3d::impl::IndexBuffer i, int startIndex, int triangles) override {
        draws.push_back({i, startIndex, triangles, bound, boundMulti});
    }
    // The vertex values of a buffer (its first part), from its first vertex on.
    std::vector<float> valuesOf(const h3d::Buffer& b) {
        auto& d = vertexData.at(b.buffer->vbuf.get());
        size_t from = size_t(b.position) * size_t(b.buffer->stride);
        return {d.begin() + long(from), d.begin() + long(from + size_t(b.vertices) * size_t(b.buffer->stride))};
    }
};

// An engine over a new recording driver, current while it lives; the previous engine after.
struct RecordingEngine {
    rt::Ref<h3d::Engine> saved = h3d::Engine::CURRENT;
    rt::Ref<RecordingDriver> driver = rt::Ref<RecordingDriver>(new RecordingDriver);
    rt::Ref<h3d::Engine> engine;
    RecordingEngine() {
        engine = rt::create<h3d::Engine>(driver, 64, 64);
        engine->init();
    }
    ~RecordingEngine() {
        engine->dispose();
        h3d::Engine::CURRENT = saved;
        hxd::EngineApi::CURRENT = saved.get();
    }
};

}  // namespace rectest
