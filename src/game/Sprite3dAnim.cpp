// The 3D model sprite's animations: the name mapping per kind, the search for the animation file
// (own, own emote, shared), smooth transitions, "_loop" companions, partial blends, the label of a
// missing animation, model events, the model's camera, following and face expressions.
#include <cmath>
#include <set>
#include <string>

#include "cdb/Parser.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Transition.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Model.h"
#include "hxd/res/Sound.h"
#include "map/fx/Env.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Trace.h"
#include "ui/UI.h"

namespace sprite3d_anim {
namespace {

using rt::Ref;
using rt::String;

// Tells a file that does not exist from one that exists but fails to load; the two are reported
// differently by the callers.
bool notFound(const rt::Error& e) { return bool(e.as<hxd::fs::NotFound>()); }

// Everything before the last slash, without the slash itself: "futur/chars/Hero/Model.FBX" gives
// "futur/chars/Hero". A path with no slash gives "".
String folderOf(const String& path) {
    int i = path.lastIndexOf(String("/"));
    return i < 0 ? String("") : path.substr(0, i);
}

// Matches the substring anywhere in the bone's name, with case. loadAnimation uses this one test
// both to drop curves and to choose the joints that get a rest curve, so the two sets stay the
// same.
bool retargeted(const String& n) {
    return n.indexOf(String("Xtra")) >= 0 || n.indexOf(String("Dress")) >= 0 || n.indexOf(String("hair0")) >= 0;
}

// The first animation of a model file; null when the file is missing or damaged (named once: the
// sprite shows the animation as missing).
Ref<h3d::anim::Animation> firstAnimationOf(const String& path) {
    try {
        return hxd::Res::load(path)->toModel()->toHmd()->loadAnimation();
    } catch (const rt::Error& e) {
        // Shared by all sprites, so a damaged file is reported once per run. A file that is not
        // there is passed over silently, because loadAnimation probes several paths and expects
        // some of them to fail.
        static std::set<std::string> told;
        if (!notFound(e) && told.insert(path.utf8()).second) {
            std::string m = e.message().utf8();
            if (e.message().indexOf(path) < 0) m += " in " + path.utf8();
            rt::log::warning(m + "; its animation is shown missing");
        }
        return nullptr;
    }
}

// Without the npc table the answer is false, which keeps the search in the "Default" folder alone.
bool npcIsFemale(const String& name) {
    if (!Data::npc) return false;
    rt::Value row = Data::npc->resolve(rt::Value(name), true);
    return cdb::member(row, "isFemale").isTrue();
}

// A link to a sprite that does not keep it alive, for the callbacks left in animations and in the
// game's queue.
struct Link : rt::Object {
    // Not owned. It becomes null when the sprite goes, so a callback must test it at each call
    // rather than keep a copy.
    Sprite3d* s = nullptr;
};

std::unordered_map<const Sprite3d*, Ref<Link>>& links() {
    // Allocated and never freed, so that a sprite destroyed during program exit can still call
    // unlink on a live map.
    static auto* m = new std::unordered_map<const Sprite3d*, Ref<Link>>();
    return *m;
}

// One link per sprite, made on first use and shared by its callbacks, so that unlink cuts them all
// with a single write.
Ref<Link> linkOf(Sprite3d* s) {
    auto& l = links()[s];
    if (!l) {
        l = rt::create<Link>();
        l->s = s;
    }
    return l;
}

}  // namespace

// Called from the sprite's destructor: its callbacks reach nothing from then on.
void unlink(const Sprite3d* s) {
    auto& l = links();
    auto it = l.find(s);
    // A sprite that never handed out a callback has no entry.
    if (it == l.end()) return;
    // Callbacks may still hold the link after the map lets go of it, so the pointer is cleared
    // before the entry is erased. Erasing matters too: a new sprite at the same address would
    // otherwise be given this dead link.
    it->second->s = nullptr;
    l.erase(it);
}

}  // namespace sprite3d_anim

// ---- loading ----

