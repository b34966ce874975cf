/*
 * Keeps live particles in a doubly linked list and turns that list into vertex data on each draw.
 * Creation reuses a pooled particle or makes a new one, and removal unlinks it and pushes it onto
 * the pool through the same next field. Drawing optionally sorts the list by depth, settles the
 * tiles, fills tmpBuf with quads or ribbon steps, then uploads it to a buffer used for that one
 * draw. The count must match the list length, because buffers are sized from the count but filled
 * by walking the list.
 */
#include "h3d/parts/Particles.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/ParticleShader.h"
#include "h3d/shader/VertexColorAlpha.h"
#include "rt/Enum.h"
#include "rt/Reflect.h"

namespace h3d::parts {

// Clearing parts before kill is what makes a second call return early, so the particle cannot
// enter the pool twice.
void Particle::remove() {
    if (!parts) return;
    Particles* p = parts;
    parts = nullptr;
    p->kill(this);
}

Particles::~Particles() {
    // Particles the caller still holds outlive the system: they become free objects.
    for (auto& p : owned_) p->parts = nullptr;
}

void Particles::construct(const rt::Ref<mat::Texture>& texture, const rt::Ref<scene::Object>& parent) {
    globalSize = 1;
    count = 0;
    Super::construct(nullptr, nullptr, parent);
    sortMode = SortMode::Back;
    pshader = rt::create<shader::ParticleShader>();
    // Particle positions are already in world space, so the system's own transform only supplies
    // the spawn point in alloc.
    pshader->set_isAbsolute(true);
    material->mainPass()->addShader(pshader);
    material->mainPass()->dynamicParameters = true;
    material->set_texture(texture);
    tmp = rt::create<Vector>();
}

// The shader and the stride change together: hasColor_ makes stride() return 14, and the extra
// four floats are the colour the added shader is there for. Looking the shader up first keeps
// repeated calls from adding it twice.
bool Particles::set_hasColor(bool v) {
    mat::Pass* pass = material->mainPass();
    auto* vc = pass->getShader<shader::VertexColorAlpha>();
    if (v && !vc)
        pass->addShader(rt::create<shader::VertexColorAlpha>());
    else if (!v && vc)
        pass->removeShader(rt::Ref<hxsl::Shader>(vc));
    return hasColor_ = v;
}

// Sets parts, which emitParticle leaves alone and remove depends on. A recycled particle keeps its
// old frame, time and the other simulation fields, so the caller resets those it uses.
Particle* Particles::alloc() {
    Particle* p = emitParticle();
    // Brings absPos up to date before the translation is read from it below.
    syncPos();
    p->parts = this;
    const Matrix& m = *absPos;
    p->x = m._41, p->y = m._42, p->z = m._43;
    p->size = 1;
    p->ratio = 1;
    p->rotation = 0;
    p->r = p->g = p->b = p->a = 1;
    return p;
}

// The list holds raw pointers and owned_ keeps the particles made here alive. A particle passed in
// is not added to owned_, so its holder must keep it alive, and it must not be in the list or the
// pool already.
Particle* Particles::emitParticle(Particle* p) {
    if (!p) {
        if (pool) {
            p = pool;
            // The pool is popped before next is cleared below; the other order would lose the rest
            // of the pool.
            pool = p->next;
        } else {
            owned_.push_back(rt::create<Particle>());
            p = owned_.back().get();
        }
    }
    count++;
    p->prev = p->next = nullptr;
    if (!head) {
        head = tail = p;
    } else if (sortMode == SortMode::Back) {
        tail->next = p;
        p->prev = tail;
        tail = p;
    } else {
        p->next = head;
        head->prev = p;
        head = p;
    }
    return p;
}

// A null prev marks the head and a null next the tail, so both ends must keep those nulls.
// Afterwards p->next leads into the pool, so a loop that removes particles has to read next before
// the call.
void Particles::kill(Particle* p) {
    if (p->prev) p->prev->next = p->next;
    else head = p->next;
    if (p->next) p->next->prev = p->prev;
    else tail = p->prev;
    p->prev = nullptr;
    p->next = pool;
    pool = p;
    count--;
}

namespace {

// Bottom-up merge sort of a doubly linked list by w: runs of 1, 2, 4... merged pairwise from the
// front, takeFirst(a, b) saying whether the first run's element goes before the second's. The
// keys and links are merged in a scratch array kept between calls (a walk of the list itself
// misses the cache at every step), which gives the very order a merge of the list would; the
// list is then relinked, with the last element left in the head's prev.
struct SortEntry {
    double w;
    Particle* p;
};

// For example, keys 1, 3, 2 in decreasing order become 3, 1 | 2 after width 1 and 3, 2, 1 after
// width 2. The scratch arrays are static and shared by every system, so two sorts must not
// overlap.
template <class TakeFirst>
Particle* mergeSortParticles(Particle* list, TakeFirst takeFirst) {
    if (!list) return nullptr;
    static std::vector<SortEntry> a, b;
    a.clear();
    for (Particle* p = list; p; p = p->next) a.push_back({p->w, p});
    const size_t n = a.size();
    b.resize(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a last run without a partner has mid equal to hi
            // and is simply copied across.
            size_t i = lo, mid = std::min(lo + width, n), j = mid, hi = std::min(lo + 2 * width, n), o = lo;
            while (i < mid && j < hi) b[o++] = takeFirst(a[i].w, a[j].w) ? a[i++] : a[j++];
            while (i < mid) b[o++] = a[i++];
            while (j < hi) b[o++] = a[j++];
        }
        a.swap(b);
    }
    Particle* prev = nullptr;
    for (size_t k = 0; k < n; k++) {
        Particle* p = a[k].p;
        p->prev = prev;
        p->next = k + 1 < n ? a[k + 1].p : nullptr;
        prev = p;
    }
    Particle* head = a[0].p;
    head->prev = prev;
    return head;
}

}  // namespace

