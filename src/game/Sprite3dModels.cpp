// The 3D model sprite's model table: which model folder under "futur/" stands for an entity kind.
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Resource.h"
#include "map/Level.h"

namespace sprite3d_models {
namespace {

using rt::String;

// A null-free pair of literals; the model is a folder relative to "futur/".
struct Row {
    const char* name;
    const char* model;
};

// A linear search where the first match wins. Null means no row, and modelPathOf then derives the
// folder from the name.
const char* find(const Row* rows, size_t n, const String& name) {
    for (size_t i = 0; i < n; i++)
        if (name == rows[i].name) return rows[i].model;
    return nullptr;
}

// Exceptions to the rule that drops the first letter: "ZSpider" becomes "monsters/Spider" without
// a row, while "PSpider2" would become "monsters/Spider2" and so needs one.
const Row MOBS[] = {
    {"ZBush", "objects/bush01"}, {"ZDarkZido", "chars/Hero"}, {"ZDarkZidoContainer", "chars/Hero"},
    {"ZGlitchPot", "objects/glitchPot"}, {"ZPot", "objects/pot"}, {"PBat2", "monsters/Bat"},
    {"PBigRock", "objects/pfrock02"}, {"ZBigRock", "objects/pfrock02"}, {"PBlueShell", "monsters/Blueshell01"},
    {"PRock", "objects/pfrock01"}, {"PSpider2", "monsters/Spider"}, {"PSpore", "monsters/SpikeBall"},
    {"SFProphet", "chars/ProphetSf"}, {"SZozodevovBoss", "monsters/Zozodevov"}, {"SMushBlue", "monsters/Mush"},
    {"SMushRed", "monsters/Mush"}, {"SVedidBoss", "monsters/Vedid"}, {"SPumpkin", "monsters/FlyingPumpkin"},
    {"SPumpkinBoss", "monsters/FlyingPumpkin"}, {"ZBot", "monsters/Spiderbot01"}, {"ZBot2", "monsters/Spiderbot02"},
    {"ZChicken2", "monsters/Chicken"}, {"ZCrystal", "objects/pillarCristal"}, {"ZHybrid", "chars/Hybrid"},
    {"ZMushroom2", "monsters/Mushroom"}, {"ZDarkSlime", "monsters/Slime"}, {"ZSlime2", "monsters/Slime"},
    {"ZTinySlime", "monsters/Slime"}, {"ZSquirrel2", "monsters/Squirrel"},
};

// Searched before the rule that lowers the first letter: without its row, "Chest" would give
// "objects/chest" instead of "objects/chest01".
const Row ACTIVES[] = {
    {"BlockingBush", "fx/blockingbush"}, {"Boat", "objects/heroBoat"}, {"CapitalDoor", "objects/door01"},
    {"CapitalDoor2", "objects/door02"}, {"CapitalDoor3", "objects/door03"}, {"CapitalDoor4", "objects/door04"},
    {"Chest", "objects/chest01"}, {"FalseChest", "objects/chest01"}, {"Freezable", "objects/freeze"},
    {"GhostRock01", "objects/pfghost01"}, {"GhostRock02", "objects/pfghost02"}, {"GhostRock03", "objects/pfghost03"},
    {"MushBump", "objects/mushBump"}, {"MushBumpFly", "objects/mushBumpFly"}, {"NaturalDoor", "objects/bramble"},
};

// Null means that the projectile has no model, which modelPathOf passes on as a null string.
const char* projectileModel(ent::ProjectileKind::Tag t) {
    using P = ent::ProjectileKind;
    switch (t) {
    case P::PNut: return "fx/squirrelattack";
    // The cave spider's web had no model: the box marking a missing one was drawn where it flew.
    case P::PSpiderWeb: return "fx/spiderweb";
    // Not the model of the monster of the same name, which MOBS sends to "monsters/SpikeBall".
    case P::PSpore: return "fx/spore01";
    case P::PSpore2:
    case P::PJabbaBall: return "monsters/SpikeBall";
    case P::PSwordLimit:
    case P::PWDeza: return "fx/finasp01";
    case P::PJabbaBreathe: return "fx/jababreath";
    case P::PSlashHero: return "fx/slash01";
    case P::PRarizaBolt: return "fx/rarizasp01";
    case P::PBullet: return "fx/bullet";
    case P::PHadoken0: return "fx/sfhadoken01";
    case P::PHadoken: return "fx/sfhadoken02";
    default: return nullptr;
    }
}

// Only the sword trail depends on side; it is true in mode 1 or with forcePlatform, the same
// condition that gives the hero's attack its "_platformer" suffix.
const char* fxModel(ent::FxKind f, bool side) {
    using F = ent::FxKind;
    switch (f) {
    case F::FxImpact: return "fx/impact01";
    case F::FxSwordTrail: return side ? "fx/heroattackpf01" : "fx/heroattack01";
    case F::FxDeath: return "fx/death01";
    case F::FxBushCut: return "fx/bushcut";
    case F::FxVadidPower: return "fx/menossp01";
    case F::FxPotBreak: return "fx/pot";
    case F::FxHit: return "fx/sfimpact01";
    case F::FxBlock: return "fx/sfblock01";
    case F::FxTatsu: return "fx/sftatsu01";
    case F::FxShoryuken: return "fx/sfshoryuken01";
    case F::FxHeroPower: return "fx/sfultrahero01";
    case F::FxKickDown: return "fx/sfherokick02";
    case F::FxDashFront: return "fx/sfdashfront";
    case F::FxDashBack: return "fx/sfdashback";
    case F::FxPsycho: return "fx/sfpsycho01";
    case F::FxFreezePlatform: return "objects/freezePlatform";
    default: return nullptr;
    }
}

// Without a loader nothing exists, and npcModel then ends at its common model.
bool exists(const String& path) {
    auto l = hxd::Res::get_loader();
    return l && l->exists(path);
}

// Fixed cases first, then the NPC's own folder, then the shared one in lower case: "Bob" tries
// "chars/Bob", "chars/NPC/bob", and ends at "chars/NPC/npcmen01". The prefix "futur/" is used for
// the test but is not part of the result.
String npcModel(const String& name, double* ray) {
    if (name == "Armor") return String("monsters/StoneSentinel");
    if (name == "BigThing" || name == "TipsTree") {
        // The caller's value is written for these two names only and otherwise keeps what it held;
        // a null pointer skips it.
        if (ray) *ray = 50.0;
        return String(name == "BigThing" ? "monsters/BigThing" : "monsters/Hent");
    }
    if (name == "FireGardian") return String("chars/Fireemblem");
    String own = String("chars/") + name;
    if (exists(String("futur/") + own)) return own;
    String shared = String("chars/NPC/") + name.toLowerCase();
    if (exists(String("futur/") + shared)) return shared;
    return String("chars/NPC/npcmen01");
}

}  // namespace
}  // namespace sprite3d_models

