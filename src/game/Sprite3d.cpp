/*
 * Puts an entity on the scene as a 3D model, tuned by kind, and answers the 2D sprite's interface
 * with operations on that model. init picks and loads the model, hangs a weapon on one of its
 * bones, joins it to the level's root and then has initMaterials set up render passes; a missing
 * file leaves a coloured box instead of an error. Models come as clones of prototypes in static
 * caches that the sprites share, so a path is parsed once. The materials of a model normally share
 * one colour vector, which is how tint and alpha reach them without a walk over the meshes. Later
 * setters act on the current object and mostly tolerate its absence.
 */
#include "game/Sprite3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/col/Bounds.h"
#include "h3d/impl/RenderContext.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Graphics.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/ColorAdd.h"
#include "h3d/shader/Outline.h"
#include "h3d/shader/Texture.h"
#include "h3d/shader/ZCut.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/NotFound.h"
#include "hxd/impl/Tmp.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Model.h"
#include "map/Level.h"
#include "map/fx/Composite.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/DepthAlpha.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/UI.h"

QV_REFLECT(Sprite3d, "Sprite3d") {
    b.field("ray", &Sprite3d::ray);
    b.field("isFx", &Sprite3d::isFx);
    b.field("modelId", &Sprite3d::modelId);
    b.field("enableWeapon", &Sprite3d::enableWeapon);
    b.method("set_enableWeapon", &Sprite3d::set_enableWeapon);
    b.method("setModelId", &Sprite3d::setModelId);
    b.method("hideWeapon", &Sprite3d::hideWeapon);
    b.method("removeBlend", &Sprite3d::removeBlend);
    b.method("setCamera", &Sprite3d::setCamera);
    b.method("onEvent", &Sprite3d::onEvent);
}

namespace sprite3d_anim {
// The destructor calls this before it touches anything else of the sprite.
void unlink(const Sprite3d* s);  // in Sprite3dAnim.cpp
}

namespace sprite3d_detail {
namespace {

using rt::Ref;
using rt::String;
using h3d::mat::Blend;
using h3d::mat::Face;

// Tells a file the packs lack from other errors. The handlers below rethrow whatever fails this
// test, so only absent content is ever replaced or skipped.
bool notFound(const rt::Error& e) { return bool(e.as<hxd::fs::NotFound>()); }

// Reads one entry of the "gfx" table in Game::Props. With no properties loaded, or when "gfx" is
// not an anonymous object, the result is a null value, so callers test the result directly.
rt::Value gfx(const char* field) {
    if (!Game::Props) return rt::Value();
    auto g = Game::Props->get(String("gfx"));
    auto* a = g.as<rt::Anon>().get();
    return a ? a->get(String(field)) : rt::Value();
}

// Removes every pass of that name (not the main pass).
void dropPass(h3d::mat::Material& m, const char* name) {
    // The lookup is repeated because several passes may carry the name. The main pass can carry it
    // too and is not removed, so without the break the loop would find it again forever.
    while (auto* p = m.getPass(String(name))) {
        if (p == m.mainPass()) break;
        m.removePass(Ref<h3d::mat::Pass>(p));
    }
}

// "futur/Rock/a.png" gives "a.png"; a path with no slash comes back whole.
String lastSegment(const String& path) {
    int i = path.lastIndexOf(String("/"));
    return i < 0 ? path : path.substr(i + 1);
}

// "futur/Rock/Model.FBX" gives "futur/Rock", without the closing slash; a bare file name gives the
// empty string.
String folderOf(const String& path) {
    int i = path.lastIndexOf(String("/"));
    return i < 0 ? String("") : path.substr(0, i);
}

double now() { return hxd::Timer::clock(); }

// The bend shader of the game's 3D level, or null outside one.
map::fx::DeformShader* levelDeform(Game* g) {
    // The cast also yields null when there is no level or the level is of another type, so callers
    // need just the one null test.
    auto* l = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr;
    return l ? l->deform.get() : nullptr;
}

const char* blendName(h2d::BlendMode m) {
    // Indexed by the enum's value, so the names must stay in the order of h2d::BlendMode.
    static const char* const names[] = {"None", "Alpha", "Add", "SoftAdd", "Multiply", "Erase", "Screen"};
    return names[size_t(m)];
}

}  // namespace
}  // namespace sprite3d_detail

// Prototypes by model path. loadMesh hands out clones and keeps the prototype here, together with
// its library, whose header initMaterials reads for animation flags.
std::unordered_map<rt::String, Sprite3d::MeshEntry> Sprite3d::meshCache;
// Textures by the path they were asked for, not by the file that was finally read: one loaded from
// a .ktx file sits under the name with its original extension.
std::unordered_map<rt::String, rt::Ref<h3d::mat::Texture>> Sprite3d::textures;
std::unordered_map<rt::String, rt::Ref<h3d::anim::Animation>> Sprite3d::animations;

// ---- construction ----

Sprite3d::Sprite3d() = default;
Sprite3d::~Sprite3d() {
    // The sprite leaves the animation side's links first, while its object and weapon are still
    // whole.
    sprite3d_anim::unlink(this);
    dropWeapon();
    if (animText) animText->remove();
}

void Sprite3d::construct(const ent::EntityKind& k) {
    // init reads modelId and may raise ray for one kind, so these defaults must be in place before
    // it runs; set afterwards, they would undo its choices.
    modelId = 0;
    ray = 3.0;
    enableWeapon = true;
    Super::construct(k);
    eyes = rt::String("neutral");
    set_rotation(0);
}

void Sprite3d::setModelId(int32_t id) {
    if (id == modelId) return;
    modelId = id;
    // init replaces obj, so the placement is read from the old object first and written to the new
    // one afterwards. The height has to come from the object because set_z stores it nowhere else.
    // An unchanged id returns above without reloading anything.
    double px = x, py = y, pz = obj ? obj->z : 0;
    double sx = obj ? obj->scaleX : 1, sy = obj ? obj->scaleY : 1, sz = obj ? obj->scaleZ : 1;
    double r = rotation;
    remove();
    init();
    set_x(px);
    set_y(py);
    obj->set_z(pz);
    obj->set_scaleX(sx);
    obj->set_scaleY(sy);
    obj->set_scaleZ(sz);
    set_rotation(r);
}

