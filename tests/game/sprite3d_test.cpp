// The 3D model sprite without a GPU: the model table of every kind, model files by variant, the
// material presets and settings, texture paths against files and misses, the name mapping and
// the animation search, model events, animations on a stepped clock, the mended faults and what
// stays alive after the sprites and the caches go.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Text.h"
#include "h3d/Camera.h"
#include "h3d/anim/Animation.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Transition.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/shader/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/NotFound.h"
#include "hxd/impl/Tmp.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "sprite3d_fixture.h"

namespace sprite3d_test {

using ent::EntityKind;
using ent::FxKind;
using ent::ProjectileKind;
using rt::Ref;
using rt::String;
using sprite3dtest::Sprite3dTest;
using BM = Sprite::BlendMode;

namespace {

EntityKind projectile(ProjectileKind::Tag t) {
    ProjectileKind p;
    p.tag = t;
    return EntityKind::of(p);
}

EntityKind drop(ent::DropKind::Tag t) {
    ent::DropKind d;
    d.tag = t;
    return EntityKind::of(d);
}

std::string str(const String& s) { return s.isNull() ? std::string("null") : s.utf8(); }

// Collects the trace log while alive.
struct Traces {
    std::vector<std::string> lines;
    Traces() {
        rt::setTraceHandler([this](const String& t, const rt::TracePos&) { lines.push_back(t.utf8()); });
    }
    ~Traces() { rt::setTraceHandler(nullptr); }
    bool has(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

std::vector<std::string> passNames(const h3d::mat::Material& m) {
    std::vector<std::string> out;
    // The material's own shadow pass aside.
    for (auto* p = m.mainPass(); p; p = p->nextPass.get())
        if (p->name != "shadow") out.push_back(p->name.utf8());
    return out;
}

void setGfx(bool waterHD, int shadows) {
    auto gfx = Game::Props->get(String("gfx")).as<rt::Anon>();
    gfx->set(String("waterHD"), rt::Value(waterHD));
    gfx->set(String("shadowsQuality"), rt::Value(shadows));
}

}  // namespace

// Every kind's model, with the game's facts that choose it; the character folders probed are the
// content's ("chars/Apprentice" has its own, "npcmen01" is the shared one).
TEST_F(Sprite3dTest, ModelTableOfEveryKind) {
    using C = Sprite3d::ModelContext;
    C plain, shoot, side, pyramid, hero, armor, wind;
    shoot.mode = 3;
    side.forcePlatform = true;
    pyramid.levelId = String("Pyramid");
    pyramid.levelFlag8 = true;
    hero.mainHero = String("Apprentice");
    armor.mainHero = String("Armor");
    wind.levelId = String("Windvalley2");
    struct Row {
        EntityKind k;
        C c;
        const char* want;
        double ray;
    };
    const Row rows[] = {
        {EntityKind::hero(), plain, "chars/Hero", 3},
        {EntityKind::hero(), shoot, "chars/Wings", 3},
        {[] { return EntityKind::hero(); }(), [] { C c; c.mode = 3; c.mainHero = String("Armor"); return c; }(), "chars/Wings", 3},
        {EntityKind::hero(), pyramid, "chars/HeroSf", 3},
        {EntityKind::hero(), [] { C c; c.levelId = String("Pyramid"); return c; }(), "chars/Hero", 3},
        {EntityKind::hero(), armor, "monsters/StoneSentinel", 3},
        {EntityKind::hero(), hero, "chars/Apprentice", 3},
        {EntityKind::hero(), [] { C c; c.mainHero = String("Stranger"); return c; }(), "chars/NPC/npcmen01", 3},
        {EntityKind::mob(String("ZBush")), plain, "objects/bush01", 3},
        {EntityKind::mob(String("ZDarkZidoContainer")), plain, "chars/Hero", 3},
        {EntityKind::mob(String("PSpider2")), plain, "monsters/Spider", 3},
        {EntityKind::mob(String("PSpider")), plain, "monsters/Spider", 3},
        {EntityKind::mob(String("ZTinySlime")), plain, "monsters/Slime", 3},
        {EntityKind::mob(String("SPumpkinBoss")), plain, "monsters/FlyingPumpkin", 3},
        {EntityKind::mob(String("ZSpider")), plain, "monsters/Spider", 3},
        {projectile(ProjectileKind::PNut), plain, "fx/squirrelattack", 3},
        {projectile(ProjectileKind::PJabbaBall), plain, "monsters/SpikeBall", 3},
        {projectile(ProjectileKind::PWDeza), plain, "fx/finasp01", 3},
        {projectile(ProjectileKind::PHadoken0), plain, "fx/sfhadoken01", 3},
        {projectile(ProjectileKind::PArrow), plain, "null", 3},
        {EntityKind::of(FxKind::FxSwordTrail), plain, "fx/heroattack01", 3},
        {EntityKind::of(FxKind::FxSwordTrail), side, "fx/heroattackpf01", 3},
        {EntityKind::of(FxKind::FxFreezePlatform), plain, "objects/freezePlatform", 3},
        {EntityKind::of(FxKind::FxWarp3), plain, "null", 3},
        {EntityKind::npc(String("Armor")), plain, "monsters/StoneSentinel", 3},
        {EntityKind::npc(String("BigThing")), plain, "monsters/BigThing", 50},
        {EntityKind::npc(String("TipsTree")), plain, "monsters/Hent", 50},
        {EntityKind::npc(String("FireGardian")), plain, "chars/Fireemblem", 3},
        {EntityKind::npc(String("Apprentice")), plain, "chars/Apprentice", 3},
        {EntityKind::npc(String("NpcMen01")), plain, "chars/NPC/npcmen01", 3},
        {EntityKind::npc(String("Nobody")), plain, "chars/NPC/npcmen01", 3},
        {EntityKind::active(String("Chest")), plain, "objects/chest01", 3},
        {EntityKind::active(String("CapitalDoor3")), plain, "objects/door03", 3},
        {EntityKind::active(String("Magilith")), plain, "objects/magilith", 3},
        {EntityKind::active(String("Magilith")), wind, "objects/magilithWV", 3},
        {EntityKind::active(String("TimeSwitch")), plain, "objects/timeSwitch", 3},
        {EntityKind::active(String("Particles")), plain, "null", 3},
        {EntityKind::active(String("Sound")), plain, "null", 3},
        {drop(ent::DropKind::Gold), plain, "fx/coin01", 3},
        {drop(ent::DropKind::Gold), shoot, "fx/bullet", 3},
        {drop(ent::DropKind::Life), plain, "fx/heart01", 3},
        {drop(ent::DropKind::XP), shoot, "fx/energydrop01", 3},
        {EntityKind::plain(EntityKind::ESlot), plain, "null", 3},
        {EntityKind::plain(EntityKind::ENull), plain, "null", 3},
        {EntityKind::withObject(EntityKind::EObject, nullptr), plain, "null", 3},
    };
    for (auto& r : rows) {
        double ray = 3;
        EXPECT_EQ(str(Sprite3d::modelPathOf(r.k, r.c, &ray)), r.want) << str(r.k.toString());
        EXPECT_EQ(ray, r.ray) << str(r.k.toString());
    }
    // A model resource gives its own path.
    auto res = hxd::Res::load(String("futur/chars/Hero/Model.FBX"));
    EXPECT_EQ(str(Sprite3d::modelPathOf(EntityKind::withObject(EntityKind::ESprite3D, res), plain)), "futur/chars/Hero/Model.FBX");
}

// Model files by variant, and what init makes of each kind: the model, a red box for a missing
// file, a magenta box without model, particles, the kind's own object.
TEST_F(Sprite3dTest, ModelFilesAndWhatInitShows) {
    EXPECT_EQ(str(Sprite3d::modelFile(String("chars/Hero"), 0)), "futur/chars/Hero/Model.FBX");
    EXPECT_EQ(str(Sprite3d::modelFile(String("chars/Hero"), 1)), "futur/chars/Hero/Model02.FBX");
    EXPECT_EQ(str(Sprite3d::modelFile(String("chars/Hero"), 2)), "futur/chars/Hero/Model03.FBX");
    start();
    Traces traces;
    auto hero = make(EntityKind::hero());
    EXPECT_EQ(str(hero->modelPath), "futur/chars/Hero/Model.FBX");
    ASSERT_TRUE(hero->obj);
    EXPECT_TRUE(hero->obj->getObjectByName(String("Cam.Target")));
    EXPECT_EQ(hero->get_color()->x, 1);
    EXPECT_EQ(hero->eyes.utf8(), "neutral");
    // A variant: the character's second model, the weapon only on its base model.
    auto npc = make(EntityKind::npc(String("Apprentice")));
    EXPECT_TRUE(npc->weapon);
    EXPECT_EQ(npc->weaponBone.utf8(), "Bone_weapon_hand02");
    npc->setModelId(1);
    EXPECT_EQ(str(npc->modelPath), "futur/chars/Apprentice/Model02.FBX");
    EXPECT_FALSE(npc->weapon);
    // A missing model: the red box, which names the model as it is first drawn.
    auto spider = make(EntityKind::mob(String("ZBat")));
    EXPECT_EQ(Sprite3d::pendingPlaceholder(spider->obj.get()), "missing model futur/monsters/Bat/Model.FBX (EMob(ZBat))");
    EXPECT_NEAR(spider->get_color()->x, 0.7, 1e-9);
    EXPECT_EQ(spider->get_color()->z, 0);
    ASSERT_EQ(spider->getMeshes().size(), 1u);
    auto b = spider->getMeshes()[0]->getBounds();
    EXPECT_NEAR(b->xMin, -0.4, 1e-6);
    EXPECT_NEAR(b->zMin, 0, 1e-6);
    EXPECT_NEAR(b->zMax, 1.5, 1e-6);
    // No model: the magenta box; particles; the kind's object.
    auto slot = make(EntityKind::plain(EntityKind::ESlot));
    EXPECT_NEAR(slot->get_color()->z, 0.7, 1e-9);
    EXPECT_EQ(slot->get_color()->y, 0);
    EXPECT_EQ(slot->getMeshes().size(), 1u);
    auto parts = make(EntityKind::active(String("Particles")));
    EXPECT_TRUE(dynamic_cast<h3d::parts::Particles*>(parts->obj.get()));
    auto own = rt::create<h3d::scene::Object>();
    auto obj = make(EntityKind::withObject(EntityKind::EObject, own));
    EXPECT_EQ(obj->obj.get(), own.get());
    // A model resource named in lower case: the same path with "FBX".
    auto res = hxd::Res::load(String("futur/chars/Hero/Model.FBX"));
    auto r = make(EntityKind::withObject(EntityKind::ESprite3D, res));
    EXPECT_EQ(str(r->modelPath), "futur/chars/Hero/Model.FBX");
    // Big blocking rocks are culled with a wider sphere.
    EXPECT_EQ(make(EntityKind::active(String("BlockingRock")))->ray, 10);
}

// The presets by mode and settings: pass names, factors, masks and the extra passes.
TEST_F(Sprite3dTest, MaterialPresetsByModeAndSettings) {
    Game& g = start();
    using h3d::mat::Blend;
    struct Row {
        BM mode;
        bool waterHD;
        int shadows, gameMode;
        std::vector<std::string> passes;
        Blend src, dst;
        int mask;
        bool depthWrite, lights, castShadows;
        h3d::mat::Face culling;
    };
    using F = h3d::mat::Face;
    const Row rows[] = {
        {BM::None, false, 1, 0, {"default", "depth"}, Blend::One, Blend::Zero, 15, true, true, true, F::Back},
        {BM::None, false, 0, 0, {"default", "depth"}, Blend::One, Blend::Zero, 15, true, true, false, F::Back},
        {BM::Add, false, 1, 0, {"additive"}, Blend::One, Blend::One, 15, false, false, false, F::None},
        {BM::Add, false, 1, 1, {"additive", "depthAdd"}, Blend::One, Blend::One, 15, false, false, false, F::None},
        {BM::Alpha, false, 1, 0, {"alpha", "alphaLum"}, Blend::SrcAlpha, Blend::OneMinusSrcAlpha, 7, false, false, false, F::None},
        {BM::Alpha, true, 1, 0, {"fxAlpha", "alphaLum"}, Blend::SrcAlpha, Blend::OneMinusSrcAlpha, 15, false, false, false, F::None},
        {BM::AlphaLight, true, 1, 0, {"alpha", "alphaLum"}, Blend::SrcAlpha, Blend::OneMinusSrcAlpha, 7, true, true, true, F::None},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::to_string(int(r.mode)) + " waterHD " + std::to_string(r.waterHD) + " mode " + std::to_string(r.gameMode));
        setGfx(r.waterHD, r.shadows);
        g.mode = r.gameMode;
        auto m = rt::create<h3d::mat::Material>();
        // A preset replaces the depth and alpha-light passes of the one before.
        Sprite3d::initMaterial(*m, BM::Alpha);
        Sprite3d::initMaterial(*m, BM::None);
        Sprite3d::initMaterial(*m, r.mode);
        EXPECT_EQ(passNames(*m), r.passes);
        auto* p = m->mainPass();
        EXPECT_EQ(p->blendSrc, r.src);
        EXPECT_EQ(p->blendDst, r.dst);
        EXPECT_EQ(p->blendAlphaDst, r.dst);
        EXPECT_EQ(p->colorMask, r.mask);
        EXPECT_EQ(p->depthWrite, r.depthWrite);
        EXPECT_EQ(p->enableLights, r.lights);
        EXPECT_EQ(m->castShadows, r.castShadows);
        EXPECT_EQ(p->culling, r.culling);
        if (auto* lum = m->getPass(String("alphaLum"))) {
            EXPECT_EQ(lum->colorMask, 8);
            EXPECT_EQ(lum->blendSrc, Blend::One);
            EXPECT_EQ(lum->blendDst, Blend::One);
            EXPECT_FALSE(lum->depthWrite);
        }
        if (auto* d = m->getPass(String("depthAdd"))) { EXPECT_EQ(d->blendDst, Blend::OneMinusSrcAlpha); }
    }
    g.mode = 0;
    // The settings of a material, each absent field changing nothing.
    auto m = rt::create<h3d::mat::Material>();
    Sprite3d::initMaterial(*m, BM::Add);
    Sprite3d::Props props;
    props.fog = true;
    props.isVolume = true;
    props.light = true;
    props.shadows = true;
    Sprite3d::initProps(*m, props);
    EXPECT_EQ(passNames(*m), (std::vector<std::string>{"additive", "depth"}));
    EXPECT_TRUE(m->mainPass()->depthWrite);
    EXPECT_EQ(m->mainPass()->culling, F::Back);
    EXPECT_TRUE(m->mainPass()->enableLights);
    EXPECT_TRUE(m->receiveShadows);
    Sprite3d::Props off;
    off.fog = false;
    off.isVolume = false;
    Sprite3d::initProps(*m, off);
    EXPECT_EQ(passNames(*m), (std::vector<std::string>{"additive"}));
    EXPECT_TRUE(m->mainPass()->depthWrite);
    // A material of a blend mode without preset stops the sprite.
    auto s = make(EntityKind::hero());
    s->setProps(props, String("Body"));
    EXPECT_THROW(s->setProps(props, String("Nose")), rt::Error);
}

// Texture paths against files and misses: the KTX beside first, "[" paths never compressed and
// read anew, a "psd" name found in the model's folder as KTX then JPG, a cached path read once.
TEST_F(Sprite3dTest, TexturePathsAgainstFilesAndMisses) {
    start();
    auto& f = files->files;
    auto bytes = [&](const char* p) { return f.at(p); };
    // A texture with a KTX beside it: the KTX.
    auto k = Sprite3d::loadTexture(String("futur/chars/Apprentice"), String("figure.png"));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->resPath.utf8(), "futur/chars/Apprentice/figure.ktx");
    EXPECT_EQ(Sprite3d::textures.count(String("futur/chars/Apprentice/figure.png")), 1u);
    // Read once: the second request asks the files nothing.
    int gets = files->gets;
    EXPECT_EQ(Sprite3d::loadTexture(String("futur/chars/Apprentice/"), String("figure.png")).get(), k.get());
    EXPECT_EQ(files->gets, gets);
    // A "[" texture: never the KTX beside it, read on each request.
    f["futur/t/[ALPHA]a.png"] = bytes("futur/chars/Hero/[ALPHA]cape.png");
    f["futur/t/[ALPHA]a.ktx"] = bytes("futur/chars/Apprentice/figure.ktx");
    EXPECT_FALSE(Sprite3d::loadCompressedTexture(String(""), String("futur/t/[ALPHA]a.png")));
    auto a = Sprite3d::loadTexture(String("futur/t"), String("[ALPHA]a.png"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->resPath.isNull() || a->resPath.utf8().find(".ktx") == std::string::npos);
    EXPECT_EQ(Sprite3d::textures.at(String("futur/t/[ALPHA]a.png")).get(), a.get());
    // A "psd" named elsewhere: the model's folder, KTX first...
    f["futur/m/skin.ktx"] = bytes("futur/chars/Apprentice/figure.ktx");
    auto p = Sprite3d::loadTexture(String("futur/m"), String("art/skin.PSD"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->resPath.utf8(), "futur/m/skin.ktx");
    // ... then the JPG.
    f["futur/n/skin.jpg"] = bytes("futur/chars/Hero/mouth_neutral.jpg");
    auto j = Sprite3d::loadTexture(String("futur/n"), String("art/skin.psd"));
    ASSERT_TRUE(j);
    EXPECT_EQ(Sprite3d::textures.count(String("art/skin.psd")), 1u);
    // Found nowhere: the miss passes on.
    try {
        Sprite3d::loadTexture(String("futur/z"), String("gone.png"));
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_TRUE(e.as<hxd::fs::NotFound>()) << e.message().utf8();
    }
    // A leading and trailing "/" of the folder is dropped.
    EXPECT_EQ(Sprite3d::loadCompressedTexture(String("/futur/chars/Apprentice/"), String("figure.png")).get(), k.get());
}

// The name play looks for, by kind and options.
TEST_F(Sprite3dTest, NameMappingByKind) {
    Game& g = start(true);
    struct Row {
        EntityKind k;
        const char* in;
        double speed;
        const char* want;
        double speedAfter;
    };
    const Row rows[] = {
        {projectile(ProjectileKind::PNut), "move", 1, "", 1},
        {EntityKind::of(FxKind::FxDeath), "move", 1, "", 1},
        {drop(ent::DropKind::XP), "move", 1, "", 1},
        {EntityKind::mob(String("PBlueShell")), "hurt", 1, "hurt01", 1},
        {EntityKind::mob(String("PSpider")), "stand", 1, "hiding", 1},
        {EntityKind::mob(String("PSpider2")), "stance", 1, "string", 1},
        {EntityKind::mob(String("PSpider2")), "hitground", 1, "hurt", 1},
        {EntityKind::mob(String("ZSpider")), "fall", 1, "fall", 1},  // not the future here
        {EntityKind::mob(String("ZPot")), "move", 1, "", 1},
        {EntityKind::mob(String("ZJabba")), "move", 1, "swim", 1},
        {EntityKind::mob(String("ZDarkZido")), "jumpB", 1, "jump01", 1},
        {EntityKind::npc(String("Apprentice")), "move", 2, "run", 1},
        {EntityKind::npc(String("Apprentice")), "move", 1, "walk", 1},
        {EntityKind::npc(String("Deza")), "power", 1, "special_attack01", 1},
        {EntityKind::npc(String("Hero")), "move", 0.5, "walk", 0.5},
        {EntityKind::active(String("Chest")), "active", 1, "open", 1},
        {EntityKind::active(String("Rotator")), "move", 1, "", 1},
        {EntityKind::active(String("Lever")), "active", 1, "", 1},
        {EntityKind::hero(), "move", 1, "run", 1},
        {EntityKind::hero(), "move", 0.9, "walk", 0.9},
        {EntityKind::hero(), "jumpC", 1, "jump02", 1},
        {EntityKind::hero(), "stand", 1, "stand", 1},
    };
    for (auto& r : rows) {
        auto s = make(r.k);
        auto o = std::make_shared<Sprite3d::Options>();
        o->speed = r.speed;
        Ref<h3d::anim::Animation> anim;
        EXPECT_EQ(s->mapName(String(r.in), o, anim).utf8(), r.want) << str(r.k.toString()) << " " << r.in;
        EXPECT_EQ(o->speed, r.speedAfter) << str(r.k.toString()) << " " << r.in;
    }
    // "death" plays once; the hero rules load the sword's animation.
    auto hero = make(EntityKind::hero());
    auto o = std::make_shared<Sprite3d::Options>();
    Ref<h3d::anim::Animation> anim;
    hero->mapName(String("death"), o, anim);
    EXPECT_FALSE(o->loop);
    hero->mapName(String("move"), o, anim);
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->name.utf8(), "run_sword");
    // A character with its own "move" file keeps "move".
    files->files["futur/chars/Apprentice/Anim_move.FBX"] = files->files.at("futur/chars/Hero/Anim_walk.FBX");
    auto npc = make(EntityKind::npc(String("Apprentice")));
    EXPECT_EQ(npc->mapName(String("move"), std::make_shared<Sprite3d::Options>(), anim).utf8(), "move");
    // The spider rules hold for the future's spider in the future.
    g.state->currentTime = 2;
    EXPECT_EQ(make(EntityKind::mob(String("ZSpider")))->mapName(String("fall"), o, anim).utf8(), "string");
}

// Own file, own emote, then the shared folders ("Default_female" first for women), the shared
// animation keeping cape, dress and hair bones at rest outside the hero; misses are not cached.
TEST_F(Sprite3dTest, AnimationSearchOrderAndRetargeting) {
    start();
    auto npcs = Data::npc->get_byId();
    auto female = rt::create<rt::Anon>();
    female->set(String("isFemale"), rt::Value(true));
    npcs->set(String("Apprentice"), rt::Value(female));
    auto npc = make(EntityKind::npc(String("Apprentice")));
    auto hero = make(EntityKind::hero());
    auto load = [](Sprite3d& s, const char* n) { return Sprite3d::loadAnimation(s.kind, s.modelPath, String(n)); };
    // Own file first.
    auto stand = load(*hero, "stand");
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->frameCount, 30);
    EXPECT_EQ(Sprite3d::animations.count(String("futur/chars/Hero/Model.FBX#stand")), 1u);
    // The emote.
    ASSERT_TRUE(load(*hero, "cheer"));
    // The female folder before "Default": its talk has its own name inside.
    auto talk = load(*npc, "talk");
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->name.utf8(), "talk");
    bool cape = false;
    for (auto& o : talk->objects)
        if (o->objectName == "Xtra_cape") {
            cape = true;
            auto* lo = dynamic_cast<h3d::anim::LinearObject*>(o.get());
            ASSERT_TRUE(lo && lo->frames);
            // One key: the bone's rest pose, scaled as the model has it.
            EXPECT_EQ(lo->frames->size(), 1u);
            EXPECT_NEAR((*lo->frames)[0].tx, -0.45, 1e-6);  // behind the back (the figure faces +x)
            EXPECT_TRUE(lo->hasScale);
        }
    EXPECT_TRUE(cape);
    // A man gets the shared "Default" one; the hero gets it unchanged (the file's cape track).
    npcs->set(String("Apprentice"), rt::Value());
    Sprite3d::animations.clear();
    auto heroTalk = load(*hero, "talk");
    ASSERT_TRUE(heroTalk);
    for (auto& o : heroTalk->objects)
        if (o->objectName == "Xtra_cape") { EXPECT_GT(dynamic_cast<h3d::anim::LinearObject&>(*o).frames->size(), 1u); }
    // Own before shared: a file of the character's own hides the shared one.
    files->files["futur/chars/Apprentice/Anim_walk.FBX"] = files->files.at("futur/chars/Hero/Anim_run.FBX");
    EXPECT_EQ(load(*npc, "walk")->frameCount, 20);
    // A miss: nothing cached, asked again next time.
    size_t cached = Sprite3d::animations.size();
    EXPECT_FALSE(load(*npc, "fly"));
    EXPECT_EQ(Sprite3d::animations.size(), cached);
    int gets = files->gets;
    EXPECT_FALSE(load(*npc, "fly"));
    EXPECT_GT(files->gets, gets);
    // hasAnim loads without the mapping.
    EXPECT_TRUE(hero->hasAnim(String("run_sword")));
    EXPECT_FALSE(hero->hasAnim(String("move")));
    // The variant suffix: a character's second model plays "stand" as "stand02".
    npc->setModelId(1);
    npc->play(String("stand"));
    EXPECT_EQ(npc->get_currentAnim().utf8(), "stand02");
}