rt::Ref<h3d::anim::Animation> Sprite3d::loadAnimation(const ent::EntityKind& kind, const rt::String& modelPath,
                                                      const rt::String& name) {
    using sprite3d_anim::firstAnimationOf;
    // Path and name together form the key: "futur/chars/Hero/Model.FBX#run". Only animations that
    // were found get stored, so a name without a file is searched for again at each call.
    rt::String key = modelPath + rt::String("#") + name;
    if (auto it = animations.find(key); it != animations.end()) return it->second;
    if (modelPath.isNull()) return nullptr;
    // The model must already be in meshCache: its library supplies the unnamed animation and the
    // joints' rest positions used below.
    auto mesh = meshCache.find(modelPath);
    if (mesh == meshCache.end()) return nullptr;
    double t0 = hxd::Timer::clock();
    rt::String folder = sprite3d_anim::folderOf(modelPath);
    rt::Ref<h3d::anim::Animation> anim;
    // The empty name stands for the animation held in the model file itself; mapName returns it
    // for things such as pots and effects.
    if (name.length() == 0) {
        anim = mesh->second.lib->loadAnimation();
    } else {
        // The model's own folder wins over the shared ones. For "run" it tries "Anim_run.FBX",
        // then "Anim_emote_run.FBX"; a damaged file counts as absent here and the search goes on.
        anim = firstAnimationOf(folder + rt::String("/Anim_") + name + rt::String(".FBX"));
        if (!anim) anim = firstAnimationOf(folder + rt::String("/Anim_emote_") + name + rt::String(".FBX"));
        if (!anim) {
            std::vector<const char*> folders{"Default"};
            if (kind.tag == ent::EntityKind::ENpc && sprite3d_anim::npcIsFemale(kind.name)) folders.push_back("Default_female");
            rt::String found;
            // Walks the list from its end, so a female NPC tries "Default_female" before
            // "Default". In each folder the emote file comes first, the reverse of the order used
            // in the model's own folder. The first path that exists stops both loops.
            for (size_t i = folders.size(); i-- > 0 && found.isNull();)
                for (const char* prefix : {"Anim_emote_", "Anim_"}) {
                    rt::String p = rt::String("futur/chars/") + rt::String(folders[i]) + rt::String("/") + rt::String(prefix) + name + rt::String(".FBX");
                    if (hxd::Res::get_loader()->exists(p)) {
                        found = p;
                        break;
                    }
                }
            if (found.isNull()) return nullptr;
            anim = firstAnimationOf(found);
            // The hero keeps the shared animation's curves for clothes and hair; other kinds lose
            // them here.
            if (anim && kind.tag != ent::EntityKind::EHero) {
                // Bones of clothes and hair keep their rest pose under a shared animation.
                auto& objs = anim->objects;
                std::erase_if(objs, [](const rt::Ref<h3d::anim::AnimatedObject>& o) { return sprite3d_anim::retargeted(o->objectName); });
                // Dropping the curves is not enough: a constant curve is added for each matching
                // joint of this model's skins, which needs a linear animation to hold it.
                if (auto* lin = dynamic_cast<h3d::anim::LinearAnimation*>(anim.get()))
                    for (auto& m : mesh->second.lib->header->models) {
                        if (!m.skin) continue;
                        for (auto& j : m.skin->joints) {
                            if (!sprite3d_anim::retargeted(j.name)) continue;
                            const auto& p = j.position;
                            // A single frame built from the joint's default position, rotation and
                            // scale, so the bone has the same pose at any time of the animation.
                            h3d::anim::LinearFrame f{p.x, p.y, p.z, p.qx, p.qy, p.qz, p.get_qw(), p.sx, p.sy, p.sz};
                            lin->addCurve(j.name, {f}, true, !p.hasUnitScale());
                        }
                    }
            }
        }
    }
    if (!anim) return nullptr;
    // The requested name, not the file's, identifies the animation from here on: play3d compares
    // it to detect a replay and shows it as the current name.
    anim->name = name;
    animations[key] = anim;
    // Moves the timer's last-update mark forward by the time spent loading, so the next frame's
    // delta does not include it and the game does not jump ahead.
    hxd::Timer::oldTime += hxd::Timer::clock() - t0;
    return anim;
}

// Takes the exact file name, without the mapping that play applies: asking for "move" does not
// look for "run" or "walk". A positive answer has loaded and cached the animation.
bool Sprite3d::hasAnim(const rt::String& name) { return bool(loadAnimation(kind, modelPath, name)); }