// Optional listener that gets the same line notePlaceholder logs; when empty, the line only goes
// to the log.
std::function<void(const std::string&)> Sprite3d::onPlaceholder;

void Sprite3d::notePlaceholder(const std::string& line, bool warning) {
    if (warning)
        rt::log::warning(line);
    else
        rt::log::info(line);
    if (onPlaceholder) onPlaceholder(line);
}

namespace sprite3d_detail {
namespace {

// The box that stands for a missing model: it says so the first time the scene draws it (an
// entity that takes its sprite off the scene at once, a spawn point or the lamps' puzzle, shows
// nothing and says nothing).
class PlaceholderBox : public h3d::scene::Mesh {
public:
    // What the box will report when drawn; empty once it has been reported.
    std::string note;
    void emit(h3d::scene::SceneContext& ctx) override {
        // The exchange empties the note as it is passed on, so the report is made once and not on
        // each frame the box is drawn.
        if (!note.empty()) Sprite3d::notePlaceholder(std::exchange(note, std::string()), true);
        Mesh::emit(ctx);
    }
};

}  // namespace
}  // namespace sprite3d_detail

// Gives the report a box still owes. The result is empty for an object that is no placeholder, and
// also for a box already drawn; isPlaceholderBox tells those two apart.
std::string Sprite3d::pendingPlaceholder(const h3d::scene::Object* o) {
    auto* box = dynamic_cast<const sprite3d_detail::PlaceholderBox*>(o);
    return box ? box->note : std::string();
}

// Goes by the type, so it stays true after the box has made its report.
bool Sprite3d::isPlaceholderBox(const h3d::scene::Object* o) {
    return dynamic_cast<const sprite3d_detail::PlaceholderBox*>(o) != nullptr;
}

rt::Ref<h3d::scene::Object> Sprite3d::makeBox(const std::string& note, int hue) {
    auto c = rt::create<h3d::prim::Cube>(0.8, 0.8, 1.5);
    // Unindexing before the normals are computed gives the faces vertices of their own, so they
    // are shaded flat instead of with normals averaged at the corners.
    c->unindex();
    c->addNormals();
    c->addUniformUVs();
    // The cube starts at its corner, so moving it by half its 0.8 sides centres it on the entity
    // in x and y, while its base stays at height 0.
    c->translate(-0.4, -0.4, 0);
    // The hue is the box's own: what entities do to the sprite's colour as a brightness (the
    // hero's shade, a blow's flash, a fade) sets its three channels alike and would turn it grey.
    auto box = rt::create<sprite3d_detail::PlaceholderBox>(c, rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(hue)));
    box->note = note;
    return box;
}

// The number in the file name is one above the id, and the first model has none: id 0 gives
// "Model.FBX", id 1 gives "Model02.FBX", id 2 gives "Model03.FBX".
rt::String Sprite3d::modelFile(const rt::String& name, int32_t id) {
    if (id < 1) return rt::String("futur/") + name + rt::String("/Model.FBX");
    return rt::String("futur/") + name + rt::String("/Model0") + rt::String(std::to_string(id + 1).c_str()) + rt::String(".FBX");
}

// True when slot 0 of the equipment is filled; false without a game or a state.
bool Sprite3d::hasSword() const { return game && game->state && !game->state->getEquip(0).isNull(); }

