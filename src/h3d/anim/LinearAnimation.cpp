/*
 * Plays sampled keys into scene objects: the add functions store key lists as tracks, and sync
 * blends two neighbouring keys of a track and writes the result to a transform, a material or a
 * property value. Cloned tracks share their key lists but have their own outputs. initInstance
 * gives transform tracks their matrix and orders the tracks, and sync depends on both, so it has
 * to come later. syncFrame and isSync carry state from one sync to the next so that unchanged work
 * is skipped.
 */
#include "h3d/anim/LinearAnimation.h"

#include <cmath>

#include "h3d/Quat.h"
#include "h3d/Vector.h"
#include "h3d/anim/PlatformSort.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Skin.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/UVDelta.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::anim {

rt::Ref<AnimatedObject> LinearObject::clone() {
    // matrix and propCurrentValue stay at their defaults, so copies share keys but not outputs.
    auto o = rt::create<LinearObject>(objectName);
    o->hasRotation = hasRotation;
    o->hasScale = hasScale;
    o->frames = frames;
    o->alphas = alphas;
    o->uvs = uvs;
    o->propName = propName;
    o->propValues = propValues;
    return o;
}

void LinearAnimation::construct(const rt::String& n, int32_t fc, double s) {
    Super::construct(n, fc, s);
    // With the declared value of 0, a first sync at frame 0 would be taken for a repeat and return
    // early.
    syncFrame = -1;
}

rt::Ref<LinearObject> LinearAnimation::addCurve(const rt::String& objectName, std::vector<LinearFrame> keys,
                                                bool hasRotation, bool hasScale) {
    auto o = rt::create<LinearObject>(objectName);
    o->frames = std::make_shared<const std::vector<LinearFrame>>(std::move(keys));
    o->hasRotation = hasRotation;
    o->hasScale = hasScale;
    objects.push_back(o);
    return o;
}

rt::Ref<LinearObject> LinearAnimation::addAlphaCurve(const rt::String& objectName, std::vector<double> values) {
    auto o = rt::create<LinearObject>(objectName);
    o->alphas = std::make_shared<const std::vector<double>>(std::move(values));
    objects.push_back(o);
    return o;
}

rt::Ref<LinearObject> LinearAnimation::addUVCurve(const rt::String& objectName, std::vector<double> values) {
    auto o = rt::create<LinearObject>(objectName);
    o->uvs = std::make_shared<const std::vector<double>>(std::move(values));
    objects.push_back(o);
    return o;
}

rt::Ref<LinearObject> LinearAnimation::addPropCurve(const rt::String& objectName, const rt::String& propName,
                                                    std::vector<double> values) {
    auto o = rt::create<LinearObject>(objectName);
    o->propName = propName;
    o->propValues = std::make_shared<const std::vector<double>>(std::move(values));
    objects.push_back(o);
    return o;
}

rt::Value LinearAnimation::getPropValue(const rt::String& objectName, const rt::String& propName) {
    for (auto& a : objects) {
        auto* o = static_cast<LinearObject*>(a.get());
        // This is the value of the last sync that reached the track; initInstance starts it at the
        // first key.
        if (o->objectName == objectName && o->propName == propName) return rt::Value(o->propCurrentValue);
    }
    return rt::Value();
}

rt::Ref<Animation> LinearAnimation::clone(rt::Ref<Animation> a) {
    // A derived class can pass in its own object to be filled; otherwise one is made here.
    if (!a) a = rt::create<LinearAnimation>(name, frameCount, sampling);
    Super::clone(a);
    if (auto* l = dynamic_cast<LinearAnimation*>(a.get())) l->resPath = resPath;
    return a;
}

// With 10 frames a loop runs to 10, which leaves room to blend from key 9 back to key 0; without a
// loop the end is 9, the last key.
int32_t LinearAnimation::endFrame() { return loop ? frameCount : frameCount - 1; }

void LinearAnimation::initInstance() {
    Super::initInstance();
    for (auto& a : objects) {
        auto* o = static_cast<LinearObject*>(a.get());
        if (o->propValues) {
            o->propCurrentValue = o->propValues->empty() ? 0 : (*o->propValues)[0];
            continue;
        }
        // Alpha goes to a mesh's material, so a track with another target is refused here instead
        // of being skipped silently by sync.
        if (o->alphas && !(o->targetObject && o->targetObject->asMesh()))
            rt::throwError(rt::Value(o->objectName + rt::String(" should be a mesh (for alpha animation)")));
        // Only transform tracks get a matrix, and sync passes over a transform track that has
        // none.
        if (!o->uvs && !o->alphas) o->matrix = Matrix::I();
    }
    auto count = [](const rt::Ref<AnimatedObject>& a) {
        auto* o = static_cast<LinearObject*>(a.get());
        return o->frames ? int(o->frames->size()) : 10;
    };
    // Longer tracks come first and single-key tracks after them, because sync stops at the first
    // single key once those poses are written. Tracks without transform keys count as 10, which
    // keeps them ahead of that point.
    platformSort(objects, [&](const rt::Ref<AnimatedObject>& a, const rt::Ref<AnimatedObject>& b) {
        return count(b) - count(a);
    });
}