// ---- playing ----

void Sprite3d::play(const rt::String& name, std::optional<PlayOptions> options) {
    // A fresh record is made because play3d and mapName write into it (loop, speed, onEnd); the
    // caller's options stay as they were. Fields left unset keep the defaults of Options.
    auto o = std::make_shared<Options>();
    if (options) {
        if (options->speed) o->speed = *options->speed;
        if (options->loop) o->loop = *options->loop;
        if (options->smooth) o->smooth = *options->smooth;
        if (options->smoothSpeed) o->smoothSpeed = *options->smoothSpeed;
        o->onEnd = options->onEnd;
    }
    play3d(name, o);
}

bool Sprite3d::hasSwordSuffix() const { return hasSword() && enableWeapon; }

// Returns the name without the weapon suffix and puts the suffixed animation in anim, null if
// there is none. An armed "attack" in mode 1 tries "attack_sword_platformer"; when that is absent,
// play3d falls back to "attack".
rt::String Sprite3d::heroRules(const rt::String& in, const OptionsRef& opts, rt::Ref<h3d::anim::Animation>& anim) {
    rt::String name = in;
    if (name == "death") opts->loop = false;
    if (name == "move") {
        // The effective speed picks the gait: 0.8 * 1 is below 1 and walks, 1 or more runs. A
        // locked hero walks at any speed.
        double s = opts->speed * globalSpeed;
        if (s < 1)
            name = rt::String("walk");
        else
            name = rt::String(game && game->heroApi && game->heroApi->isLocked() ? "walk" : "run");
    }
    if (name == "jumpB") name = rt::String("jump01");
    if (name == "jumpC") name = rt::String("jump02");
    rt::String suffix("");
    if (hasSwordSuffix()) {
        suffix = rt::String("_sword");
        if (name == "attack" && game && (game->mode == 1 || game->forcePlatform)) suffix = suffix + rt::String("_platformer");
    }
    anim = loadAnimation(kind, modelPath, name + suffix);
    return name;
}

// Turns the game's generic name into the one this kind's files use. It may also change opts, and
// it fills anim only where the hero's rules apply; elsewhere play3d loads the returned name.
rt::String Sprite3d::mapName(const rt::String& in, const OptionsRef& opts, rt::Ref<h3d::anim::Animation>& anim) {
    using K = ent::EntityKind;
    rt::String name = in;
    const rt::String& n = kind.name;
    // Shared by two kinds of spider: one uses it at all times, "ZSpider" only while the current
    // time belongs to the Futur era.
    auto spider = [&] {
        if (name == "endUp") name = rt::String("hiding");
        else if (name == "stance" || name == "startDown" || name == "fall") name = rt::String("string");
        else if (name == "hitground") name = rt::String("hurt");
    };
    switch (kind.tag) {
    case K::EProjectile:
    case K::EFx:
    case K::EDrop:
    case K::ESprite3D:
        if (name == "move") name = rt::String("");
        break;
    case K::EMob:
        if (n == "PBlueShell") {
            if (name == "hurt") name = rt::String("hurt01");
        } else if (n == "PSpider" || n == "PSpider2") {
            if (name == "stand") name = rt::String("hiding");
            spider();
        } else if (n == "ZSpider") {
            if (game && game->state && ent::eraOf(game->state->currentTime) == ent::RestrictTime::Futur) spider();
        } else if (n == "ZBush" || n == "ZGlitchPot" || n == "ZPot") {
            if (name == "move") name = rt::String("");
        } else if (n == "ZJabba") {
            if (name == "move") name = rt::String("swim");
        } else if (n == "ZDarkZido") {
            name = heroRules(name, opts, anim);
        }
        break;
    case K::ENpc:
        if (n == "Hero") {
            name = heroRules(name, opts, anim);
            break;
        }
        if (name == "move") {
            double s = opts->speed * globalSpeed;
            // A fast NPC switches to the run, played at half the requested speed: speed 2 with
            // globalSpeed 1 gives "run" at 1. The test uses the product, but only the requested
            // speed is halved.
            if (s >= 2) {
                name = rt::String("run");
                opts->speed *= 0.5;
            } else if (!hxd::Res::get_loader()->exists(sprite3d_anim::folderOf(modelPath) + rt::String("/Anim_move.FBX"))) {
                name = rt::String("walk");
            }
        }
        if ((n == "Deza" || n == "Vadid") && name == "power") name = rt::String("special_attack01");
        break;
    case K::EActive:
        if (n == "Chest") {
            if (name == "active") name = rt::String("open");
        } else if (n == "MultiPod" || n == "Rotator") {
            if (name == "move") name = rt::String("");
        } else {
            // These three loop whatever the caller asked for, and whichever animation is played.
            if (n == "Glitch" || n == "Portal" || n == "PyramidTS") opts->loop = true;
            if (name == "active") name = rt::String("");
        }
        break;
    case K::EHero: name = heroRules(name, opts, anim); break;
    default: break;
    }
    return name;
}

