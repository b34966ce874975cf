/*
 * Builds and maintains the scene tree: linking and unlinking nodes, computing world matrices on
 * demand, and walking the tree once per frame. A change to a transform only raises posChanged;
 * syncPos, getBounds, syncRec or emitRec later rebuild absPos and pass the flag one level down, so
 * parents have to be brought up to date before their children. Tree edits call onAdd, onRemove or
 * onParentChanged according to whether the child and its new parent are allocated. In a frame,
 * syncRec advances animations and matrices, and emitRec then collects draw requests.
 */
#include "h3d/scene/Object.h"

#include <algorithm>

#include "h3d/col/ObjectCollider.h"
#include "h3d/mat/Material.h"
#include "hxd/InterfaceRef.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::scene {

// The scales must be set here because the fields default to 0. The parent is joined last:
// addChildAt may call onAdd at once, and by then the matrix, rotation and flags must exist.
void Object::construct(const rt::Ref<Object>& parent_) {
    flags = 0;
    absPos = rt::create<Matrix>();
    absPos->identity();
    x = y = z = 0;
    scaleX = scaleY = scaleZ = 1;
    qRot = rt::create<Quat>();
    set_posChanged(false);
    set_visible(true);
    if (parent_) parent_->addChild(this);
}

Object::~Object() {
    // The children outlive us only through their own handles: they must not keep a dangling parent.
    for (auto& c : children) c->parent = nullptr;
}

// Marks one level only. Deeper levels are marked in turn when each child recomputes its own
// matrix.
void Object::markChildren() {
    for (auto& c : children) c->set_posChanged(true);
}

// The position is clamped, so -1 inserts at the front and a too large value appends. The ancestor
// walk starts at this object itself, which also rejects adding an object to itself, and it runs
// before anything is modified.
void Object::addChildAt(const rt::Ref<Object>& o, int pos) {
    Object* child = o.get();
    if (!child) rt::throwNullAccess();
    pos = std::clamp(pos, 0, int(children.size()));
    for (Object* p = this; p; p = p->parent)
        if (p == child) rt::throwError("Recursive addChild");
    rt::Ref<Object> keep = o;  // removeChild below may drop the last other handle
    if (child->parent) {
        // A move between parents: the object stays live, so no onRemove.
        bool old = child->get_allocated();
        // With the flag lowered, removeChild sees an unallocated child and skips onRemove. Only
        // the child's own flag is touched; its descendants keep theirs.
        child->setFlag(FAllocated, false);
        Object* from = child->parent;
        from->removeChild(child);
        child->setFlag(FAllocated, old);
        // Removing from this same parent may have shifted the insertion point.
        pos = std::min(pos, int(children.size()));
    }
    // Example: moving A to position 3 in its own parent [A, B, C] leaves [B, C] after the removal,
    // so the position drops to 2 and A ends up last.
    children.insert(children.begin() + pos, keep);
    bool wasAllocated = child->get_allocated();
    // A live child that enters a tree that is not live is released here, since the removal above
    // was kept silent.
    if (!get_allocated() && wasAllocated) child->onRemove();
    child->parent = this;
    child->set_posChanged(true);
    if (get_allocated()) {
        if (wasAllocated)
            child->onParentChanged();
        else
            child->onAdd();
    }
}

// An object that is not a direct child is ignored. onRemove runs while the parent pointer is still
// set, so an override can still reach the tree it is leaving.
void Object::removeChild(const rt::Ref<Object>& o) {
    auto it = std::find(children.begin(), children.end(), o);
    if (it == children.end()) return;
    rt::Ref<Object> keep = *it;  // the caller's handle may be the list's own
    children.erase(it);
    if (keep->get_allocated()) keep->onRemove();
    keep->parent = nullptr;
    keep->set_posChanged(true);
}

// The flag goes up before the children are told. The index loop reads the size again at each step,
// so a callback that changes the list does not leave a stale iterator.
void Object::onAdd() {
    setFlag(FAllocated, true);
    for (size_t i = 0; i < children.size(); i++) children[i]->onAdd();
}

