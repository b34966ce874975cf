/*
 * Ties an animation's named objects to a scene and moves its frame through time, calling back for
 * events and for the end. createInstance clones the objects, binds the clones under a base and
 * marks the copy as an instance, without which update throws. update then spends the given time,
 * stopping early at an event or at the end, and returns what is left, so a caller must call again
 * to play the rest.
 */
#include "h3d/anim/Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "h3d/anim/Skin.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::anim {

AnimatedObject::AnimatedObject() = default;
AnimatedObject::~AnimatedObject() = default;

void AnimatedObject::construct(const rt::String& n) { objectName = n; }

rt::Ref<AnimatedObject> AnimatedObject::clone() { return rt::create<AnimatedObject>(objectName); }

void AnimatedObject::setTarget(scene::Object* obj, scene::Skin* skin, int32_t joint, scene::Object* base) {
    targetObject = obj;
    targetSkin = skin;
    targetJoint = joint;
    scene::Object* held = skin ? static_cast<scene::Object*>(skin) : obj;
    // The target is held unless it is base itself: if base owns the animation, holding it would
    // make the two keep each other alive.
    keepTarget = held != base ? rt::Ref<scene::Object>(held) : nullptr;
}

void AnimatedObject::clearTargets() {
    targetObject = nullptr;
    targetSkin = nullptr;
    keepTarget = nullptr;
}

Animation::~Animation() = default;

void Animation::construct(const rt::String& n, int32_t fc, double s) {
    name = n;
    frameCount = fc;
    sampling = s;
    frame = 0;
    speed = 1;
    loop = true;
    // -1 stands for no frame, so an event on frame 0 can still fire.
    lastEvent = -1;
}

// Fills a new table and then swaps it in. Clones share the old table and keep it. Texts on the
// same frame stay in list order.
void Animation::setEvents(const std::vector<AnimationEvent>& list) {
    auto ev = std::make_shared<AnimationEvents>();
    for (auto& e : list) {
        if (e.frame < 0) continue;  // no frame before the first
        (*ev)[e.frame].push_back(e.data);
    }
    events = std::move(ev);
}

// Nearly zero speed counts as stopped, which also keeps update from dividing by it. A negative
// speed counts as playing.
bool Animation::isPlaying() const { return !pause && std::abs(speed) > 0.000001; }

// Clears the first object of that name only; it stays in the list without a target.
void Animation::unbind(const rt::String& objectName) {
    for (auto& o : objects)
        if (o->objectName == objectName) {
            o->clearTargets();
            isSync = false;
            return;
        }
}

// Brings any frame into 0 to frameCount. Clearing lastEvent lets an event on the new frame fire,
// even if it just did.
void Animation::setFrame(double f) {
    frame = f;
    lastEvent = -1;
    // Without frames there is nothing to wrap around: the frame stays at 0.
    if (frameCount <= 0) {
        frame = 0;
        return;
    }
    if (frame < 0) {
        // fmod keeps the sign, so one length is added: with 10 frames, -3 becomes 7.
        frame = std::fmod(frame, double(frameCount));
        if (frame < 0) frame += frameCount;
    }
    if (frame > frameCount) {
        frame = std::fmod(frame, double(frameCount));
        // A whole number of lengths means the end, not the start: with 10 frames, 23 becomes 3 but
        // 20 becomes 10.
        if (frame == 0) frame = frameCount;
    }
}

// Fills a when one is given. The objects and the events table are shared, not copied; the frame,
// the callbacks and isInstance are not carried over.
rt::Ref<Animation> Animation::clone(rt::Ref<Animation> a) {
    if (!a) a = rt::create<Animation>(name, frameCount, sampling);
    a->objects = objects;
    a->speed = speed;
    a->loop = loop;
    a->pause = pause;
    a->events = events;
    return a;
}

void Animation::initInstance() { isInstance = true; }

rt::Ref<Animation> Animation::createInstance(scene::Object* base) {
    std::vector<rt::Ref<AnimatedObject>> objs;
    objs.reserve(objects.size());
    // Own copies, since bind sets targets on them and would otherwise redirect the source
    // animation.
    for (auto& o : objects) objs.push_back(o->clone());
    rt::Ref<Animation> a = clone();
    a->objects = std::move(objs);
    a->bind(base);
    a->initInstance();
    return a;
}

void Animation::bind(scene::Object* base) {
    scene::Skin* currentSkin = nullptr;
    // A copy to walk over, because entries are erased from objects on the way.
    std::vector<rt::Ref<AnimatedObject>> list = objects;
    for (auto& a : list) {
        if (currentSkin)
            if (Joint* j = currentSkin->skinData ? currentSkin->skinData->getJoint(a->objectName) : nullptr)
                a->setTarget(nullptr, currentSkin, j->index, base);
        rt::Ref<scene::Object> obj = base ? base->getObjectByName(a->objectName) : nullptr;
        if (!obj) {
            for (size_t i = 0; i < objects.size(); i++)
                if (objects[i] == a) {
                    objects.erase(objects.begin() + long(i));
                    break;
                }
            continue;
        }
        if (auto* joint = dynamic_cast<scene::Joint*>(obj.get())) {
            // A joint is reached through its skin and its index, not as an object of its own.
            currentSkin = joint->skin.get();
            a->setTarget(nullptr, currentSkin, joint->index, base);
        } else {
            // Passes the present joint index back, so setTarget leaves it unchanged.
            a->setTarget(obj.get(), nullptr, a->targetJoint, base);
        }
    }
    isSync = false;
}