// Builds obj from the kind and may run again on the same sprite, as setModelId does. Each branch
// of the first choice leaves obj set, which the steps after it rely on without a check.
void Sprite3d::init() {
    using K = ent::EntityKind;
    rt::String name = getModelPath(kind);
    // A fresh vector on each run. initMaterials hands this same one to the materials, so writing a
    // channel here later recolours the model.
    globalColor = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
    // A weapon from an earlier run follows a bone of the old model, so it is let go before a new
    // model is loaded.
    dropWeapon();
    weaponBone = weaponHide = rt::String();
    if (!name.isNull()) {
        try {
            // For this kind the name already is a file path; its three-letter extension is
            // swapped, so "a/b.xyz" becomes "a/b.FBX". Other kinds give a folder name that
            // modelFile completes.
            if (kind.tag == K::ESprite3D)
                modelPath = name.substr(0, name.length() - 3) + rt::String("FBX");
            else
                modelPath = modelFile(name, modelId);
            obj = loadMesh(modelPath);
        } catch (const rt::Error& e) {
            // A model or texture file the packs lack is a fault of the content: traced, and a dark
            // red box marks the entity where its model should be. Other errors pass on.
            if (!sprite3d_detail::notFound(e)) throw;
            // Loading a model also loads its textures, so the path in the error decides which
            // message is right: equal to modelPath, the model itself is absent; otherwise one of
            // its textures is.
            rt::String lacking = e.as<hxd::fs::NotFound>()->path;
            obj = makeBox(lacking == modelPath ? "missing model " + modelPath.utf8() + " (" + kind.toString().utf8() + ")"
                                               : "missing texture " + lacking.utf8() + " of model " + modelPath.utf8(),
                          0xFF0000);
            globalColor->set(0.7, 0, 0, 1);
        }
    } else if (kind.tag == K::EActive && kind.name == "Particles") {
        obj = rt::create<h3d::parts::Particles>();
    } else if (kind.tag == K::EObject) {
        // The kind's own object is used directly and not cloned, so changes made through this
        // sprite show on that object.
        obj = kind.object.cast<h3d::scene::Object>();
        // A kind made without an object holds an empty one.
        if (!obj) obj = rt::create<h3d::scene::Object>();
    } else {
        // A kind the model table has no model for: a magenta box marks it.
        obj = makeBox("missing model for " + kind.toString().utf8() + ": the model table names none", 0xFF00FF);
        globalColor->set(0.7, 0, 0.7, 1);
    }
    isFx = kind.tag == K::EProjectile || kind.tag == K::EFx;

    bool heroLike = kind.tag == K::EHero || (kind.tag == K::EMob && kind.name == "ZDarkZido") || (kind.tag == K::ENpc && kind.name == "Hero");
    if (heroLike) {
        // The hero's sword appears only outside mode 3, with slot 0 filled and no mainHero named
        // in the state. weaponHide is set here alone, so only this weapon has a second bone to
        // move to when disabled.
        if (game && game->mode != 3 && game->state && game->state->mainHero.isNull() && hasSword()) {
            rt::String path = rt::String("futur/") + name + rt::String("/Sword.FBX");
            // A missing sword is traced and skipped: the sprite stays whole.
            try {
                weapon = loadMesh(path);
                weaponBone = rt::String("Bone_weapon_hand01");
                weaponHide = rt::String("Bip001_Weapon_Back01");
                attachWeapon();
            } catch (const rt::Error& e) {
                if (!sprite3d_detail::notFound(e)) throw;
                rt::trace(e.value());
                weapon = nullptr;
                weaponBone = weaponHide = rt::String();
            }
        }
    } else if (kind.tag == K::EMob && kind.name == "ZTop") {
        // set_rotation still records the angle for this kind but leaves the model as it stands.
        lockRotate = true;
    } else if ((kind.tag == K::EMob || kind.tag == K::ENpc) && modelId == 0 && !name.isNull()) {
        rt::String path = rt::String("futur/") + name + rt::String("/Weapon.FBX");
        // A weapon file is optional for these kinds, so its presence is asked first and its
        // absence is not traced. Only model 0 carries one.
        if (hxd::Res::get_loader()->exists(path)) {
            weapon = loadMesh(path);
            const rt::String& n = kind.name;
            bool mob = kind.tag == K::EMob;
            if ((mob && n == "ZStoneSentinel") || (!mob && n == "Armor")) {
                weaponBone = rt::String("Bone_weapon_hand01");
                weapon->rotate(0, 0, std::numbers::pi);
            } else if (!mob && n == "Elderlibrarian01") {
                weaponBone = rt::String("Bone_weapon_world02");
            } else if (!mob && (n == "Militia01" || n == "Militia02")) {
                weapon->setScale(0.6);
                weaponBone = rt::String("Bone_weapon_world02");
            } else {
                weaponBone = rt::String("Bone_weapon_hand02");
            }
            attachWeapon();
        }
    } else if (kind.tag == K::EActive && kind.name == "BlockingRock") {
        // Replaces the 3.0 that construct put in place.
        ray = 10.0;
    } else if (kind.tag == K::EDrop && game && game->mode == Game::Shooter && kind.drop.tag != ent::DropKind::XP) {
        // The shoot-em-up's loot lies on the bullet's flat quad: a token of its kind, seen from above.
        const char* token = kind.drop.tag == ent::DropKind::Gold   ? "futur/fx/bullet/coin[ALPHA].png"
                            : kind.drop.tag == ent::DropKind::Life ? "futur/fx/bullet/heart[ALPHA].png"
                                                                   : "futur/fx/bullet/up[ALPHA].png";
        auto tex = hxd::Res::load(rt::String(token))->toTexture().as<h3d::mat::Texture>();
        // The token replaces the texture on each mesh and asks for alpha blending; initMaterials
        // runs later and turns these requests into passes.
        for (auto* mesh : getMeshes())
            if (mesh->material) {
                mesh->material->set_texture(tex);
                mesh->material->set_blendMode(h2d::BlendMode::Alpha);
            }
    } else if (kind.tag == K::EProjectile) {
        using P = ent::ProjectileKind;
        // The scene's clock at this moment. It becomes the start time of the sheet animations
        // below, so a projectile born late in a level still begins at its first frame.
        double start = 0;
        if (game)
            if (auto* s = dynamic_cast<h3d::scene::Scene*>(game->s3d.get()); s && s->ctx) start = s->ctx->time;
        auto animate = [&](h3d::mat::Material& m, double dx, double dy, double frames, double speed) {
            // The sheet goes to the shader before the material's own texture is cleared. Clearing
            // it first would hand the shader nothing, and leaving it in place would have the
            // material draw the whole sheet as well. The arguments are the grid and its frame
            // count: 4 by 2 cells hold 8 frames, 4 by 4 hold 16.
            auto sh = rt::create<h3d::shader::AnimatedTexture>(m.get_texture(), dx, dy, frames, speed);
            sh->set_loop(false);
            sh->startTime = start;
            m.mainPass()->addShader(sh);
            m.set_texture(nullptr);
        };
        switch (kind.projectile.tag) {
        case P::PSwordLimit:
            // Only the material of this name is animated here, unlike the two cases below, which
            // animate the material of each mesh.
            if (auto m = obj->getMaterialByName(rt::String("06 - Default"))) animate(*m, 4, 2, 8, 100.0 / 7);
            break;
        case P::PSpore:
            for (auto* mesh : getMeshes())
                if (mesh->material) animate(*mesh->material, 4, 4, 16, 100.0 / 3);
            break;
        case P::PSlashHero:
            for (auto* mesh : getMeshes())
                if (mesh->material) animate(*mesh->material, 4, 2, 8, 100.0 / 7);
            break;
        case P::PBullet: {
            auto res = kind.projectile.resource.cast<hxd::res::Resource>();
            // A bullet must come with a resource that has a file entry; without one this raises
            // the null access error instead of drawing an untextured quad.
            if (!res || !res->entry) rt::throwNullAccess();
            auto tex = hxd::Res::load(res->entry->get_path())->toTexture().as<h3d::mat::Texture>();
            for (auto* mesh : getMeshes())
                if (mesh->material) {
                    mesh->material->set_texture(tex);
                    mesh->material->set_blendMode(h2d::BlendMode::Alpha);
                }
            break;
        }
        default: break;
        }
    }

    // In a 3D level (one with a 3D root) the model joins the level's root.
    if (game && game->level && game->level->root3d) game->level->root3d->addChild(obj);
    // Has to come after the weapon is attached and the textures and blend modes above are chosen,
    // since it walks the finished tree and reads both from each material.
    initMaterials();

    bool armorHero = kind.tag == K::EHero && game && game->state && game->state->mainHero == "Armor";
    if (armorHero || (kind.tag == K::ENpc && kind.name == "Armor") ||
        (kind.tag == K::EMob && (kind.name == "ZSkeleton" || kind.name == "ZStoneSentinel"))) {
        // These models are drawn from both sides. The preset for opaque materials sets back-face
        // culling, so this must follow initMaterials or it would be overwritten.
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        obj->getMaterials(mats);
        for (auto& m : mats) m->mainPass()->set_culling(h3d::mat::Face::None);
    }
    if (kind.tag == K::ENpc) {
        expr(rt::String(), rt::String("blink"), rt::String());
        expr(rt::String(), rt::String("neutral"), rt::String());
    }
}