void Object::onRemove() {
    setFlag(FAllocated, false);
    for (size_t i = 0; i < children.size(); i++) children[i]->onRemove();
}

void Object::onParentChanged() {
    for (size_t i = 0; i < children.size(); i++) children[i]->onParentChanged();
}

Object* Object::getScene() {
    Object* p = this;
    while (p->parent) p = p->parent;
    return p->isSceneRoot() ? p : nullptr;
}

// Depth first, with this object tested before its children; with duplicate names the first in that
// order wins.
rt::Ref<Object> Object::getObjectByName(const rt::String& n) {
    if (name == n) return this;
    for (auto& c : children) {
        rt::Ref<Object> r = c->getObjectByName(n);
        if (r) return r;
    }
    return nullptr;
}

// The outer call (rec false) brings the ancestors up to date; recursive calls skip that because
// their parent has just been handled. A plain object adds no volume of its own, only what its
// children add to b.
rt::Ref<col::Bounds> Object::getBounds(rt::Ref<col::Bounds> b, bool rec) {
    if (!rec) syncPos();
    if (!b) b = rt::create<col::Bounds>();
    if (get_posChanged()) {
        markChildren();
        set_posChanged(false);
        calcAbsPos();
    }
    for (size_t i = 0; i < children.size(); i++) children[i]->getBounds(b, true);
    return b;
}

// An override passes in an object of its own class as o and lets this method fill the common part.
// Of the flags, only visibility and translation-only following are copied, and the current
// animation is not. The copy follows the same target as the source, not a clone of it.
rt::Ref<Object> Object::clone(rt::Ref<Object> o) {
    if (!o) o = rt::create<Object>();
    o->x = x, o->y = y, o->z = z;
    o->scaleX = scaleX, o->scaleY = scaleY, o->scaleZ = scaleZ;
    o->qRot->load(*qRot);
    o->name = name;
    o->follow = follow;
    o->setFlag(FFollowTranslationOnly, get_followTranslationOnly());
    o->set_visible(get_visible());
    if (defaultTransform) o->defaultTransform = defaultTransform->clone();
    for (auto& c : children) {
        rt::Ref<Object> cc = c->clone();
        // Linked by hand rather than through addChild, so no onAdd or onRemove is triggered while
        // the copy is built.
        cc->parent = o.get();
        o->children.push_back(cc);
    }
    o->set_posChanged(true);
    return o;
}

void Object::dispose() {
    currentAnimation = nullptr;  // its callbacks may hold this object
    for (size_t i = 0; i < children.size(); i++) children[i]->dispose();
}

void Object::rotate(double rx, double ry, double rz) {
    Quat q;
    q.initRotate(rx, ry, rz);
    qRot->multiply(q, *qRot);
    set_posChanged(true);
}

// Writes into the existing quaternion, so one handed over through setRotationQuat changes for
// everyone who shares it.
void Object::setRotate(double rx, double ry, double rz) {
    qRot->initRotate(rx, ry, rz);
    set_posChanged(true);
}

void Object::setRotationQuat(const rt::Ref<Quat>& q) {
    if (!q) rt::throwNullAccess();
    qRot = q;
    set_posChanged(true);
}

// defaultTransform × scale × rotation × translation × (followed or parent world matrix).
void Object::calcAbsPos() {
    Matrix& m = *absPos;
    qRot->saveToMatrix(m);
    // Vectors are rows here, so scaling the first three rows applies the scale before the
    // rotation. With no rotation, scaleX 2 and x 5, the local point (1, 0, 0) lands at 2 * 1 + 5 =
    // 7.
    m._11 *= scaleX, m._12 *= scaleX, m._13 *= scaleX;
    m._21 *= scaleY, m._22 *= scaleY, m._23 *= scaleY;
    m._31 *= scaleZ, m._32 *= scaleZ, m._33 *= scaleZ;
    m._41 = x, m._42 = y, m._43 = z;
    // A followed object takes the place of the parent's matrix entirely. In translation-only mode
    // just its world position is added, and this object's own rotation and scale stay as they are.
    if (follow) {
        follow->syncPos();
        const Matrix& f = *follow->absPos;
        if (get_followTranslationOnly()) {
            m._41 += f._41, m._42 += f._42, m._43 += f._43;
        } else {
            m.multiply3x4(m, f);
        }
    } else if (parent && !getFlag(FDetachTransform)) {
        // The parent's matrix is read as it stands, so the caller must have updated the parent
        // first, as syncPos and the top-down walks do.
        m.multiply3x4(m, *parent->absPos);
    }
    if (defaultTransform) m.multiply3x4(*defaultTransform, m);
    // Zero in _44 marks the cached inverse as stale; getInvPos recomputes it when next asked.
    if (invPos) invPos->_44 = 0;
}

