/*
 * Turns the local poses of a skeleton into the matrices a skinned mesh is drawn with. setRelPose
 * and calcAbsPos only mark the poses dirty; syncJoints later rewrites them in place, and since the
 * palettes, split lists and shader arrays share the same matrix objects, they all see the result.
 * For a split skin, emit stores the split number in each request and draw uses it to pick the
 * matching palette. Joint objects read the absolute poses from their skin and correct them when
 * the skin has moved since they were computed.
 */
#include "h3d/scene/Skin.h"

#include <algorithm>

#include "h3d/anim/Skin.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/ObjectCollider.h"
#include "h3d/col/Polygon.h"
#include "h3d/col/SkinCollider.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/Object.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/prim/Primitive.h"
#include "h3d/scene/Graphics.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/Skin.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::scene {

Skin::Skin() = default;
Skin::~Skin() = default;

void Skin::construct(const rt::Ref<anim::Skin>& s, std::optional<std::vector<rt::Ref<mat::Material>>> mats,
                     const rt::Ref<Object>& parent) {
    // The mesh starts without a primitive; setSkinData takes it from the skin data.
    Super::construct(nullptr, std::move(mats), parent);
    if (s) setSkinData(s);
}

// Binds new skin data and rebuilds every list that depends on its joints. With shaderInit false
// the current shader and the materials are left alone and only the palette is replaced.
void Skin::setSkinData(const rt::Ref<anim::Skin>& s, bool shaderInit) {
    if (!s) rt::throwNullAccess();
    skinData = s;
    jointsUpdated = true;
    primitive = s->primitive;
    if (shaderInit) {
        skinShader = rt::create<shader::Skin>();
        // The shader needs room for the joints of one draw call. Splits of 30 and 24 joints need
        // 30 entries, however many joints are bound in total. MaxBones is only ever raised here.
        size_t size = s->boundJoints.size();
        if (s->splitJoints) {
            size = 0;
            for (auto& sp : *s->splitJoints) size = std::max(size, sp.joints.size());
        }
        if (skinShader->MaxBones < int(size)) skinShader->set_MaxBones(int(size));
        for (auto& m : materials) {
            if (!m) continue;
            m->mainPass()->addShader(skinShader);
            // The normal map's shader must come after the skin's.
            if (auto nm = m->get_normalMap()) {
                m->set_normalMap(nullptr);
                m->set_normalMap(nm);
            }
            // Which split's palette applies is known only in draw, which sets it and then calls
            // uploadParams.
            if (s->splitJoints) m->mainPass()->dynamicParameters = true;
        }
    }
    // With no local poses set, every joint stands in its default pose until setRelPose is called.
    currentRelPose.clear();
    currentAbsPose.clear();
    currentPalette.clear();
    paletteChanged = true;
    // The matrices are created once here and then overwritten by syncJoints. Replacing an entry
    // instead would cut the split lists and shader arrays off from it.
    for (size_t i = 0; i < s->allJoints.size(); i++) currentAbsPose.push_back(Matrix::I());
    for (size_t i = 0; i < s->boundJoints.size(); i++) currentPalette.push_back(Matrix::I());
    paletteArray = rt::Ref<rt::Array>(new rt::Array());
    for (auto& m : currentPalette) paletteArray->push(rt::Value(m));
    splitArrays.clear();
    if (s->splitJoints) {
        auto& sp = splitPalette.emplace();
        for (auto& split : *s->splitJoints) {
            std::vector<rt::Ref<Matrix>> list;
            auto arr = rt::Ref<rt::Array>(new rt::Array());
            for (auto& j : split.joints) {
                // A null or unbound joint takes palette entry 0, and an identity matrix stands in
                // when the palette has no such entry. The slot is filled either way, so the joints
                // after it keep their slot numbers.
                size_t b = j && j->bindIndex >= 0 ? size_t(j->bindIndex) : 0;
                rt::Ref<Matrix> m = b < currentPalette.size() ? currentPalette[b] : Matrix::I();
                list.push_back(m);
                arr->push(rt::Value(m));
            }
            sp.push_back(std::move(list));
            splitArrays.push_back(arr);
        }
    } else {
        splitPalette.reset();
    }
    if (skinShader) skinShader->bonesMatrixes = paletteArray;
}