void Sprite3d::dropWeapon() {
    // The bone a weapon follows holds the model it belongs to, which holds the weapon.
    if (weapon) weapon->set_follow(nullptr);
    weapon = nullptr;
}

void Sprite3d::attachWeapon() {
    // Needs obj, weapon and weaponBone to be set. The bone moves the weapon, while being a child
    // of obj makes it appear, disappear and get its materials with the model.
    weapon->set_follow(obj->getObjectByName(weaponBone));
    obj->addChild(weapon);
}

void Sprite3d::initMaterials() {
    bool hasAlpha = false;
    // Looks the library up by path to see whether one of the model's animations drives alpha.
    // Kinds built without a model file have no entry and count as having none.
    auto it = meshCache.find(modelPath);
    if (!modelPath.isNull() && it != meshCache.end() && it->second.lib && it->second.lib->header)
        for (auto& a : it->second.lib->header->animations)
            for (auto& o : a.objects)
                if (o.flags & hxd::fmt::hmd::bit(hxd::fmt::hmd::AnimationFlag::HasAlpha)) hasAlpha = true;
    map::fx::Composite* composite = nullptr;
    if (game)
        if (auto* s = dynamic_cast<h3d::scene::Scene*>(game->s3d.get())) composite = dynamic_cast<map::fx::Composite*>(s->renderer.get());
    map::fx::DeformShader* deform = sprite3d_detail::levelDeform(game);
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    obj->getMaterials(mats);
    for (auto& m : mats) {
        // Sharing the vector is what lets set_alpha and the tint act at once. A model with
        // animated alpha keeps separate colours in its materials, so writes to globalColor do not
        // reach them.
        if (!hasAlpha && m->mshader) m->mshader->color = globalColor;
        auto tex = m->get_texture();
        // Blending is kept only for textures whose name contains "[ALPHA]". With "leaf.png" the
        // material becomes an opaque cut-out that drops texels under 0.5 alpha; with
        // "coin[ALPHA].png" it stays blended. Opaque materials write depth and need no sorting.
        if (m->blendMode == h2d::BlendMode::Alpha && tex && !tex->name.isNull() && tex->name.indexOf(rt::String("[ALPHA]")) < 0) {
            if (m->textureShader) {
                m->textureShader->set_killAlpha(true);
                m->textureShader->killAlphaThreshold = 0.5;
            }
            m->blendMode = h2d::BlendMode::None;
        }
        // The passes of the presets are set only under a Composite renderer; with another one the
        // materials keep the passes they came with.
        if (composite) {
            // The model bends with the level around it.
            if (deform) m->mainPass()->addShader(rt::Ref<map::fx::DeformShader>(deform));
            BlendMode preset;
            // Mapped by name because the two enums are ordered differently: Alpha comes before Add
            // in h2d and after it in Sprite. Modes beyond these three have no preset and raise an
            // error that names the mode.
            switch (m->blendMode) {
            case h2d::BlendMode::None: preset = BlendMode::None; break;
            case h2d::BlendMode::Alpha: preset = BlendMode::Alpha; break;
            case h2d::BlendMode::Add: preset = BlendMode::Add; break;
            default: rt::throwError(rt::Value(rt::String("assert ") + rt::String(sprite3d_detail::blendName(m->blendMode))));
            }
            initMaterial(*m, preset);
        }
    }
}

// ---- material presets ----

void Sprite3d::initMaterial(h3d::mat::Material& m, BlendMode mode, const Props* props) {
    using h3d::mat::Blend;
    using h3d::mat::Face;
    // Presets can be applied again to the same material, as set_blendMode does, so the extra
    // passes of these two names go first and do not pile up.
    sprite3d_detail::dropPass(m, "depth");
    sprite3d_detail::dropPass(m, "alphaLum");
    bool lit = mode == BlendMode::None || mode == BlendMode::AlphaLight;
    // Shadows need both a lit preset and a shadowsQuality above 0; additive and plain alpha
    // materials neither cast nor receive them.
    bool shadows = lit && sprite3d_detail::gfx("shadowsQuality").toInt() > 0;
    m.set_castShadows(shadows);
    m.set_receiveShadows(shadows);
    auto* p = m.mainPass();
    // A common starting state, so a pass that was blended before gets its depth writes and culling
    // back. The cases below change only what differs from it. Mask 15 writes all four channels.
    p->set_colorMask(15);
    p->set_depthWrite(true);
    p->set_culling(Face::Back);
    p->enableLights = lit;
    auto alphaLum = [&] {
        // An extra pass over the same geometry that adds into the target's alpha and leaves its
        // colour alone: mask 8 is the alpha channel only. It takes the main pass as its parent and
        // writes no depth.
        auto a = rt::create<h3d::mat::Pass>(rt::String("alphaLum"), nullptr, rt::Ref<h3d::mat::Pass>(p));
        a->set_depthWrite(false);
        a->set_culling(Face::None);
        a->blend(Blend::One, Blend::One);
        a->set_colorMask(8);
        m.addPass(a);
    };
    switch (mode) {
    case BlendMode::None:
        // Source times one plus target times zero simply replaces what was there. The extra
        // "depth" pass enters the material in the depth rendering.
        p->blend(Blend::One, Blend::Zero);
        p->setPassName(rt::String("default"));
        m.addPass(rt::create<h3d::mat::Pass>(rt::String("depth"), nullptr, rt::Ref<h3d::mat::Pass>(p)));
        break;
    case BlendMode::Add:
        p->set_depthWrite(false);
        p->set_culling(Face::None);
        p->blend(Blend::One, Blend::One);
        p->setPassName(rt::String("additive"));
        if (Game::inst && Game::inst->mode == 1) {
            auto d = rt::create<h3d::mat::Pass>(rt::String("depthAdd"), nullptr, rt::Ref<h3d::mat::Pass>(p));
            d->set_culling(Face::None);
            d->addShader(rt::create<map::fx::DepthAlpha>(true));
            d->blend(Blend::SrcAlpha, Blend::OneMinusSrcAlpha);
            m.addPass(d);
        }
        break;
    case BlendMode::Alpha:
    case BlendMode::AlphaLight:
        m.blendMode = h2d::BlendMode::Alpha;
        // The one depth difference between the two alpha presets: AlphaLight writes depth and so
        // hides what is drawn behind it later, while Alpha does not.
        p->set_depthWrite(mode == BlendMode::AlphaLight);
        p->set_culling(Face::None);
        p->blend(Blend::SrcAlpha, Blend::OneMinusSrcAlpha);
        if (mode == BlendMode::Alpha && sprite3d_detail::gfx("waterHD").isTrue()) {
            p->setPassName(rt::String("fxAlpha"));
        } else {
            p->setPassName(rt::String("alpha"));
            // Mask 7 keeps the main pass to red, green and blue, so the target's alpha is changed
            // only by the alphaLum pass.
            p->set_colorMask(7);
        }
        alphaLum();
        break;
    }
    // Applied last, so a given property wins over the preset's choice.
    if (props) initProps(m, *props);
}

