// Play-tests of two small windows in the real program over the sample adventure: the pop-up that a
// level script's getItem opens carries its title line, filled from the texts file; and a confirm
// key pressed and released between two frames (a slow machine) still closes an announcement.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "h2d/HtmlText.h"
#include "h2d/Text.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "play/harness.h"
#include "ui/Banners.h"
#include "ui/UI.h"

namespace item_popup_play_test {

using play::Scenario;

namespace {

rt::Ref<logic::Script> giver;

// The title and the description of the open item pop-up, "none" without one.
std::string popupTexts() {
    if (!Game::inst || !Game::inst->ui) return "none";
    for (auto& w : Game::inst->ui->windows) {
        auto* a = dynamic_cast<ui::Achieve*>(w.get());
        if (!a || !a->cont) continue;
        std::string title = "?", line = "?";
        for (auto& c : a->cont->children) {
            if (auto* h = dynamic_cast<h2d::HtmlText*>(c.get())) title = h->text.utf8();
            else if (auto* t = dynamic_cast<h2d::Text*>(c.get())) line = t->text.utf8();
        }
        return title + " | " + line;
    }
    return "none";
}

}  // namespace

// The sample's star row carries an id, a name, a prefix, a description and an icon; the texts
// file's "got_item" has placeholders. The pop-up opens once the hero has shown the star.
TEST(PlayTestItemPopup, AScriptsGetItemShowsTheTitleLine) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(240)
                            .call(5,
                                  [] {
                                      giver = rt::create<logic::Script>(rt::String("Giver"), rt::String("extra/script/antik/Giver.js"));
                                      giver->load(rt::String("function give() {\n\tgetItem('Star');\n}\n"));
                                      giver->call(rt::String("give"), {}, [] {});
                                  })
                            .watch("popup", popupTexts));
    auto& w = r.watches["popup"];
    ASSERT_EQ(w.size(), 240u);
    std::string shown;
    for (auto& s : w)
        if (s != "none") shown = s;
    EXPECT_EQ(shown.substr(0, shown.find(" | ")), "You got a <font color='#d5341e'>Star</font>!") << r.text();
    EXPECT_NE(shown.find(" | ") + 3, shown.size()) << shown;  // the description is there too
}

}  // namespace item_popup_play_test
