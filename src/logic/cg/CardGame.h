// The 3D card duel (`logic.cg.CardGame`) a character starts: it takes over the game's view with a
// scene of its own (board model, camera, light, both sides' cards), runs its turn cycle from one
// entry of the game's callback queue, and at the end puts back the view, the period, the locks
// and the touch pad before it calls its completion with whether the hero won. The player's input
// (pad, keys, tap and swipe, drag and drop) is in CardGameInput.cpp.
#pragma once

#include <optional>

#include "logic/cg/Board.h"
#include "logic/cg/State.h"

class SceneView;
namespace h2d {
class Bitmap;
class Sprite;
}
namespace h3d::scene {
class Scene;
}

namespace logic::cg {

class CardUI;

class CardGame : public rt::Object {
    QV_CLASS(CardGame, rt::Object)
public:
    struct Pos {
        double x, y, z;
    };
    static constexpr Pos DECK_POS_L{-3.45, -2.97, 0.01}, DECK_POS_R{3.45, -2.97, 0.01};
    static constexpr Pos HAND_POS_L{-3.675, -1.22, 0.01}, HAND_POS_R{3.675, -1.22, 0.01};
    static constexpr Pos BOARD_POS_L{-0.67, -1.23, 0.01}, BOARD_POS_R{0.67, -1.23, 0.01};
    // The aspect ratio below which the camera frames the board for a narrower screen.
    static constexpr double NARROW = 1.3671875;

    rt::Ref<Sprite3d> bg;
    Game* game = nullptr;
    rt::Callback<void(bool)> onEnd;
    rt::Ref<h3d::scene::Scene> s3d;
    rt::Ref<SceneView> oldView;
    bool endGame = false;
    State state;
    rt::Ref<Player> hero, ia;
    rt::Ref<CardUI> cardUI;
    rt::Ref<Board> board;
    bool lockKeys = false;
    rt::Ref<Card> currCard;
    bool backPressed = false;
    rt::Ref<h2d::Bitmap> back;
    // The line at the top of the screen during the hero's turn: it ends once his hand is empty.
    rt::Ref<h2d::Sprite> turnTip;
    static constexpr int TIP_HEIGHT = 8;  // the line's strip, in the HUD's pixels
    void showTurnTip(bool shown);
    std::optional<Point> cardStartTouchPos;
    Point cardMoveDelta;
    std::optional<Point> cardObjSize;
    bool cardHasMovedX = false, cardHasMovedY = false;
    rt::Ref<Card> curCardMove;
    bool removeCardFromActive = false;
    bool isCardSetDiscard = false;
    int64_t backTouchId = -1;
    // The duel being played (null when none): the seam tests and play-tests read.
    static inline CardGame* current = nullptr;

    CardGame();
    ~CardGame() override;
    void construct(const rt::String& deck, rt::Callback<void(bool)> completion);
    void init();
    const State& set_state(const State& s);
    void updateCam();
    void update(double dt);
    void updateState() {}
    void iaTurn();
    // The camera for a screen of the given aspect ratio: field of view and target y.
    static std::pair<double, double> cameraFor(double ratio);

    // Input (CardGameInput.cpp).
    void checkKeys();
    void cardEvent(const TouchState& e);
    void cardPushEvent(Card* c, Point p);
    void cardReleaseEvent(Card* c, Point p);
    void cardMoveEvent(Card* c, Point p);
    void cardDrop();
    void cardDisplaced(Point p);
    void cardSelection(Card* c);
    void activateCurrentCard();
    bool get_cardHasMoved() const { return cardHasMovedX || cardHasMovedY; }
    bool get_isCardInHand() const;
    // Touch control and its drag-and-drop style, from the settings.
    bool touchControl() const;
    bool dragAndDrop() const;
    // Where a hero slot offset lies on the board.
    static Point slotPosition(const Point& offset) { return Point{BOARD_POS_L.x - offset.x, BOARD_POS_L.y + offset.y}; }

private:
    // The end: restores what the duel changed, then the completion with the result.
    void finish(bool won);
    rt::Callback<void(bool)> completion;
    std::optional<int32_t> keptTime;
    bool keptDeform = false;
    double keptAmount = 0;
    bool finished = false;
    // Continuations of the player's actions.
    void showArrowsFor(Card* c);
    void handStep(bool touch);
    void backToHand(bool touch);
    void rowChangeDone();
    void enterPlacing();
    void movedBack(Card* placed, Card* other);
    void movedFront(Card* placed, Card* other);
    void askQuit();
    void moveCursor(bool down);
    bool canMoveRow(bool down) const;
    Player::Row& currentRow();
};

}  // namespace logic::cg