// Each property is optional, and an absent one leaves the material as it was. That makes this
// usable on its own, through setProps, as well as at the end of a preset.
void Sprite3d::initProps(h3d::mat::Material& m, const Props& props) {
    if (props.fog) {
        // The old pass is dropped for both values of fog, so true ends with a single "depth" pass
        // even if the preset already added one, and false ends with none.
        sprite3d_detail::dropPass(m, "depth");
        if (*props.fog) m.addPass(rt::create<h3d::mat::Pass>(rt::String("depth"), nullptr, rt::Ref<h3d::mat::Pass>(m.mainPass())));
    }
    if (props.kill && m.textureShader) {
        m.textureShader->set_killAlpha(true);
        m.textureShader->killAlphaThreshold = *props.kill;
    }
    // Only true acts here; false changes nothing and does not restore an earlier culling or depth
    // state.
    if (props.isVolume && *props.isVolume) {
        m.mainPass()->set_culling(h3d::mat::Face::Back);
        m.mainPass()->set_depthWrite(true);
    }
    if (props.light) m.mainPass()->enableLights = *props.light;
    if (props.shadows) {
        m.set_castShadows(*props.shadows);
        m.set_receiveShadows(*props.shadows);
    }
}

void Sprite3d::setProps(const Props& props, const rt::String& name) {
    rt::Ref<h3d::scene::Object> o = obj;
    // A null name means the whole model. A name that is not in the model is an error rather than a
    // silent no-op, and nothing has been changed by then.
    if (!name.isNull()) {
        o = obj->getObjectByName(name);
        if (!o) rt::throwError(rt::Value(rt::String("Missing ") + name));
    }
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    o->getMaterials(mats);
    for (auto& m : mats) initProps(*m, props);
}

void Sprite3d::setTexture(const rt::Ref<h3d::mat::Texture>& t) {
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    obj->getMaterials(mats);
    for (auto& m : mats) m->set_texture(t);
}

// ---- models and textures ----

rt::Ref<h3d::scene::Object> Sprite3d::loadMesh(const rt::String& path, const rt::String& textureFolder) {
    // A hit costs only a clone. The key is the path alone, so textureFolder has a say only the
    // first time a path is loaded; without one, textures are looked for beside the model.
    auto it = meshCache.find(path);
    if (it != meshCache.end()) return it->second.obj->clone();
    double t0 = sprite3d_detail::now();
    auto lib = hxd::Res::load(path)->toModel()->toHmd();
    rt::String folder = textureFolder.isNull() ? sprite3d_detail::folderOf(path) : textureFolder;
    auto proto = lib->makeObject([folder](const rt::String& name) { return loadTexture(folder, name); });
    meshCache[path] = MeshEntry{lib, proto};
    // Moves the timer's last-frame mark forward by the time spent loading, so that a slow load
    // does not show up as one very long frame.
    hxd::Timer::oldTime += sprite3d_detail::now() - t0;
    // The caller gets a clone even on the first load, so the cached prototype is never placed on a
    // scene or altered by a sprite.
    return proto->clone();
}

rt::Ref<h3d::mat::Texture> Sprite3d::loadTexture(const rt::String& folder, const rt::String& name) {
    // A bare name belongs to the given folder; a name with a slash is taken as a path of its own.
    // Folder "futur/Rock" with "a.png" gives "futur/Rock/a.png".
    rt::String n = name.indexOf(rt::String("/")) < 0 ? folder + rt::String("/") + name : name;
    rt::String path = n.replace(rt::String("//"), rt::String("/"));
    bool reload = path.indexOf(rt::String("[")) > 0;
    if (!reload) {
        auto it = textures.find(path);
        if (it != textures.end()) return it->second;
    }
    // A "[" texture is read again on each request; the one read before stays with the clones
    // that draw with it (freeing it would leave them drawing a dead texture).
    rt::Ref<h3d::mat::Texture> t = loadCompressedTexture(rt::String(""), path);
    if (!t) {
        try {
            // Second attempt, after a compressed twin of the path. If this file is lacking too,
            // only its last segment is kept and sought in the model's folder, with psd read as
            // jpg: "art/Rock.psd" for a model in "futur/Rock" tries "futur/Rock/Rock.ktx" and then
            // "futur/Rock/Rock.jpg". An error from that last attempt reaches the caller.
            t = hxd::Res::load(path)->toTexture().as<h3d::mat::Texture>();
        } catch (const rt::Error& e) {
            if (!sprite3d_detail::notFound(e)) throw;
            rt::String file = sprite3d_detail::lastSegment(path);
            int dot = file.lastIndexOf(rt::String("."));
            if (dot >= 0 && file.substr(dot + 1).toLowerCase() == "psd") file = file.substr(0, file.length() - 3) + rt::String("jpg");
            t = loadCompressedTexture(folder, file);
            if (!t) t = hxd::Res::load(folder + rt::String("/") + file)->toTexture().as<h3d::mat::Texture>();
        }
    }
    // Stored under the path first asked for, so a name that needed the fallback is found at once
    // next time, unless it contains a "[".
    textures[path] = t;
    return t;
}