void Sprite3d::play3d(const rt::String& requested, OptionsRef opts) {
    using K = ent::EntityKind;
    if (!opts) opts = std::make_shared<Options>();
    if (!obj) return;
    rt::Ref<h3d::anim::Animation> anim;
    // Comes before any use of opts, since the mapping may change its speed and loop.
    rt::String name = mapName(requested, opts, anim);
    // The other objects keep everything as it was when asked to "move".
    if (kind.tag == K::EActive && name == "move" && kind.name != "Chest" && kind.name != "MultiPod" && kind.name != "Rotator") return;
    const rt::String& n = kind.name;
    // A variant plays its own animations ("stand02"), except the shooter's monsters and bosses,
    // whose variants share their folder's.
    if (modelId >= 1 && !(kind.tag == K::EMob && (n == "SZozodevov" || n == "SZozodevovBoss" || n == "SVedid" || n == "SVedidBoss" || n == "SPumpkinBoss")))
        anim = loadAnimation(kind, modelPath, name + rt::String("0") + rt::String(std::to_string(modelId + 1).c_str()));
    // Reached with nothing when the sword form or the numbered variant has no file: the plain
    // mapped name is the last resort before the label.
    if (!anim) anim = loadAnimation(kind, modelPath, name);
    if (animText) animText->remove();
    if (!anim) {
        showMissing(name, opts);
        return;
    }
    // Finds the animation that is really playing under its wrappers. A transition stands for its
    // target, and a blend for its first animation, the base; the blend is kept to read its second
    // animation's frame later.
    rt::Ref<h3d::anim::Animation> cur = obj->currentAnimation;
    rt::Ref<h3d::anim::SimpleBlend> blend;
    if (auto st = cur.cast<h3d::anim::SmoothTarget>()) cur = st->target;
    if (auto b = cur.cast<h3d::anim::SimpleBlend>()) {
        blend = b;
        cur = b->anim1;
    }
    // Only the speed is updated on a replay, so the loop does not restart from its first frame;
    // the new onEnd is not installed. A non-looping animation does restart.
    if (cur && cur->name == anim->name && opts->loop) {
        // Replaying the looping animation keeps the global speed and the freeze (a frozen entity
        // that plays each frame stays frozen).
        double s = globalSpeed * opts->speed;
        // While frozen, the speed goes to frozenSpeed and the animation stays at 0. Otherwise it
        // is scaled: globalSpeed 1, speed 0.8 and freezeFactor 0.5 give 0.4.
        if (freezeFactor == 0)
            frozenSpeed = s;
        else
            cur->speed = s * freezeFactor;
        return;
    }
    // The object plays an instance of its own, so the speed, loop and callbacks set below do not
    // touch the cached animation.
    auto inst = obj->playAnimation(anim);
    auto link = sprite3d_anim::linkOf(this);
    inst->onEvent = [link](rt::String ev) {
        if (link->s) link->s->onEvent(ev);
    };
    // An animation with a companion plays once and then hands over: "sit" runs to its end, then
    // "sit_loop" repeats. The companion's existence is checked at each play through loadAnimation.
    if (loadAnimation(kind, modelPath, name + rt::String("_loop"))) {
        opts->loop = false;
        auto before = opts->onEnd;
        // The companion plays with the options as they are now, holding no end of their own
        // (a record holding its own end would never be freed).
        auto next = std::make_shared<Options>(*opts);
        next->loop = true;
        next->onEnd = nullptr;
        next->smooth = false;
        // The caller's own end runs after the companion has started, so an animation it plays
        // replaces the loop instead of being replaced by it. It is called even if the sprite is
        // gone.
        opts->onEnd = [link, next, name, before] {
            if (link->s) link->s->play3d(name + rt::String("_loop"), next);
            if (before) before();
        };
    }
    // Effects whose meshes have alpha curves start from opaque white, with a new vector for each
    // mesh so that no two share one colour.
    if (isFx)
        for (auto& a : inst->objects)
            if (auto* lo = dynamic_cast<h3d::anim::LinearObject*>(a.get()); lo && lo->alphas && lo->targetObject)
                if (auto* mesh = lo->targetObject->asMesh(); mesh && mesh->material && mesh->material->mshader)
                    mesh->material->mshader->color = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
    inst->loop = opts->loop;
    inst->speed = opts->speed;
    // Replaces the raw speed with one scaled by globalSpeed and freezeFactor. It acts on the
    // object's current animation, which is still inst here; the blend and the transition below put
    // a wrapper in its place.
    set_currentSpeed(opts->speed);
    inst->onAnimEnd = opts->onEnd ? opts->onEnd : noEnd();
    setCurrentName(anim->name);
    // A new base under an active blend: the blend is rebuilt on top of it, and its second
    // animation resumes at the frame it had reached instead of starting over.
    if (curBlend) {
        double f = blend && blend->anim2 ? blend->anim2->frame : 0;
        // A copy is needed, as setBlend clears curBlend before it uses its arguments. The cleared
        // field also keeps the nested play3d from coming back here.
        Blend b = *curBlend;
        setBlend(b.anim, b.bones, b.options);
        if (auto nb = obj->currentAnimation.cast<h3d::anim::SimpleBlend>(); nb && nb->anim2) nb->anim2->setFrame(f);
        return;
    }
    // Without a previous animation there is nothing to move from, so the new one starts directly.
    if (opts->smooth && cur) {
        auto st = rt::create<h3d::anim::SmoothTarget>(inst, opts->smoothSpeed * 0.125);
        // The callback belongs to the transition, so an owning reference in it would keep the
        // transition alive for good. The raw pointer is only compared, never followed.
        h3d::anim::SmoothTarget* raw = st.get();
        st->onAnimEnd = [link, raw, inst] {
            Sprite3d* s = link->s;
            // Hands over to the real animation only if this transition is still current; something
            // played in the meantime must not be replaced.
            if (s && s->obj && s->obj->currentAnimation.get() == raw) s->obj->switchToAnimation(inst);
        };
        obj->switchToAnimation(st);
    }
}