Particle* Particles::sort(Particle* list) {
    // Equal keys satisfy the test, so the earlier run wins and ties keep their order.
    return mergeSortParticles(list, [](double a, double b) { return !(a < b); });
}

Particle* Particles::sortInv(Particle* list) {
    // Equal keys fail the test, so the element of the later run goes first and ties are reversed.
    return mergeSortParticles(list, [](double a, double b) { return a < b; });
}

// Null entries in frames are skipped, and the list is replaced only when it holds no tile at all.
// The returned reference points into frames, so it lasts only while that tile stays there.
const h2d::Tile& Particles::ensureFrames() {
    const h2d::Tile* first = nullptr;
    for (size_t i = 0; !first && i < frames.size(); i++) first = frames[i].get();
    if (!first) {
        rt::Ref<mat::Texture> t = material->get_texture();
        frames = {t ? h2d::Tile::fromTexture(t) : h2d::Tile::fromColor(0xFF00FF)};
        first = frames[0].get();
    }
    mat::Texture* t = first->getTexture();
    if (t != material->get_texture().get()) material->set_texture(rt::Ref<mat::Texture>(t));
    return *first;
}

void Particles::grow(size_t floats) {
    // At least doubles, so a slowly growing system seldom reallocates: with 400 floats held and
    // 440 needed, the size becomes 800. It never shrinks, which is why written_ and not the
    // vector's size tells how much is valid.
    if (tmpBuf.size() < floats) tmpBuf.resize(std::max(floats, tmpBuf.size() * 2));
}

namespace {

// The tile a particle shows: its frame, or the first tile when the frame names none.
inline const h2d::Tile& particleTile(const std::vector<rt::Ref<h2d::Tile>>& frames, int32_t frame, const h2d::Tile& first) {
    if (frame >= 0 && size_t(frame) < frames.size() && frames[size_t(frame)]) return *frames[size_t(frame)];
    return first;
}

// Height over width, so a 64 by 32 tile gives 0.5; a tile of zero width counts as square.
inline double tileAspect(const h2d::Tile& f) { return f.width ? double(f.height) / f.width : 1.0; }

}  // namespace

