/*
 * Turns the eye, target, up vector and lens fields into a view matrix, a projection and their
 * product, and goes from clip space back to world space through the inverse. Field edits take
 * effect in update, which rebuilds the three matrices and marks the inverse as out of date; the
 * next unproject or corner query recomputes it. Points are row vectors, so translation sits in the
 * fourth row and the view comes before the projection in the product.
 */
#include "h3d/Camera.h"

#include <cmath>
#include <numbers>

#include "h3d/scene/Object.h"
#include "rt/Reflect.h"

namespace h3d {

void CameraFollow::construct(rt::Ref<scene::Object> p, rt::Ref<scene::Object> t) {
    pos = std::move(p);
    target = std::move(t);
}

void Camera::construct(double fovY_, double zoom_, double screenRatio_, double zNear_, double zFar_,
                       bool rightHanded_) {
    fovY = fovY_, zoom = zoom_, screenRatio = screenRatio_, zNear = zNear_, zFar = zFar_;
    rightHanded = rightHanded_;
    viewX = viewY = 0;
    pos = rt::create<Vector>(2, 3, 4);
    up = rt::create<Vector>(0, 0, 1);
    target = rt::create<Vector>(0, 0, 0);
    m = rt::create<Matrix>();
    mcam = rt::create<Matrix>();
    mproj = rt::create<Matrix>();
    update();
}

// Eye and target from the followed objects, and the field of view from the first animation up
// the eye object's parents that has a value for it.
void Camera::followObjects() {
    // The local origin, with w at 1 so that translation applies, is transformed in place into each
    // object's world position.
    pos->set(0, 0, 0, 1);
    target->set(0, 0, 0, 1);
    follow->pos->localToGlobal(pos);
    follow->target->localToGlobal(target);
    const rt::String& name = follow->pos->name;
    // An unnamed eye has no key for the lookup, so fovY keeps its value. The parents' animations
    // are searched under this same name, not their own.
    if (name.isNull()) return;
    static const rt::String kFov("FOVY");
    for (scene::Object* o = follow->pos.get(); o; o = o->parent) {
        if (!o->currentAnimation) continue;
        rt::Value v = o->currentAnimation->getPropValue(name, kFov);
        if (!v.isNull()) {
            fovY = rt::fromValue<double>(v);
            break;
        }
    }
}

void Camera::update() {
    // Must come first: the view matrix reads the eye and target set here, and the projection reads
    // fovY.
    if (follow) followObjects();
    makeCameraMatrix(*mcam);
    makeFrustumMatrix(*mproj);
    m->multiply(*mcam, *mproj);
    needInv = true;
    // The inverse of a view matrix built here has _44 = 1, so 0 cannot be mistaken for a current
    // one.
    if (miview) miview->_44 = 0;
}

const rt::Ref<Matrix>& Camera::getInverseViewProj() {
    if (!minv) {
        minv = rt::create<Matrix>();
        needInv = true;
    }
    if (needInv) {
        minv->initInverse(*m);
        needInv = false;
    }
    return minv;
}

rt::Ref<Vector> Camera::unproject(double sx, double sy, double sz) {
    const Matrix& i = *getInverseViewProj();
    double px = sx * i._11 + sy * i._21 + sz * i._31 + i._41;
    double py = sx * i._12 + sy * i._22 + sz * i._32 + i._42;
    double pz = sx * i._13 + sy * i._23 + sz * i._33 + i._43;
    double pw = sx * i._14 + sy * i._24 + sz * i._34 + i._44;
    // Dividing by pw undoes the perspective. For the default camera, (0, 0, 0) gives the point
    // 0.02 in front of the eye, on the near plane.
    return rt::create<Vector>(px / pw, py / pw, pz / pw, 1);
}

std::vector<rt::Ref<Vector>> Camera::getFrustumCorners() {
    static constexpr double kCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    std::vector<rt::Ref<Vector>> out;
    out.reserve(8);
    for (double depth : {0.0, 1.0})
        for (auto& c : kCorners) out.push_back(unproject(c[0], c[1], depth));
    return out;
}

rt::Ref<Camera> Camera::clone() const {
    auto c = rt::create<Camera>(fovY, zoom, screenRatio, zNear, zFar, rightHanded);
    c->pos->load(*pos);
    c->up->load(*up);
    c->target->load(*target);
    // The constructor built its matrices for the default eye, so they are rebuilt from the copied
    // vectors.
    c->update();
    return c;
}

void Camera::makeCameraMatrix(Matrix& out) const {
    Vector az, ax, ay;
    if (rightHanded)
        az.set(pos->x - target->x, pos->y - target->y, pos->z - target->z);
    else
        az.set(target->x - pos->x, target->y - pos->y, target->z - pos->z);
    az.normalize();
    ax.cross(*up, az);
    ax.normalize();
    // The cross product is zero here, so az with its components rotated stands in. Looking
    // straight down in the left-handed case, az is (0, 0, -1) and ax becomes (0, -1, 0).
    if (ax.length() == 0) ax.set(az.y, az.z, az.x);  // up parallel to the view direction
    ay.cross(az, ax);
    out._11 = ax.x, out._12 = ay.x, out._13 = az.x, out._14 = 0;
    out._21 = ax.y, out._22 = ay.y, out._23 = az.y, out._24 = 0;
    out._31 = ax.z, out._32 = ay.z, out._33 = az.z, out._34 = 0;
    out._41 = -ax.dot3(*pos), out._42 = -ay.dot3(*pos), out._43 = -az.dot3(*pos), out._44 = 1;
}

void Camera::makeFrustumMatrix(Matrix& out) const {
    out.zero();
    if (!orthoBounds) {
        double h = std::tan(std::numbers::pi / 180 * fovY * 0.5);
        double halfX = std::atan(h * screenRatio);
        out._11 = zoom / std::tan(halfX);
        out._22 = out._11 * screenRatio;
        // Depth runs from 0 at zNear to 1 at zFar after the divide by w, which _34 makes equal to
        // view z. With planes at 1 and 5, _33 is 1.25 and _43 is -1.25, so z = 5 gives 5 / 5 = 1.
        out._33 = zFar / (zFar - zNear);
        out._34 = 1;
        out._43 = -zNear * zFar / (zFar - zNear);
        out._44 = 0;
    } else {
        const col::Bounds& b = *orthoBounds;
        // Maps the box to -1..1 in x and y and to 0..1 in z. For x from 0 to 10, _11 is 0.2 and
        // _41 is -1, so x = 10 lands on 1.
        out._11 = 2 / (b.xMax - b.xMin);
        out._22 = 2 / (b.yMax - b.yMin);
        out._33 = 1 / (b.zMax - b.zMin);
        out._41 = -(b.xMax + b.xMin) / (b.xMax - b.xMin);
        out._42 = -(b.yMax + b.yMin) / (b.yMax - b.yMin);
        out._43 = -b.zMin / (b.zMax - b.zMin);
        out._44 = 1;
        out._34 = 0;
    }
    out.translate(viewX, viewY, 0);
    if (rightHanded) {
        // In a right-handed perspective view, points in front of the eye have negative z; flipping
        // both terms keeps their w positive and their depth in 0..1.
        out._33 = -out._33;
        out._34 = -out._34;
    }
}

}  // namespace h3d