void LinearAnimation::keysAt(int32_t& frame1, int32_t& frame2, double& k) {
    int32_t f = int32_t(frame);
    // Stepping back at the end gives a full blend onto the last key: with 10 frames and no loop,
    // frame 9 becomes f = 8, next = 9, k = 1.
    if (f == endFrame()) f--;
    int32_t next = frameCount != 0 ? (f + 1) % frameCount : 0;
    k = frame - f;
    // An animation of one frame without loop comes here at frame 0, since endFrame is 0 and f was
    // lowered to -1.
    if (f < 0) {
        frame1 = frame2 = 0;
    } else if (frame >= frameCount) {
        // A loop standing exactly on frameCount holds the last key: at frame 10 of 10 both indexes
        // are 9, so k has no effect.
        frame1 = frame2 = frameCount - 1;
    } else {
        frame1 = f;
        frame2 = next;
        if (!loop && next == 0) frame2 = frameCount - 1;
    }
}

namespace linear_keys {

// A list may be shorter than frameCount; a key beyond it counts as 0.
double keyAt(const std::vector<double>& l, int32_t i) { return i >= 0 && size_t(i) < l.size() ? l[size_t(i)] : 0; }

const LinearFrame& frameAt(const std::vector<LinearFrame>& l, int32_t i) {
    // Scale and qw are 0 here too, unlike the defaults of LinearFrame.
    static const LinearFrame zero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return i >= 0 && size_t(i) < l.size() ? l[size_t(i)] : zero;
}

// The wrapped offset between two UV keys, taking the short way across the texture edge.
double uvLerp(double a, double b, double k) {
    double p = std::fmod(a, 1.0), n = std::fmod(b, 1.0);
    // From 0.9 to 0.1, p becomes -0.1, so k = 0.5 gives 0 instead of 0.5. The result can therefore
    // lie outside 0..1.
    if (p < n - 0.5) p += 1;
    else if (p > n + 0.5) p -= 1;
    return k * n + (1 - k) * p;
}

}  // namespace linear_keys

using linear_keys::frameAt;
using linear_keys::keyAt;
using linear_keys::uvLerp;

