// The picture of one world entity in 3D levels: a clone of the entity's model (an HMD file under
// "futur/"), a box marking a missing model, a particle system or an object the kind carries, driven through the
// same virtual operations as the 2D sprite. Holds the program-wide model, texture and animation
// caches, the material presets the game's 3D renderer draws by pass name, the animations with
// their name mapping, smooth transitions, partial blends and model events, and the model table.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/Sprite.h"

namespace h3d {
class Vector;
namespace anim {
class Animation;
}
namespace col {
class Bounds;
}
namespace mat {
class Material;
class Texture;
}  // namespace mat
namespace scene {
class Object;
class Mesh;
}  // namespace scene
namespace shader {
class ColorAdd;
}
}  // namespace h3d
namespace hxd::fmt::hmd {
class Library;
}

class Sprite3d : public Sprite {
    QV_CLASS(Sprite3d, Sprite)
public:
    // Options of a 3D play: a shared record, since play writes it (loop, onEnd, smooth) and a
    // partial blend keeps it for the plays that rebuild the blend.
    struct Options {
        bool loop = true;
        bool smooth = true;
        double smoothSpeed = 1;  // in units of 0.125 s
        double speed = 1;
        rt::Callback<void()> onEnd;
    };
    using OptionsRef = std::shared_ptr<Options>;
    struct Blend {
        rt::String anim;
        std::vector<rt::String> bones;
        OptionsRef options;
    };
    // Extra settings of a material (absent fields change nothing).
    struct Props {
        std::optional<bool> fog;
        std::optional<double> kill;
        std::optional<bool> isVolume;
        std::optional<bool> light;
        std::optional<bool> shadows;
    };
    struct MeshEntry {
        rt::Ref<hxd::fmt::hmd::Library> lib;
        rt::Ref<h3d::scene::Object> obj;  // the prototype every sprite clones
    };
    // What the model table reads of the game in progress.
    struct ModelContext {
        int mode = 0;
        bool forcePlatform = false;
        rt::String levelId;
        bool levelFlag8 = false;
        rt::String mainHero;
    };

    rt::Ref<h3d::scene::Object> obj;
    bool enableWeapon = false;
    double ray = 0;
    rt::String modelPath;
    rt::Ref<h3d::scene::Object> currentBounds3D;
    rt::Ref<h3d::Vector> globalColor;
    rt::Ref<h3d::shader::ColorAdd> globalColorAdd;
    bool lockRotate = false;
    bool isFx = false;
    rt::Ref<h2d::Text> animText;
    rt::Ref<h3d::scene::Object> weapon;
    rt::String weaponBone, weaponHide;
    std::optional<Blend> curBlend;
    int32_t modelId = 0;

    // Program-wide caches, keyed by model path, texture path and model path + "#" + animation.
    static std::unordered_map<rt::String, MeshEntry> meshCache;
    static std::unordered_map<rt::String, rt::Ref<h3d::mat::Texture>> textures;
    static std::unordered_map<rt::String, rt::Ref<h3d::anim::Animation>> animations;

    Sprite3d();
    ~Sprite3d() override;
    void construct(const ent::EntityKind& kind);
    void setModelId(int32_t id);

    // ---- the sprite interface ----
    double set_freezeFactor(double f) override;
    void follow(Sprite* target) override;
    int32_t set_outlineColor(int32_t c) override;
    void init() override;
    void addShader(const rt::Ref<hxsl::Shader>& s) override;
    bool removeShader(const rt::Ref<hxsl::Shader>& s) override;
    void expr(const rt::String& mouth, const rt::String& eyes, const rt::String& suffix) override;
    rt::Ref<h3d::Vector> get_colorAdd() override;
    rt::Ref<h3d::Vector> set_colorAdd(const rt::Ref<h3d::Vector>& v) override;
    void remove() override;
    bool isRemoved() override;
    void add() override;
    void under() override;
    bool get_isLevelOver() override;
    rt::Ref<h2d::col::Bounds> set_debugBounds(const rt::Ref<h2d::col::Bounds>& b) override;
    void play(const rt::String& name, std::optional<PlayOptions> options = std::nullopt) override;
    double set_x(double v) override;
    double set_y(double v) override;
    double set_z(double v) override;
    double get_z() override;
    double set_rotation(double r) override;
    double set_rotation2D(double r) override;
    bool set_loop(bool b) override;
    double get_currentSpeed() override;
    double set_currentSpeed(double v) override;
    double get_alpha() override;
    double set_alpha(double a) override;
    bool get_visible() override;
    bool set_visible(bool v) override;
    BlendMode set_blendMode(BlendMode m) override;
    void setScale(double s) override;
    double get_scaleX() override;
    double set_scaleX(double v) override;
    double get_scaleY() override;
    double set_scaleY(double v) override;
    rt::Ref<h3d::Vector> get_color() override;
    int32_t get_frameCount() override;
    double get_currentFrame() override;
    double set_currentFrame(double f) override;
    rt::Ref<h3d::Vector> getScreenPos(double dx = 0, double dy = 0, double dz = 0) override;
    bool hasAnim(const rt::String& name) override;