rt::Ref<h3d::mat::Texture> Sprite3d::loadCompressedTexture(const rt::String& folder, const rt::String& name) {
    // Names with a bracket have no compressed form here; null tells loadTexture to go on to the
    // plain file.
    if (name.indexOf(rt::String("[")) > 0) return nullptr;
    rt::String f = folder.isNull() ? rt::String("") : folder;
    if (f.endsWith(rt::String("/"))) f = f.substr(0, f.length() - 1);
    if (f.startsWith(rt::String("/"))) f = f.substr(1);
    rt::String p = f + rt::String("/") + name;
    // An empty folder leaves a leading slash after the join. Taking it off makes the key equal to
    // the one loadTexture uses for the same path.
    if (p.startsWith(rt::String("/"))) p = p.substr(1);
    auto it = textures.find(p);
    if (it != textures.end()) return it->second;
    // The last three characters are taken to be the extension: "futur/Rock/a.png" is sought as
    // "futur/Rock/a.ktx".
    rt::String k = p.substr(0, p.length() - 3) + rt::String("ktx");
    rt::Ref<rt::Bytes> bytes;
    try {
        bytes = hxd::Res::load(k)->entry->getBytes();
    } catch (const rt::Error& e) {
        if (!sprite3d_detail::notFound(e)) throw;
        // Having no compressed twin is an ordinary outcome, so it is answered with null; other
        // read errors still pass on.
        return nullptr;
    }
    auto t = h3d::mat::Texture::fromKTX(bytes, k);
    textures[p] = t;
    return t;
}

void Sprite3d::cleanup() {
    for (auto& [k, t] : textures)
        if (t) t->dispose();
    auto meshes = std::move(meshCache);
    auto anims = std::move(animations);
    // The contents were moved to local maps so that the static ones can be refilled while the old
    // entries are walked. A moved-from map has no guaranteed content, hence the explicit clear.
    meshCache.clear();
    animations.clear();
    for (auto& [k, e] : meshes) {
        // Models with "Hero" in their path go back into the cache undisposed, and the animations
        // below are kept by the same test.
        if (k.indexOf(rt::String("Hero")) >= 0)
            meshCache[k] = e;
        else if (e.obj)
            e.obj->dispose();
    }
    for (auto& [k, a] : anims)
        if (k.indexOf(rt::String("Hero")) >= 0) animations[k] = a;
}

void Sprite3d::outOfMemory() { animations.clear(); }

// ---- the sprite interface: drawing ----

double Sprite3d::set_freezeFactor(double f) {
    if (obj && obj->currentAnimation) {
        // A factor of 0 keeps the speed it stopped, so a later factor can give it back.
        auto& a = *obj->currentAnimation;
        // The current factor is already inside the speed, so a change multiplies by the ratio of
        // new to old, and the zero cases are split off to avoid dividing by zero. Speed 0.5 at
        // factor 0.5 is frozen as 1, the speed at factor 1; a later factor of 0.25 gives 0.25.
        if (freezeFactor == 0) {
            if (f != 0) {
                a.speed = frozenSpeed.value_or(0) * f;
                frozenSpeed.reset();
            }
        } else if (f == 0) {
            frozenSpeed = a.speed / freezeFactor;
            a.speed = 0;
        } else {
            a.speed *= f / freezeFactor;
        }
    }
    freezeFactor = f;
    return f;
}

void Sprite3d::addShader(const rt::Ref<hxsl::Shader>& s) {
    // The same shader object goes to the main pass of each mesh, the weapon's included, so
    // changing one of its parameters affects them together.
    for (auto* m : getMeshes())
        if (m->material) m->material->mainPass()->addShader(s);
}

// True when at least one main pass had the shader.
bool Sprite3d::removeShader(const rt::Ref<hxsl::Shader>& s) {
    bool any = false;
    for (auto* m : getMeshes())
        if (m->material && m->material->mainPass()->removeShader(s)) any = true;
    return any;
}

rt::Ref<h3d::Vector> Sprite3d::get_colorAdd() { return globalColorAdd ? globalColorAdd->color : nullptr; }

rt::Ref<h3d::Vector> Sprite3d::set_colorAdd(const rt::Ref<h3d::Vector>& v) {
    // One shader serves the whole model and is made only when a colour is first given. A later
    // colour just replaces the value inside it, and null takes the shader off before the reference
    // is cleared.
    if (v && !globalColorAdd) {
        globalColorAdd = rt::create<h3d::shader::ColorAdd>(0);
        for (auto* m : getMeshes())
            if (m->material) m->material->mainPass()->addShader(globalColorAdd);
    } else if (!v && globalColorAdd) {
        for (auto* m : getMeshes())
            if (m->material) m->material->mainPass()->removeShader(globalColorAdd);
    }
    if (v)
        globalColorAdd->color = v;
    else
        globalColorAdd = nullptr;
    return v;
}

// Takes the model off the scene but keeps obj, so add can bring it back. The text and the debug
// box live outside the model's tree and have to be removed separately.
void Sprite3d::remove() {
    if (obj) {
        obj->set_visible(false);
        obj->remove();
    }
    if (animText) animText->remove();
    debugBounds = nullptr;
    if (currentBounds3D) {
        currentBounds3D->remove();
        currentBounds3D = nullptr;
    }
}

// Judged by the parent, so a model that never joined a root counts as removed too.
bool Sprite3d::isRemoved() { return !obj || !obj->parent; }

// Undoes remove for the model: it is made visible again and put back under the level's 3D root.
// The debug box is not rebuilt.
void Sprite3d::add() {
    if (!obj) return;
    obj->set_visible(true);
    if (game && game->level && game->level->root3d) game->level->root3d->addChild(obj);
}

// Does nothing: the model is not on a 2D layer that it could be moved beneath.
void Sprite3d::under() {}