void LinearAnimation::sync(bool decompose) {
    // A decompose call is not skipped, because the same frame then needs another matrix layout.
    if (!decompose && frame == syncFrame) return;
    int32_t frame1 = 0, frame2 = 0;
    double k = 0;
    keysAt(frame1, frame2, k);
    syncFrame = frame;
    // Single-key matrices are about to change layout too, so the next plain pass must write them
    // again.
    if (decompose) isSync = false;
    for (auto& a : objects) {
        auto* o = static_cast<LinearObject*>(a.get());
        if (!o->targetObject && !o->targetSkin) continue;
        if (o->alphas) {
            scene::Mesh* mesh = o->targetObject ? o->targetObject->asMesh() : nullptr;
            if (!mesh || !mesh->material) continue;
            auto& m = *mesh->material;
            if (m.blendMode == h2d::BlendMode::None) m.set_blendMode(h2d::BlendMode::Alpha);
            m.mshader->color->w = (1 - k) * keyAt(*o->alphas, frame1) + k * keyAt(*o->alphas, frame2);
            continue;
        }
        if (o->uvs) {
            scene::Mesh* mesh = o->targetObject ? o->targetObject->asMesh() : nullptr;
            if (!mesh || !mesh->material) continue;
            auto& m = *mesh->material;
            auto* s = m.mainPass()->getShader<shader::UVDelta>();
            // The shader is added once and found again on later syncs. Repeat wrap goes with it
            // because the offsets move coordinates past the texture edge.
            if (!s) {
                s = static_cast<shader::UVDelta*>(m.mainPass()->addShader(rt::create<shader::UVDelta>()).get());
                if (auto t = m.get_texture()) t->set_wrap(mat::Wrap::Repeat);
            }
            auto& uv = *o->uvs;
            // Values alternate between u and v, so frame 3 reads entries 6 and 7.
            s->uvDelta->x = uvLerp(keyAt(uv, frame1 * 2), keyAt(uv, frame2 * 2), k);
            s->uvDelta->y = uvLerp(keyAt(uv, frame1 * 2 + 1), keyAt(uv, frame2 * 2 + 1), k);
            continue;
        }
        if (o->propValues) {
            o->propCurrentValue = (1 - k) * keyAt(*o->propValues, frame1) + k * keyAt(*o->propValues, frame2);
            continue;
        }
        if (!o->frames || !o->matrix) continue;
        int32_t f1 = frame1, f2 = frame2;
        // A single key holds for the whole animation; without index 0 for both ends, frame 5 would
        // read the zero key.
        if (o->frames->size() == 1) {
            if (isSync) break;  // the remaining tracks are single keys too (initInstance's order)
            f1 = f2 = 0;
        }
        const LinearFrame& fa = frameAt(*o->frames, f1);
        const LinearFrame& fb = frameAt(*o->frames, f2);
        Matrix& m = *o->matrix;
        double k1 = 1 - k;
        m._41 = k1 * fa.tx + k * fb.tx;
        m._42 = k1 * fa.ty + k * fb.ty;
        m._43 = k1 * fa.tz + k * fb.tz;
        double sx = 1, sy = 1, sz = 1;
        if (o->hasScale) {
            sx = k1 * fa.sx + k * fb.sx;
            sy = k1 * fa.sy + k * fb.sy;
            sz = k1 * fa.sz + k * fb.sz;
        }
        if (o->hasRotation) {
            double dot = fa.qx * fb.qx + fa.qy * fb.qy + fa.qz * fb.qz + fa.qw * fb.qw;
            // q and -q are the same rotation, so a negative dot flips the second key to take the
            // shorter arc. Between qw = 1 and qw = -1 at k = 0.5 this gives 1, where a plain blend
            // would give 0.
            double c = dot >= 0 ? k : -k;
            double qx = k1 * fa.qx + c * fb.qx, qy = k1 * fa.qy + c * fb.qy, qz = k1 * fa.qz + c * fb.qz,
                   qw = k1 * fa.qw + c * fb.qw;
            double len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
            // A linear blend shortens the quaternion, and a rotation needs unit length.
            if (len > 0) qx /= len, qy /= len, qz /= len, qw /= len;
            if (decompose) {
                // In the decomposed layout these four cells hold the quaternion and the diagonal
                // holds the scale, so the matrix is not a usable transform by itself.
                m._12 = qx, m._13 = qy, m._21 = qz, m._23 = qw;
                m._11 = sx, m._22 = sy, m._33 = sz;
            } else {
                Quat q;
                q.set(qx, qy, qz, qw);
                Matrix r;
                q.saveToMatrix(r);
                // Scaling whole rows applies the scale along the object's own axes before the
                // rotation; the translation in row 4 stays unscaled.
                m._11 = r._11 * sx, m._12 = r._12 * sx, m._13 = r._13 * sx;
                m._21 = r._21 * sy, m._22 = r._22 * sy, m._23 = r._23 * sy;
                m._31 = r._31 * sz, m._32 = r._32 * sz, m._33 = r._33 * sz;
            }
        } else {
            m._12 = 0, m._13 = 0, m._21 = 0;
            // _23 is qw in the decomposed layout, so 1 beside three zeros is the identity
            // rotation.
            m._23 = decompose ? 1 : 0;
            m._11 = sx, m._22 = sy, m._33 = sz;
        }
        // The skin takes precedence when both targets are set, and the pose then goes to one joint
        // only.
        if (o->targetSkin) o->targetSkin->setRelPose(o->targetJoint, o->matrix);
        else o->targetObject->set_defaultTransform(o->matrix);
    }
    if (!decompose) isSync = true;
}

}  // namespace h3d::anim

QV_REFLECT(h3d::anim::LinearObject, "h3d.anim.LinearObject") {
    using L = h3d::anim::LinearObject;
    // The shared key lists are not registered, so these entries give no way to change keys that
    // other instances read.
    b.field("hasRotation", &L::hasRotation).field("hasScale", &L::hasScale).field("propName", &L::propName);
    b.field("matrix", &L::matrix).field("propCurrentValue", &L::propCurrentValue);
}

QV_REFLECT(h3d::anim::LinearAnimation, "h3d.anim.LinearAnimation") {
    using L = h3d::anim::LinearAnimation;
    b.constructor<rt::String, int32_t, double>();
    b.field("resPath", &L::resPath).field("syncFrame", &L::syncFrame);
}
