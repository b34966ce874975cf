// What the fight play-tests read back: a frame of a run's watch, and the game-over menu while the
// run plays. Shared by the fights' files.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "play/harness.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace fight_watch {

// The first frame, from `from` on, whose watched line holds `part`; -1 if none does.
inline int firstWith(const std::vector<std::string>& w, const std::string& part, int from = 0) {
    for (size_t f = size_t(std::max(from, 0)); f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

// The game-over menu (the one select menu a fight can open) is on screen.
inline bool gameOverShown() {
    Game* g = Game::inst.get();
    if (g && g->ui)
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::SelectMenu*>(w.get())) return true;
    return false;
}

// Ends the run `margin` frames after `done` first holds, checked every `every` frames from `from`
// on: a case plays only the frames its outcome needs.
inline void endAfter(play::Scenario& s, int from, int frames, std::function<bool()> done, int margin = 30,
                     int every = 1) {
    struct End {
        int at = -1;
        bool sent = false;
    };
    auto end = std::make_shared<End>();
    for (int f = from; f < frames; f += every)
        s.call(f, [end, done, f, margin] {
            if (end->at < 0 && done()) end->at = f;
            if (end->at >= 0 && f >= end->at + margin) play::pushQuitOnce(end->sent);
        });
}

}  // namespace fight_watch
