// The skinned sample model as the program loads it: its skinned mesh's global collider completes
// the skin's weights from the model and answers rays against the current pose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "h3d/col/Bounds.h"
#include "h3d/col/Ray.h"
#include "h3d/col/SkinCollider.h"
#include "h3d/scene/Skin.h"
#include "hxd/File.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Model.h"
#include "recording_driver.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "tool_run.h"

namespace skin_model_test {

TEST(SkinModel, ColliderFollowsTheSampleBend) {
    const char* src = std::getenv("QV_SOURCE");
    if (!src) FAIL() << test::kNeedsEnv;
    auto bytes = hxd::File::getBytes(rt::String((std::string(src) + "/samples/models/bend_cylinder.hmd").c_str()));
    rectest::RecordingEngine re;
    auto lib = rt::create<hxd::res::Model>(rt::create<hxd::fs::BytesFileEntry>("bend_cylinder.hmd", bytes))->toHmd();
    auto obj = lib->makeObject();
    auto* skin = dynamic_cast<h3d::scene::Skin*>(obj.get());
    ASSERT_TRUE(skin);
    auto anim = obj->playAnimation(lib->loadAnimation("Bend"));
    anim->setFrame(0);
    anim->sync(false);
    auto col = skin->getGlobalCollider();
    ASSERT_TRUE(dynamic_cast<h3d::col::SkinCollider*>(col.get()));
    EXPECT_EQ(skin->skinData->vertexWeights.size(), size_t(skin->skinData->vertexCount) * 3);

    // Straight: a ray down the axis meets the top cap.
    auto down = rt::create<h3d::col::Ray>();
    down->set(0, 0, 10, 0, 0, -1);
    double top = skin->primitive->getBounds()->zMax;
    EXPECT_NEAR(col->rayIntersection(*down, true), 10 - top, 1e-3);

    // Half way through the bend the top joint leans over; the axis ray now passes the top cap and
    // meets the mesh lower, or not at all, and a ray through the leaning top meets it.
    anim->setFrame(30);
    anim->sync(false);  // new joint poses: the collider poses again at its next ray
    double hitAxis = col->rayIntersection(*down, true);
    const h3d::Matrix& tip = *skin->currentAbsPose.at(2);
    EXPECT_TRUE(hitAxis < 0 || hitAxis > 10 - top + 0.3) << hitAxis;
    auto lean = rt::create<h3d::col::Ray>();
    lean->set(tip._41 + tip._31 * 0.5, tip._42 + tip._32 * 0.5, 10, 0, 0, -1);
    EXPECT_GT(col->rayIntersection(*lean, true), 0);
    obj->dispose();
}

}  // namespace skin_model_test
