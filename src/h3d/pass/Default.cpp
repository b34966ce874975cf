/*
 * Draws a linked list of render requests in three stages: each gets a compiled program and the id
 * of its first texture, the list is then sorted to cut program and texture changes, and at last it
 * is walked and drawn, with like neighbours merged into instanced draws where possible. The
 * globals map, the parameter buffer and the rank tables live on between draws. Globals must be
 * filled before the programs are set up, and programs before the sort. The reflection entries of
 * the base pass and the request record are here too.
 */
#include "h3d/pass/Default.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Object.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Object.h"
#include "h3d/prim/Primitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/SharedShader.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::Base, "h3d.pass.Base") {
    using B = h3d::pass::Base;
    b.constructor<rt::String>();
    b.field("name", &B::name);
    b.method("dispose", &B::dispose);
}

QV_REFLECT(h3d::pass::Object, "h3d.pass.Object") {
    using O = h3d::pass::Object;
    b.constructor<>();
    b.field("pass", &O::pass);
    b.field("index", &O::index);
    b.field("depth", &O::depth);
    b.field("texture", &O::texture);
}

QV_REFLECT(h3d::pass::Default, "h3d.pass.Default") {
    using D = h3d::pass::Default;
    b.constructor<rt::String>();
    b.field("manager", &D::manager);
    b.field("shaderCount", &D::shaderCount);
    b.field("textureCount", &D::textureCount);
    b.field("sortPasses", &D::sortPasses);
}

namespace h3d::pass {

Default::~Default() = default;

// draw makes the buffer again when it is missing, so the pass can still be used after this.
void Default::dispose() { cachedBuffer.reset(); }

void Default::construct(rt::String n) {
    Super::construct(std::move(n));
    sortPasses = true;
    instancing = true;
    // Ranks start at 1 because 0 in the rank tables marks an id not met yet.
    shaderCount = 1;
    textureCount = 1;
    manager = rt::create<ShaderManager>(getOutputs());
    initGlobals();
}

std::vector<hxsl::Output> Default::getOutputs() { return {hxsl::Output::val("output.color")}; }

void Default::initGlobals() {
    using G = hxsl::Globals;
    cameraView_id = G::allocID("camera.view");
    cameraNear_id = G::allocID("camera.zNear");
    cameraFar_id = G::allocID("camera.zFar");
    cameraProj_id = G::allocID("camera.proj");
    cameraPos_id = G::allocID("camera.position");
    cameraProjDiag_id = G::allocID("camera.projDiag");
    cameraViewProj_id = G::allocID("camera.viewProj");
    cameraInverseViewProj_id = G::allocID("camera.inverseViewProj");
    globalTime_id = G::allocID("global.time");
    pixelSize_id = G::allocID("global.pixelSize");
    globalModelView_id = G::allocID("global.modelView");
    globalModelViewInverse_id = G::allocID("global.modelViewInverse");
}

void Default::setGlobals() {
    auto& g = manager->globals->map;
    // Without a camera its entries are left alone, and so keep any values they had.
    if (Camera* c = ctx->camera.get()) {
        g[cameraView_id] = rt::Value(c->mcam);
        g[cameraNear_id] = rt::Value(c->zNear);
        g[cameraFar_id] = rt::Value(c->zFar);
        g[cameraProj_id] = rt::Value(c->mproj);
        g[cameraPos_id] = rt::Value(c->pos);
        const Matrix& p = *c->mproj;
        g[cameraProjDiag_id] = rt::Value(rt::create<Vector>(p._11, p._22, p._33, p._44));
        g[cameraViewProj_id] = rt::Value(c->m);
        g[cameraInverseViewProj_id] = rt::Value(c->getInverseViewProj());
    }
    g[globalTime_id] = rt::Value(ctx->time);
    Engine& e = *ctx->engine;
    // Clip space is 2 units wide, so one pixel of an 800-pixel target is 2 / 800 = 0.0025.
    g[pixelSize_id] = rt::Value(rt::create<Vector>(2.0 / e.width, 2.0 / e.height, 0, 1));
    if (ctx->lightSystem) ctx->lightSystem->initGlobals(*manager->globals);
}

hxsl::ShaderList* Default::processShaders(pass::Object&, hxsl::ShaderList* shaders) {
    // Each extra shader is put in front of the list: extras A, B and a pass list P come out as B,
    // A, P.
    for (hxsl::ShaderList* l = ctx->extraShaders.get(); l; l = l->next.get()) shaders = ctx->allocShaderList(l->s.get(), shaders);
    return shaders;
}

namespace default_detail {

// The id of the texture the program's first fragment 2D texture reads, 0 when none.
int firstTexture(const hxsl::RuntimeShader& s, const hxsl::ShaderList* shaders, hxsl::Globals& globals) {
    const hxsl::AllocParam* t = s.fragment->textures2D.get();
    if (!t) return 0;
    rt::Value v;
    // The value is read from the map as it stands now, which is why draw fills the globals before
    // it sets up the shaders.
    if (t->perObjectGlobal) {
        auto it = globals.map.find(t->perObjectGlobal->gid);
        if (it == globals.map.end()) rt::throwError(rt::String("Missing global value ") + t->perObjectGlobal->path);
        v = it->second;
    } else if (hxsl::Shader* sh = hxsl::AllocParam::shaderAt(shaders, t->instance)) {
        rt::Object* o = nullptr;
        if (sh->getParamObject(t->index, o)) return o ? static_cast<const mat::Texture*>(o)->id : 0;
        v = sh->getParamValue(t->index);
    }
    auto* tex = dynamic_cast<const mat::Texture*>(v.object());
    return tex ? tex->id : 0;
}

}  // namespace default_detail

namespace default_detail {

// Asks for the requests' passes, the links of their shader lists and the shaders on them before
// the walk that compiles them: these records lie all over the heap, and that walk otherwise waits
// for each of their loads in turn. Level by level (every request's pass, then every list's first
// link and its shader, then every second link, ...), the loads of one level are in flight together.
void prefetchShaderLists(pass::Object* passes, std::vector<const hxsl::ShaderList*>& links) {
    links.clear();
    for (pass::Object* p = passes; p; p = p->next) __builtin_prefetch(p->pass.get());
    for (pass::Object* p = passes; p; p = p->next)
        if (const hxsl::ShaderList* l = p->pass->shaders.get()) {
            __builtin_prefetch(l);
            links.push_back(l);
        }
    while (!links.empty()) {
        // The next level is packed into the front of the same vector. k never passes i, so no link
        // is overwritten before it is read; lists that have ended drop out.
        size_t k = 0;
        for (size_t i = 0; i < links.size(); i++) {
            const hxsl::ShaderList* l = links[i];
            if (const hxsl::Shader* s = l->s.get()) {
                __builtin_prefetch(s);
                __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(s) + 64));  // its fields
            }
            if (const hxsl::ShaderList* n = l->next.get()) {
                __builtin_prefetch(n);
                links[k++] = n;
            }
        }
        links.resize(k);
    }
}

}  // namespace default_detail