void Sprite3d::showMissing(const rt::String& name, const OptionsRef& opts) {
    // The empty name (a model without an animation of its own, such as a still decoration) has
    // nothing to label: an empty label would only linger unseen; the box of a missing model or
    // texture marks the entity already, its own line naming the file (a word over it would hide
    // what is wrong behind an animation's name). Without
    // a label nothing ever ends, so the end comes at the next update: no one waits forever. A
    // held one (speed 0, a breakable bush standing still until it breaks) is not meant to end.
    auto endUnlabelled = [this, &opts] {
        if (!opts->onEnd || opts->speed == 0) return;
        // The end is copied out because the lambda captures opts by reference, while the queued
        // entry runs after showMissing has returned.
        auto end = opts->onEnd;
        if (game && game->event)
            game->event->waitUntil([end](double) {
                end();
                return true;
            });
        else
            end();
    };
    if (name == "move" || name.empty() || kind.tag == ent::EntityKind::ESlot) return endUnlabelled();
    setCurrentName(name);
    if (!game || !game->ui || !game->ui->s2d) return endUnlabelled();
    auto link = sprite3d_anim::linkOf(this);
    if (isPlaceholderBox(obj.get())) {
        // The box keeps the animation's name and time (what plays and when it ends, as a label's
        // would), with no word drawn over it.
        if (WaitEvent* q = game->event.get())
            q->waitUntil([link, current = currentAnimObj, opts, q, left = opts->speed > 0 ? 2.0 : -1.0](double) mutable {
                Sprite3d* s = link->s;
                // setCurrentName makes a new record each time, so a different pointer means
                // another animation was played, even one of the same name. The entry then leaves
                // without calling its end.
                if (!s || s->currentAnimObj != current) return true;
                if (left < 0) return false;
                // Counts game time: with timeSpeed 0.5 the 2 s last 4 s of frame time. A speed of
                // 0 starts at -1 and waits until something else is played.
                left -= hxd::Timer::deltaT * q->timeSpeed;
                if (left >= 0) return false;
                if (opts->onEnd) opts->onEnd();
                return true;
            });
        // The previous animation goes on running on the model; its old end callback is taken off
        // so that it cannot fire for an animation that was replaced.
        if (obj->currentAnimation) obj->currentAnimation->onAnimEnd = noEnd();
        return;
    }
    auto label = rt::create<h2d::Text>(game->ui->getFont(), game->ui->s2d);
    label->set_text(name);
    // Said once a model and animation on the console, as the word shows each time it plays.
    std::string line = "missing animation \"" + name.utf8() + "\" of model " +
                       (modelPath.isNull() ? std::string("(none)") : modelPath.utf8()) + " (" + kind.toString().utf8() + ")";
    static std::set<std::string> told;
    notePlaceholder(line, told.insert(line).second);
    label->dropShadow = h2d::Text::DropShadow{1, 1, 0, 0.5};
    // From here an older label's queue entry sees that animText is no longer its own and stops,
    // without calling its end.
    animText = label;
    placeLabel(*label);
    // One entry follows the label: it goes after 2 s of frame time (when the animation runs), and
    // its end is called then. The label's time is counted here rather than by a timer of its own,
    // which held the label, gone with its sprite, for the rest of the 2 s (into the next level).
    if (WaitEvent* q = game->event.get())
        q->waitUntil([link, label, opts, q, left = opts->speed > 0 ? 2.0 : -1.0](double) mutable {
            Sprite3d* s = link->s;
            if (!s || s->animText != label) return true;
            // A label with speed 0 starts at -1, so it is not timed and stays until play3d removes
            // it.
            if (left >= 0) {
                left -= hxd::Timer::deltaT * q->timeSpeed;
                if (left < 0) label->remove();
            }
            // While attached, the label is moved along with the sprite. Once removed, by the count
            // above or by play3d, the entry falls through, calls the end and finishes.
            if (label->parent) {
                s->placeLabel(*label);
                return false;
            }
            if (opts->onEnd) opts->onEnd();
            return true;
        });
    if (obj && obj->currentAnimation) obj->currentAnimation->onAnimEnd = noEnd();
}

