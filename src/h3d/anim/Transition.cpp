/*
 * Builds animations that own no curves themselves but pass time, frames and syncs on to child
 * animations. A caller advances time with update or setFrame and then calls sync, which is where
 * the children write their poses. Transition and SimpleBlend hold two children and keep them on
 * one shared timeline. SmoothTarget holds one playing instance, records the visible pose of its
 * objects at construction, and on each sync mixes that record with the child's new pose by the
 * blend factor that update raises.
 */
#include "h3d/anim/Transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include "h3d/Matrix.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::anim {

// Sets the shared timeline to a length at which both children come back to their first frame
// together. With 10 and 15 frames the gcd is 5 and the result 10 / 5 * 15 = 30. The 64-bit
// arithmetic lets the range check see the true product before it is narrowed. The sampling rate is
// taken from a1 alone.
void Transition::construct(const rt::String& transitionName, const rt::Ref<Animation>& a1, const rt::Ref<Animation>& a2) {
    if (!a1 || !a2) rt::throwNullAccess();
    int32_t c1 = a1->frameCount, c2 = a2->frameCount;
    int32_t count;
    if (c1 <= 0 || c2 <= 0) {
        // An empty animation has no common multiple with another: take the longer timeline.
        count = std::max(std::max(c1, c2), 0);
    } else {
        // The least common multiple, which the stepping of multipliers would take up to c1 + c2
        // steps to find; frame counts come from model files, so one past 32 bits is refused.
        int64_t lcm = int64_t(c1) / std::gcd(c1, c2) * c2;
        if (lcm > INT32_MAX) {
            auto num = [](int64_t n) { return rt::String(std::to_string(n)); };
            rt::throwError(rt::String("Transition of ") + a1->name + " (" + num(c1) + " frames) and " + a2->name + " (" +
                           num(c2) + " frames): their common frame count " + num(lcm) + " is too large");
        }
        count = int32_t(lcm);
    }
    Super::construct(transitionName + rt::String("(") + a1->name + rt::String(",") + a2->name + rt::String(")"), count,
                     a1->sampling);
    anim1 = a1;
    anim2 = a2;
}

void Transition::bind(scene::Object* base) {
    anim1->bind(base);
    anim2->bind(base);
}

void Transition::unbind(const rt::String& objectName) {
    Super::unbind(objectName);
    anim1->unbind(objectName);
    anim2->unbind(objectName);
}

// Each child gets the shared frame wrapped to its own length: frame 25 of a 30-frame timeline is
// frame 5 of a 10-frame child and frame 10 of a 15-frame one. An empty child is sent to 0, since
// fmod by zero gives NaN.
void Transition::setFrame(double f) {
    Super::setFrame(f);
    anim1->setFrame(anim1->frameCount > 0 ? std::fmod(frame, double(anim1->frameCount)) : 0);
    anim2->setFrame(anim2->frameCount > 0 ? std::fmod(frame, double(anim2->frameCount)) : 0);
}

// Fills a when it is already a Transition, which is how SimpleBlend::clone passes in its own
// object; otherwise it makes a new one. The children are then replaced by clones, so the copy does
// not advance the children of the original.
rt::Ref<Animation> Transition::clone(rt::Ref<Animation> a) {
    rt::Ref<Transition> t = a.cast<Transition>();
    if (!t) {
        // The stored name already ends in "(a1,a2)", and construct appends that part again, so it
        // is cut off first: "walk(a,b)" is passed on as "walk".
        std::string n = name.isNull() ? std::string() : name.utf8();
        auto p = n.find('(');
        if (p != std::string::npos) n = n.substr(0, p);
        t = rt::create<Transition>(rt::String(n.c_str()), anim1, anim2);
        a = t;
    }
    Super::clone(a);
    t->anim1 = anim1->clone();
    t->anim2 = anim2->clone();
    return a;
}

void Transition::sync(bool decompose) {
    if (decompose) rt::throwError("Decompose not supported on transition");
    // The flag is cleared before each child's sync, so one left set by an earlier sync cannot
    // stand for this frame.
    anim1->isSync = false;
    anim1->sync(false);
    anim2->isSync = false;
    anim2->sync(false);
}

// The base advances the shared timeline and returns the time it did not use; the children receive
// only the used part. With dt 0.1 and 0.02 left over, each child gets 0.08 and the caller gets
// 0.02 back.
double Transition::update(double dt) {
    double r = Super::update(dt);
    double used = dt - r;
    if (used <= 0) return r;
    // A child shorter than the shared timeline can reach its end within one step, so what it
    // returns is fed back until nothing is left.
    for (double d = anim1->update(used); d > 0; d = anim1->update(d)) {
    }
    for (double d = anim2->update(used); d > 0; d = anim2->update(d)) {
    }
    return r;
}

