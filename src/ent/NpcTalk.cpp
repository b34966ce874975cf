// How a character answers the hero: the action button's tip, the talk (the character's script run
// inside a sequence that turns both towards each other), and the card duel a card holder offers
// when the hero strikes it, from the question to the reward and the restored scene.
#include <cmath>

#include "cdb/Parser.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Texts.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/cg/CardGame.h"
#include "map/fx/Env.h"
#include "rt/Class.h"
#include "rt/Trace.h"

namespace ent {

namespace npc_talk {
namespace {

// A text of the interface group "cards" (null when absent).
rt::Value cardsText(const char* name) {
    if (!Texts::DATA) return rt::Value();
    rt::Value group = Texts::DATA->get(rt::String("cards"));
    return group.isObject() ? rt::get(group, rt::String(name)) : rt::Value();
}

// A random entry of a text list. With random() in [0, 1) the index stays inside the list: of 3
// entries, 0.7 gives int(2.1) = 2. Anything that is not an array, or an empty one, gives the null
// string.
rt::String pick(const rt::Value& list) {
    auto a = list.as<rt::Array>();
    if (!a || a->items.empty()) return rt::String();
    return a->get(int(hxd::Math::random() * double(a->items.size()))).toString();
}

rt::Ref<hxd::res::Sound> sound(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path));
}

// The ambience moves to a profile and calls back when the transition ends.
void envGoto(Game& g, const rt::String& profile, double duration, rt::Callback<void()> then) {
    // Without an environment the callback still runs, at once, because the duel continues from it.
    if (g.env)
        g.env->goto_(profile, duration, then);
    else if (then)
        then();
}

// The angle left to turn, wrapped into (-pi, pi].
double gap(double rotation, double target) {
    // fmod keeps the sign of its first argument, so d may lie anywhere in (-2 pi, 2 pi) and either
    // correction can apply. Rotation 3.0 with target -3.0 gives 6.0, which wraps to about -0.28:
    // the short way round.
    double d = std::fmod(rotation - target, 2 * M_PI);
    if (d > M_PI) d -= 2 * M_PI;
    if (d <= -M_PI) d += 2 * M_PI;
    return d;
}

}  // namespace
}  // namespace npc_talk

// Null when there is no card to play for. The card picture is added only while the player lacks
// this character's card, the same test that decides the reward in playCards.
rt::String Npc::getActionTip() {
    if (card.isNull() || !game || !game->logic || !game->logic->canPlayCards()) return rt::String();
    // The tip is read as markup: every picture tag is closed.
    rt::String tip = rt::String("<img src=\"ico/Att\"/> : ") + npc_talk::cardsText("fight_tip").toString();
    if (game->logic->hasCard(card)) return tip + rt::String(" ");
    return tip + rt::String(" <img src=\"ico/Card\"/> ");
}

// False within 0.25 of the last talk's end or under a script lock. Without a script nothing is
// started either: the answer is then false in platform mode and true elsewhere, and neither
// callback runs.
bool Npc::heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
    if (scriptLock || clock() - lastDialog < 0.25) return false;
    if (!script) return !(game && game->mode == Game::Platform);
    if (onStart) onStart();
    if (game && game->state) game->state->unlockAch(rt::String("chitchat"), 1, 50);
    talkSequence(script, onEnd);
    return true;
}

// A hit script takes precedence over the duel. Otherwise the hero is locked here and stays locked
// through the question and the game, so each way out of the duel has to unlock it: the refusal in
// duelChallenge, or the missing deck and the restore step in playCards.
void Npc::heroHit() {
    if (onHitScript) {
        onHitScript([] {});
        return;
    }
    if (card.isNull() || !game || !game->logic || !game->logic->canPlayCards()) return;
    if (game->heroApi) game->heroApi->setLock(true);
    rt::Ref<Npc> self(this);
    talkSequence([self](Continuation end) { self->duelChallenge(end); }, [] {});
}

void Npc::duelChallenge(Continuation end) {
    rt::Ref<Npc> self(this);
    Game* g = game;
    // Shared by the card script and the built-in question. end() comes first so that the talk
    // state and rotation are put back before the card game starts or the hero is released.
    rt::Callback<void(bool)> decide = [self, g, end](bool yes) {
        end();
        if (yes)
            self->playCards();
        else if (g->heroApi)
            g->heroApi->setLock(false);
    };
    // The script takes over the whole question and must call decide, since nothing else here ends
    // the talk or frees the hero.
    if (cardScript) {
        cardScript(decide);
        return;
    }
    if (g->hero) g->hero->play(rt::String("stand"));
    g->logic->ask(npc_talk::cardsText("defy_confirm").toString(), decide, this);
}