void Skin::setRelPose(int32_t index, const rt::Ref<Matrix>& m) {
    if (index < 0) return;
    // Setting index 5 on an empty list makes it six long; the five null entries before it mean the
    // default pose.
    if (currentRelPose.size() <= size_t(index)) currentRelPose.resize(size_t(index) + 1);
    currentRelPose[size_t(index)] = m;
    jointsUpdated = true;
}

void Skin::syncJoints() {
    if (!jointsUpdated || !skinData) return;
    auto& joints = skinData->allJoints;
    // Relies on parents coming before their children in allJoints: a child multiplies by the
    // parent pose that this same loop has just written.
    for (size_t i = 0; i < joints.size(); i++) {
        anim::Joint& j = *joints[i];
        // A negative index turns into a huge unsigned number and is skipped by the range check.
        size_t idx = size_t(j.index);
        if (idx >= currentAbsPose.size()) continue;
        const Matrix* r = idx < currentRelPose.size() ? currentRelPose[idx].get() : nullptr;
        // A retargeted joint keeps the animation's rotation but the skeleton's own offset: an
        // animated translation of (0, 12, 0) over a default of (0, 10, 0) becomes (0, 10, 0). It
        // is written into the very matrix that setRelPose stored.
        if (r && j.retargetAnim && j.defMat) {
            Matrix& rw = *currentRelPose[idx];
            rw._41 = j.defMat->_41, rw._42 = j.defMat->_42, rw._43 = j.defMat->_43;
        }
        if (!r) r = j.defMat.get();
        // A root joint hangs from the skin's own absolute matrix, so all the poses come out in
        // world space.
        const Matrix* p = absPos.get();
        if (j.parent && size_t(j.parent->index) < currentAbsPose.size()) p = currentAbsPose[size_t(j.parent->index)].get();
        Matrix& abs = *currentAbsPose[idx];
        if (r) abs.multiply3x4(*r, *p);
        else abs.load(*p);
        if (j.bindIndex >= 0 && size_t(j.bindIndex) < currentPalette.size()) {
            Matrix& pal = *currentPalette[size_t(j.bindIndex)];
            if (j.transPos) pal.multiply3x4(*j.transPos, abs);
            else pal.load(abs);
        }
    }
    if (skinShader) skinShader->bonesMatrixes = paletteArray;
    // The poses now match the current parent matrix, so an inverse taken for earlier poses no
    // longer applies. Joint::syncPos takes a new one when it needs it.
    if (jointsAbsPosInv) jointsAbsPosInv->_44 = 0;
    jointsUpdated = false;
}

void Skin::sync(SceneContext& ctx) {
    // A hidden skin skips the work but keeps jointsUpdated set, so it catches up at its first
    // visible sync.
    if (ctx.visibleFlag || getFlag(FSyncWhenHidden)) syncJoints();
}

void Skin::calcAbsPos() {
    Super::calcAbsPos();
    // The poses include the skin's own position, so moving the skin makes them stale even when no
    // animation runs.
    jointsUpdated = true;
}

void Skin::emit(SceneContext& ctx) {
    if (!splitPalette) {
        Super::emit(ctx);
    } else {
        auto& rc = static_cast<RenderContext&>(ctx);
        auto& splits = *skinData->splitJoints;
        // Each split gives one request per pass of its material: three splits with two passes each
        // make six. A split whose material is missing is not drawn.
        for (size_t i = 0; i < splits.size(); i++) {
            int32_t mi = splits[i].material;
            if (mi < 0 || size_t(mi) >= materials.size() || !materials[size_t(mi)]) continue;
            for (mat::Pass* p = materials[size_t(mi)]->mainPass(); p; p = p->nextPass.get())
                rc.emitPass(p, this)->index = int(i);
        }
    }
    drawJoints();
}