void Default::setupShaders(pass::Object* passes) {
    default_detail::prefetchShaderLists(passes, prefetchLinks_);
    for (pass::Object* p = passes; p; p = p->next) {
        hxsl::ShaderList* list = processShaders(*p, p->pass->getShadersRec());
        if (p->pass->enableLights && ctx->lightSystem) list = ctx->lightSystem->computeLight(*p->obj, list);
        // The final list, with extra and light shaders, is both compiled and stored: a parameter's
        // shader is found by its instance number in that list, so another list would give the
        // program wrong values.
        p->shader = manager->compileShaders(list);
        p->shaders = list;
        p->texture = default_detail::firstTexture(*p->shader, list, *manager->globals);
    }
}

// Returns the slot itself, growing the table with zeros when needed; negative ids share slot 0.
// Growing may move the slots, so a reference must not be held across a call that can grow the same
// table. sortByRank compares two at once, which holds because rankAndSort has already made a slot
// for every id in the list.
int& Default::rankOf(std::vector<int>& map, int id) {
    if (id < 0) id = 0;
    if (map.size() <= size_t(id)) map.resize(size_t(id) + 1, 0);
    return map[size_t(id)];
}

pass::Object* Default::sortByRank(pass::Object* head) {
    auto less = [this](const pass::Object* a, const pass::Object* b) {
        int sa = rankOf(shaderIdMap, a->shader->id), sb = rankOf(shaderIdMap, b->shader->id);
        if (sa != sb) return sa < sb;
        return rankOf(textureIdMap, a->texture) < rankOf(textureIdMap, b->texture);
    };
    // Bottom-up merge of runs 1, 2, 4, ...; on equal keys the earlier run's record stays first.
    if (!head) return head;
    // Each round merges neighbouring runs of size records and doubles size until one merge covers
    // the whole list. Five records take three rounds: 3 merges at size 1, 2 at size 2 and 1 at
    // size 4.
    for (int size = 1;; size *= 2) {
        pass::Object* p = head;
        pass::Object *outHead = nullptr, *tail = nullptr;
        int merges = 0;
        while (p) {
            merges++;
            pass::Object* q = p;
            int psize = 0;
            for (int i = 0; i < size && q; i++, q = q->next) psize++;
            int qsize = size;
            while (psize > 0 || (qsize > 0 && q)) {
                pass::Object* e;
                if (psize == 0) {
                    e = q, q = q->next, qsize--;
                } else if (qsize == 0 || !q || !less(q, p)) {
                    e = p, p = p->next, psize--;
                } else {
                    e = q, q = q->next, qsize--;
                }
                if (tail)
                    tail->next = e;
                else
                    outHead = e;
                tail = e;
            }
            p = q;
        }
        // The last record may still point at one placed before it, which would make the list a
        // ring.
        tail->next = nullptr;
        head = outHead;
        if (merges <= 1) return head;
    }
}

