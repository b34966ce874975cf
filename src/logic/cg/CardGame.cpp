#include "logic/cg/CardGame.h"

#include "rt/Reflect.h"

namespace logic::cg {

QV_REFLECT(logic::cg::CardGame, "logic.cg.CardGame") {
    b.field("deck", &CardGame::deck);
    b.method("finish", &CardGame::finish);
}

void CardGame::construct(const rt::String& d, rt::Callback<void(bool)> end) {
    deck = d;
    onEnd = std::move(end);
    current = rt::Ref<CardGame>(this);
}

void CardGame::finish(bool won) {
    rt::Ref<CardGame> keep(this);
    if (current.get() == this) current = nullptr;
    auto end = onEnd;
    onEnd = nullptr;
    if (end) end(won);
}

}  // namespace logic::cg
