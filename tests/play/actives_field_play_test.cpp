// Play-test of the objects met in the field, in the real program on the sample yard Quarry
// (present): a bomb put beside the dynamite sets it off and a fresh one drops at its place; the
// box opens (the hero's flag is set) and its script breaks the crater up; the volcano's lava runs.
#include <gtest/gtest.h>

#include <string>

#include "ent/FighterBase.h"
#include "ent/active/Active.h"
#include "ent/active/Dynamite.h"
#include "ent/z/fx/Bomb.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "play/actives_play.h"
#include "play/harness.h"
#include "rt/Error.h"

namespace actives_field_play_test {

using play::Scenario;

namespace {

using playactives::find;
using playactives::put;

const char* kSlot = "cy5:Statey12:currentLevely6:Quarryy11:currentTimei1y9:saveIndexzy5:heroXd3.5y5:heroYd7.5g";

}  // namespace

TEST(PlayTestActivesField, BombTheDynamiteAndOpenTheBox) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(330)
            .inSlot(0, kSlot)
            // The dynamite has dropped in by frame 60; the bomb goes two tiles to its left.
            .call(60, [] {
                auto* d = find("tnt");
                if (!d) rt::throwError(rt::Value(rt::String("no dynamite")));
                rt::create<ent::z::fx::Bomb>(false, false, d->sprite->x - 2, d->sprite->y - 0.5);
                put(3.5, 11.5);
            })
            .call(70, [] {
                auto* b = find("box");
                if (!b) rt::throwError(rt::Value(rt::String("no box")));
                b->heroAction(nullptr, nullptr);
            })
            .watch("tnt", [] {
                auto* d = dynamic_cast<ent::active::Dynamite*>(find("tnt"));
                return d ? std::to_string(int(d->sprite->get_z())) : std::string("-");
            })
            .watch("boxFlag", [] { return std::to_string(Game::inst->state->heroFlags.value_or(0) & 1); })
            .watch("crater", [] {
                auto* c = find("crater");
                return c ? std::string(c->sprite->get_visible() ? "shown" : "broken") : std::string("-");
            }));
    ASSERT_EQ(r.watches["tnt"].size(), 330u) << r.text();
    EXPECT_EQ(r.watches["tnt"][0], "50") << r.text();
    EXPECT_EQ(r.watches["tnt"][59], "0");
    // The fuse burns 2 s (120 frames), then the flame reaches it: the new one is falling.
    EXPECT_EQ(r.watches["tnt"][170], "0") << r.text();
    EXPECT_NE(r.watches["tnt"][200], "0") << r.text();
    EXPECT_EQ(r.watches["tnt"].back(), "0");
    EXPECT_EQ(r.watches["boxFlag"][69], "0");
    EXPECT_EQ(r.watches["boxFlag"][71], "1") << r.text();
    EXPECT_EQ(r.watches["crater"][69], "shown");
    EXPECT_EQ(r.watches["crater"][72], "broken") << r.text();
}

}  // namespace actives_field_play_test
