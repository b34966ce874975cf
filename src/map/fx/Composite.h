// The renderer of the game's 3D scenes: it draws the pass lists into off-screen targets at full or
// half resolution (shadow map, depth map, colour, effect map, water, water reflection, blurred
// colour) and composes the frame in one full-screen pass (CompoShader), every value taken from
// the game's ambient environment and the settings' graphics options. Also gives water materials
// their passes and freezes the current 3D picture into a bitmap.
#pragma once

#include <vector>

#include "h2d/filter/Filter.h"
#include "h3d/Vector.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Blur.h"
#include "h3d/pass/Default.h"
#include "h3d/pass/FXAA.h"
#include "h3d/pass/ScreenFx.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Renderer.h"
#include "map/fx/FogShader.h"
#include "map/fx/LumShader.h"
#include "map/fx/WaterReflect.h"

class Game;
namespace ent {
class Entity;
}
namespace map {
class ZLevel3d;
}
namespace h2d {
class Bitmap;
}
namespace h3d {
class Camera;
}
namespace h3d::mat {
class Material;
}

namespace map::fx {

class CompoShader;
class SkyShader;

// The depth pass of the "depthAdd" list: the packed depth's first three bytes and the object's
// own alpha (DepthAlpha) in the fourth.
class CustomDepth : public h3d::pass::Default {
    QV_CLASS(CustomDepth, h3d::pass::Default)
public:
    void construct();
    std::vector<hxsl::Output> getOutputs() override;
};

class Composite : public h3d::scene::DefaultRenderer {
    QV_CLASS(Composite, h3d::scene::DefaultRenderer)
public:
    // The graphics options of the settings, read each frame and clamped into the quality tables.
    struct Options {
        bool waterHD = false;
        int shadowsQuality = 0;
        int dofQuality = 0;
        bool lowRes = false;
        bool fog = false;
        bool debugFill = false;
        bool fxaa = false;
        static Options read();
    };
    // Quality tables; an index is clamped into 0..3 (the settings are outside input).
    static int shadowMapSize(int index);
    static int shadowBlurPasses(int index);
    static int dofReduction(int index);
    static int dofBlurPasses(int index);

    rt::Ref<h3d::pass::ScreenFx> fx;
    rt::Ref<h3d::pass::ScreenFx> sky;
    rt::Ref<h3d::pass::Blur> blur;
    rt::Ref<LumShader> lumShader;
    rt::Ref<h3d::pass::FXAA> fxaa;
    rt::Ref<h3d::mat::Texture> target;
    rt::Ref<h3d::Vector> waterLightColor;
    rt::Ref<FogShader> fogShader;
    rt::Ref<CustomDepth> customDepth;
    bool cardGame = false;
    rt::Ref<h3d::scene::DirLight> light;
    rt::Ref<h2d::filter::Filter> colorFilter;
    bool nearDof = false;

    // The one reflection shader of all water, and the water surface shader of the 3D level
    // builder (none until that builder provides it; its parameters are then set by name).
    static inline rt::Ref<WaterReflect> wreflect;
    static inline rt::Ref<hxsl::Shader> wshader;

    void construct();
    ~Composite() override;
    void render() override;
    void dispose() override;
    static void setupWater(const rt::Ref<h3d::mat::Material>& material);
    rt::Ref<h2d::Bitmap> captureBitmap();
    // Marks as culled (whole model skipped) every entity's 3D model whose sphere of radius `ray`,
    // lowered by the 3D level's bend, lies outside the camera's view; clears the mark of those
    // inside. Models of ray 0 and hidden ones are left alone. Counts the models culled.
    static int cullSprites(Game& game, h3d::Camera& camera);
    static int cullSprites(const ZLevel3d& level, const std::vector<rt::Ref<ent::Entity>>& entities, h3d::Camera& camera);

    CompoShader& compoShader() const;
    SkyShader& skyShader() const;
    // The depth after projection of a point at view distance d.
    double projectedDepth(double d) const;

private:
    rt::Ref<h3d::mat::Texture> normalMap_, perlin_;
    std::vector<rt::Ref<h3d::mat::Texture>> fallbacks_;  // made here for missing pictures
    rt::Ref<h3d::mat::Texture> capture_;  // set while captureBitmap renders
    rt::Ref<h3d::Vector> cameraDir_;       // the global "camera.dir" of the frame
    h3d::mat::Texture* loadTexture(rt::Ref<h3d::mat::Texture>& slot, const char* path, bool noise);
    void compose(const Options& o, const rt::Ref<h3d::mat::Texture>& color, bool hasDepth, int lowRes);
    void present(const Options& o, int lowRes);
    // The 3D level's 2D backgrounds added onto the effect map, drifting with time and the camera.
    void overlayBackgrounds(const ZLevel3d& level, int w, int h);
};

}  // namespace map::fx