// A null map becomes an empty one, which gives every object to anim1. Templates keep their full
// object lists; the lists are divided only once both children are instances.
void SimpleBlend::construct(const rt::Ref<Animation>& a1, const rt::Ref<Animation>& a2,
                            std::shared_ptr<std::unordered_map<rt::String, bool>> map) {
    Super::construct(rt::String("blend"), a1, a2);
    objectsMap = map ? std::move(map) : std::make_shared<std::unordered_map<rt::String, bool>>();
    if (anim1->isInstance && anim2->isInstance) setupInstance();
}

// Leaves each object name with one child, so the two never write the same target. With a map of
// {"arm": true}, anim1 drops "arm" and anim2 drops everything else. A name that is missing or
// mapped to false belongs to anim1.
void SimpleBlend::setupInstance() {
    auto byAnim2 = [&](const rt::String& n) {
        // Looks up with find because operator[] would insert missing names into a map shared with
        // other blends.
        auto it = objectsMap->find(n);
        return it != objectsMap->end() && it->second;
    };
    // Walks a copy of the list, as unbind may change the child's own list during the loop.
    auto list1 = anim1->objects;
    for (auto& o : list1)
        if (byAnim2(o->objectName)) anim1->unbind(o->objectName);
    auto list2 = anim2->objects;
    for (auto& o : list2)
        if (!byAnim2(o->objectName)) anim2->unbind(o->objectName);
    isInstance = true;
}

// Instantiates both children first; construct then divides their objects by the same shared map.
rt::Ref<Animation> SimpleBlend::createInstance(scene::Object* base) {
    return rt::create<SimpleBlend>(anim1->createInstance(base), anim2->createInstance(base), objectsMap);
}

rt::Ref<Animation> SimpleBlend::clone(rt::Ref<Animation> a) {
    if (!a.cast<SimpleBlend>()) a = rt::create<SimpleBlend>(anim1, anim2, objectsMap);
    Super::clone(a);
    a.cast<SimpleBlend>()->objectsMap = objectsMap;
    return a;
}

namespace {

// The pose a target currently shows: the skin's local pose of its joint or the object's transform.
Matrix* smoothCurrentMatrix(AnimatedObject& o) {
    if (o.targetSkin) {
        auto& rel = o.targetSkin->currentRelPose;
        return o.targetJoint >= 0 && size_t(o.targetJoint) < rel.size() ? rel[size_t(o.targetJoint)].get() : nullptr;
    }
    return o.targetObject ? o.targetObject->defaultTransform.get() : nullptr;
}

}  // namespace

// Stores target before calling initObjects, which reads its object list. Construction must come
// before the target's next sync, because the start pose is whatever the objects show at this
// moment.
void SmoothTarget::construct(const rt::Ref<Animation>& t, double d) {
    if (!t) rt::throwNullAccess();
    Super::construct(rt::String("SmoothTarget(") + t->name + rt::String(")"), t->frameCount, t->sampling);
    target = t;
    duration = d;
    blend = 0;
    frame = t->frame;
    if (!t->isInstance) rt::throwError("Target should be instance");
    isInstance = true;
    initObjects();
}

// Splits each visible matrix into translation, scale and rotation, since these are mixed
// separately later. Objects without a matrix are still added, and their null tmpMatrix tells sync
// not to blend them.
void SmoothTarget::initObjects() {
    for (auto& o : target->objects) {
        auto so = rt::create<SmoothObject>(o->objectName);
        so->targetObject = o->targetObject;
        so->targetSkin = o->targetSkin;
        so->targetJoint = o->targetJoint;
        so->keepTarget = o->keepTarget;
        if (Matrix* m = smoothCurrentMatrix(*so)) {
            so->tx = m->_41, so->ty = m->_42, so->tz = m->_43;
            // The scale of an axis is the length of its matrix row: a row (0, 3, 4) gives 5.
            so->sx = std::sqrt(m->_11 * m->_11 + m->_12 * m->_12 + m->_13 * m->_13);
            so->sy = std::sqrt(m->_21 * m->_21 + m->_22 * m->_22 + m->_23 * m->_23);
            so->sz = std::sqrt(m->_31 * m->_31 + m->_32 * m->_32 + m->_33 * m->_33);
            double det = m->_11 * (m->_22 * m->_33 - m->_23 * m->_32) - m->_12 * (m->_21 * m->_33 - m->_23 * m->_31) +
                         m->_13 * (m->_21 * m->_32 - m->_22 * m->_31);
            // Row lengths lose the sign of a mirrored matrix, so a negative determinant is carried
            // by negating all three scales.
            if (det < 0) so->sx = -so->sx, so->sy = -so->sy, so->sz = -so->sz;
            so->q = rt::create<Quat>();
            so->q->initRotateMatrix(*m);
            so->tmpMatrix = rt::create<Matrix>();
        }
        objects.push_back(so);
    }
}