void Skin::drawJoints() {
    if (!showJoints) {
        dropJoints();
        return;
    }
    if (!jointsGraphics) {
        jointsGraphics = rt::create<Graphics>(rt::Ref<Object>(this));
        mat::Pass* p = jointsGraphics->material->mainPass();
        // Depth is neither written nor able to reject a line, so bones inside the mesh stay
        // visible.
        p->depth(false, mat::Compare::Always);
        // Drawn with the additive group, over the mesh.
        p->setPassName("additive");
    }
    // The end points are absolute poses already, so the lines follow the root of the tree rather
    // than the skin. The root is looked up each time because the skin may have been moved to
    // another tree.
    Object* top = this;
    while (top->parent) top = top->parent;
    if (jointsGraphics->follow.get() != top) jointsGraphics->set_follow(rt::Ref<Object>(top));
    jointsGraphics->clear();
    if (!skinData) return;
    for (auto& jr : skinData->allJoints) {
        const anim::Joint& j = *jr;
        if (size_t(j.index) >= currentAbsPose.size()) continue;
        // The line of a root joint starts at the skin's origin.
        const Matrix* from = absPos.get();
        if (j.parent && size_t(j.parent->index) < currentAbsPose.size()) from = currentAbsPose[size_t(j.parent->index)].get();
        const Matrix& to = *currentAbsPose[size_t(j.index)];
        // Yellow for a joint with a parent, blue for a root.
        jointsGraphics->lineStyle(1, j.parent ? 0xFFFF00 : 0x0000FF, 1);
        jointsGraphics->moveTo(from->_41, from->_42, from->_43);
        jointsGraphics->lineTo(to._41, to._42, to._43);
    }
}

void Skin::dropJoints() {
    if (!jointsGraphics) return;
    // The member is emptied before the lines are disposed and removed, so a second call meanwhile
    // finds nothing to do, while g keeps them alive to the end.
    rt::Ref<Graphics> g = std::move(jointsGraphics);
    g->follow = nullptr;
    g->dispose();
    g->remove();
}

void Skin::onRemove() {
    dropJoints();
    Super::onRemove();
}

void Skin::dispose() {
    dropJoints();
    Super::dispose();
}

void Skin::draw(SceneContext& ctx) {
    if (!splitPalette) {
        Super::draw(ctx);
        return;
    }
    auto& rc = static_cast<RenderContext&>(ctx);
    int i = rc.drawPass ? rc.drawPass->index : -1;
    // All splits share one shader object, so the palette must be set again for each request, and
    // before uploadParams.
    skinShader->bonesMatrixes = i >= 0 && size_t(i) < splitArrays.size() ? splitArrays[size_t(i)] : nullptr;
    primitive->selectMaterial(i);
    if (rc.uploadParams) rc.uploadParams();
    primitive->render(*ctx.engine);
}

rt::Ref<col::Bounds> Skin::getBounds(rt::Ref<col::Bounds> b, bool rec) {
    b = Super::getBounds(b, rec);
    if (!primitive || !skinData) return b;
    Matrix m;
    m.load(*absPos);
    auto& joints = skinData->allJoints;
    // Only the first joint, when it is a root, moves the bounds: the primitive's box goes through
    // its bind matrix, its local pose and then the skin's matrix. Poses of other joints do not
    // change the box.
    if (!joints.empty() && !joints[0]->parent) {
        anim::Joint& j = *joints[0];
        const Matrix* r = !currentRelPose.empty() && currentRelPose[0] ? currentRelPose[0].get() : j.defMat.get();
        if (r) m.multiply3x4(*r, m);
        if (j.transPos) m.multiply3x4(*j.transPos, m);
    }
    auto pb = primitive->getBounds();
    // Works on a copy, because transform would otherwise alter the primitive's own bounds.
    auto t = rt::create<col::Bounds>();
    t->load(*pb);
    t->transform(m);
    b->addBounds(*t);
    return b;
}

// The skin's own name wins, then the objects below it, then the joints. Each joint match creates a
// new Joint object, so two lookups of one name give two objects.
rt::Ref<Object> Skin::getObjectByName(const rt::String& n) {
    if (skinData && skinData->name == n) return this;
    if (auto r = Object::getObjectByName(n)) return r;
    if (skinData)
        if (anim::Joint* j = skinData->getJoint(n)) return rt::create<Joint>(this, j);
    return nullptr;
}

rt::Ref<Object> Skin::clone(rt::Ref<Object> o) {
    if (!o) o = rt::create<Skin>(nullptr, materials);
    auto s = o.cast<Skin>();
    Super::clone(o);
    if (s && skinData) {
        // Has to come before the poses are copied, since setSkinData clears them. The copied list
        // refers to the same matrices until setRelPose replaces an entry.
        s->setSkinData(skinData);
        s->currentRelPose = currentRelPose;
    }
    return o;
}

