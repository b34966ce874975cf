#include "play/gem_pilot.h"

#include <SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/vq/Cell.h"
#include "ui/vq/Level.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace gem_pilot {

namespace {

// A run's worth: swords most, then the frost's mana (yellow and blue), a run of four or more (a
// turn more) besides. Snow taken by the hero freezes one of his powers: the last of his choices.
int worth(const ui::vq::Move& m) {
    using ui::vq::CellType;
    int v = 0;
    for (auto [c, sum] : {std::pair{m.c1, m.sum1}, std::pair{m.c2, m.sum2}}) {
        if (sum < 3) continue;
        v += sum * (c->t == CellType::Sword                                       ? 4
                    : c->t == CellType::YellowMana || c->t == CellType::BlueMana ? 2
                    : c->t == CellType::Snow                                      ? -3
                                                                                  : 1);
        if (sum >= 4) v += 6;
    }
    return v;
}

}  // namespace

int32_t nextKey(ui::vq::VikingQuest& w, bool aimless) {
    if (w.currPlayer != w.hero || w.lock) return 0;
    // A power whenever its mana is there: Rariza's frost first (her strike, and the champion's
    // powers locked for his next turn), then Vadid's and Deza's blows, each at the cursor.
    int want = -1;
    if (!aimless && !w.powerLockHero)
        for (int i : {2, 1, 0})
            if (want < 0 && w.hero->powers[size_t(i)]->active) want = i;
    if (want >= 0 && w.modeSelect == 0) return SDLK_f;
    if (want >= 0 && w.modeSelect == 1) return w.powerSelect != want ? SDLK_DOWN : SDLK_g;
    if (w.modeSelect == 2) return SDLK_g;
    if (w.modeSelect != 0) return SDLK_f;
    auto moves = w.level->getMoves();
    if (moves.empty()) return 0;
    std::stable_sort(moves.begin(), moves.end(),
                     [](const ui::vq::Move& a, const ui::vq::Move& b) { return a.sum1 + a.sum2 < b.sum1 + b.sum2; });
    ui::vq::Move m = moves.front();
    if (!aimless)
        for (auto& c : moves)
            if (worth(c) >= worth(m)) m = c;
    if (w.swapCell) return m.c2->x > m.c1->x ? SDLK_RIGHT : SDLK_DOWN;
    if (w.cursorX != m.c1->x) return w.cursorX < m.c1->x ? SDLK_RIGHT : SDLK_LEFT;
    if (w.cursorY != m.c1->y) return w.cursorY < m.c1->y ? SDLK_DOWN : SDLK_UP;
    return SDLK_g;
}

}  // namespace gem_pilot
