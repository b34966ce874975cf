// The node of the 3D scene graph: a local transform (position, scale, rotation quaternion and an
// optional extra matrix), the children it owns, a non-owning pointer to its parent, and a world
// matrix (absPos) recomputed lazily while the posChanged flag is set.
#pragma once

#include <functional>
#include <vector>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/col/Bounds.h"
#include "h3d/impl/RenderContext.h"
#include "hxd/InterfaceRef.h"
#include "rt/ClassDecl.h"
#include "rt/Value.h"

namespace h3d::col {
class Collider;
}
namespace h3d::mat {
class Material;
}

namespace h3d::scene {

class Object;
class Mesh;
class Light;

// What the per-frame tree walks need of the scene's render context (elapsedTime and frame come
// from the base); the scene's own render context derives from this.
class SceneContext : public impl::RenderContext {
    QV_CLASS(SceneContext, impl::RenderContext)
public:
    // During syncRec: whether the subtree being walked is visible.
    bool visibleFlag = false;
    // A light hands itself to the frame's light list (the scene's render context keeps it).
    virtual void emitLight(Light* l) { (void)l; }
};

class Object : public rt::Object {
    QV_CLASS(Object, rt::Object)
public:
    enum Flag : int32_t {
        FPosChanged = 0x1,
        FVisible = 0x2,
        FCullSelf = 0x4,
        FFollowTranslationOnly = 0x8,
        FLightsFromCameraTarget = 0x10,
        FAllocated = 0x20,
        FSyncWhenHidden = 0x40,
        FCullChildren = 0x80,
        FExcludeFromBounds = 0x200,
        FNoCollide = 0x400,
        FDetachTransform = 0x800,
    };

    int32_t flags = 0;
    std::vector<rt::Ref<Object>> children;
    Object* parent = nullptr;  // non-owning; cleared by the parent when it lets this object go
    rt::String name;
    // The transform: read freely, write through the setters so that posChanged follows.
    double x = 0, y = 0, z = 0;
    double scaleX = 0, scaleY = 0, scaleZ = 0;
    // Held strongly so that it cannot vanish under us; a tree must not follow its own ancestor.
    rt::Ref<Object> follow;
    rt::Ref<Matrix> defaultTransform;
    rt::Ref<anim::Animation> currentAnimation;
    rt::Ref<Matrix> absPos;
    rt::Ref<Matrix> invPos;
    rt::Ref<Quat> qRot;
    int32_t lastFrame = 0;

    void construct(const rt::Ref<Object>& parent = nullptr);
    ~Object() override;

    // Flags as boolean properties.
    bool getFlag(int32_t f) const { return (flags & f) != 0; }
    void setFlag(int32_t f, bool v) { flags = v ? flags | f : flags & ~f; }
    bool get_posChanged() const { return getFlag(FPosChanged); }
    // Clearing keeps the flag while a followed object is set: such an object recomputes its
    // world matrix every time it is synchronised.
    void set_posChanged(bool v) { setFlag(FPosChanged, v || follow); }
    bool get_visible() const { return getFlag(FVisible); }
    void set_visible(bool v) { setFlag(FVisible, v); }
#define QV_OBJECT_FLAG(name, bit)                          \
    bool get_##name() const { return getFlag(bit); } \
    void set_##name(bool v) { setFlag(bit, v); }
    QV_OBJECT_FLAG(cullSelf, FCullSelf)
    QV_OBJECT_FLAG(lightsFromCameraTarget, FLightsFromCameraTarget)
    QV_OBJECT_FLAG(allocated, FAllocated)
    QV_OBJECT_FLAG(syncWhenHidden, FSyncWhenHidden)
    QV_OBJECT_FLAG(cullChildren, FCullChildren)
    QV_OBJECT_FLAG(excludeFromBounds, FExcludeFromBounds)
    QV_OBJECT_FLAG(noCollide, FNoCollide)
    QV_OBJECT_FLAG(detachTransform, FDetachTransform)
#undef QV_OBJECT_FLAG
    bool get_followTranslationOnly() const { return getFlag(FFollowTranslationOnly); }
    void set_followTranslationOnly(bool v) {
        setFlag(FFollowTranslationOnly, v);
        set_posChanged(true);
    }