QV_REFLECT(h3d::CameraFollow, "h3d.CameraFollow") {
    using F = h3d::CameraFollow;
    b.constructor<rt::Ref<h3d::scene::Object>, rt::Ref<h3d::scene::Object>>();
    b.field("pos", &F::pos);
    b.field("target", &F::target);
}

QV_REFLECT(h3d::Camera, "h3d.Camera") {
    using C = h3d::Camera;
    b.constructor<double, double, double, double, double, bool>();
    b.field("zoom", &C::zoom);
    b.field("screenRatio", &C::screenRatio);
    b.field("fovY", &C::fovY);
    b.field("zNear", &C::zNear);
    b.field("zFar", &C::zFar);
    b.field("orthoBounds", &C::orthoBounds);
    b.field("rightHanded", &C::rightHanded);
    b.field("mproj", &C::mproj);
    b.field("mcam", &C::mcam);
    b.field("m", &C::m);
    b.field("pos", &C::pos);
    b.field("up", &C::up);
    b.field("target", &C::target);
    b.field("viewX", &C::viewX);
    b.field("viewY", &C::viewY);
    b.field("follow", &C::follow);
    b.field("minv", &C::minv);
    b.field("miview", &C::miview);
    b.field("needInv", &C::needInv);
    b.method("update", &C::update);
    b.method("unproject", &C::unproject);
}
