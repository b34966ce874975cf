// The material setup of new scenes: a name and a material database, and the light system a new
// 3D scene asks it for. `current` is the setup named "Default", made at start-up.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Object.h"
#include "rt/String.h"

namespace h3d::scene {
class LightSystem;
}

namespace h3d::mat {

// The materials file a setup names ("materials.json"); nothing reads it.
class MaterialDatabase : public rt::Object {
    QV_CLASS(MaterialDatabase, rt::Object)
public:
    rt::String file;
    void construct(rt::String f) { file = std::move(f); }
};

class MaterialSetup : public rt::Object {
    QV_CLASS(MaterialSetup, rt::Object)
public:
    rt::String name;
    rt::Ref<MaterialDatabase> database;

    static inline rt::Ref<MaterialSetup> current;

    void construct(rt::String name);
    rt::Ref<scene::LightSystem> createLightSystem();
};

}  // namespace h3d::mat