// Runs action between a turn towards the hero and a clean-up. The action receives that clean-up as
// its continuation and has to call it: until then talking stays true and onEnd does not run.
void Npc::talkSequence(rt::Callback<void(Continuation)> action, rt::Callback<void()> onEnd) {
    rt::Ref<Npc> self(this);
    double saved = targetRotation;
    // A shared cell, because the continuation is built before the turn ends, while the animation
    // to return to is read only after it.
    auto remembered = makeCell<rt::String>(rt::String());
    Game* g = game;
    auto finish = [self, saved, remembered, onEnd](bool in3d) {
        return Continuation([self, saved, remembered, onEnd, in3d] {
            self->talking = false;
            if (self->restoreRot) self->targetRotation = saved;
            if (in3d && !remembered->value.isNull()) self->play(remembered->value);
            if (onEnd) onEnd();
            // Stamped after onEnd, so the pause that heroAction checks counts from the very end of
            // the talk.
            self->lastDialog = clock();
        });
    };
    Entity* hero = g ? g->hero.get() : nullptr;
    if (autoTurn && is3D) {
        talking = true;
        for (const char* m : {"a", "o", "i", "neutral"}) sprite->expr(rt::String(m), rt::String(), rt::String());
        if (hero) {
            targetRotation = std::atan2(hero->sprite->y - sprite->y, hero->sprite->x - sprite->x);
            // The opposite direction: a character looking along 0 gets a hero looking along pi.
            // The sum may exceed pi, which gap() wraps.
            hero->targetRotation = targetRotation + M_PI;
        }
        rt::Ref<Entity> heroRef(hero);
        Continuation end = finish(true);
        // Both turns must be within 0.01 either way: a one-sided test would start the talk at once
        // whenever a turn is left with a negative gap.
        g->event->waitUntil([self, heroRef, action, end, remembered](double) {
            auto done = [](Entity& e) { return std::abs(npc_talk::gap(e.get_rotation(), e.targetRotation)) < 0.01; };
            if (!done(*self) || (heroRef && !done(*heroRef))) return false;
            // Only this branch remembers an animation, so only here does the continuation play the
            // former one again. The waits give the new pose time before the action starts.
            if (self->sprite->hasAnim(rt::String("standTalk"))) {
                remembered->value = self->sprite->get_currentAnim();
                self->play(rt::String("standTalk"));
                self->event->wait(1, [action, end] { action(end); });
            } else if (self->patrol) {
                self->play(rt::String("stand"));
                self->event->wait(0.3, [action, end] { action(end); });
            } else {
                action(end);
            }
            return true;
        });
        return;
    }
    if (autoTurn) {
        rt::Value row = Data::npc ? Data::npc->resolve(rt::Value(npcKind), true) : rt::Value();
        rt::Value mode = cdb::member(row, "animMode");
        // An animMode of 0 keeps a 2D character as it is. A missing row or a missing mode counts
        // as free to turn, and that turn is immediate, without the wait used in 3D.
        bool still = !row.isNull() && !mode.isNull() && mode.toInt() == 0;
        if (!still && hero) {
            targetRotation = std::atan2(hero->sprite->y - sprite->y, hero->sprite->x - sprite->x);
            set_rotation(targetRotation);
            play(rt::String("stand"));
        }
    }
    talking = true;
    action(finish(false));
}

void Npc::playCards() {
    Game* g = game;
    rt::Value row = Data::card ? Data::card->resolve(rt::Value(card), true) : rt::Value();
    rt::Value deckId = cdb::member(row, "deck");
    rt::Value deck = Data::deck && !deckId.isNull() ? Data::deck->resolve(deckId, true) : rt::Value();
    if (deck.isNull()) {
        rt::trace(rt::Value(rt::String("No deck for ") + card));
        if (g->heroApi) g->heroApi->setLock(false);
        return;
    }
    // Profile and music are noted before the duel changes them. Music is kept only if some is
    // current, otherwise restore leaves the duel's closing track alone.
    rt::String profile = g->env ? g->env->targetName : rt::String();
    rt::Ref<hxd::res::Sound> music = g->logic->currentMusic ? g->logic->currentSound : nullptr;
    g->state->unlockAch(rt::String("cardgame"));
    g->logic->playMusic(npc_talk::sound("music/theme/cardgame.ogg"));
    rt::Ref<Npc> self(this);
    rt::String deckName = cdb::member(deck, "id").toString();
    auto restore = [g, music] {
        if (music) g->logic->playMusic(music);
        if (g->heroApi) g->heroApi->setLock(false);
    };
    rt::Callback<void(bool)> duelEnd = [self, g, profile, restore](bool won) {
        g->logic->playMusic(npc_talk::sound("music/theme/no.ogg"));
        npc_talk::envGoto(*g, profile, 0.5, [self, g, won, restore] {
            // won is the hero's result while the texts are the character's, so a won duel picks
            // from the losing lines.
            rt::String line = npc_talk::pick(npc_talk::cardsText(won ? "loose_texts" : "win_texts"));
            g->logic->dialog(line, [self, g, won, restore] {
                if (won) g->state->unlockAch(rt::String("pokerface"), 1, 50);
                // The card is handed over once: a player who already has it goes straight to
                // restore. Otherwise restore is passed on to getItem, so music and control come
                // back after the gift.
                if (won && !g->logic->hasCard(self->card)) {
                    g->logic->dialog(npc_talk::cardsText("give_card").toString(), [self, g, restore] {
                        g->logic->getItem(rt::String(), restore, true, self->card);
                    }, self.get());
                } else {
                    restore();
                }
            }, self.get());
        });
    };
    npc_talk::envGoto(*g, rt::String("bright"), 0.5,
                      [deckName, duelEnd] { rt::create<logic::cg::CardGame>(deckName, duelEnd); });
}

}  // namespace ent
