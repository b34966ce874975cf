// Stand-in for the card duel until the card game lands: it keeps the deck it was given and the
// duel's end, which whoever plays the duel (a test, a play-test) calls with whether the hero won.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Function.h"

namespace logic::cg {

class CardGame : public rt::Object {
    QV_CLASS(CardGame, rt::Object)
public:
    rt::String deck;
    rt::Callback<void(bool)> onEnd;
    static inline rt::Ref<CardGame> current;  // the duel being played

    void construct(const rt::String& deck, rt::Callback<void(bool)> onEnd);
    // Ends the duel.
    void finish(bool won);
};

}  // namespace logic::cg