// Each particle writes four vertices sharing its centre, size and rotation and differing only in
// corner and texture coordinates. Three particles without colour take 3 * 4 * 10 = 120 floats.
void Particles::writeQuads(const h2d::Tile& first) {
    const int st = stride();
    grow(size_t(count) * 4 * size_t(st));
    float* out = tmpBuf.data();
    size_t pos = 0;
    static const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    for (Particle* p = head; p; p = p->next) {
        const h2d::Tile& f = particleTile(frames, p->frame, first);
        // Listed in the order of corners, with v2 on the lower edge and v on the upper one.
        const float uvs[4][2] = {{float(f.u), float(f.v2)}, {float(f.u), float(f.v)}, {float(f.u2), float(f.v2)}, {float(f.u2), float(f.v)}};
        const float h = float(p->size * p->ratio * tileAspect(f));
        for (int k = 0; k < 4; k++) {
            float* o = out + pos;
            o[0] = float(p->x), o[1] = float(p->y), o[2] = float(p->z);
            o[3] = float(p->size), o[4] = h, o[5] = float(p->rotation);
            o[6] = corners[k][0], o[7] = corners[k][1];
            o[8] = uvs[k][0], o[9] = uvs[k][1];
            if (st == 14) o[10] = float(p->r), o[11] = float(p->g), o[12] = float(p->b), o[13] = float(p->a);
            pos += size_t(st);
        }
    }
    written_ = int32_t(pos);
}

// Each particle after the head adds one quad, joining the previous edge to a new edge across its
// own position, so n particles give n - 1 quads. List order is the path of the ribbon.
void Particles::writeTrail(const h2d::Tile& first) {
    const int st = stride();
    grow(size_t(std::max(count - 1, 0)) * 4 * size_t(st));
    float* out = tmpBuf.data();
    size_t pos = 0;
    if (!head) {
        written_ = 0;
        return;
    }
    // Both edge points start on the head, so the ribbon begins as a point and widens to the second
    // particle.
    double e1[3] = {head->x, head->y, head->z}, e2[3] = {head->x, head->y, head->z};
    for (Particle* p = head->next; p; p = p->next) {
        const Particle* q = p->prev;
        const h2d::Tile& f = particleTile(frames, p->frame, first);
        const double h = p->size * p->ratio * tileAspect(f);
        double nx = p->x - q->x, ny = p->y - q->y, nz = p->z - q->z;
        // Normalises the step, but caps the factor at 10 so steps shorter than 0.1 narrow the
        // ribbon. Two particles at the same place give an infinite reciprocal, which the cap turns
        // into 10 and a zero offset instead of NaN.
        double k = std::min(1 / std::sqrt(nx * nx + ny * ny + nz * nz), 10.0);
        nx *= k, ny *= k, nz *= k;
        double c = std::cos(p->rotation), s = std::sin(p->rotation);
        // The offset is perpendicular to the step, and rotation turns it about the path. With size
        // 1, no rotation and a step along x from 0 to 2, it is (0, 1, 0), giving edge points (2,
        // 1, 0) and (2, -1, 0); the full width is thus twice the size.
        double ox = p->size * (-c * ny), oy = p->size * (c * nx - s * nz), oz = p->size * (s * ny);
        const double c1[3] = {p->x + ox, p->y + oy, p->z + oz}, c2[3] = {p->x - ox, p->y - oy, p->z - oz};
        const double* pts[4] = {e1, e2, c1, c2};
        const float uvs[4][2] = {{float(f.u), float(f.v2)}, {float(f.u), float(f.v)}, {float(f.u2), float(f.v2)}, {float(f.u2), float(f.v)}};
        for (int i = 0; i < 4; i++) {
            float* o = out + pos;
            o[0] = float(pts[i][0]), o[1] = float(pts[i][1]), o[2] = float(pts[i][2]);
            o[3] = float(p->size), o[4] = float(h), o[5] = float(p->rotation);
            // The corner offset is zero because these points already include the ribbon's width.
            o[6] = 0, o[7] = 0;
            o[8] = uvs[i][0], o[9] = uvs[i][1];
            if (st == 14) o[10] = float(p->r), o[11] = float(p->g), o[12] = float(p->b), o[13] = float(p->a);
            pos += size_t(st);
        }
        // This edge becomes the start of the next quad, so neighbouring quads share it without a
        // gap.
        std::copy(c1, c1 + 3, e1);
        std::copy(c2, c2 + 3, e2);
    }
    written_ = int32_t(pos);
}

