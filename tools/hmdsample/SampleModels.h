// The sample HMD models, computed vertex by vertex (same code, same bytes): the ones
// qornval-hmdsample writes into samples/models and the content generator packs under model paths.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Object.h"

namespace hxd {
class Pixels;
}
namespace hxd::fmt::hmd {
class Data;
}

namespace hmdsample {

// A capped cylinder 3 units tall skinned to three joints (Base, Middle, Top) with two looping
// animations at 30 frames per second, "Bend" (60 frames: it bends sideways, most at frame 30;
// events "start" and "half") and "Swing" (30 frames), its material textured with `texture`.
rt::Ref<hxd::fmt::hmd::Data> cylinder(const std::string& texture);
// The characters' bodies: the hero (a fringe), a youth with a tail of hair, the people (a round
// hat), a slim one (long hair, a skirt), a broad one (a beard), a mage (a robe to the ankles, a
// pointed hat), a guard (a helmet with a crest, shoulder plates) and the final boss (a long
// robe, a high collar, shoulder plates, two horns); and an old sage (a long beard,
// a heavy robe over a round belly, wide sleeves).
enum class FigureBody { Hero, Tail, People, Slim, Broad, Robe, Helmet, Boss, Sage };
// A character facing +x (the way a 3D sprite at the angle 0 looks): a body of rounded parts
// (legs with feet, trunk, arms with hands, a head with a nose and its hair and clothes as `body`
// has them) skinned like the cylinder, the arms on joints "Arm01" and "Arm02" (turning at the
// shoulders, under Middle) and the legs on "Leg01" and "Leg02" (at the hips, under Base), the
// "01" ones on the figure's left; its skin also holds the weapon bones ("Bone_weapon_hand01"
// and "Bone_weapon_world02" in the left hand, "Bone_weapon_hand02" in the right,
// "Bip001_Weapon_Back01") and a cape bone
// "Xtra_cape", a face of two materials "mouth" and "eyes" lying on the head's front (textures "mouth_neutral.jpg" and
// "eyes_neutral.jpg"), an alpha-blended "Cape" textured with `alphaTexture`, a camera named
// `camera` (field of view 40) with its `camera` + ".Target", and an animation "Idle".
rt::Ref<hxd::fmt::hmd::Data> figure(const std::string& texture, const std::string& alphaTexture,
                                    const std::string& camera = "Cam", FigureBody body = FigureBody::Hero);
// A fighter: the figure (facing +x, seen from the side in the match) FIGURE_TOP units tall, drawn
// `height` tall (the fighter's body, FIGHTER_SCALE of the figure by default), with knees (the
// shins and feet on joints "Knee01" and "Knee02" under the legs), a fighter's build (seen from the
// side its chest, belly or robe fill the body box the match tests blows against, as far as two
// fighters pushed together keep apart) and the biped bones ("Bip001 Spine" ... "Bip001 R Foot"):
// the trunk's under the body's joints, the arms' under the limb joints down to the fists' middles,
// the legs' under the legs and knees down to the feet's ("L" on the "01" limbs, the figure's
// left), so that a blow's bone is where its fist or foot is drawn.
inline constexpr double FIGURE_TOP = 3.0, FIGHTER_SCALE = 0.65;
rt::Ref<hxd::fmt::hmd::Data> fighter(const std::string& texture, const std::string& alphaTexture,
                                     FigureBody body = FigureBody::Hero, double height = FIGURE_TOP * FIGHTER_SCALE);
// The lake boss: a horned water creature of rounded parts skinned like the figure (so the figure's
// animations bend it), its body sunk below its origin; with the bones of its volleys ("Bone001",
// "Bone003"), breath ("Bip001 Xtra01"), wake ("Bip001 Xtra0202" to "Bip001 Xtra0209") and body
// ("Bip001 Pelvis" ... "Bip001 R Finger1"), and the camera `camera` with its ".Target".
rt::Ref<hxd::fmt::hmd::Data> lakeBoss(const std::string& texture, const std::string& camera);
rt::Ref<hxd::Pixels> lakeBossTexture();
// An animation file for the figure: Base, Middle and Top in a looping motion with the head kept
// level, the arms and legs moving with it (a breath standing or talking, a stride walking or
// running, a sword's strike, a punch, a throw with both arms pushed ahead, a kick, a hurt's
// recoil, a cheer with the arms raised, a jump, a guard; and the versus blows: a sweep low along
// the floor, an uppercut driven up over the head, a head-first charge, a spinning kick), and an
// "Xtra_cape" track; events as (frame, text).
enum class FigureMotion { Breath, Walk, Run, Strike, Punch, Throw, Kick, Hurt, Cheer, Jump, Block, Sweep, Uppercut, Charge, Spin };
// A versus blow's swing: the part of its motion the animation plays (`from` to `to` of its course,
// for a move played in several animations), the limb that strikes (a motion strikes with the
// figure's left arm or leg, the "01" limbs; a right one mirrors it) and where the match tests the
// blow from the limb's bone ("Bip001 R Hand" ...), `ahead` and `up` in tiles: the animation keys
// that bone as much short of the fist's or foot's middle, so that the point tested is the one
// drawn.
enum class FigureLimb { LeftHand, RightHand, LeftFoot, RightFoot };
// A fighter's animation (`fighter`) keys all four striking bones, the others short of their fists
// and feet by their leads (ahead, up; by FigureLimb, in tiles, carried into the model by its
// scale): a joint that an animation leaves out keeps the pose the one before gave it, and a blow
// whose animation blends in from the one before tests its bone from the first frame of the blend.
// It keys the knees too: standing, the fighter's feet are apart, one ahead; crouched (`crouch`:
// held through the animation, or sunk into over it) his hips drop low over bent knees, the first
// leg's knee raised ahead, the other's near the floor, and the motion's arms and trunk play over
// that.
struct FighterRig {
    double scale = FIGHTER_SCALE;
    std::array<std::array<double, 2>, 4> leads{};
};
enum class FigureCrouch { None, Held, Sink };
struct FigureSwing {
    double from = 0, to = 1;
    std::optional<FigureLimb> strike;
    double ahead = 0, up = 0;
    std::optional<FighterRig> fighter;
    FigureCrouch crouch = FigureCrouch::None;
};
rt::Ref<hxd::fmt::hmd::Data> figureAnimation(const std::string& name, int frames, FigureMotion motion,
                                             const std::vector<std::pair<int, std::string>>& events,
                                             const FigureSwing& swing = {});
// The figure's held poses, as animation files: "Guard" (a battle stance: bent forward, the body
// turned, breathing, the sword arm held out ahead; looping) and "Sheathe" (the body turns over its
// shoulder and back, the sword arm reaching up behind it; once).
enum class FigurePose { Guard, Sheathe };
rt::Ref<hxd::fmt::hmd::Data> figurePose(const std::string& name, int frames, FigurePose pose,
                                        const std::vector<std::pair<int, std::string>>& events);
// An animation of a model made of named parts (as the level pieces below): each part listed
// swaying gently in place, looping over `frames` frames at 30 per second.
rt::Ref<hxd::fmt::hmd::Data> partsAnimation(const std::string& name, int frames, const std::vector<std::string>& parts);
// A static box 2 x 2 x 0.4 of two materials (a top, plain or textured with `topTexture`, and
// sides textured with `texture`) with an empty "Marker" node on top.
rt::Ref<hxd::fmt::hmd::Data> pedestal(const std::string& texture, const std::string& topTexture = "");
// A flash: three crossed squares of side 2 x `half` (1.6 by default) about (0, 0, height), an object and
// its alpha-blended material both named `material`, with an animation "Burst" of `frames` frames
// turning them a quarter. Their uv spans `uSpan` x `vSpan` of the texture (one cell of a sheet of
// frames that the game runs over them).
rt::Ref<hxd::fmt::hmd::Data> burst(const std::string& material, const std::string& texture, int frames, double height,
                                   double uSpan = 1, double vSpan = 1, double half = 0.8);
// A glowing ball: a core of radius 0.3 (material `core`, lit by nothing) inside a halo of three
// crossed squares (material `halo`, alpha-blended), centred 1.1 above the origin (a fighter's chest).
rt::Ref<hxd::fmt::hmd::Data> orb(const std::string& core, const std::string& coreTexture, const std::string& halo,
                                 const std::string& haloTexture);
// A static piece of the 3D levels' sample tile sets, made of flat quads in named materials (in
// this order, so the textured parts come out in material order): "cliff" (a straight wall two
// levels high facing +y, part A its lower half, part B its upper half, and a "ground" strip on
// top), "cliffcorner" (an outer-corner ramp), "cliffcurve" (walls along the top and left
// edges), "cliffdiagonal" (a wall across the cell), "tree" (trunk and crown), "bush" (a crown
// with vertex colours for the wind and a "hidden" material), "reeds" (a clump of leaves and
// cattails with vertex colours for the wind), "leafblack", "leafside",
// "leafcorner", "leafcurve" (tree-top roofs); and decorations of named parts under an empty
// root "Deco": "house" ("house01", "flag01", "flame01"), "statue" ("bark01", "flame02"), besides
// "splash" (two crossed quads); the 3D levels' objects "plate" (materials "puzzle01" and
// "puzzle02"), "pillar" ("pilar01", "flame01"), "piston" and "rocks" (five stones); and the same way the flying machine "wings" ("body01" and the
// rotors "wheel01", "wheel02", "wheel03", "helix011") and the "boat" ("hull01", "sail01"); the 3D
// monsters "spider" ("body01", "head01", legs "legL01".."legL04", "legR01".."legR04"), its thread
// "yarn" ("yarn01", hanging one unit down from its top), "rat" ("body01", "head01", "snout01", "earL01",
// "earR01", "tail01", legs "legL01", "legR01", "legL02", "legR02"), "blueshell" (a dome "shell01" to
// "shell03", "head01" and the same four legs), "skeleton" (skull, ribs, spine, pelvis, arms, legs), "bones"
// (the same scattered) and "fish" ("body01", "tail01", "fin01"); the world map's "cloud" (its six puffs in
// one part, "cloud01") and "bird" ("body01", "wingL01", "wingR01"); the firebird ("firebird": the bird's parts, "head01",
// "beak01", "tail01"); a blob "shadow" ("shadow01"); the breaker's "block" ("block01"); the shoot-em-up's
// monsters "pumpkin", "shell", "spikeball" and "wasp" and its bosses' own shapes with the same parts and more,
// "pumpkinking" ("crown01", "collar01"), "greatshell" ("arms01") and "matriarch" ("legs01"). Null for an
// unknown shape. `texture` names the textured materials' picture.
// A mushroom of the platform levels: stalk "Cylinder001", cap, and its bounce as the model's own
// animation.
rt::Ref<hxd::fmt::hmd::Data> mushroom(const std::string& texture);
rt::Ref<hxd::fmt::hmd::Data> levelPiece(const std::string& shape, const std::string& texture);
// The cell walk's wall pieces (the cliff shapes) drawn as a pond's bank: each part's texture
// coordinates kept to the first window of `bankTexture` (A, the lower unit, its lower quarter; B
// its next), so that the level's shifted reads of a wall's picture meet the same bank. Null for a
// shape that is not a cliff piece.
rt::Ref<hxd::fmt::hmd::Data> bankPiece(const std::string& shape, const std::string& texture);
// The futur's creatures and pick-up effects, in named parts as the level pieces (null for another
// shape): "slime" (a jelly dome "body01".."body04" with eyes "eyeL01", "eyeR01" in front, +y),
// "top" (a spinning top: "tip01", "cone01", "cone02", "rim01", "crown01", "handle01"), and the
// one-shot effects, each with its own animation: "potshards" (a jar's shards "shard01".."shard06"
// and "rim01" flying apart), "itemglow" (rings and shafts of light round a found thing; looping),
// "powerburst" (a power's landing: "circle01", "star01", "star02" glowing, clods "dirt01",
// "dirt02") and "levelring" (rings climbing round a column of light whose
// own picture keeps it full to near its top). `propTextures` gives the
// pictures each names, by file name beside the model.
rt::Ref<hxd::fmt::hmd::Data> propModel(const std::string& shape);
std::vector<std::pair<std::string, rt::Ref<hxd::Pixels>>> propTextures(const std::string& shape);
// An ally's summon emblem: parts "emblem01" and "ring01" under the root "Deco", the camera
// object `camera` (field of view 68) and its ".Target", and one animation played once (45 frames)
// in which the emblem turns while the camera closes in. The full-screen emblem: one part
// "fullscreen01" rising and turning over 30 frames, once.
rt::Ref<hxd::fmt::hmd::Data> emblem(const std::string& camera, const std::string& texture);
rt::Ref<hxd::fmt::hmd::Data> fullscreenEmblem(const std::string& texture);
// The model's file bytes.
rt::Ref<rt::Bytes> encode(const hxd::fmt::hmd::Data& d);
// A w x h picture, each pixel 0xAARRGGBB of `argb(x, y)`; `opaque` takes 0xRRGGBB, alpha full.
rt::Ref<hxd::Pixels> painted(int w, int h, const std::function<uint32_t(int, int)>& argb);
rt::Ref<hxd::Pixels> opaque(int w, int h, const std::function<uint32_t(int, int)>& rgb);
// A w x h picture of horizontal bands, `bands` high each, alternating two colours (0xRRGGBB).
rt::Ref<hxd::Pixels> stripes(int w, int h, int bands, int a, int b);
// The textures of the two models, as their files name them.
rt::Ref<hxd::Pixels> cylinderTexture();
// Leaves for bushes and tree tops: clumps of greens.
rt::Ref<hxd::Pixels> foliageTexture();
// A pond's bank for `bankPiece`: mud, earth and a grass lip, two by four repeats.
rt::Ref<hxd::Pixels> bankTexture();
// The cliff pieces' rock face (layers, joints and cracks under a grass lip), two by four repeats
// as the bank's.
rt::Ref<hxd::Pixels> cliffTexture();
// The side view's backdrop faces, from their skyline down: the far range's snow and blue-grey
// rock ("farridge"), the nearer cliffs' grass lip and warm rock ("farcliffs").
rt::Ref<hxd::Pixels> backdropTexture(bool ridge);
// The light plates' speckled stone and the stone blocks' dressed stone.
rt::Ref<hxd::Pixels> plateTexture();
rt::Ref<hxd::Pixels> blockTexture();
rt::Ref<hxd::Pixels> shelfTexture();
// The pyramid's hall: its sandstone with the painted frieze, its starry ceiling and its columns.
rt::Ref<hxd::Pixels> sandTexture();
rt::Ref<hxd::Pixels> ceilingTexture();
rt::Ref<hxd::Pixels> columnTexture();
// The reeds' blades: a cattail on the left half, a leaf on the right, clear around the cattail.
rt::Ref<hxd::Pixels> reedsTexture();
// The figure's picture: bands of the trousers' colour (with the shoes and hats), the tunic's,
// skin and the hair's (0xRRGGBB).
rt::Ref<hxd::Pixels> figureTexture(int tunic, int hair, int legs = 0x383C50);
// The fir's texture: bark above, needles below.
rt::Ref<hxd::Pixels> treeTexture();
// The capital's house: red roof tiles over pale plaster on the left three quarters; in the right
// quarter the flag's cloth (blue with a gold band) over its pole's dark wood.
rt::Ref<hxd::Pixels> houseTexture();
// The pedestal's worked stone (a groove round each face, a speckled middle).
rt::Ref<hxd::Pixels> pedestalTexture();
// The tops (32 x 32) and sides (16 x 16) of the pedestals the futur's objects stand on: "pod", the
// recording pod (a lens in a ring of lights on steel), and "portal", drawn added to the ground (a
// blue swirl on black, which adds nothing).
rt::Ref<hxd::Pixels> pedestalTop(const std::string& kind);
rt::Ref<hxd::Pixels> pedestalSides(const std::string& kind);
// The flames of the level pieces (the house's lantern, the statue's, the light pillar's) draw with
// this picture of their own beside the model: 16 cells of 32 x 32 pixels, four a row, a flame
// (pale yellow heart, orange, red rim) on a transparent ground that flickers and sways from cell
// to cell.
inline constexpr const char* FLAME_TEXTURE = "flame[ALPHA].png";
rt::Ref<hxd::Pixels> flameTexture();

// The effects of the future, by shape (null for another): "debris" (a death: chunks
// "chunk01".."chunk08" thrown out over a puff "dust01"), "smoke" (puffs "puff01".."puff05"),
// "leaves" (a cut bush's "leaf01".."leaf12"), "puff" (a cloud whose uv spans one cell of a 4 x 4
// sheet of frames), "mote" (a flat glow a unit wide, stretched by the game into streaks),
// "breath" (a flame sheet facing -y), "ray" (a column of light 14 high), "streaks" and
// "shards" (light rushing past a falling room), "field" (a see-through wall 9.5 units round the
// final boss, with its floor ring) and "rotator" (the gravity rotator, its arrow wheel turning); besides,
// the animation file "rotatorturn" (the rotator's "active": its wheel spun half round). Their
// pictures, named in the model: "debris.png", "[ALPHA]smoke.png", "leaf.png", "[ALPHA]cloud.png",
// "[ALPHA]mote.png", "[ALPHA]breath.png", "[ALPHA]ray.png", "[ALPHA]streak.png", "shard.png",
// "[ALPHA]field.png", "[ALPHA]fieldring.png", "rotator.png", "wheel.png", "[ALPHA]core.png".
rt::Ref<hxd::fmt::hmd::Data> effectModel(const std::string& shape);

}  // namespace hmdsample