// Climbs to the root before looking at its own flag, because a changed ancestor raises the flags
// on the way back down: a moved grandparent marks the parent, which then marks this object.
void Object::syncPos() {
    if (parent) parent->syncPos();
    if (get_posChanged()) {
        set_posChanged(false);
        calcAbsPos();
        markChildren();
    }
}

const rt::Ref<Matrix>& Object::getAbsPos() {
    syncPos();
    return absPos;
}

const rt::Ref<Matrix>& Object::getInvPos() {
    syncPos();
    if (!invPos) {
        invPos = rt::create<Matrix>();
        invPos->_44 = 0;
    }
    if (invPos->_44 == 0) invPos->inverse3x4(*absPos);
    return invPos;
}

namespace {

// (x, y, z, w) × m with w kept.
void transformWithW(Vector& v, const Matrix& m) {
    // All three results are computed before v is overwritten, since each one needs the old x, y
    // and z. With w = 1 the translation applies in full; with w = 0 it drops out, which suits
    // directions.
    double px = v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41;
    double py = v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42;
    double pz = v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43;
    v.x = px, v.y = py, v.z = pz;
}

}  // namespace

// Called without a point, this yields the object's world position.
rt::Ref<Vector> Object::localToGlobal(rt::Ref<Vector> pt) {
    syncPos();
    if (!pt) pt = rt::create<Vector>();
    transformWithW(*pt, *absPos);
    return pt;
}

rt::Ref<Vector> Object::globalToLocal(rt::Ref<Vector> pt) {
    if (!pt) rt::throwNullAccess();
    transformWithW(*pt, *getInvPos());
    return pt;
}

rt::Ref<anim::Animation> Object::playAnimation(const rt::Ref<anim::Animation>& a) {
    if (!a) rt::throwNullAccess();
    currentAnimation = a->createInstance(this);
    return currentAnimation;
}

// Null is accepted here, unlike in playAnimation, and leaves nothing playing.
rt::Ref<anim::Animation> Object::switchToAnimation(const rt::Ref<anim::Animation>& a) {
    currentAnimation = a;
    return a;
}

void Object::stopAnimation(bool recursive) {
    currentAnimation = nullptr;
    if (recursive)
        for (size_t i = 0; i < children.size(); i++) children[i]->stopAnimation(true);
}

