// The program's start-up order, which the program hands to the static initialisers.
#include <gtest/gtest.h>

#include <set>

#include "app/StartupOrder.h"

namespace {

// Pins the list of names that app::startupOrder() returns, from two sides. The first test checks
// its length, its two ends and that no name repeats; the second compares it entry by entry with a
// literal list. Both only read the list and run no initialiser. Adding or removing a step
// therefore means changing the count here and the literal list below, while moving one touches the
// list and, at either end, the names expected here.
TEST(StartupOrder, ProgramOrderIsCompleteAndDistinct) {
    auto& order = app::startupOrder();
    EXPECT_EQ(order.size(), size_t(142));  // 129 classes and 13 of the runtime's own
    EXPECT_EQ(order.front(), "AchievementsMap");
    EXPECT_EQ(order.back(), "ui.vq.Scene");
    // A set keeps one copy of each name, so the sizes match only when all names differ. With 142
    // entries and one name used twice, the set holds 141 and the check fails, without telling
    // which name is repeated.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
}

// Position counts as well as presence: swapping "State" and "Game" fails at entries 10 and 11
// although the size and the set of names stay the same. The parentheses are part of the compared
// strings.
TEST(StartupOrder, ProgramOrderNameByName) {
    // The whole start-up order, name by name: 129 classes and, in parentheses, 13 steps of the
    // runtime's own.
    const std::vector<std::string> expected = {
        "AchievementsMap", "CloudSave", "Const", "_Data.Npc_sfx_Impl_", "_Data.LevelEntry_kind_Impl_",
        "_Data.LevelData_flags_Impl_", "ExtractTexts", "hxd.Save", "Unserializer", "(system facts)", "State", "Game",
        "Input", "hxd.Pad", "Keys", "(math constants)", "SaveTools", "Sfx", "Sprite3d", "(random generator)",
        "(argument quoting)", "Texts", "(xml node kinds)", "ent.FighterBase", "ent.active.Rotator",
        "h3d.shader.ScreenShader", "ent.active.PixelateShader", "ent.l.Fighter", "ent.t.Fighter", "ent.z.Mob",
        "h3d.shader.Texture", "ent.z.monsters.TextureAlpha", "ent.z.monsters.PatrolPoint", "ent.z.monsters.Reno",
        "format.mp3.MPEG", "format.mp3.CLayer", "h2d.Console", "h2d.Graphics", "h2d.HtmlText",
        "h2d.comp.ColorPicker", "h2d.comp.Context", "h3d.Buffer", "h3d.BufferOffset", "h3d.Engine", "h3d.Matrix",
        "h3d.impl.GlDriver", "h3d.impl.MemoryManager", "h3d.mat.Defaults", "h3d.mat.MaterialSetup",
        "h3d.mat.Texture", "hxd.res.Resource", "h3d.pass._Border.BorderShader", "h3d.pass.ColorMatrixShader",
        "h3d.pass._Copy.CopyShader", "h3d.pass._FXAA.FXAAShader", "h3d.pass._HardwarePick.FixedColor",
        "h3d.pass.ShaderManager", "h3d.shader.AmbientLight", "h3d.shader.AnimatedTexture", "h3d.shader.Base2d",
        "h3d.shader.BaseMesh", "h3d.shader.Bloom", "h3d.shader.Blur", "h3d.shader.ColorAdd", "h3d.shader.ColorKey",
        "h3d.shader.ColorMatrix", "h3d.shader.DirLight", "h3d.shader.LineShader", "h3d.shader.NormalMap",
        "h3d.shader.Outline", "h3d.shader.ParticleShader", "h3d.shader.PointLight", "h3d.shader.Shadow",
        "h3d.shader.SinusDeform", "h3d.shader.Skin", "h3d.shader.SpecularTexture", "h3d.shader.UVDelta",
        "h3d.shader.UVScroll", "h3d.shader.VertexColorAlpha", "h3d.shader.VolumeDecal", "h3d.shader.ZCut", "(application 3D scene)", "(application 2D scene)",
        "(one-shot calls)", "(timed events)", "Serializer", "(base64 alphabet)", "(number bits buffer)",
        "(xml entities)", "(native dialogs)", "hxd._Direction.Direction_Impl_", "hxd.Key", "hxd.Stage", "hxd.System",
        "hxd.Timer", "hxd.fmt.hmd.Position", "hxd.fmt.hmd.Material", "hxd.fmt.hmd.Reader",
        "hxd.fs._LocalFileSystem.LocalEntry", "hxd.impl.Memory", "hxd.res.Image", "hxd.snd.Channel",
        "hxd.snd.Source", "hxd.snd.Manager", "hxsl.Tools", "hxsl.GlslOut", "hxsl._Linker.ShaderInfos",
        "hxsl.Printer", "hxsl.RuntimeShader", "logic.DDR", "logic.MusicBall", "logic.Script", "logic.cg.UVScale",
        "logic.cg.CardGame", "map.Level", "map.ZLevel3d", "map.DepthBias", "map.fx.ClothShader", "map.fx.DepthAlpha",
        "map.fx._Composite.SkyShader", "map.fx._Composite.FogShader", "map.fx._Composite.CompoShader",
        "map.fx._Composite.LumShader", "map.fx.WaterReflect", "map.fx.WaterShader", "map.fx.Composite",
        "map.fx.DeformShader", "map.fx.Env", "map.fx.EnvUI", "map.fx.SoilShader", "map.fx.TileAnim",
        "map.fx.TileWaterShader", "map.fx.WindShader", "mobile.Cloud", "mobile.Social", "sdl.Sdl", "sdl.Window",
        "ui.MenuHero", "ui.Title", "ui.vq.Cell", "ui.vq.Level", "ui.vq.Scene",
    };
    auto& order = app::startupOrder();
    // This has to stop the test on a mismatch, because the loop indexes order by the length of
    // expected and would read past the end of a shorter list.
    ASSERT_EQ(order.size(), expected.size());
    // A mismatch does not end the loop, so one run reports every differing entry with its
    // zero-based index. One step inserted early and another dropped late shows up as a run of
    // shifted names.
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(order[i], expected[i]) << "entry " << i;
}

}  // namespace
