// The card duel's player at the keyboard, shared by its play-tests: his keys and his turn.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "logic/cg/Board.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
#include "logic/cg/Player.h"
#include "play/harness.h"

namespace card_pilot {

// The player's keys: each one pressed for a frame, the next one six frames after the press.
struct CardKeys {
    int32_t held = 0;
    int cooldown = 0;
    int moves = 0;  // cursor moves for the card being placed

    void press(int32_t sym) {
        play::pushKey(true, sym);
        held = sym;
        cooldown = 6;
    }
    // The frame's start: the key pressed the frame before let go; true once a key may come.
    bool ready() {
        if (held) {
            play::pushKey(false, held);
            held = 0;
            return false;
        }
        return !(cooldown > 0 && --cooldown > 0);
    }

    // A key of the hero's turn: the card being placed goes to the first row the computer leaves
    // open (four cursor moves at most), else where the cursor stands; the hand card shown is played
    // when it can be paid and sold otherwise (`sellAll`: always sold); else the arrows are shown.
    void playTurn(logic::cg::CardGame& cg, bool sellAll = false) {
        if (cg.board->active) {
            int target = -1;
            for (int r = 0; r < 3 && target < 0; r++)
                if (!cg.ia->board[size_t(r)][0] && !logic::cg::Board::isFullRow(cg.hero->board, r)) target = r;
            int row = cg.board->cursor ? int(cg.board->cursor->y) : 0;
            if (target >= 0 && target != row && moves < 4) {
                moves++;
                return press(target > row ? SDLK_DOWN : SDLK_UP);
            }
            moves = 0;
            return press(SDLK_RETURN);
        }
        if (cg.cardUI->active) return press(cg.cardUI->canBePlayed && !sellAll ? SDLK_RIGHT : SDLK_LEFT);
        press(SDLK_RETURN);
    }
};

}  // namespace card_pilot