void Object::syncRec(SceneContext& ctx) {
    rt::Ref<Object> keep = this;  // an animation event or sync may drop this object from its parent
    if (currentAnimation) {
        Object* old = parent;
        double dt = ctx.elapsedTime;
        // update returns the time still to be spent. If update(0.5) returns 0.3, the next turn
        // gives 0.3 to whichever animation is current by then.
        while (dt > 0 && currentAnimation && currentAnimation->isPlaying()) {
            // Held while it runs: its end or an event may play another animation in its place.
            rt::Ref<anim::Animation> running = currentAnimation;
            dt = running->update(dt);
        }
        // Time advances for hidden objects too, but the pose is applied only when the object can
        // be seen or asks for it with FSyncWhenHidden.
        if (currentAnimation && currentAnimation->isPlaying() &&
            ((ctx.visibleFlag && get_visible() && !getFlag(FCullSelf)) || getFlag(FSyncWhenHidden)))
            currentAnimation->sync(false);
        // An animation event detached this object, so it no longer belongs to this walk. A root
        // had no parent to begin with and carries on.
        if (old && !parent) return;
    }
    bool oldVisible = ctx.visibleFlag;
    if (!get_visible() || (getFlag(FCullSelf) && getFlag(FCullChildren))) ctx.visibleFlag = false;
    // Remembered before the flag is cleared, because the children below need it. sync still sees
    // the flag raised if the matrix was just rebuilt.
    bool changed = get_posChanged();
    if (changed) calcAbsPos();
    sync(ctx);
    set_posChanged(false);
    lastFrame = ctx.frame;
    size_t p = 0;
    // If B removes itself from [A, B, C] while being synced, index 1 now holds C, so the walk
    // restarts at 0; A is skipped because its lastFrame is already this frame, and C gets its
    // turn.
    while (p < children.size()) {
        rt::Ref<Object> c = children[p];
        if (c->lastFrame != ctx.frame) {
            if (changed) c->set_posChanged(true);
            c->syncRec(ctx);
        }
        // The list changed under us: start again, skipping what was already done this frame.
        if (p >= children.size() || children[p] != c)
            p = 0;
        else
            p++;
    }
    // Restored so that a hidden subtree does not hide the siblings visited after it.
    ctx.visibleFlag = oldVisible;
}

void Object::emitRec(SceneContext& ctx) {
    if (!get_visible() || (getFlag(FCullSelf) && getFlag(FCullChildren))) return;
    // Catches objects moved after their turn in syncRec. The animation is applied first because it
    // may write to the transform the matrix is built from.
    if (get_posChanged()) {
        if (currentAnimation) currentAnimation->sync(false);
        set_posChanged(false);
        calcAbsPos();
        markChildren();
    }
    if (!getFlag(FCullSelf)) emit(ctx);
    for (size_t i = 0; i < children.size(); i++) children[i]->emitRec(ctx);
}

// The package prefix is cut: an "h3d.scene.Object" named "box" prints as "Object(box)", and
// without a name just "Object".
rt::String Object::toString() const {
    std::string cls = "Object";
    if (auto* c = getClass()) {
        cls = c->name().utf8();
        auto dot = cls.rfind('.');
        if (dot != std::string::npos) cls = cls.substr(dot + 1);
    }
    if (!name.isNull()) cls += "(" + name.utf8() + ")";
    return rt::String(cls);
}

}  // namespace h3d::scene

