/*
 * Shows two arrows beside a chosen card and keeps their look in step with whether that card can be
 * played. construct builds both once, and from then on show and hide switch their visibility. show
 * waits for the card to rise before it places them, and update swings them and renews the tint of
 * the cost. The card being shown is shared state: set_canBePlayed tints whichever card show set
 * last, so it has to be called after show.
 */
#include "logic/cg/CardUI.h"

#include <cmath>
#include <numbers>

#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/ColorMatrix.h"
#include "h3d/shader/UVDelta.h"
#include "logic/cg/Card.h"
#include "rt/Reflect.h"

namespace logic::cg {

QV_REFLECT(logic::cg::CardUI, "logic.cg.CardUI") {
    b.field("active", &CardUI::active);
    b.field("canBePlayed", &CardUI::canBePlayed);
}

namespace card_ui_detail {
namespace {

// The arrow joins the scene that g->s3d holds at this moment, so the duel's scene must be in place
// before construct runs. If the model has no object, the bare sprite is returned.
rt::Ref<Sprite3d> arrow(Game* g, const char* path) {
    auto a = rt::create<Sprite3d>(ent::fx::modelKind(path));
    if (!a->obj) return a;
    a->obj->remove();
    if (auto* s = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr) s->addChild(a->obj);
    a->obj->setRotate(0, 0, std::numbers::pi / 2);
    a->obj->setScale(0.7);
    return a;
}

}  // namespace
}  // namespace card_ui_detail

CardUI::CardUI() = default;
CardUI::~CardUI() = default;

void CardUI::construct() {
    namespace cu = card_ui_detail;
    ang = 0;
    active = false;
    canBePlayed = true;
    game = Game::inst.get();
    arrowR = cu::arrow(game, "cardgame/arrow.FBX");
    auto play = Card::texture(rt::String("cardgame/arrow_play[ALPHA].png"));
    for (auto* m : arrowR->getMeshes())
        if (m->material && play) m->material->set_texture(play);
    arrowL = cu::arrow(game, "cardgame/arrowCost.FBX");
    auto meshes = arrowL->getMeshes();
    if (auto sell = Card::texture(rt::String("cardgame/arrow_sell[ALPHA].png")); sell && !meshes.empty() && meshes[0]->material)
        meshes[0]->material->set_texture(sell);
    sellValue = rt::create<h3d::shader::UVDelta>(0.1, 0.0, 1.0, 1.0);
    // The second mesh carries the digit. The shader is kept in sellValue so that setSellValue can
    // shift the texture later.
    if (meshes.size() > 1 && meshes[1]->material) meshes[1]->material->mainPass()->addShader(sellValue);
    cm = rt::create<h3d::shader::ColorMatrix>(nullptr);
    // Takes out the colour and darkens; set_canBePlayed puts this on the play arrow when the card
    // cannot be played.
    cm->matrix->colorSaturation(-1);
    cm->matrix->colorLightness(-0.5);
}

void CardUI::show(Card* c) {
    active = true;
    ang = 0;
    card = rt::Ref<Card>(c);
    if (!c) return;
    rt::Ref<CardUI> self(this);
    rt::Ref<Card> shown(c);
    c->toZ([self, shown] {
        // hide may have run while the card was rising; the arrows then stay hidden.
        if (!self->card) return;
        // The arrows lie 0.05 above the card and 0.6 to either side: for a card at x = -3.675 they
        // stand at -3.075 and -4.275.
        double z = shown->get_z() + 0.05;
        for (auto* a : {self->arrowR.get(), self->arrowL.get()}) {
            a->set_x(shown->x + (a == self->arrowR.get() ? 0.6 : -0.6));
            a->set_y(shown->y);
            if (a->obj) a->obj->set_z(z);
            a->set_visible(true);
        }
    }, 0.2);
}

// Can be called with no card shown. The card gets its over call before the reference is dropped.
void CardUI::hide() {
    arrowL->set_visible(false);
    arrowR->set_visible(false);
    active = false;
    if (card) card->over();
    card = nullptr;
}

// Each digit takes a tenth of the texture's width, so 3 gives an offset of 0.3.
void CardUI::setSellValue(int32_t v) { sellValue->uvDelta->set(v / 10.0, 0, 0, 1); }

bool CardUI::set_canBePlayed(bool flag) {
    // Removed before it may be added again, so repeated calls with false do not stack the shader.
    arrowR->removeShader(cm);
    if (card) card->tintCost(false);
    if (!flag) {
        arrowR->addShader(cm);
        if (card) card->tintCost(true);
    }
    canBePlayed = flag;
    return flag;
}

// The arrows swing in opposite directions, by about 0.013 over a cycle of some 42 units of dt. The
// play arrow stands still while the card cannot be played.
void CardUI::update(double dt) {
    arrowL->set_x(arrowL->x + std::sin(ang) * 0.001 * dt);
    if (canBePlayed) arrowR->set_x(arrowR->x - std::sin(ang) * 0.001 * dt);
    ang += 0.15 * dt;
    if (card) card->tintCost(!canBePlayed);
}

}  // namespace logic::cg
