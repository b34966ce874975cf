// The drawing state of one 2D scene while it draws itself: the visible rectangle of the current
// target (for culling and render zones), the render-target and filter stacks, the render zone, the
// global alpha, and the turning of each drawable's request into GPU state and draw calls: the
// tiles of drawables without extra shaders are held back and drawn together, one call for each
// run of consecutive tiles with the same texture and render state; a tile of a drawable with
// extra shaders is one draw of a shared unit quad; a drawable's own buffer follows beginDrawObject.
#pragma once

#include <memory>
#include <vector>

#include "h2d/BlendMode.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/RenderContext.h"
#include "rt/Function.h"

namespace h3d {
class Buffer;
namespace mat {
class Pass;
class Texture;
}  // namespace mat
namespace pass {
class ShaderManager;
}
namespace shader {
class Base2d;
class Batch2d;
struct Buffers;
}  // namespace shader
}  // namespace h3d

namespace hxsl {
class RuntimeShader;
class ShaderList;
}  // namespace hxsl

namespace h2d {

namespace col {
class Bounds;
}
class Drawable;
class Scene;
class Sprite;
class Tile;

class RenderContext : public h3d::impl::RenderContext {
    QV_CLASS(RenderContext, h3d::impl::RenderContext)
public:
    // One pushed target with the render zone in force when it was pushed.
    struct TargetEntry {
        rt::Ref<h3d::mat::Texture> t;  // null: the screen
        int x = 0, y = 0, w = 0, h = 0;
        bool hasRZ = false;
        double rzX = 0, rzY = 0, rzW = 0, rzH = 0;
    };

    double globalAlpha = 0;
    int bufPos = 0;
    Scene* scene = nullptr;  // non-owning: the scene owns its context
    bool defaultSmooth = false;
    bool killAlpha = false;
    bool front2back = false;
    // Asked at every draw; false skips it.
    rt::Callback<bool(rt::Ref<Drawable>)> onBeginDraw;
    rt::Callback<bool(rt::Ref<Sprite>)> onEnterFilter;
    rt::Callback<void(rt::Ref<Sprite>)> onLeaveFilter;
    rt::Ref<col::Bounds> tmpBounds;
    rt::Ref<h3d::mat::Texture> texture;
    rt::Ref<h3d::shader::Base2d> baseShader;
    rt::Ref<h3d::pass::ShaderManager> manager;
    hxsl::RuntimeShader* compiledShader = nullptr;  // owned by the shader cache
    rt::Ref<h3d::Buffer> fixedBuffer;
    rt::Ref<h3d::mat::Pass> pass;
    rt::Ref<hxsl::ShaderList> currentShaders;
    rt::Ref<hxsl::ShaderList> baseShaderList;
    Drawable* currentObj = nullptr;
    int stride = 0;
    std::vector<TargetEntry> targetsStack;  // entries are reused, never removed
    int targetsStackIndex = 0;
    std::vector<Sprite*> filterStack;
    Sprite* inFilter = nullptr;
    int curX = 0, curY = 0, curWidth = 0, curHeight = 0;
    bool hasRenderZone = false;
    double renderX = 0, renderY = 0, renderW = 0, renderH = 0;
    BlendMode currentBlend = BlendMode::None;
    // Filter rows applied after the sprite transform: identity outside filters.
    double filterA[3] = {1, 0, 0};
    double filterB[3] = {0, 1, 0};

    RenderContext();
    ~RenderContext() override;
    void construct(Scene* scene);

    void begin();
    void drawScene();
    // Fails with "Missing popTarget()" when targets are still pushed.
    void end();
    // Frees the GPU resources; the context stays usable.
    void dispose();

    // One textured quad of tile placed by obj's absolute transform; false when culled or refused.
    bool drawTile(Drawable& obj, Tile* tile);
    // Prepares drawing obj's own vertices (in its local space); false when refused.
    bool beginDrawObject(Drawable& obj, h3d::mat::Texture* tex);
    // Whether a tile drawn by obj lies wholly outside the current target's visible rectangle.
    bool isCulled(const Drawable& obj, const Tile& tile) const;

    void pushTarget(const rt::Ref<h3d::mat::Texture>& t, int x = 0, int y = 0, int width = -1, int height = -1);
    // Fails with "Too many popTarget()" without a matching push.
    void popTarget(bool restore = true);
    // The scissor rectangle in scene units.
    void setRenderZone(double x, double y, double w, double h);
    // Drops the render zone (and the engine's).
    void clearRenderZone();
    bool pushFilter(Sprite* s);
    void popFilter();
    // Sets the filter rows (filterA, filterB and the base shader's filterMatrixA and B).
    void setFilterMatrix(const double a[3], const double b[3]);
    // Draws the tiles held back, in one call (the engine calls it before anything else reaches
    // the driver; the context before each change of its own state).
    void flushQuads();

private:
    void initGpu();
    void beginGpu();
    void endGpu();
    bool beginDraw(Drawable& obj, h3d::mat::Texture* tex, bool isRelative, bool hasUVPos);
    void beforeDraw();
    void initShaders(const rt::Ref<hxsl::ShaderList>& list);
    void setTargetParams(h3d::mat::Texture* t, int x, int y, int w, int h);
    void setColor(const Drawable& obj);
    // Holds a tile of a drawable without extra shaders back for a batched draw; false when refused.
    bool holdTile(Drawable& obj, const Tile& tile);
    std::unique_ptr<h3d::shader::Buffers> buffers_;

    // The engine's link to the held tiles.
    struct Held final : h3d::Engine::HeldDraws {
        RenderContext* ctx = nullptr;
        void flushHeldDraws() override { ctx->flushQuads(); }
    };
    Held held_;
    // The base shader of batched tiles, alone in its list, and the state the held tiles share.
    rt::Ref<h3d::shader::Batch2d> batchShader_;
    rt::Ref<hxsl::ShaderList> batchShaderList_;
    rt::Ref<h3d::mat::Texture> heldTexture_;
    bool heldSmooth_ = false, heldWrap_ = false, heldKillAlpha_ = false;
    BlendMode heldBlend_ = BlendMode::None;
    std::vector<float> quadData_;  // the held tiles' vertices
    int heldQuads_ = 0;
    // The vertex buffer of batched tiles, filled from its start anew each frame.
    rt::Ref<h3d::Buffer> quadBuffer_;
    int quadBufferUsed_ = 0;  // quads of quadBuffer_ drawn this frame
};

}  // namespace h2d