// Gives programs and textures ranks in order of first appearance in this draw. The counters only
// grow here, so a rank below the count at entry is left from an earlier draw, or 0, and is
// replaced; the tables need no clearing. With shaderCount 1 and programs 7, 4, 7, program 7 gets 1
// and 4 gets 2, the third record keeps 1, and the list sorts to 7, 7, 4.
pass::Object* Default::rankAndSort(pass::Object* passes) {
    int s0 = shaderCount, t0 = textureCount;
    for (pass::Object* p = passes; p; p = p->next) {
        int& sr = rankOf(shaderIdMap, p->shader->id);
        if (sr < s0) sr = shaderCount++;
        int& tr = rankOf(textureIdMap, p->texture);
        if (tr < t0) tr = textureCount++;
    }
    if (!sortPasses) return passes;
    passes = sortByRank(passes);
    return instancing ? groupPrimitives(passes) : passes;
}

// Refills and uploads the parameters of the request being drawn, through the hook draw puts in the
// context. It relies on ctx->drawPass, so drawObject sets that before it calls the object's draw.
void Default::uploadParams() {
    pass::Object* p = ctx->drawPass;
    manager->fillParams(*cachedBuffer, *p->shader, p->shaders);
    ctx->engine->uploadShaderBuffers(*cachedBuffer, 1);
    ctx->engine->uploadShaderBuffers(*cachedBuffer, 2);
}

void Default::drawObject(pass::Object& p) {
    ctx->drawPass = &p;
    ctx->engine->selectMaterial(p.pass.get());
    p.obj->draw(*ctx);
}

void Default::setObjectGlobals(pass::Object& p) {
    hxsl::Globals* globals = manager->globals.get();
    // The address of the modelView entry is kept to save a lookup per record. draw resets it, and
    // it must stay valid until the draw ends.
    if (globals != objectGlobals_.of) objectGlobals_ = {globals, &globals->map[globalModelView_id], nullptr, false};
    *objectGlobals_.modelView = rt::Value(p.obj->getAbsPos());
    // The inverse is asked for just when the program reads it; the flag is worked out again when
    // the program changes.
    if (p.shader != objectGlobals_.program) {
        objectGlobals_.program = p.shader;
        objectGlobals_.inverse = p.shader->globals.count(globalModelViewInverse_id) != 0;
    }
    if (objectGlobals_.inverse) globals->map[globalModelViewInverse_id] = rt::Value(p.obj->getInvPos());
}