namespace h3d::scene {

rt::Ref<mat::Material> Object::getMaterialByName(const rt::String& n) {
    for (size_t i = 0; i < children.size(); i++)
        if (auto m = children[i]->getMaterialByName(n)) return m;
    return nullptr;
}

void Object::getMaterials(std::vector<rt::Ref<mat::Material>>& list) {
    for (size_t i = 0; i < children.size(); i++) children[i]->getMaterials(list);
}

hxd::IRef<col::Collider> Object::getLocalCollider() { return nullptr; }

hxd::IRef<col::Collider> Object::getGlobalCollider() {
    auto local = getLocalCollider();
    if (!local) return nullptr;
    return hxd::IRef<col::Collider>(rt::create<col::ObjectCollider>(rt::Ref<Object>(this), local).get());
}

// FNoCollide removes the whole subtree, not just this object. Groups returned by children are
// flattened: an own collider plus a child's group of three gives one group of four.
hxd::IRef<col::Collider> Object::getCollider() {
    if (getFlag(FNoCollide)) return nullptr;
    std::vector<hxd::IRef<col::Collider>> all;
    if (auto c = getGlobalCollider()) all.push_back(c);
    for (size_t i = 0; i < children.size(); i++) {
        auto c = children[i]->getCollider();
        if (!c) continue;
        if (auto* g = dynamic_cast<col::GroupCollider*>(c.get())) {
            for (auto& m : g->colliders) all.push_back(m);
        } else {
            all.push_back(c);
        }
    }
    if (all.empty()) return nullptr;
    if (all.size() == 1) return all[0];
    return hxd::IRef<col::Collider>(rt::create<col::GroupCollider>(std::move(all)).get());
}

void Object::iterVisibleMeshes(const std::function<void(Mesh&)>& f) {
    // The same visibility test as in emitRec, so a hidden object cuts off its whole subtree.
    if (!getFlag(FVisible) || (getFlag(FCullSelf) && getFlag(FCullChildren))) return;
    if (!getFlag(FCullSelf))
        if (Mesh* m = asMesh()) f(*m);
    for (size_t i = 0; i < children.size(); i++) children[i]->iterVisibleMeshes(f);
}

Mesh& Object::toMesh() {
    Mesh* m = asMesh();
    if (!m) rt::throwError(rt::Value(toString() + " is not a Mesh"));
    return *m;
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::SceneContext, "h3d.scene.SceneContext") { b.constructor<>(); }

QV_REFLECT(h3d::scene::Object, "h3d.scene.Object") {
    using O = h3d::scene::Object;
    b.constructor<rt::Ref<O>>();
    b.field("flags", &O::flags);
    b.field("name", &O::name);
    b.field("x", &O::x);
    b.field("y", &O::y);
    b.field("z", &O::z);
    b.field("scaleX", &O::scaleX);
    b.field("scaleY", &O::scaleY);
    b.field("scaleZ", &O::scaleZ);
    b.field("follow", &O::follow);
    b.field("defaultTransform", &O::defaultTransform);
    b.field("absPos", &O::absPos);
    b.field("invPos", &O::invPos);
    b.field("qRot", &O::qRot);
    b.field("lastFrame", &O::lastFrame);
    b.method("set_x", &O::set_x);
    b.method("set_y", &O::set_y);
    b.method("set_z", &O::set_z);
    b.method("set_scaleX", &O::set_scaleX);
    b.method("set_scaleY", &O::set_scaleY);
    b.method("set_scaleZ", &O::set_scaleZ);
    b.method("get_visible", &O::get_visible);
    b.method("set_visible", &O::set_visible);
    b.method("get_posChanged", &O::get_posChanged);
    b.method("set_posChanged", &O::set_posChanged);
// One use registers a getter and setter pair: cullSelf gives "get_cullSelf" and "set_cullSelf".
// The name must match the accessors that the header's macro generates.
#define QV_OBJECT_FLAG(name) b.method("get_" #name, &O::get_##name).method("set_" #name, &O::set_##name)
    QV_OBJECT_FLAG(followTranslationOnly);
    QV_OBJECT_FLAG(cullSelf);
    QV_OBJECT_FLAG(lightsFromCameraTarget);
    QV_OBJECT_FLAG(allocated);
    QV_OBJECT_FLAG(syncWhenHidden);
    QV_OBJECT_FLAG(cullChildren);
    QV_OBJECT_FLAG(excludeFromBounds);
    QV_OBJECT_FLAG(noCollide);
    QV_OBJECT_FLAG(detachTransform);
#undef QV_OBJECT_FLAG
    b.method("set_follow", &O::set_follow);
    b.method("set_defaultTransform", &O::set_defaultTransform);
    b.method("addChild", &O::addChild);
    b.method("addChildAt", &O::addChildAt);
    b.method("removeChild", &O::removeChild);
    b.method("remove", &O::remove);
    b.method("getObjectByName", &O::getObjectByName);
    b.method("getAbsPos", &O::getAbsPos);
    b.method("getInvPos", &O::getInvPos);
    b.method("localToGlobal", &O::localToGlobal);
    b.method("globalToLocal", &O::globalToLocal);
    b.method("syncPos", &O::syncPos);
    b.method("dispose", &O::dispose);
    b.method("setRotationQuat", &O::setRotationQuat);
    b.method("stopAnimation", &O::stopAnimation);
    b.method("playAnimation", &O::playAnimation);
    b.method("switchToAnimation", &O::switchToAnimation);
    b.field("currentAnimation", &O::currentAnimation);
    b.method("setRotate", &O::setRotate);
    b.method("rotate", &O::rotate);
}
