// The card-picking game of chance (`ui.CapitalGame`, its cards `ui.Card`): nine cards face down,
// four pairs and one odd card; two cards a turn, a pair stays up, the odd card loses at once. The
// starting flag `canWin` rearranges unseen cards before each pick so that the game can, or cannot,
// be won; the window hands the pairs found (`win`) to its `onEnd`.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/OldGame.h"

namespace ui {

class Card : public rt::Object {
    QV_CLASS(Card, rt::Object)
public:
    int32_t id = 0;
    bool lock = false;
    bool hide = false;
    bool seen = false;
    Game* game = nullptr;
    rt::Ref<h2d::Bitmap> curr;
    rt::Ref<h2d::Tile> back, front;
    minigame::Alive alive;  // the game's: the card's animations end with its window

    void construct(int32_t id, rt::Ref<h2d::Tile> front, rt::Ref<h2d::Tile> back, rt::Ref<h2d::Sprite> parent);
    double get_x() const;
    double get_y() const;
    double set_x(double v);
    double set_y(double v);
    void over();
    void out();
    void click();
    void win();
};

class CapitalGame : public Window {
    QV_CLASS(CapitalGame, Window)
public:
    int32_t win = 0;
    std::vector<rt::Ref<Card>> board;
    std::vector<rt::Ref<h2d::Tile>> cards;
    rt::Ref<h2d::Tile> verso;
    int32_t cardSize = 0;
    bool lock = false;
    std::vector<rt::Ref<Card>> played;
    bool canWin = false;
    int32_t selected = 0;
    bool gameOver = false;
    minigame::Alive alive;

    void construct(bool canWin = false);
    void onResize() override;
    void remove() override;
    void init();
    void update(double dt) override;
    void checkKeys();
    void play(int32_t index);
    void checkCard(Card& card);
    int32_t getSeenCard() const;
    void gameLost(Card& card);

private:
    void judge();
    static void trade(Card& a, Card& b);
};

}  // namespace ui
