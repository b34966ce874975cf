// The camera: defaults, view and projection matrices against hand-computed values, the depth
// range, the clip-space offset, the cached inverse and unprojection, and following objects.
#include <gtest/gtest.h>

#include <cmath>

#include "geom_test_util.h"
#include "h3d/Camera.h"
#include "h3d/scene/Object.h"

namespace scene_camera_test {

using geomtest::expectMatrix;
using h3d::Camera;
using h3d::Matrix;
using h3d::Vector;

namespace {

// Clip coordinates after the division by w.
struct Clip {
    double x, y, z;
};
Clip project(const Camera& c, double x, double y, double z) {
    const Matrix& m = *c.m;
    double w = x * m._14 + y * m._24 + z * m._34 + m._44;
    return {(x * m._11 + y * m._21 + z * m._31 + m._41) / w, (x * m._12 + y * m._22 + z * m._32 + m._42) / w,
            (x * m._13 + y * m._23 + z * m._33 + m._43) / w};
}

// Eye at (0, -10, 0) looking at the origin along +Y, 90° field of view, square, depth 1..101.
rt::Ref<Camera> simpleCamera(bool rightHanded = false) {
    auto c = rt::create<Camera>(90, 1, 1, 1, 101, rightHanded);
    c->pos->set(0, -10, 0);
    c->update();
    return c;
}

}  // namespace

TEST(SceneCamera, NewCameraHasDefaultsAndMatrices) {
    auto c = rt::create<Camera>();
    EXPECT_EQ(c->fovY, 25);
    EXPECT_EQ(c->zoom, 1);
    EXPECT_EQ(c->screenRatio, 1.333333);
    EXPECT_EQ(c->zNear, 0.02);
    EXPECT_EQ(c->zFar, 4000);
    EXPECT_FALSE(c->rightHanded);
    EXPECT_EQ(c->pos->x, 2);
    EXPECT_EQ(c->pos->y, 3);
    EXPECT_EQ(c->pos->z, 4);
    EXPECT_EQ(c->up->z, 1);
    EXPECT_EQ(c->target->x, 0);
    EXPECT_EQ(c->pos->w, 1);
    // Already computed: the target lies on the view axis.
    Clip t = project(*c, 0, 0, 0);
    EXPECT_NEAR(t.x, 0, 1e-12);
    EXPECT_NEAR(t.y, 0, 1e-12);
    EXPECT_GT(t.z, 0);
    EXPECT_LT(t.z, 1);
}

TEST(SceneCamera, ViewAndProjectionByHand) {
    auto c = simpleCamera();
    // Axes: x = up × forward = (-1, 0, 0), y = forward × x = (0, 0, 1), z = forward = (0, 1, 0).
    expectMatrix(*c->mcam, {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 10, 1});
    // tan(45°) = 1 on both axes; depth 1..101 gives 101/100 and -101/100.
    expectMatrix(*c->mproj, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01, 1, 0, 0, -1.01, 0});
    expectMatrix(*c->m, {-1, 0, 0, 0, 0, 0, 1.01, 1, 0, 1, 0, 0, 0, 0, 9.09, 10});

    // Near plane to depth 0, far plane to 1; a point up and to the screen's right at 45°.
    EXPECT_NEAR(project(*c, 0, -9, 0).z, 0, 1e-12);
    EXPECT_NEAR(project(*c, 0, 91, 0).z, 1, 1e-12);
    Clip corner = project(*c, -5, -5, 5);  // view (5, 5, 5)
    EXPECT_NEAR(corner.x, 1, 1e-12);
    EXPECT_NEAR(corner.y, 1, 1e-12);

    // Right-handed: the eye looks down its -z, so the depth column turns over.
    auto r = simpleCamera(true);
    expectMatrix(*r->mcam, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1});
    EXPECT_NEAR(r->mproj->_33, -1.01, 1e-12);
    EXPECT_NEAR(r->mproj->_34, -1, 1e-12);
    EXPECT_NEAR(project(*r, 0, -9, 0).z, 0, 1e-12);
    EXPECT_NEAR(project(*r, 0, 91, 0).z, 1, 1e-12);
}

TEST(SceneCamera, UpAlongTheViewStaysFinite) {
    auto c = rt::create<Camera>();
    c->pos->set(0, 0, 10);
    c->update();
    // Forward (0, 0, -1); the fallback x axis is (az.y, az.z, az.x) = (0, -1, 0).
    EXPECT_NEAR(c->mcam->_11, 0, 1e-12);
    EXPECT_NEAR(c->mcam->_21, -1, 1e-12);
    EXPECT_NEAR(c->mcam->_31, 0, 1e-12);
    for (int i = 0; i < 16; i++) EXPECT_TRUE(std::isfinite(c->m->values()[i])) << i;
}