// Events: the text's name and arguments, the camera, the ambience, the sound, unknown names.
TEST_F(Sprite3dTest, ModelEvents) {
    Game& g = start();
    Traces traces;
    auto hero = make(EntityKind::hero());
    auto* s3d = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(s3d);
    hero->onEvent(String("camera(Cam)"));
    ASSERT_TRUE(s3d->camera->follow);
    EXPECT_EQ(s3d->camera->follow->pos->name.utf8(), "Cam");
    EXPECT_EQ(s3d->camera->follow->target->name.utf8(), "Cam.Target");
    EXPECT_NEAR(s3d->camera->fovY, 40, 1e-6);
    EXPECT_THROW(hero->onEvent(String("camera(Nope)")), rt::Error);
    hero->onEvent(String("env(dark,2.5)"));
    EXPECT_EQ(g.env->targetName.utf8(), "dark");
    EXPECT_DOUBLE_EQ(g.env->duration, 2.5);
    hero->onEvent(String("env(Outdoors)"));  // no time: at once
    EXPECT_EQ(g.env->targetName.utf8(), "Outdoors");
    EXPECT_EQ(g.env->duration, 0);
    traces.lines.clear();
    hero->onEvent(String("sfx(step)"));
    hero->onEvent(String("fsx(step)"));
    EXPECT_TRUE(traces.lines.empty()) << traces.lines[0];
    hero->onEvent(String("sfx(none)"));
    EXPECT_TRUE(traces.has("sfxBank/rtc/Model_none.ogg")) << (traces.lines.empty() ? "" : traces.lines[0]);
    hero->onEvent(String("dance(1)"));
    EXPECT_TRUE(traces.has("Unknown Event 'dance(1)'"));
    hero->onEvent(String("(x)"));
    EXPECT_TRUE(traces.has("Unknown Event '(x)'"));
    // The emote carries the three events, reached as it plays.
    traces.lines.clear();
    hero->play(String("cheer"));
    frames(*hero, 40);
    EXPECT_TRUE(traces.lines.empty()) << traces.lines[0];
    // Following another model, and one of its bones.
    auto other = make(EntityKind::hero());
    hero->follow(other.get(), String("Bone_weapon_hand01"));
    EXPECT_EQ(hero->obj->follow->name.utf8(), "Bone_weapon_hand01");
    EXPECT_THROW(hero->follow(other.get(), String("Tail")), rt::Error);
    EXPECT_FALSE(hero->obj->follow);
    hero->follow(nullptr);
    EXPECT_FALSE(hero->obj->follow);
    // Faces: the textures swap; a missing one ends quietly, eyes included.
    auto npc = make(EntityKind::npc(String("Apprentice")));
    npc->expr(String("smile"), String("blink"), String());
    EXPECT_EQ(npc->eyes.utf8(), "blink");
    EXPECT_NE(npc->obj->getMaterialByName(String("mouth"))->get_texture()->name.utf8().find("mouth_smile"), std::string::npos);
    npc->expr(String("frown"), String("neutral"), String());
    EXPECT_EQ(npc->eyes.utf8(), "blink");
}

