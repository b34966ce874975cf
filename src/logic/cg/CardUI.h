// The arrows beside the hero's selected hand card in the card duel (`logic.cg.CardUI`): the play
// arrow towards the board (greyed when the card cannot be played) and the sell arrow with the
// digit of the gold a sale brings.
#pragma once

#include "rt/ClassDecl.h"

class Game;
class Sprite3d;
namespace h3d::shader {
class ColorMatrix;
class UVDelta;
}  // namespace h3d::shader

namespace logic::cg {

class Card;

class CardUI : public rt::Object {
    QV_CLASS(CardUI, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Sprite3d> arrowL, arrowR;
    rt::Ref<h3d::shader::UVDelta> sellValue;
    rt::Ref<Card> card;
    bool active = false;
    bool canBePlayed = false;
    double ang = 0;
    rt::Ref<h3d::shader::ColorMatrix> cm;

    CardUI();
    ~CardUI() override;
    void construct();
    void show(Card* c);
    void hide();
    void setSellValue(int32_t v);
    bool set_canBePlayed(bool flag);
    void update(double dt);
};

}  // namespace logic::cg
