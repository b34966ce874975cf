// The picture of one world entity in the 2D eras: an animation node (`AnimZ`) on the level's 2D
// root, the entity's position in tiles and height, its facing direction and the named animations
// the frame catalogue cut for its kind, played by name with start and end stages, a missing one
// frozen under a label naming it. Also the ground shadow, the layer moves, the debug rectangle,
// skins and the screen position. The 3D model sprite derives from it and overrides every virtual.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "game/FrameCatalogue.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
struct SpriteStages;
namespace h2d {
class Font;
class Layers;
}  // namespace h2d
namespace h3d {
class Vector;
}
namespace hxsl {
class Shader;
}

// An animation node with a height: drawn `z` pixels up along its parent's vertical axis, plus a
// shake offset.
class AnimZ : public h2d::Anim {
    QV_CLASS(AnimZ, h2d::Anim)
public:
    double z = 0;
    double shakeX = 0, shakeY = 0;

    void construct(std::vector<rt::Ref<h2d::Tile>> frames = {}, double speed = 15, const rt::Ref<h2d::Sprite>& parent = nullptr);
    void calcAbsPos() override;
};

class Sprite : public rt::Object {
    QV_CLASS(Sprite, rt::Object)
public:
    // One named animation: its name without direction and its frames (shared by alias keys).
    // Identity matters: playing the record already shown only changes its speed.
    using Record = std::shared_ptr<FrameAnim>;
    enum class BlendMode : uint8_t { None, Add, Alpha, AlphaLight };
    struct PlayOptions {
        std::optional<double> speed;  // 1 when absent
        std::optional<bool> loop;     // true when absent
        rt::Callback<void()> onEnd;
        std::optional<bool> smooth;         // 3D: blend from the previous animation (true when absent)
        std::optional<double> smoothSpeed;  // 3D: its length in units of 0.125 s (1 when absent)
    };
    struct ShadowEntry {
        int w, h;
        rt::Ref<h2d::Tile> t;
    };

    ent::EntityKind kind;
    Game* game = nullptr;  // Game.inst at construction
    rt::Ref<AnimZ> anim;
    OrderedDict<Record> animFrames;  // keys in the order the catalogue stored them
    Record currentAnimObj;
    int32_t size = 0;  // pixels per tile
    rt::Ref<h2d::Text> dummyAnimText;
    rt::Ref<h2d::Bitmap> currentBounds2D;
    rt::Ref<h2d::Anim> fx;  // the "scare" overlay
    rt::Ref<h2d::Bitmap> shadow;
    int32_t shadowY = 0;
    int32_t debugBoundsColor = 0;
    double x = 0, y = 0;
    int32_t dir = 0;  // 1 up, 4 left, 6 right, 9 down; 0 until set
    double rotation = 0;
    double rotation2D = 0;
    double globalSpeed = 0;
    BlendMode blendMode = BlendMode::None;
    rt::Ref<h2d::col::Bounds> debugBounds;
    bool levelOverValue = false;
    rt::String eyes;
    double freezeFactor = 0;
    // The height in tiles while there is no node (the 3D era; a position-only sprite).
    double zTiles = 0;
    // The animation speed a freeze factor of 0 held, given back when the factor changes again.
    std::optional<double> frozenSpeed;

    static inline std::vector<ShadowEntry> SHADOWS;
    // An animation end that does nothing.
    static rt::Callback<void()> noEnd();
    // The HUD's font (the in-game interface font; the default font before the fonts are loaded).
    static rt::Ref<h2d::Font> hudFont();

    void construct(const ent::EntityKind& kind);
    ~Sprite() override;
    // A sprite that only holds a position: no node, no frames.
    static rt::Ref<Sprite> positionOnly(double x, double y);

    // ---- the sprite interface, in slot order ----
    virtual double set_freezeFactor(double f);
    virtual void follow(Sprite* target);
    virtual int32_t set_outlineColor(int32_t c);
    virtual void init();
    virtual void addShader(const rt::Ref<hxsl::Shader>& s);
    virtual bool removeShader(const rt::Ref<hxsl::Shader>& s);
    virtual void expr(const rt::String& mouth, const rt::String& eyes, const rt::String& suffix);
    virtual rt::Ref<h3d::Vector> get_colorAdd();
    virtual rt::Ref<h3d::Vector> set_colorAdd(const rt::Ref<h3d::Vector>& v);
    virtual void remove();
    virtual bool isRemoved();
    virtual void add();
    virtual void under();
    virtual bool get_isLevelOver();
    virtual rt::Ref<h2d::col::Bounds> set_debugBounds(const rt::Ref<h2d::col::Bounds>& b);
    virtual void play(const rt::String& name, std::optional<PlayOptions> options = std::nullopt);
    virtual double set_x(double v);
    virtual double set_y(double v);
    virtual double set_z(double v);
    virtual double get_z();
    virtual double set_rotation(double a);
    virtual double set_rotation2D(double a);
    virtual bool set_loop(bool b);
    virtual double get_currentSpeed();
    virtual double set_currentSpeed(double v);
    virtual double get_alpha();
    virtual double set_alpha(double v);
    virtual bool get_visible();
    virtual bool set_visible(bool v);
    virtual BlendMode set_blendMode(BlendMode m);
    virtual void setScale(double s);
    virtual double get_scaleX();
    virtual double set_scaleX(double v);
    virtual double get_scaleY();
    virtual double set_scaleY(double v);
    virtual rt::Ref<h3d::Vector> get_color();
    virtual int32_t get_frameCount();
    virtual double get_currentFrame();
    virtual double set_currentFrame(double f);
    // The position in HUD pixels.
    virtual rt::Ref<h3d::Vector> getScreenPos(double dx = 0, double dy = 0, double dz = 0);
    virtual bool hasAnim(const rt::String& name);

    // ---- the rest ----
    void removeShadow();
    void updateShadowColor();
    // The shadow ellipse that best fits w x h pixels (none when nothing fits).
    void setShadow(int32_t w, int32_t h);
    bool set_isLevelOver(bool v);
    rt::Ref<h2d::Bitmap> addBounds(const h2d::col::Bounds& b, int32_t color = 0xFF0000);
    // Every frame put on the sheet `name`.png beside its own.
    void setSkin(const rt::String& name);
    int32_t set_dir(int32_t d);
    double set_globalSpeed(double v);
    rt::String get_currentAnim() const;
    int32_t set_shadowY(int32_t v);
    rt::Ref<h2d::Tile> getCurrentTile() const;
    // The frame catalogue: fills animFrames for kind in the game style.
    void loadFrames(const ent::EntityKind& kind, int style);
    // What the catalogue reads of the game in progress.
    FrameContext frameContext() const;
    // The index in SHADOWS that best fits w x h, or -1.
    static int chooseShadow(int w, int h);
    // Where the seven ellipses lie on a shadow sheet of that width.
    struct ShadowRect {
        int x, y, w, h;
    };
    static std::vector<ShadowRect> shadowRects(int imageWidth);
    // Builds SHADOWS from "present/fx/shadows.png" when not yet built.
    static void buildShadows();
    // The direction of an angle in radians: 6 right, 9 down, 4 left, 1 up.
    static int32_t dirOfAngle(double a);

private:
    void runStages(Record rec, std::shared_ptr<SpriteStages> st);
    void labelCycle(const Record& missing, const PlayOptions& opts);
    void placeShadow();
    h2d::Layers* root2d() const;
};