// On a stepped clock: the sword's run, a "_loop" companion, a blend keeping its frame, the label.
TEST_F(Sprite3dTest, AnimationsOnASteppedClock) {
    start(true);
    auto hero = make(EntityKind::hero());
    hero->play(String("stand"));
    EXPECT_EQ(hero->get_currentAnim().utf8(), "stand");
    // With a sword, "run" plays "run_sword"; the smooth transition hands over to it.
    hero->play(String("run"));
    EXPECT_EQ(hero->get_currentAnim().utf8(), "run_sword");
    EXPECT_TRUE(hero->obj->currentAnimation.cast<h3d::anim::SmoothTarget>());
    frames(*hero, 10);
    EXPECT_EQ(hero->obj->currentAnimation->name.utf8(), "run_sword");
    // Without the weapon in hand, the plain run.
    hero->enableWeapon = false;
    hero->play(String("run"));
    EXPECT_EQ(hero->get_currentAnim().utf8(), "run");

    // A chest opens once, then loops the open pose; the caller hears of the end once.
    auto chest = make(EntityKind::active(String("Chest")));
    int ends = 0;
    Sprite::PlayOptions once;
    once.loop = false;
    once.onEnd = [&ends] { ends++; };
    chest->play(String("active"), once);
    EXPECT_EQ(chest->get_currentAnim().utf8(), "open");
    frames(*chest, 20);
    EXPECT_EQ(ends, 0);
    frames(*chest, 20);
    EXPECT_EQ(chest->get_currentAnim().utf8(), "open_loop");
    EXPECT_EQ(ends, 1);
    frames(*chest, 90);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(chest->obj->currentAnimation->loop);

    // A blend: the top bone plays "walk" over the run, and keeps its frame when run plays again.
    Sprite::PlayOptions unsmoothed;
    unsmoothed.smooth = false;
    hero->play(String("stand"), unsmoothed);
    hero->setBlend(String("walk"), {String("Top")});
    auto blend = hero->obj->currentAnimation.cast<h3d::anim::SimpleBlend>();
    ASSERT_TRUE(blend);
    EXPECT_EQ(hero->get_currentAnim().utf8(), "stand");
    frames(*hero, 12);
    double f = blend->anim2->frame;
    EXPECT_GT(f, 0);
    hero->play(String("run"));
    auto again = hero->obj->currentAnimation.cast<h3d::anim::SimpleBlend>();
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), blend.get());
    EXPECT_EQ(again->anim1->name.utf8(), "run");
    EXPECT_DOUBLE_EQ(again->anim2->frame, f);
    hero->removeBlend();
    EXPECT_EQ(hero->obj->currentAnimation->name.utf8(), "run");
    EXPECT_FALSE(hero->curBlend);

    // A missing animation: the label names it, goes after 2 s and reports the end once.
    int labelEnds = 0;
    Sprite::PlayOptions o;
    o.onEnd = [&labelEnds] { labelEnds++; };
    hero->play(String("fly"), o);
    EXPECT_EQ(hero->get_currentAnim().utf8(), "fly");
    ASSERT_TRUE(hero->animText);
    EXPECT_EQ(hero->animText->text.utf8(), "fly");
    EXPECT_TRUE(hero->animText->parent);
    frames(*hero, 110);
    EXPECT_TRUE(hero->animText->parent);
    EXPECT_EQ(labelEnds, 0);
    frames(*hero, 20);
    EXPECT_FALSE(hero->animText->parent);
    EXPECT_EQ(labelEnds, 1);
    frames(*hero, 60);
    EXPECT_EQ(labelEnds, 1);
    // A label whose sprite goes before the 2 s are out goes with it at the next update: nothing
    // of it waits out the rest (a level left with a label showing kept it into the next).
    auto labelGoes = [&] {
        {
            auto gone = make(EntityKind::hero());
            gone->play(String("fly"));
            ASSERT_TRUE(gone->animText);
            frames(*hero, 10);
            gone->remove();
        }
        frames(*hero, 2);
    };
    labelGoes();  // the model's caches fill
    long alive = rt::Object::liveObjects();
    labelGoes();
    EXPECT_EQ(rt::Object::liveObjects(), alive);
    // "move" and a slot show no label.
    auto slot = make(EntityKind::plain(EntityKind::ESlot));
    slot->play(String("fly"));
    EXPECT_FALSE(slot->animText);
}