TEST(SceneCamera, ViewOffsetShiftsEveryDepth) {
    auto c = simpleCamera();
    double before[3], after[3];
    double depths[3] = {-9, 0, 50};
    for (int i = 0; i < 3; i++) before[i] = project(*c, -2, depths[i], 1).x;
    c->viewX = 0.5;
    c->update();
    for (int i = 0; i < 3; i++) after[i] = project(*c, -2, depths[i], 1).x;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(after[i] - before[i], 0.5, 1e-12) << depths[i];

    // Orthographic over a box: its corners go to the clip corners, the offset moves row 4.
    auto o = rt::create<Camera>();
    o->pos->set(0, -10, 0);
    o->orthoBounds = rt::create<h3d::col::Bounds>();
    o->orthoBounds->addPoint(-4, -2, 0);
    o->orthoBounds->addPoint(4, 2, 20);
    o->update();
    expectMatrix(*o->mproj, {0.25, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.05, 0, 0, 0, 0, 1});
    o->viewY = 0.25;
    o->update();
    EXPECT_NEAR(o->mproj->_42, 0.25, 1e-12);
}

TEST(SceneCamera, InverseIsCachedAndUnprojectInverts) {
    auto c = simpleCamera();
    auto& inv = c->getInverseViewProj();
    EXPECT_FALSE(c->needInv);
    // Poison the cache: a second call without update must not invert again.
    inv->_11 = 42;
    EXPECT_EQ(c->getInverseViewProj().get(), inv.get());
    EXPECT_EQ(inv->_11, 42);
    c->miview = Matrix::I();
    c->update();
    EXPECT_TRUE(c->needInv);
    EXPECT_EQ(c->miview->_44, 0);  // a holder's cached inverse view is marked stale
    EXPECT_NE(c->getInverseViewProj()->_11, 42);
    EXPECT_EQ(c->getInverseViewProj().get(), inv.get());

    auto p = c->unproject(0, 0, 0);
    EXPECT_NEAR(p->x, 0, 1e-9);
    EXPECT_NEAR(p->y, -9, 1e-9);
    EXPECT_NEAR(p->z, 0, 1e-9);
    EXPECT_EQ(p->w, 1);

    auto corners = c->getFrustumCorners();
    ASSERT_EQ(corners.size(), 8u);
    // Near corners first: (-1, 1) is screen left and up, i.e. world +x (the screen's x is -x) and +z.
    EXPECT_NEAR(corners[0]->x, 1, 1e-9);
    EXPECT_NEAR(corners[0]->y, -9, 1e-9);
    EXPECT_NEAR(corners[0]->z, 1, 1e-9);
    EXPECT_NEAR(corners[6]->x, -101, 1e-6);
    EXPECT_NEAR(corners[6]->y, 91, 1e-6);
    EXPECT_NEAR(corners[6]->z, -101, 1e-6);

    auto k = c->clone();
    EXPECT_NE(k->pos.get(), c->pos.get());
    expectMatrix(*k->m, {-1, 0, 0, 0, 0, 0, 1.01, 1, 0, 1, 0, 0, 0, 0, 9.09, 10});
}

namespace {

// An animation that answers one property value for one object name.
class FovAnimation : public h3d::anim::Animation {
public:
    rt::String objectName;
    rt::Value fov;
    void construct() { Animation::construct("fov", 1, 1); }
    double update(double) override { return 0; }
    void sync(bool) override {}
    rt::Value getPropValue(const rt::String& obj, const rt::String& prop) override {
        return obj == objectName && prop == "FOVY" ? fov : rt::Value();
    }
};

}  // namespace

TEST(SceneCamera, FollowTakesPositionsAndAnimatedFov) {
    using h3d::scene::Object;
    auto root = rt::create<Object>();
    auto eye = rt::create<Object>(root.get());
    auto look = rt::create<Object>(root.get());
    root->set_x(100);
    eye->setPosition(0, -10, 0);
    look->set_z(5);
    auto c = rt::create<Camera>();
    c->follow = rt::create<h3d::CameraFollow>(eye, look);

    // Unnamed eye: the field of view never changes.
    auto anim = rt::create<FovAnimation>();
    anim->objectName = "eye";
    anim->fov = rt::Value(60.0);
    root->currentAnimation = anim;
    c->update();
    EXPECT_EQ(c->fovY, 25);
    EXPECT_NEAR(c->pos->x, 100, 1e-12);
    EXPECT_NEAR(c->pos->y, -10, 1e-12);
    EXPECT_NEAR(c->target->z, 5, 1e-12);

    // Named: the eye has no animation of its own, so the walk goes on to the root's.
    eye->name = "eye";
    c->update();
    EXPECT_EQ(c->fovY, 60);
    // An animation on the eye that knows nothing of it lets the walk go on.
    auto other = rt::create<FovAnimation>();
    other->objectName = "door";
    eye->currentAnimation = other;
    anim->fov = rt::Value(30.0);
    c->update();
    EXPECT_EQ(c->fovY, 30);
    c->follow = nullptr;
}

}  // namespace scene_camera_test