// Centres the label on the sprite's screen position: a text 40 wide at x 100 is placed at x 80.
// Without a screen position it stays where it was.
void Sprite3d::placeLabel(h2d::Text& label) {
    auto pos = getScreenPos();
    if (!pos) return;
    label.set_x(pos->x - label.get_textWidth() * 0.5);
    label.set_y(pos->y - label.get_textHeight() * 0.5);
}

// A new record is made even for the same name, because showMissing compares records to learn
// whether something was played since.
void Sprite3d::setCurrentName(const rt::String& name) {
    auto r = std::make_shared<FrameAnim>();
    r->name = name;
    currentAnimObj = r;
}

// ---- blends ----

void Sprite3d::setBlend(const rt::String& animName, const std::vector<rt::String>& bones, OptionsRef opts) {
    // Takes the old blend off first, so that the animation read below is the plain base and not a
    // blend. The sprite must have its model by now.
    removeBlend();
    if (!opts) opts = std::make_shared<Options>();
    // With a transition, play3d would leave its wrapper as the current animation, and the blend
    // would be built on that instead of the animation itself.
    opts->smooth = false;
    auto base = obj->currentAnimation;
    // play rebuilds the blend while curBlend is set: it is set after.
    play3d(animName, opts);
    auto top = obj->currentAnimation;
    // An unchanged current animation means that play3d had no file or only updated a running loop.
    // No blend is made then and curBlend stays empty.
    if (!base || !top || base == top) return;
    auto map = std::make_shared<std::unordered_map<rt::String, bool>>();
    for (auto& b : bones) (*map)[b] = true;
    // The listed bones follow the second animation and the others keep the base: an arm can wave
    // while the legs walk.
    auto blend = rt::create<h3d::anim::SimpleBlend>(base, top, map);
    obj->switchToAnimation(blend);
    blend->loop = true;
    // play3d has just set the second animation's name; the sprite goes on reporting the base.
    setCurrentName(base->name);
    curBlend = Blend{animName, bones, opts};
}

