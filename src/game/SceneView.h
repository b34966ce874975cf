// The ordered list of scenes the game draws each frame, the 3D scene first; later passes draw over
// earlier ones.
#pragma once

#include <vector>

#include "hxd/EngineApi.h"
#include "rt/ClassDecl.h"

class SceneView : public rt::Object {
    QV_CLASS(SceneView, rt::Object)
public:
    hxd::IRef<hxd::AppScene> s3d;
    std::vector<hxd::IRef<hxd::AppScene>> passes;

    // Starts the list with the 3D scene when there is one.
    void construct(hxd::IRef<hxd::AppScene> s3d = nullptr);
    void addPass(hxd::IRef<hxd::AppScene> pass);
    // Removes the first occurrence.
    void removePass(const hxd::IRef<hxd::AppScene>& pass);
    void render(hxd::EngineApi& engine);
};