namespace default_detail {

// The primitive a request's object draws with one plain render of it (a mesh, or one sub-mesh of
// a mesh of several materials, whose primitive makes a single draw), else null: only such objects
// share an instanced draw, the sub-meshes of one index together.
prim::Primitive* instancedPrimitive(const pass::Object& p) {
    scene::Object* o = p.obj;
    // The exact type counts: a class derived from Mesh may draw in its own way, so it gets null.
    const std::type_info& t = typeid(*o);
    scene::Mesh* m = nullptr;
    if (t == typeid(scene::Mesh) || t == typeid(scene::MultiMaterial)) m = static_cast<scene::Mesh*>(o);
    if (!m || !m->primitive || !m->primitive->drawsOnce()) return nullptr;
    return m->primitive.get();
}

// The sub-mesh a request draws: its index for a mesh of several materials, else -1 (the whole
// primitive, which a sub-mesh's draw does not share).
int subMesh(const pass::Object& p) {
    auto* mm = typeid(*p.obj) == typeid(scene::MultiMaterial) ? static_cast<scene::MultiMaterial*>(p.obj) : nullptr;
    return mm && mm->materials.size() > 1 ? p.index : -1;
}

// Whether two requests draw with one program: the cache gives programs of equal code one id (the
// driver links one program per id), as the shadow pass's programs of different materials are.
bool sameProgram(const pass::Object& a, const pass::Object& b) { return a.shader->id == b.shader->id; }

// Whether r draws like first: program, fixed parameters, render state, primitive and sub-mesh.
bool sameInstancedDraw(const pass::Object& first, const pass::Object& r, const prim::Primitive* prim) {
    const mat::Pass& a = *first.pass;
    const mat::Pass& b = *r.pass;
    return sameProgram(r, first) && !b.dynamicParameters && a.bits == b.bits && a.stencil.get() == b.stencil.get() &&
           subMesh(r) == subMesh(first) && instancedPrimitive(r) == prim;
}

// Whether the record's place among its neighbours cannot change the picture: it keeps only its
// nearest fragments (depth tested and written), replaces the colour (no blending) and leaves the
// stencil alone. Two such records drawn in either order give the same picture but at equal depths.
bool orderFree(const pass::Object& p) {
    if (!p.pass || !p.obj) return false;
    const mat::Pass& s = *p.pass;
    using mat::Blend;
    using mat::Compare;
    bool tested = s.depthTest == Compare::Less || s.depthTest == Compare::LessEqual || s.depthTest == Compare::Greater ||
                  s.depthTest == Compare::GreaterEqual;
    return s.depthWrite && tested && !s.stencil && s.blendSrc == Blend::One && s.blendDst == Blend::Zero &&
           s.blendAlphaSrc == Blend::One && s.blendAlphaDst == Blend::Zero && s.blendOp == mat::Operation::Add &&
           s.blendAlphaOp == mat::Operation::Add;
}

bool sameTextures(const std::vector<rt::Ref<mat::Texture>>& a, const std::vector<rt::Ref<mat::Texture>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].get() != b[i].get()) return false;
    return true;
}

// Restores the draw-instance count when the draw ends, also by an error.
struct InstancesScope {
    Engine& engine;
    InstancesScope(Engine& e, int n) : engine(e) { engine.setDrawInstances(n); }
    ~InstancesScope() { engine.setDrawInstances(1); }
};

}  // namespace default_detail

// Brings records with the same primitive together, since drawInstanced joins only neighbours.
// Records move just within a run that shares program and texture and whose order is free; the
// others hold their places.
pass::Object* Default::groupPrimitives(pass::Object* head) {
    using namespace default_detail;
    auto& v = groupRecords_;
    v.clear();
    for (pass::Object* p = head; p; p = p->next) v.push_back(p);
    for (size_t i = 0; i < v.size();) {
        size_t j = i + 1;
        if (orderFree(*v[i]))
            while (j < v.size() && sameProgram(*v[j], *v[i]) && v[j]->texture == v[i]->texture && orderFree(*v[j])) j++;
        // Two records are neighbours already, so sorting them could gain nothing.
        if (j - i > 2) {
            // Each record's key: the index of the first record of its primitive and render state
            // (a record no instanced draw can take keeps its own index).
            auto& keys = groupKeys_;
            auto& groups = groupFirsts_;
            keys.clear();
            groups.clear();
            for (size_t k = i; k < j; k++) {
                prim::Primitive* pr = instancedPrimitive(*v[k]);
                // Keys count from the start of the run: primitives A, B, A, C in equal state give
                // 0, 1, 0, 3, and the sort yields A, A, B, C.
                int key = int(k - i), bits = v[k]->pass->bits, index = subMesh(*v[k]);
                if (pr) {
                    auto g = std::find_if(groups.begin(), groups.end(),
                                          [&](const GroupFirst& f) { return f.prim == pr && f.bits == bits && f.index == index; });
                    if (g != groups.end())
                        key = g->key;
                    else
                        groups.push_back({pr, bits, index, key});
                }
                keys.push_back({key, v[k]});
            }
            std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t k = i; k < j; k++) v[k] = keys[k - i].second;
        }
        i = j;
    }
    // The moved records still carry their old links, so the whole chain is written anew.
    for (size_t k = 0; k < v.size(); k++) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
    return v.empty() ? head : v[0];
}