void Sprite3d::removeBlend() {
    if (obj)
        if (auto b = obj->currentAnimation.cast<h3d::anim::SimpleBlend>()) {
            // The base takes the model back and is bound to it again, having shared its bones with
            // the blend. The blend's record is cleared below even when there is no model.
            obj->switchToAnimation(b->anim1);
            b->anim1->bind(obj.get());
        }
    curBlend.reset();
}

// ---- speed and frames ----

bool Sprite3d::set_loop(bool b) {
    // Affects the running animation only; the next play sets the loop from its own options.
    if (obj && obj->currentAnimation) obj->currentAnimation->loop = b;
    return b;
}

// Undoes the scaling of set_currentSpeed: 2 set with globalSpeed 0.5 and freezeFactor 0.5 is
// stored as 0.5, and read back as 0.5 / 0.25 = 2. The two zero tests keep the division away from
// 0; a frozen animation is read from frozenSpeed.
double Sprite3d::get_currentSpeed() {
    if (!obj || !obj->currentAnimation) return 1;
    if (globalSpeed == 0) return 0;
    if (freezeFactor == 0) return frozenSpeed.value_or(0) / globalSpeed;
    return obj->currentAnimation->speed / (globalSpeed * freezeFactor);
}

double Sprite3d::set_currentSpeed(double v) {
    if (!obj || !obj->currentAnimation) return v;
    if (freezeFactor == 0) {
        // Keeps globalSpeed but leaves out the freeze, so the value is the speed the animation
        // would have if it were not frozen.
        frozenSpeed = globalSpeed * v;
        obj->currentAnimation->speed = 0;
    } else {
        obj->currentAnimation->speed = globalSpeed * v * freezeFactor;
    }
    return v;
}

int32_t Sprite3d::get_frameCount() { return obj && obj->currentAnimation ? obj->currentAnimation->frameCount : 0; }
double Sprite3d::get_currentFrame() { return obj && obj->currentAnimation ? obj->currentAnimation->frame : 0; }
double Sprite3d::set_currentFrame(double f) {
    if (obj && obj->currentAnimation) obj->currentAnimation->setFrame(f);
    return f;
}

// ---- events ----

void Sprite3d::onEvent(const rt::String& ev) {
    // Splits an event written as a call: "env(cave,2)" gives the name "env" and the arguments
    // "cave" and "2". The last character is dropped as the closing bracket, and spaces are kept.
    // Without a bracket the whole text is the name.
    int i = ev.indexOf(rt::String("("));
    rt::String name = ev;
    std::vector<rt::String> args;
    if (i >= 1) {
        name = ev.substr(0, i);
        args = ev.substring(i + 1, ev.length() - 1).split(rt::String(","));
    }
    // An argument that was not given reads as a null string.
    auto arg = [&](size_t k) { return k < args.size() ? args[k] : rt::String(); };
    if (name == "camera") {
        setCamera(arg(0));
    } else if (name == "env") {
        double t = std::nan("");
        if (args.size() > 1) t = std::strtod(args[1].utf8().c_str(), nullptr);
        // A missing or unreadable time switches at once rather than handing the ambience a NaN.
        if (std::isnan(t)) t = 0;
        if (game && game->env) game->env->goto_(arg(0), nullptr, t);
    } else if (name == "fsx" || name == "sfx") {
        // The sound's name starts with the model's file name up to its first dot: "sfx(step)" on
        // "Model.FBX" plays "sfxBank/rtc/Model_step.wav", or the ".ogg" when there is no ".wav". A
        // failed load is traced and the animation goes on.
        rt::String file = modelPath.isNull() ? rt::String("") : modelPath.substr(modelPath.lastIndexOf(rt::String("/")) + 1);
        int dot = file.indexOf(rt::String("."));
        if (dot >= 0) file = file.substr(0, dot);
        rt::String base = rt::String("sfxBank/rtc/") + file + rt::String("_") + arg(0);
        auto loader = hxd::Res::get_loader();
        try {
            rt::String p = base + rt::String(".wav");
            if (!loader->exists(p)) p = base + rt::String(".ogg");
            Sfx::play(loader->loadCache<hxd::res::Sound>(p));
        } catch (const rt::Error& e) {
            rt::trace(e.value());
        }
    } else {
        rt::trace(rt::Value(rt::String("Unknown Event '") + ev + rt::String("'")));
    }
}

