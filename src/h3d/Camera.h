// The eye of a 3D scene: position, target and up vector (Z up, left-handed unless rightHanded), a
// perspective or orthographic projection, and the matrices built from them. Change the fields,
// then call update.
#pragma once

#include <vector>

#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "rt/ClassDecl.h"

namespace h3d {

namespace scene {
class Object;
}

// Two scene objects whose world positions drive the eye and the target.
class CameraFollow : public rt::Object {
    QV_CLASS(CameraFollow, rt::Object)
public:
    rt::Ref<scene::Object> pos;
    rt::Ref<scene::Object> target;
    void construct(rt::Ref<scene::Object> p = nullptr, rt::Ref<scene::Object> t = nullptr);
};

class Camera : public rt::Object {
    QV_CLASS(Camera, rt::Object)
public:
    double zoom = 0;
    double screenRatio = 0;
    double fovY = 0;  // degrees
    double zNear = 0;
    double zFar = 0;
    rt::Ref<col::Bounds> orthoBounds;  // when set, an orthographic projection over this box
    bool rightHanded = false;
    rt::Ref<Matrix> mproj;  // projection
    rt::Ref<Matrix> mcam;   // view
    rt::Ref<Matrix> m;      // mcam × mproj
    rt::Ref<Vector> pos;
    rt::Ref<Vector> up;
    rt::Ref<Vector> target;
    double viewX = 0, viewY = 0;  // clip-space offset of the image
    rt::Ref<CameraFollow> follow;
    rt::Ref<Matrix> minv;   // cached inverse of m
    rt::Ref<Matrix> miview; // a holder's cached inverse view; update marks it stale (_44 = 0)
    bool needInv = false;

    void construct(double fovY = 25, double zoom = 1, double screenRatio = 1.333333, double zNear = 0.02,
                   double zFar = 4000, bool rightHanded = false);

    void update();
    // The inverse of m, made once and recomputed only after an update.
    const rt::Ref<Matrix>& getInverseViewProj();
    // The world point at clip (sx, sy) in -1..1 and depth sz in 0..1.
    rt::Ref<Vector> unproject(double sx, double sy, double sz);
    // Near corners (-1, 1), (1, 1), (1, -1), (-1, -1), then the far ones.
    std::vector<rt::Ref<Vector>> getFrustumCorners();
    rt::Ref<Camera> clone() const;
    void makeCameraMatrix(Matrix& out) const;
    void makeFrustumMatrix(Matrix& out) const;

private:
    void followObjects();
};

}  // namespace h3d