int32_t Particles::buildVertices(const Matrix* m) {
    written_ = 0;
    if (!head) return 0;
    // Without a matrix the list keeps its present order. The key is the projected z divided by the
    // projected w.
    if (m && (sortMode == SortMode::Sort || sortMode == SortMode::InvSort)) {
        for (Particle* p = head; p; p = p->next)
            p->w = (p->x * m->_13 + p->y * m->_23 + p->z * m->_33 + m->_43) /
                   (p->x * m->_14 + p->y * m->_24 + p->z * m->_34 + m->_44);
        head = sortMode == SortMode::Sort ? sort(head) : sortInv(head);
        tail = head->prev;
        // The sort leaves the tail in head->prev; it must go back to null, or kill would take the
        // head for a middle element.
        head->prev = nullptr;
    }
    const h2d::Tile& first = ensureFrames();
    if (emitTrail) writeTrail(first);
    else writeQuads(first);
    return written_;
}

void Particles::sync(scene::SceneContext& ctx) {
    Super::sync(ctx);
    ensureFrames();
}

void Particles::draw(scene::SceneContext& sctx) {
    auto& ctx = static_cast<scene::RenderContext&>(sctx);
    if (!head) return;
    buildVertices(ctx.camera ? ctx.camera->m.get() : nullptr);
    const int st = stride();
    const int vertices = written_ / st;
    // A trail of one particle has no vertex: there is nothing to upload or draw.
    if (vertices == 0) return;
    Engine& engine = *ctx.engine;
    if (pshader->is3D)
        pshader->size->x = globalSize, pshader->size->y = globalSize;
    else
        pshader->size->x = globalSize * engine.height / engine.width * 4, pshader->size->y = globalSize * 4;
    // Runs after the size is set, so the upload sees this draw's values.
    if (ctx.uploadParams) ctx.uploadParams();
    auto buf = Buffer::ofSubFloats(std::span<const float>(tmpBuf.data(), size_t(written_)), st, vertices,
                                   {BufferFlag::Quads, BufferFlag::Dynamic, BufferFlag::RawFormat});
    engine.renderBuffer(buf.get(), engine.mem->quadIndexes.get(), 2);
    buf->dispose();
}

}  // namespace h3d::parts

QV_ENUM_IMPL(h3d::parts::SortMode, "h3d.parts.SortMode", Front, Back, Sort, InvSort);

QV_REFLECT(h3d::parts::Particle, "h3d.parts.Particle") {
    using P = h3d::parts::Particle;
    b.constructor<>();
    b.field("x", &P::x);
    b.field("y", &P::y);
    b.field("z", &P::z);
    b.field("w", &P::w);
    b.field("size", &P::size);
    b.field("ratio", &P::ratio);
    b.field("rotation", &P::rotation);
    b.field("frame", &P::frame);
    b.field("time", &P::time);
    b.method("remove", &P::remove);
}

QV_REFLECT(h3d::parts::Particles, "h3d.parts.Particles") {
    using P = h3d::parts::Particles;
    b.constructor<rt::Ref<h3d::mat::Texture>, rt::Ref<h3d::scene::Object>>();
    b.field("count", &P::count);
    b.field("globalSize", &P::globalSize);
    b.field("emitTrail", &P::emitTrail);
    // Bound through its accessors, so a write by name also adds or removes the colour shader.
    b.property("hasColor", &P::get_hasColor, &P::set_hasColor);
}