// Derived from the height instead of a stored flag; exactly -1 still gives false.
bool Sprite3d::get_isLevelOver() { return obj && obj->z < -1; }

rt::Ref<h2d::col::Bounds> Sprite3d::set_debugBounds(const rt::Ref<h2d::col::Bounds>& b) {
    debugBounds = b;
    // The old box goes first, so setting bounds again replaces it and null just clears it.
    // debugBoundsColor is read when the box is made and must be set beforehand.
    if (currentBounds3D) {
        currentBounds3D->remove();
        currentBounds3D = nullptr;
    }
    // The box goes into the level's 3D root (3D levels only), bent with the level.
    if (!b || !obj || !obj->parent || !game || !game->level || !game->level->root3d) return b;
    auto box = rt::create<h3d::scene::Box>(debugBoundsColor);
    if (auto* deform = sprite3d_detail::levelDeform(game); deform && box->material)
        box->material->mainPass()->addShader(rt::Ref<map::fx::DeformShader>(deform));
    if (box->material)
        box->material->addPass(rt::create<h3d::mat::Pass>(rt::String("depth"), nullptr, rt::Ref<h3d::mat::Pass>(box->material->mainPass())));
    game->level->root3d->addChild(box);
    // The box is scaled to the bounds' size and placed at their middle: xMin -0.5 and xMax 1.5
    // give scale 2 and x 0.5. It follows the model in translation only, so the rectangle moves
    // with the entity but does not turn with it.
    box->set_scaleX(b->xMax - b->xMin);
    box->set_scaleY(b->yMax - b->yMin);
    box->setRotate(0, 0, 0);
    box->set_x(b->xMin + (b->xMax - b->xMin) * 0.5);
    box->set_y(b->yMin + (b->yMax - b->yMin) * 0.5);
    box->set_z(0.5);
    box->set_follow(obj);
    box->set_followTranslationOnly(true);
    // In this mode the box is flattened to a rectangle lying at the model's own height.
    if (game->mode == 3) {
        box->set_scaleZ(0);
        box->set_z(0);
    }
    currentBounds3D = box;
    return b;
}

// The field is kept beside the object's value, so the position survives without a model and
// getBounds can use it.
double Sprite3d::set_x(double v) {
    x = v;
    if (obj) obj->set_x(v);
    return v;
}

double Sprite3d::set_y(double v) {
    y = v;
    if (obj) obj->set_y(v);
    return v;
}

// Unlike x and y, the height lives only on the object: with no model the value is dropped and
// get_z gives 0.
double Sprite3d::set_z(double v) {
    if (obj) obj->set_z(v);
    return v;
}

double Sprite3d::get_z() { return obj ? obj->z : 0; }

double Sprite3d::set_rotation(double r) {
    Sprite::set_rotation(r);
    if (lockRotate || !obj) return r;
    int mode = game ? game->mode : 0;
    bool card = false;
    if (game)
        if (auto* s = dynamic_cast<h3d::scene::Scene*>(game->s3d.get()))
            if (auto* c = dynamic_cast<map::fx::Composite*>(s->renderer.get())) card = c->cardGame;
    // Decides between a model seen from the side and one seen from above. The side case covers
    // mode 1 and, for kinds other than mobs, forcePlatform; a card game overrides both. From the
    // side the model is tipped a quarter turn about x and the angle goes, negated, to y; otherwise
    // it turns about z.
    bool side = (mode == 1 || (game && game->forcePlatform && kind.tag != ent::EntityKind::EMob)) && !card;
    if (side)
        obj->setRotate(std::numbers::pi / 2, -r, 0);
    else
        obj->setRotate(0, 0, r);
    return r;
}

double Sprite3d::set_rotation2D(double r) {
    // Only recorded; the model does not turn by it.
    rotation2D = r;
    return r;
}

double Sprite3d::get_alpha() { return globalColor ? globalColor->w : 1; }

double Sprite3d::set_alpha(double a) {
    // The materials that share this vector see the new alpha at once. The preset follows from the
    // alpha alone and is reapplied only when it changes: going from 1 to 0.5 switches to Alpha,
    // 0.5 to 0.3 only writes the value, and back to 1 returns to None.
    if (globalColor) globalColor->w = a;
    BlendMode want = a != 1 ? BlendMode::Alpha : BlendMode::None;
    if (want != blendMode) set_blendMode(want);
    return a;
}

bool Sprite3d::get_visible() { return obj && obj->get_visible(); }

bool Sprite3d::set_visible(bool v) {
    if (obj) obj->set_visible(v);
    return v;
}

Sprite::BlendMode Sprite3d::set_blendMode(BlendMode m) {
    if (obj) {
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        obj->getMaterials(mats);
        // One preset for the whole model, weapon included, in place of the separate ones
        // initMaterials chose for each material.
        for (auto& mat : mats) initMaterial(*mat, m);
    }
    blendMode = m;
    return m;
}

void Sprite3d::setScale(double s) {
    if (obj) obj->setScale(s);
}
double Sprite3d::get_scaleX() { return obj ? obj->scaleX : 1; }
double Sprite3d::set_scaleX(double v) {
    if (obj) obj->set_scaleX(v);
    return v;
}
double Sprite3d::get_scaleY() { return obj ? obj->scaleY : 1; }
double Sprite3d::set_scaleY(double v) {
    if (obj) obj->set_scaleY(v);
    return v;
}
double Sprite3d::get_scaleZ() { return obj ? obj->scaleZ : 1; }
double Sprite3d::set_scaleZ(double v) {
    if (obj) obj->set_scaleZ(v);
    return v;
}

// Gives out the shared vector itself, so a caller that writes to it tints the model.
rt::Ref<h3d::Vector> Sprite3d::get_color() { return globalColor; }