// Draws first and the like records after it in one instanced draw and returns the last one taken,
// or null when first must be drawn singly. draw has already set first's globals and filled the
// buffer's global part, which this relies on.
pass::Object* Default::drawInstanced(pass::Object& first) {
    using namespace default_detail;
    if (!first.next || first.pass->dynamicParameters) return nullptr;
    prim::Primitive* prim = instancedPrimitive(first);
    if (!prim || !sameInstancedDraw(first, *first.next, prim)) return nullptr;
    Engine& engine = *ctx->engine;
    int cap = engine.instanceCapacity(first.shader);
    if (cap < 2) return nullptr;
    shader::Buffers& buf = *cachedBuffer;
    // Sizes are counted in groups of four floats: a paramsSize of 3 makes 12 floats per instance.
    // The buffer serves every program of the pass, so only this program's share is copied.
    size_t vn = size_t(first.shader->vertex->paramsSize) * 4, fn = size_t(first.shader->fragment->paramsSize) * 4;
    instanceVertex_.clear();
    instanceFragment_.clear();
    int n = 0;
    pass::Object* last = nullptr;
    for (pass::Object* r = &first; r && n < cap; r = r->next) {
        if (r != &first) {
            if (!sameInstancedDraw(first, *r, prim)) break;
            // The object's globals go in before fillParams, which may read them; first's were set
            // by draw.
            setObjectGlobals(*r);
        }
        manager->fillParams(buf, *r->shader, r->shaders);
        // One draw binds one set of textures, so the first record's set is kept and a record with
        // another ends the batch.
        if (r == &first) {
            instanceVertexTex_ = buf.vertex.tex;
            instanceFragmentTex_ = buf.fragment.tex;
        } else if (!sameTextures(buf.vertex.tex, instanceVertexTex_) || !sameTextures(buf.fragment.tex, instanceFragmentTex_)) {
            break;
        }
        instanceVertex_.insert(instanceVertex_.end(), buf.vertex.params.begin(), buf.vertex.params.begin() + ptrdiff_t(vn));
        instanceFragment_.insert(instanceFragment_.end(), buf.fragment.params.begin(), buf.fragment.params.begin() + ptrdiff_t(fn));
        n++;
        last = r;
    }
    // The loop may have set another record's globals, so first's go back before it is drawn
    // singly.
    if (n < 2) {
        setObjectGlobals(first);
        return nullptr;
    }
    // A record that ended the batch may have left its own textures in the buffer.
    buf.vertex.tex = instanceVertexTex_;
    buf.fragment.tex = instanceFragmentTex_;
    engine.selectInstancedShader(first.shader);
    // The instanced variant is another program, so the globals are uploaded to it again.
    engine.uploadShaderBuffers(buf, 0);
    engine.uploadInstanceParams(instanceVertex_.data(), instanceFragment_.data(), n);
    engine.uploadShaderBuffers(buf, 2);
    ctx->drawPass = &first;
    engine.selectMaterial(first.pass.get());
    InstancesScope scope(engine, n);
    // Only first's object is asked to draw; the others appear as instances through the uploaded
    // parameters.
    first.obj->draw(*ctx);
    return last;
}

// Shared globals go in first, so where ids meet, setGlobals wins. Returned is the head of the
// sorted list, since the caller's may no longer be first. An empty list draws nothing but still
// calls nextPass.
pass::Object* Default::draw(pass::Object* passes) {
    objectGlobals_ = {};
    for (auto& s : ctx->sharedGlobals) manager->globals->map[s.gid] = s.value;
    setGlobals();
    setupShaders(passes);
    passes = rankAndSort(passes);
    ctx->uploadParams = [this] { uploadParams(); };
    Engine& engine = *ctx->engine;
    hxsl::RuntimeShader* prev = nullptr;
    for (pass::Object* p = passes; p;) {
        setObjectGlobals(*p);
        if (p->shader != prev) {
            prev = p->shader;
            engine.selectShader(p->shader);
            if (!cachedBuffer)
                cachedBuffer = std::make_unique<shader::Buffers>(*p->shader);
            else
                cachedBuffer->grow(*p->shader);
            manager->fillGlobals(*cachedBuffer, *p->shader);
            engine.uploadShaderBuffers(*cachedBuffer, 0);
        }
        if (instancing) {
            if (pass::Object* last = drawInstanced(*p)) {
                // The instanced variant is bound now: the next request selects its program again.
                prev = nullptr;
                p = last->next;
                continue;
            }
        }
        // With dynamicParameters the upload is left to the uploadParams hook set above.
        if (!p->pass->dynamicParameters) {
            manager->fillParams(*cachedBuffer, *p->shader, p->shaders);
            engine.uploadShaderBuffers(*cachedBuffer, 1);
            engine.uploadShaderBuffers(*cachedBuffer, 2);
        }
        drawObject(*p);
        p = p->next;
    }
    ctx->nextPass();
    return passes;
}

}  // namespace h3d::pass