hxd::IRef<col::Collider> Skin::getLocalCollider() { rt::throwError("Not implemented"); }

hxd::IRef<col::Collider> Skin::getGlobalCollider() {
    if (!primitive || !skinData) return nullptr;
    hxd::IRef<col::Collider> c = primitive->getCollider();
    // The model's collider is a sphere then its triangles: the skin moves the triangles.
    if (auto* opt = dynamic_cast<col::OptimizedCollider*>(c.get())) c = opt->b;
    auto* poly = dynamic_cast<col::PolygonBuffer*>(c.get());
    // A collider of another kind is returned as it is and does not follow the joints.
    if (!poly) return c;
    // A model primitive completes the skin's weights from its geometry.
    if (auto* model = dynamic_cast<prim::HMDModel*>(primitive.get())) model->loadSkin(skinData);
    return hxd::IRef<col::Collider>(rt::create<col::SkinCollider>(this, rt::Ref<col::PolygonBuffer>(poly)).get());
}

// --- joint objects

void Joint::construct(const rt::Ref<Skin>& s, anim::Joint* j) {
    Super::construct(nullptr);
    if (!s || !j) rt::throwNullAccess();
    skin = s;
    name = j->name;
    parent = s.get();
    index = j->index;
}

rt::Ref<Object> Joint::getObjectByName(const rt::String& n) {
    auto& data = *skin->skinData;
    anim::Joint* named = data.getJoint(n);
    if (!named) return nullptr;
    // The index must be the joint's position in allJoints, as self is looked up by it.
    if (index < 0 || size_t(index) >= data.allJoints.size() || data.allJoints[size_t(index)]->index != index)
        rt::throwError("assert");
    anim::Joint* self = data.allJoints[size_t(index)].get();
    // Climbs from the named joint's parent, so only joints below this one are found: with a hand
    // under an arm, the arm finds the hand, but neither the hand finds the arm nor a joint itself.
    for (anim::Joint* p = named->parent; p; p = p->parent)
        if (p == self) {
            auto r = rt::create<Joint>(skin, named);
            r->parent = this;
            r->keepParent = this;
            return r;
        }
    return nullptr;
}

// The stored poses belong to the place the parent had when they were computed. If an ancestor has
// moved since, the old parent matrix is divided out and the new one applied: a joint at x = 12
// under a parent then at 10 and now at 15 ends at 12 - 10 + 15 = 17.
void Joint::syncPos() {
    for (Object* p = parent; p; p = p->parent) {
        if (!p->get_posChanged()) continue;
        if (!skin->jointsAbsPosInv) skin->jointsAbsPosInv = rt::create<Matrix>();
        // The inverse must be taken before parent->syncPos() overwrites the old matrix, and only
        // once per pose computation, so that later moves are still measured from the same place.
        if (skin->jointsAbsPosInv->_44 == 0) skin->jointsAbsPosInv->inverse3x4(*parent->absPos);
        parent->syncPos();
        // Forces the reload below, even if this joint was already brought up to date in the skin's
        // current frame.
        lastFrame = -1;
        break;
    }
    if (lastFrame != skin->lastFrame) {
        lastFrame = skin->lastFrame;
        if (size_t(index) < skin->currentAbsPose.size()) absPos->load(*skin->currentAbsPose[size_t(index)]);
        auto& inv = skin->jointsAbsPosInv;
        if (inv && inv->_44 != 0) {
            absPos->multiply3x4(*absPos, *inv);
            absPos->multiply3x4(*absPos, *parent->absPos);
        }
    }
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Skin, "h3d.scene.Skin") {
    using S = h3d::scene::Skin;
    b.constructor<rt::Ref<h3d::anim::Skin>>();
    b.field("skinData", &S::skinData).field("jointsUpdated", &S::jointsUpdated).field("showJoints", &S::showJoints);
    b.method("getSkinData", &S::getSkinData).method("syncJoints", &S::syncJoints);
}

QV_REFLECT(h3d::scene::Joint, "h3d.scene.Joint") {
    using J = h3d::scene::Joint;
    b.field("skin", &J::skin).field("index", &J::index);
}