rt::Ref<h3d::Vector> Sprite3d::getScreenPos(double dx, double dy, double dz) {
    // Null means that there is no position to give: no model, no game, or no 3D scene with a
    // camera.
    if (!obj || !game) return nullptr;
    auto* s = dynamic_cast<h3d::scene::Scene*>(game->s3d.get());
    if (!s || !s->camera) return nullptr;
    auto p = obj->localToGlobal(rt::create<h3d::Vector>(dx, dy, dz));
    // The level's bend moves the point on screen as it moves the model.
    if (auto* deform = sprite3d_detail::levelDeform(game)) {
        const h3d::Vector& c = *s->camera->pos;
        // The squared distance to the camera, which is the form bendAt takes, so no root is
        // needed.
        double d2 = (p->x - c.x) * (p->x - c.x) + (p->y - c.y) * (p->y - c.y) + (p->z - c.z) * (p->z - c.z);
        p->z += deform->bendAt(d2);
    }
    const h3d::Matrix& m = *s->camera->m;
    double px = p->x * m._11 + p->y * m._21 + p->z * m._31 + m._41;
    double py = p->x * m._12 + p->y * m._22 + p->z * m._32 + m._42;
    double pz = p->x * m._13 + p->y * m._23 + p->z * m._33 + m._43;
    double pw = p->x * m._14 + p->y * m._24 + p->z * m._34 + m._44;
    // Division by w completes the perspective and leaves coordinates from -1 to 1 across the view.
    p->x = px / pw, p->y = py / pw, p->z = pz / pw;
    double w = game->ui && game->ui->s2d ? game->ui->s2d->width : 0;
    double h = game->ui ? game->ui->height : 0;
    // Maps -1..1 to interface pixels, with y flipped because screen rows count downwards. At a
    // width of 1280, x 0 lands on 640; y 1 lands on row 0. Without an interface the size counts as
    // 0.
    p->x = (p->x + 1) * 0.5 * w;
    p->y = (1 - p->y) * 0.5 * h;
    p->w = 1;
    return p;
}

std::vector<h3d::scene::Mesh*> Sprite3d::getMeshes() const {
    std::vector<h3d::scene::Mesh*> out;
    if (!obj) return out;
    std::vector<h3d::scene::Object*> stack{obj.get()};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (auto* m = o->asMesh()) out.push_back(m);
        // Children are pushed last to first so that they are popped in their own order, each
        // parent before its children. The pointers handed back do not own the meshes and hold only
        // while the tree does.
        for (size_t i = o->children.size(); i-- > 0;) stack.push_back(o->children[i].get());
    }
    return out;
}

// Touches visibility only; the bone the weapon follows and enableWeapon stay as they were.
void Sprite3d::hideWeapon(bool h) {
    if (weapon) weapon->set_visible(!h);
}

bool Sprite3d::set_enableWeapon(bool v) {
    if (weapon) {
        // Enabling shows the weapon on its hand bone. Disabling moves it to weaponHide when there
        // is one, so the hero's sword stays visible on the back, and otherwise hides it. The flag
        // is recorded even when there is no weapon.
        if (v) {
            weapon->set_visible(true);
            weapon->set_follow(obj->getObjectByName(weaponBone));
        } else if (!weaponHide.isNull()) {
            weapon->set_follow(obj->getObjectByName(weaponHide));
        } else {
            weapon->set_visible(false);
        }
    }
    enableWeapon = v;
    return v;
}

// ---- outline ----

int32_t Sprite3d::set_outlineColor(int32_t c) {
    if (!obj) return c;
    uint32_t u = uint32_t(c);
    auto sh = rt::create<h3d::shader::Outline>();
    sh->size = 0;
    sh->distance = 0.022;
    // The colour is packed with alpha in the top byte, then red, green and blue: 0xFF804020 gives
    // about 0.50, 0.25 and 0.13 with alpha 1.
    sh->color = rt::create<h3d::Vector>(((u >> 16) & 255) / 255.0, ((u >> 8) & 255) / 255.0, (u & 255) / 255.0, ((u >> 24) & 255) / 255.0);
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    obj->getMaterials(mats);
    for (auto& m : mats) {
        auto p = rt::create<h3d::mat::Pass>(rt::String("outline"), nullptr, rt::Ref<h3d::mat::Pass>(m->mainPass()));
        p->set_depthWrite(false);
        // The test is reversed, so the outline passes only where something nearer is already in
        // the depth buffer, and with depth writes off it leaves that buffer unchanged.
        p->set_depthTest(h3d::mat::Compare::Greater);
        p->addShader(sh);
        p->addShader(rt::create<h3d::shader::ZCut>(0.45, 0.9));
        m->addPass(p);
    }
    return c;
}

// Takes one "outline" pass off each material, the counterpart of one set_outlineColor call.
void Sprite3d::clearOutline() {
    if (!obj) return;
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    obj->getMaterials(mats);
    for (auto& m : mats)
        if (auto* p = m->getPass(rt::String("outline"))) m->removePass(rt::Ref<h3d::mat::Pass>(p));
}

std::optional<int32_t> Sprite3d::get_outlineColor() const {
    auto meshes = getMeshes();
    // The first mesh can speak for the model because set_outlineColor gives the same shader to
    // each material. No value comes back when there is no mesh, material, outline pass or colour.
    if (meshes.empty() || !meshes[0]->material) return std::nullopt;
    auto* p = meshes[0]->material->getPass(rt::String("outline"));
    if (!p) return std::nullopt;
    auto* sh = p->getShader<h3d::shader::Outline>();
    if (!sh || !sh->color) return std::nullopt;
    // Adding 0.499 before the cut to an integer absorbs floating-point loss, so a channel survives
    // the round trip: 128 is stored as 128/255, and a product of 127.9999 still gives 128.
    // Clamping keeps a channel from spilling into its neighbour's bits.
    auto ch = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.499); };
    const auto& c = *sh->color;
    return int32_t(ch(c.w) << 24 | ch(c.x) << 16 | ch(c.y) << 8 | ch(c.z));
}

rt::Ref<h3d::col::Bounds> Sprite3d::getBounds() {
    auto b = rt::create<h3d::col::Bounds>();
    // A fixed box one tile wide, deep and high, centred on the position and standing at its
    // height. It does not depend on the model's geometry or scale: x 3 gives 2.5 to 3.5.
    b->xMin = x - 0.5, b->xMax = x + 0.5, b->yMin = y - 0.5, b->yMax = y + 0.5, b->zMin = get_z(), b->zMax = get_z() + 1;
    return b;
}