// Mended: a missing sword is traced and skipped, the sprite whole.
TEST_F(Sprite3dTest, AMissingSwordIsSkipped) {
    start(true);
    files->files.erase("futur/chars/Hero/Sword.FBX");
    Traces traces;
    Ref<Sprite3d> hero;
    ASSERT_NO_THROW(hero = make(EntityKind::hero()));
    EXPECT_TRUE(traces.has("Sword.FBX"));
    EXPECT_FALSE(hero->weapon);
    EXPECT_EQ(str(hero->modelPath), "futur/chars/Hero/Model.FBX");
    EXPECT_EQ(hero->get_color()->x, 1);  // the model, not the red box
    files->files["futur/chars/Hero/Sword.FBX"] = (*content).at("futur/chars/Hero/Sword.FBX");
    auto armed = make(EntityKind::hero());
    ASSERT_TRUE(armed->weapon);
    ASSERT_TRUE(armed->weapon->follow);
    EXPECT_EQ(armed->weapon->follow->name.utf8(), "Bone_weapon_hand01");
    armed->set_enableWeapon(false);
    EXPECT_EQ(armed->weapon->follow->name.utf8(), "Bip001_Weapon_Back01");
}

// Mended: replaying the looping animation keeps the global speed and the freeze, so a frozen
// entity that plays each frame stays frozen.
TEST_F(Sprite3dTest, ReplayingTheLoopKeepsSpeedAndFreeze) {
    start();
    auto hero = make(EntityKind::hero());
    hero->play(String("stand"));
    hero->set_globalSpeed(2);
    hero->set_freezeFactor(0.5);
    auto* a = hero->obj->currentAnimation.get();
    if (auto* st = dynamic_cast<h3d::anim::SmoothTarget*>(a)) a = st->target.get();
    hero->play(String("stand"));
    EXPECT_DOUBLE_EQ(a->speed, 1.0);  // 1 x 2 x 0.5
    EXPECT_DOUBLE_EQ(hero->get_currentSpeed(), 1.0);
    hero->set_freezeFactor(0);
    for (int i = 0; i < 3; i++) hero->play(String("stand"));
    EXPECT_EQ(a->speed, 0);
    double before = a->frame;
    frames(*hero, 10);
    EXPECT_EQ(a->frame, before);
    hero->set_freezeFactor(1);
    EXPECT_DOUBLE_EQ(a->speed, 2.0);
}