// The model carries the camera as two objects, "name" and "name.Target". Both are checked before
// the scene's camera is touched, so an exception leaves the view as it was.
void Sprite3d::setCamera(const rt::String& name) {
    auto cam = obj->getObjectByName(name);
    auto target = obj->getObjectByName(name + rt::String(".Target"));
    if (!cam) rt::throwError(rt::Value(rt::String("Missing ") + name));
    if (!target) rt::throwError(rt::Value(rt::String("Missing ") + name + rt::String(".Target")));
    auto* s = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
    if (!s || !s->camera) rt::throwNullAccess();
    s->camera->follow = rt::create<h3d::CameraFollow>(cam, target);
    auto it = meshCache.find(modelPath);
    if (it == meshCache.end()) return;
    // The field of view comes from the model's camera object; one without that property keeps the
    // current value.
    rt::Value v = it->second.lib->getModelProperty(name, hxd::fmt::hmd::Property::cameraFOVY(0), rt::Value(s->camera->fovY));
    s->camera->fovY = v.isNull() ? 0 : v.toFloat();
}

void Sprite3d::follow(Sprite* target) { follow(target, rt::String()); }

// A null target stops following, a null bone follows the whole model, and a name follows that
// object inside it. A target that is not a Sprite3d throws.
void Sprite3d::follow(Sprite* target, const rt::String& bone) {
    if (!target) {
        obj->set_follow(nullptr);
        return;
    }
    auto* t = dynamic_cast<Sprite3d*>(target);
    if (!t) rt::throwError(rt::Value(rt::String("Can't cast ") + target->toString() + rt::String(" to Sprite3d")));
    if (bone.isNull()) {
        obj->set_follow(t->obj);
        return;
    }
    // Let go before the search: if the bone is not found, the exception leaves the sprite
    // following nothing rather than its old target.
    obj->set_follow(nullptr);
    auto b = t->obj->getObjectByName(bone);
    if (!b) rt::throwError(rt::Value(rt::String("Follow object not found '") + bone + rt::String("'")));
    obj->set_follow(b);
}

// Swaps the face textures from the model's folder: mouth "smile" with suffix "_b" loads
// "mouth_smile_b.jpg". A null mouth or eyes name leaves that part alone.
void Sprite3d::expr(const rt::String& mouth, const rt::String& eyesName, const rt::String& suffixIn) {
    if (!obj || modelPath.isNull()) return;
    rt::String suffix = suffixIn.isNull() ? rt::String("") : suffixIn;
    rt::String folder = sprite3d_anim::folderOf(modelPath) + rt::String("/");
    auto face = [&](const char* prefix, const rt::String& what) -> rt::Ref<h3d::mat::Texture> {
        try {
            return loadTexture(folder, folder + rt::String(prefix) + what + suffix + rt::String(".jpg"));
        } catch (const rt::Error& e) {
            // Only an absent picture is tolerated; other failures go on to the caller.
            if (!sprite3d_anim::notFound(e)) throw;
            return nullptr;
        }
    };
    if (!mouth.isNull()) {
        auto tex = face("mouth_", mouth);
        // An absent mouth picture ends the call, so the eyes are not changed either.
        if (!tex) return;
        if (auto m = obj->getMaterialByName(rt::String("mouth"))) m->set_texture(tex);
    }
    if (!eyesName.isNull()) {
        auto tex = face("eyes_", eyesName);
        if (!tex) return;
        if (auto m = obj->getMaterialByName(rt::String("eyes"))) m->set_texture(tex);
        // Recorded only once the texture has loaded, even if the model has no "eyes" material.
        eyes = eyesName;
    }
}