    // ---- the rest ----
    void play3d(const rt::String& name, OptionsRef opts);
    // The name play looks for, by kind (the hero's rules already load the suffixed animation
    // into anim); may change opts (loop, speed).
    rt::String mapName(const rt::String& name, const OptionsRef& opts, rt::Ref<h3d::anim::Animation>& anim);
    double get_scaleZ();
    double set_scaleZ(double v);
    // Follows another 3D sprite's model, or its descendant named bone.
    void follow(Sprite* target, const rt::String& bone);
    void setBlend(const rt::String& animName, const std::vector<rt::String>& bones, OptionsRef opts = nullptr);
    void removeBlend();
    void onEvent(const rt::String& ev);
    void setCamera(const rt::String& name);
    void setProps(const Props& props, const rt::String& name = rt::String());
    void setTexture(const rt::Ref<h3d::mat::Texture>& t);
    void hideWeapon(bool h);
    bool set_enableWeapon(bool v);
    std::vector<h3d::scene::Mesh*> getMeshes() const;
    std::optional<int32_t> get_outlineColor() const;
    // The null outline: removes one outline pass from every material.
    void clearOutline();
    // The model's bounds in world units (a unit box standing on the position without a model).
    rt::Ref<h3d::col::Bounds> getBounds();
    // The model name of the kind (a folder under "futur/"), its resource path for ESprite3D, or null.
    rt::String getModelPath(const ent::EntityKind& kind);
    ModelContext modelContext() const;
    // The table itself; `ray`, when given, takes the kind's culling radius where the table sets one.
    static rt::String modelPathOf(const ent::EntityKind& kind, const ModelContext& c, double* ray = nullptr);
    // The model file of a model name and variant ("futur/" + name + "/Model.FBX" or "/Model0N.FBX").
    static rt::String modelFile(const rt::String& name, int32_t modelId);

    // ---- statics ----
    static rt::Ref<h3d::scene::Object> loadMesh(const rt::String& path, const rt::String& textureFolder = rt::String());
    static void initMaterial(h3d::mat::Material& m, BlendMode mode, const Props* props = nullptr);
    static void initProps(h3d::mat::Material& m, const Props& props);
    static rt::Ref<h3d::mat::Texture> loadTexture(const rt::String& folder, const rt::String& name);
    static rt::Ref<h3d::mat::Texture> loadCompressedTexture(const rt::String& folder, const rt::String& name);
    static rt::Ref<h3d::anim::Animation> loadAnimation(const ent::EntityKind& kind, const rt::String& modelPath,
                                                       const rt::String& name);
    static void cleanup();
    // The engine's out-of-memory hook: forgets the animations.
    static void outOfMemory();
    // The box 0.8 x 0.8 x 1.5 standing on its base that marks a missing model (a kind without one);
    // a note given is said (notePlaceholder) the first time the box is drawn; hue (0xRRGGBB) is its
    // colour under the sprite's.
    static rt::Ref<h3d::scene::Object> makeBox(const std::string& note = std::string(), int hue = 0xFFFFFF);
    // A placeholder drawn for content the packs lack (an animation's name label, the box of a
    // missing model or texture): one line that says "missing animation", "missing model" or
    // "missing texture" and names the model (and the texture), and the hook below, by which the
    // play-tests refuse them. A box's line is a warning (a file the packs lack), and so is a
    // label's the first time it names that animation of that model (a progress line after).
    static void notePlaceholder(const std::string& line, bool warning = false);
    // What a placeholder box not yet drawn will say ("" for any other object).
    static std::string pendingPlaceholder(const h3d::scene::Object* o);
    // Whether o is the box of a missing model or texture: it marks the entity alone, without the
    // labels of the animations it cannot play.
    static bool isPlaceholderBox(const h3d::scene::Object* o);
    static std::function<void(const std::string&)> onPlaceholder;

private:
    void attachWeapon();
    void dropWeapon();
    void initMaterials();
    void placeLabel(h2d::Text& label);
    void showMissing(const rt::String& name, const OptionsRef& opts);
    rt::String heroRules(const rt::String& name, const OptionsRef& opts, rt::Ref<h3d::anim::Animation>& anim);
    bool hasSword() const;
    bool hasSwordSuffix() const;
    // currentAnimObj becomes a record naming the animation playing (or the missing one).
    void setCurrentName(const rt::String& name);
};
