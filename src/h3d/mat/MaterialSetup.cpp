/*
 * Registers the material setup for reflection and creates the "Default" one at start-up.
 * Constructing a setup also gives it a database object that holds the materials file's name.
 */
#include "h3d/mat/MaterialSetup.h"

#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/shader/AmbientLight.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

QV_REFLECT(h3d::mat::MaterialDatabase, "h3d.mat.MaterialDatabase") {
    b.constructor<rt::String>();
    b.field("file", &h3d::mat::MaterialDatabase::file);
}

QV_REFLECT(h3d::mat::MaterialSetup, "h3d.mat.MaterialSetup") {
    using S = h3d::mat::MaterialSetup;
    b.constructor<rt::String>();
    b.field("name", &S::name);
    b.field("database", &S::database);
    b.staticField("current", &S::current);
    b.method("createLightSystem", &S::createLightSystem);
}

QV_STATIC_INIT("h3d.mat.MaterialSetup") {
    h3d::mat::MaterialSetup::current = rt::create<h3d::mat::MaterialSetup>(rt::String("Default"));
}

namespace h3d::mat {

void MaterialSetup::construct(rt::String n) {
    // Each setup gets its own database object, though all of them name the same file.
    database = rt::create<MaterialDatabase>(rt::String("materials.json"));
    name = std::move(n);
}

// Makes a new light system on each call, so callers do not share one through the setup.
rt::Ref<scene::LightSystem> MaterialSetup::createLightSystem() { return rt::create<scene::LightSystem>(); }

}  // namespace h3d::mat