double SmoothTarget::update(double dt) {
    double r = target->update(dt);
    // Without a duration the target shows at once.
    if (duration > 0) blend += (dt - r) * speed / duration;
    else blend = 2;
    frame = target->frame;
    if (blend > 1) {
        // The clamp keeps the weights in sync within range. Later updates that push blend past 1
        // again call the handler again.
        blend = 1;
        // The handler may switch the object to another animation, freeing this one and its
        // handler: both are kept until it returns.
        if (onAnimEnd) {
            rt::Ref<SmoothTarget> keep(this);
            auto end = onAnimEnd;
            end();
        }
    }
    return r;
}

// Moves the target without touching blend, so seeking does not restart or finish the fade.
void SmoothTarget::setFrame(double f) {
    target->setFrame(f);
    frame = target->frame;
}

// The target is synced in decomposed form, which leaves parts rather than a usable transform in
// each matrix: scales on the diagonal, translation in the fourth row and the quaternion in _12,
// _13, _21 and _23. Every object with a matrix must therefore be recomposed here, blended or not.
void SmoothTarget::sync(bool decompose) {
    if (decompose) rt::throwError("assert");
    target->sync(true);
    for (auto& a : objects) {
        auto& so = static_cast<SmoothObject&>(*a);
        Matrix* m = smoothCurrentMatrix(so);
        if (!m) continue;
        Quat tq;
        tq.set(m->_12, m->_13, m->_21, m->_23);
        if (!so.tmpMatrix) {
            // No start pose to fade from, so the target's pose is recomposed in place. The scales
            // and translation are saved first because saveToMatrix writes over the same matrix.
            double sx = m->_11, sy = m->_22, sz = m->_33, tx = m->_41, ty = m->_42, tz = m->_43;
            tq.saveToMatrix(*m);
            m->_11 *= sx, m->_12 *= sx, m->_13 *= sx;
            m->_21 *= sy, m->_22 *= sy, m->_23 *= sy;
            m->_31 *= sz, m->_32 *= sz, m->_33 *= sz;
            m->_41 = tx, m->_42 = ty, m->_43 = tz;
            continue;
        }
        // q and -q are the same rotation, so the target's sign is flipped when the dot product is
        // negative, to take the shorter way. For w = 1 against w = -1 at blend 0.5 this adds 0.5 +
        // 0.5 = 1, where the plain sum would cancel to 0.
        double b = blend, c = so.q->dot(tq) >= 0 ? b : -b;
        Quat q;
        q.set((1 - b) * so.q->x + c * tq.x, (1 - b) * so.q->y + c * tq.y, (1 - b) * so.q->z + c * tq.z,
              (1 - b) * so.q->w + c * tq.w);
        // A linear mix of two unit quaternions is generally shorter than 1 and would otherwise
        // bring extra scale into the matrix.
        q.normalize();
        // Scale and translation are mixed linearly: from 1 to 3 at blend 0.25 gives 1.5. All
        // values are read from m before tmpMatrix is written, so the result holds even if both are
        // the same matrix.
        double sx = so.sx + b * (m->_11 - so.sx), sy = so.sy + b * (m->_22 - so.sy), sz = so.sz + b * (m->_33 - so.sz);
        double tx = so.tx + b * (m->_41 - so.tx), ty = so.ty + b * (m->_42 - so.ty), tz = so.tz + b * (m->_43 - so.tz);
        Matrix& t = *so.tmpMatrix;
        q.saveToMatrix(t);
        t._11 *= sx, t._12 *= sx, t._13 *= sx;
        t._21 *= sy, t._22 *= sy, t._23 *= sy;
        t._31 *= sz, t._32 *= sz, t._33 *= sz;
        t._41 = tx, t._42 = ty, t._43 = tz;
        if (so.targetSkin) so.targetSkin->setRelPose(so.targetJoint, so.tmpMatrix);
        else so.targetObject->set_defaultTransform(so.tmpMatrix);
    }
}

}  // namespace h3d::anim

QV_REFLECT(h3d::anim::Transition, "h3d.anim.Transition") {
    using T = h3d::anim::Transition;
    b.constructor<rt::String, rt::Ref<h3d::anim::Animation>, rt::Ref<h3d::anim::Animation>>();
    b.field("anim1", &T::anim1).field("anim2", &T::anim2);
}

QV_REFLECT(h3d::anim::SimpleBlend, "h3d.anim.SimpleBlend") { b.method("setupInstance", &h3d::anim::SimpleBlend::setupInstance); }

QV_REFLECT(h3d::anim::SmoothObject, "h3d.anim._SmoothTarget.SmoothObject") {
    using S = h3d::anim::SmoothObject;
    b.field("tx", &S::tx).field("ty", &S::ty).field("tz", &S::tz);
    b.field("sx", &S::sx).field("sy", &S::sy).field("sz", &S::sz).field("q", &S::q).field("tmpMatrix", &S::tmpMatrix);
}

QV_REFLECT(h3d::anim::SmoothTarget, "h3d.anim.SmoothTarget") {
    using S = h3d::anim::SmoothTarget;
    b.constructor<rt::Ref<h3d::anim::Animation>, double>();
    b.field("target", &S::target).field("blend", &S::blend).field("duration", &S::duration);
    b.method("initObjects", &S::initObjects);
}