    void set_x(double v) { x = v, set_posChanged(true); }
    void set_y(double v) { y = v, set_posChanged(true); }
    void set_z(double v) { z = v, set_posChanged(true); }
    void set_scaleX(double v) { scaleX = v, set_posChanged(true); }
    void set_scaleY(double v) { scaleY = v, set_posChanged(true); }
    void set_scaleZ(double v) { scaleZ = v, set_posChanged(true); }
    void setPosition(double px, double py, double pz) { x = px, y = py, z = pz, set_posChanged(true); }
    void setScale(double s) { scaleX = scaleY = scaleZ = s, set_posChanged(true); }
    void set_follow(const rt::Ref<Object>& o) { follow = o, set_posChanged(true); }
    void set_defaultTransform(const rt::Ref<Matrix>& m) { defaultTransform = m, set_posChanged(true); }

    // Tree. addChildAt fails with "Recursive addChild" when o is this object or an ancestor.
    void addChild(const rt::Ref<Object>& o) { addChildAt(o, int(children.size())); }
    void addChildAt(const rt::Ref<Object>& o, int pos);
    void removeChild(const rt::Ref<Object>& o);
    // Detaches from the parent, if any.
    void remove() {
        if (parent) parent->removeChild(this);
    }
    int numChildren() const { return int(children.size()); }
    rt::Ref<Object> getChildAt(int i) const {
        return i >= 0 && i < int(children.size()) ? children[size_t(i)] : nullptr;
    }

    // The root of the tree when the scene root marks itself live, else null (the scene root is a
    // later, derived class: it answers through isSceneRoot).
    virtual bool isSceneRoot() const { return false; }
    Object* getScene();

    virtual rt::Ref<Object> getObjectByName(const rt::String& n);
    virtual rt::Ref<col::Bounds> getBounds(rt::Ref<col::Bounds> b = nullptr, bool rec = false);
    virtual rt::Ref<Object> clone(rt::Ref<Object> o = nullptr);
    virtual void onAdd();
    virtual void onRemove();
    virtual void onParentChanged();
    virtual void draw(SceneContext& ctx) { (void)ctx; }
    virtual void calcAbsPos();
    virtual void sync(SceneContext& ctx) { (void)ctx; }
    virtual void syncPos();
    virtual void emit(SceneContext& ctx) { (void)ctx; }
    virtual void dispose();

    // The first material of that name in the subtree (an object has none of its own).
    virtual rt::Ref<mat::Material> getMaterialByName(const rt::String& name);
    // Appends the subtree's materials not yet in the list.
    virtual void getMaterials(std::vector<rt::Ref<mat::Material>>& list);

    // Colliders: the object's own shape in local space (none for a plain object), that shape seen
    // from the world, and the whole subtree's (null, one collider, or a group).
    virtual hxd::IRef<col::Collider> getLocalCollider();
    virtual hxd::IRef<col::Collider> getGlobalCollider();
    hxd::IRef<col::Collider> getCollider();

    // Visits the visible meshes of the subtree (cullSelf objects are skipped, their children not).
    void iterVisibleMeshes(const std::function<void(Mesh&)>& f);
    // This object as a mesh; fails with "<text> is not a Mesh" otherwise.
    Mesh& toMesh();
    virtual Mesh* asMesh() { return nullptr; }

    // Rotation: angles in radians about x, y, z.
    void rotate(double rx, double ry, double rz);
    void setRotate(double rx, double ry, double rz);
    // Keeps q itself (shared, not copied).
    void setRotationQuat(const rt::Ref<Quat>& q);

    const rt::Ref<Matrix>& getAbsPos();
    const rt::Ref<Matrix>& getInvPos();
    // pt (a new (0, 0, 0, 1) when null) moved in place by the world matrix, with its own w.
    rt::Ref<Vector> localToGlobal(rt::Ref<Vector> pt = nullptr);
    rt::Ref<Vector> globalToLocal(rt::Ref<Vector> pt);

    // Plays an instance of a bound to this object (returned); switchToAnimation plays a itself.
    rt::Ref<anim::Animation> playAnimation(const rt::Ref<anim::Animation>& a);
    rt::Ref<anim::Animation> switchToAnimation(const rt::Ref<anim::Animation>& a);
    void stopAnimation(bool recursive = false);

    // Per-frame walks: animations and world matrices, then draw requests.
    void syncRec(SceneContext& ctx);
    void emitRec(SceneContext& ctx);

    rt::String toString() const override;

private:
    void markChildren();
};

}  // namespace h3d::scene