// Mended: reading a "[" texture again does not free the one other clones draw with.
TEST_F(Sprite3dTest, ReloadingABracketTextureKeepsTheOthers) {
    start();
    auto first = make(EntityKind::hero());
    auto cape = first->obj->getMaterialByName(String("Cape"));
    ASSERT_TRUE(cape && cape->get_texture());
    auto tex = cape->get_texture();
    EXPECT_NE(tex->name.utf8().find("[ALPHA]"), std::string::npos);
    // Its alpha blend stays (an "[ALPHA]" texture is no cut-out).
    EXPECT_EQ(cape->blendMode, h2d::BlendMode::Alpha);
    EXPECT_FALSE(cape->textureShader && cape->textureShader->killAlpha);
    // Another model of the folder reads the same texture again.
    Sprite3d::meshCache.clear();
    auto second = make(EntityKind::hero());
    EXPECT_FALSE(tex->isDisposed());
    EXPECT_EQ(first->obj->getMaterialByName(String("Cape"))->get_texture().get(), tex.get());
}

// The slots that are not about animation: alpha presets applied on a change only, the shared
// colour, the additive colour, outlines, removal, orientation.
TEST_F(Sprite3dTest, DrawingSlots) {
    Game& g = start();
    auto hero = make(EntityKind::hero());
    std::vector<Ref<h3d::mat::Material>> mats;
    hero->obj->getMaterials(mats);
    ASSERT_GE(mats.size(), 3u);
    for (auto& m : mats)
        if (m->name != "Cape") { EXPECT_EQ(m->mshader->color.get(), hero->get_color().get()) << m->name.utf8(); }
    EXPECT_EQ(hero->blendMode, BM::Alpha);  // stored before the model existed
    hero->set_alpha(0.5);
    EXPECT_EQ(hero->blendMode, BM::Alpha);  // unchanged: no new preset
    hero->set_alpha(1);
    EXPECT_EQ(hero->blendMode, BM::None);
    hero->set_alpha(0.5);
    EXPECT_EQ(hero->blendMode, BM::Alpha);
    EXPECT_TRUE(mats[0]->getPass(String("alphaLum")));
    EXPECT_EQ(hero->get_alpha(), 0.5);
    // Additive colour on every mesh, and off again.
    hero->set_colorAdd(rt::create<h3d::Vector>(0.2, 0, 0));
    EXPECT_NEAR(hero->get_colorAdd()->x, 0.2, 1e-9);
    hero->set_colorAdd(nullptr);
    EXPECT_FALSE(hero->get_colorAdd());
    // Outlines: two calls, two passes; clearing takes one.
    EXPECT_FALSE(hero->get_outlineColor());
    hero->set_outlineColor(int32_t(0xFF00FF00u));
    hero->set_outlineColor(int32_t(0x80FF0000u));
    auto count = [&] {
        int n = 0;
        for (auto* p = mats[0]->mainPass(); p; p = p->nextPass.get()) n += p->name == "outline";
        return n;
    };
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(uint32_t(*hero->get_outlineColor()), 0xFF00FF00u);
    hero->clearOutline();
    EXPECT_EQ(count(), 1);
    // Position, height, orientation about the vertical axis, side view in platform levels.
    hero->set_x(3);
    hero->set_z(2);
    EXPECT_EQ(hero->obj->x, 3);
    EXPECT_EQ(hero->get_z(), 2);
    EXPECT_FALSE(hero->get_isLevelOver());
    hero->set_z(-2);
    EXPECT_TRUE(hero->get_isLevelOver());
    hero->set_rotation(1);
    EXPECT_NEAR(hero->obj->qRot->z, std::sin(0.5), 1e-9);
    g.mode = 1;
    hero->set_rotation(1);
    EXPECT_NEAR(hero->obj->qRot->x, std::sin(std::numbers::pi / 4) * std::cos(0.5), 1e-6);
    g.mode = 0;
    // Removal and back.
    auto root = rt::create<h3d::scene::Object>();
    root->addChild(hero->obj);
    EXPECT_FALSE(hero->isRemoved());
    hero->remove();
    EXPECT_TRUE(hero->isRemoved());
    EXPECT_FALSE(hero->get_visible());
}