// Gathers the game state that the choice of model depends on. Fields whose game, level or state is
// not there keep the defaults of ModelContext.
Sprite3d::ModelContext Sprite3d::modelContext() const {
    ModelContext c;
    if (!game) return c;
    c.mode = game->mode;
    c.forcePlatform = game->forcePlatform;
    if (game->level) {
        c.levelId = game->level->id();
        c.levelFlag8 = game->level->hasFlag(8);
    }
    if (game->state) c.mainHero = game->state->mainHero;
    return c;
}

// Hands over the sprite's own ray, so asking for the path of a large NPC also changes this sprite.
rt::String Sprite3d::getModelPath(const ent::EntityKind& k) { return modelPathOf(k, modelContext(), &ray); }

// Depends on its arguments and on which files exist, not on a sprite, so a path can be worked out
// for a kind without creating one. A null string means no model.
rt::String Sprite3d::modelPathOf(const ent::EntityKind& k, const ModelContext& c, double* ray) {
    using namespace sprite3d_models;
    using K = ent::EntityKind;
    auto str = [](const char* s) { return s ? String(s) : String(); };
    switch (k.tag) {
    case K::EHero:
        // The order decides: mode 3 wins over the pyramid levels, and those win over a chosen main
        // hero.
        if (c.mode == 3) return String("chars/Wings");
        if ((c.levelId == "Pyramid" || c.levelId == "RebossPyramid") && c.levelFlag8) return String("chars/HeroSf");
        // A replacement hero is looked up as an NPC, with the same fallbacks and the same effect
        // on ray.
        if (!c.mainHero.isNull()) return npcModel(c.mainHero, ray);
        return String("chars/Hero");
    case K::EMob:
        if (auto* m = find(MOBS, std::size(MOBS), k.name)) return String(m);
        // The first letter names the game style: "ZSpider" is the spider.
        return String("monsters/") + k.name.substr(1);
    case K::EProjectile: return str(projectileModel(k.projectile.tag));
    case K::EFx: return str(fxModel(k.fx, c.mode == 1 || c.forcePlatform));
    case K::ENpc: return npcModel(k.name, ray);
    case K::EActive: {
        const String& n = k.name;
        // Tested before the table and the naming rule, as this level has its own version of the
        // object.
        if (n == "Magilith" && c.levelId == "Windvalley2") return String("objects/magilithWV");
        if (n == "Particles" || n == "PuzzleLight" || n == "Sound") return String();
        if (auto* m = find(ACTIVES, std::size(ACTIVES), n)) return String(m);
        // An empty name has no first letter to lower, so the bare folder is returned.
        if (n.isNull() || n.length() == 0) return String("objects/");
        // Only the first letter changes: "PyramidTS" gives "objects/pyramidTS".
        return String("objects/") + n.substr(0, 1).toLowerCase() + n.substr(1);
    }
    case K::EDrop:
        switch (k.drop.tag) {
        // In mode 3 life and gold both look like the bullet; the other drops do not depend on the
        // mode.
        case ent::DropKind::Life: return String(c.mode == 3 ? "fx/bullet" : "fx/heart01");
        case ent::DropKind::Gold: return String(c.mode == 3 ? "fx/bullet" : "fx/coin01");
        case ent::DropKind::XP: return String("fx/energydrop01");
        case ent::DropKind::ShootUp: return String("fx/bullet");
        }
        return String();
    case K::ESprite3D: {
        // A kind made without a resource has no model.
        auto r = k.object.cast<hxd::res::Resource>();
        // The path of the resource itself, taken as it is rather than built from a name.
        return r && r->entry ? r->entry->get_path() : String();
    }
    default: return String();
    }
}