rt::Value Animation::getPropValue(const rt::String&, const rt::String&) { return rt::Value(); }

// This version applies nothing and throws on each call.
void Animation::sync(bool) { rt::throwError("assert"); }

int32_t Animation::endFrame() { return frameCount; }

double Animation::update(double dt) {
    if (!isInstance) rt::throwError("You must instanciate this animation first");
    if (!isPlaying()) return 0;
    if (events && onEvent) {
        // Converting a double outside the int32_t range, or NaN, is undefined in C++, hence the
        // clamp and the 0.
        auto frameOf = [](double v) { return std::isnan(v) ? 0 : int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
        int32_t f0 = frameOf(frame);
        int32_t f1 = frameOf(frame + dt * speed * sampling);
        if (f1 >= frameCount) f1 = frameCount - 1;
        // The frames from f0 to f1 are passed in order, each becoming `lastEvent`; f0 is skipped
        // when it is `lastEvent` already. The first passed that has texts stops the pass.
        int64_t start = f0 == lastEvent ? int64_t(f0) + 1 : f0;
        auto it = events->end();
        // False when playing backwards over whole frames, since f1 is then below f0, so no events
        // fire.
        if (start <= f1) {
            lastEvent = f1;
            it = events->lower_bound(int32_t(std::max<int64_t>(start, 0)));
            while (it != events->end() && it->first <= f1 && it->second.empty()) ++it;
            if (it != events->end() && it->first > f1) it = events->end();
        }
        if (it != events->end()) {
            int32_t f = it->first;
            lastEvent = f;
            double old = frame;
            // The time left after reaching the event: from frame 2 to 5 at speed 1 and sampling 30
            // takes 0.1, so a dt of 0.2 leaves 0.1.
            double remaining = dt - (f - old) / (speed * sampling);
            frame = f;
            // A copy: the handler may change the animation's events. This animation is held too:
            // a handler may play another animation in its place, its owner letting it go.
            std::vector<rt::String> texts = it->second;
            rt::Ref<Animation> self(this);
            for (auto& t : texts) onEvent(t);
            // An event on the last frame does not end the step: the old frame returns and the full
            // dt goes on below, so the end is still handled. If a handler moved the frame, its
            // choice stands.
            if (frame == f && f == frameCount - 1)
                frame = old;
            else
                return remaining;
        }
    }
    if (onAnimEnd) {
        int32_t end = endFrame();
        // Time to the end: from frame 8 to 10 at speed 1 and sampling 20 is 0.1, so a dt of 0.25
        // returns 0.15. At the end already, t is 0 and the callback is not repeated.
        double t = (end - frame) / (speed * sampling);
        if (t > 0 && t <= dt) {
            frame = end;
            // Held for the call, with this animation: the callback may play another animation,
            // which replaces (and would free) the one running, or stop this one.
            auto endCall = onAnimEnd;
            rt::Ref<Animation> self(this);
            endCall();
            double r = dt - t;
            // Acts only if the callback neither moved the frame nor stopped the animation. A loop
            // restarts at 0 with the time left; otherwise it rests at the end and the time is
            // dropped.
            if (frame == end && isPlaying()) {
                if (!loop) r = 0;
                else frame = 0;
            }
            return r;
        }
    }
    frame += speed * dt * sampling;
    if (frame >= frameCount) {
        // Keeps the overshoot: with 10 frames, 10.5 becomes 0.5.
        if (loop && frameCount > 0) frame = std::fmod(frame, double(frameCount));
        else frame = frameCount;
    }
    return 0;
}

}  // namespace h3d::anim

QV_REFLECT(h3d::anim::AnimatedObject, "h3d.anim.AnimatedObject") {
    using A = h3d::anim::AnimatedObject;
    b.constructor<rt::String>();
    b.field("objectName", &A::objectName).field("targetJoint", &A::targetJoint);
}

// Registers the playback state and its controls; bind, createInstance and setEvents are not among
// them.
QV_REFLECT(h3d::anim::Animation, "h3d.anim.Animation") {
    using A = h3d::anim::Animation;
    b.constructor<rt::String, int32_t, double>();
    b.field("name", &A::name).field("frameCount", &A::frameCount).field("sampling", &A::sampling);
    b.field("frame", &A::frame).field("speed", &A::speed);
    b.field("onAnimEnd", &A::onAnimEnd).field("onEvent", &A::onEvent);
    b.field("pause", &A::pause).field("loop", &A::loop).field("isInstance", &A::isInstance);
    b.field("isSync", &A::isSync).field("lastEvent", &A::lastEvent);
    b.method("isPlaying", &A::isPlaying).method("setFrame", &A::setFrame).method("unbind", &A::unbind);
    b.method("update", &A::update).method("endFrame", &A::endFrame);
}