// What loading made goes again once the sprites are gone and the caches are cleaned, the hero's
// entries apart.
TEST_F(Sprite3dTest, LiveObjectsBackAfterCleanup) {
    start(true);
    // Sprites of a character, a monster and a chest, playing, then gone.
    auto round = [&] {
        std::vector<Ref<Sprite3d>> sprites;
        const std::pair<EntityKind, const char*> plays[] = {{EntityKind::npc(String("Apprentice")), "talk"},
                                                             {EntityKind::mob(String("ZSpider")), "stand"},
                                                             {EntityKind::active(String("Chest")), "active"}};
        for (auto& [k, name] : plays) {
            auto s = make(k);
            s->play(String(name));
            step(*s->obj, 0.2);
            sprites.push_back(s);
        }
        for (auto& s : sprites) s->remove();
        sprites.clear();
        Sprite3d::cleanup();
    };
    // The first round leaves what stays for the program: shader records, the loader's resources
    // and the texture objects (kept cached, their GPU storage freed).
    round();
    long live = rt::Object::liveObjects();
    round();
    EXPECT_EQ(rt::Object::liveObjects(), live);
    // The hero's model and animations stay cached; a hero made now reads no file.
    auto hero = make(EntityKind::hero());
    hero->play(String("run"));
    hero->remove();
    hero = nullptr;
    Sprite3d::cleanup();
    EXPECT_EQ(Sprite3d::meshCache.count(String("futur/chars/Hero/Model.FBX")), 1u);
    EXPECT_EQ(Sprite3d::animations.count(String("futur/chars/Hero/Model.FBX#run_sword")), 1u);
    int gets = files->gets;
    make(EntityKind::hero());
    EXPECT_EQ(files->gets, gets);
    // The out-of-memory hook forgets the animations only.
    hxd::impl::Tmp::outOfMemory();
    EXPECT_TRUE(Sprite3d::animations.empty());
    EXPECT_FALSE(Sprite3d::meshCache.empty());
}

}  // namespace sprite3d_test
