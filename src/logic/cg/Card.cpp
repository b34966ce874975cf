/*
 * Builds a card from its data row and plays its duel animations. Cost, attack and full life are
 * looked up in the row whenever they are asked for, while the current life is stored and goes
 * through set_life, which also redraws its digits. An animation starts with one call and then runs
 * as a queued function that returns true once it has finished. That function holds a reference to
 * the card, so the card stays alive until the motion ends. Longer motions are chains: hit and hurt
 * pass each next step as the onEnd of the one before.
 */
#include "logic/cg/Card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/fx/SpriteFx.h"
#include "hxd/Event.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Interactive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Res.h"
#include "logic/cg/Player.h"
#include "logic/cg/UVScale.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace logic::cg {

QV_REFLECT(logic::cg::Card, "logic.cg.Card") {
    b.field("id", &Card::id);
    b.field("type", &Card::type);
    b.field("life", &Card::life);
    b.field("moving", &Card::moving);
}

namespace card_detail {
namespace {

// Indexed by the card's type; entry 0 is a filler, so the index must be checked to lie in 1 to 5
// before use.
const char* ICONS[] = {nullptr, "cardgame/iconRange_ui.png", "cardgame/iconHeal_ui.png", "cardgame/iconFirstStrike_ui.png",
                       "cardgame/iconTrample_ui.png", "cardgame/iconGems_ui.png"};

h3d::scene::Scene* duelScene(Game* g) { return g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr; }

// The model's root leaves wherever the sprite put it (a 3D level's root) for the duel's scene.
void intoScene(Game* g, Sprite3d& s) {
    if (!s.obj) return;
    s.obj->remove();
    if (auto* sc = duelScene(g)) sc->addChild(s.obj);
}

rt::Ref<h3d::mat::Texture> texture(const char* path) { return Card::texture(rt::String(path)); }

// Puts a new offset shader on the material's main pass in place of any earlier one.
rt::Ref<h3d::shader::UVDelta> replaceDelta(h3d::mat::Material& m, double dx) {
    // An earlier offset has to go first, or both would be on the pass and shift the picture
    // together.
    auto* p = m.mainPass();
    if (auto* old = p->getShader<h3d::shader::UVDelta>()) p->removeShader(rt::Ref<hxsl::Shader>(old));
    auto d = rt::create<h3d::shader::UVDelta>(dx, 0.0, 1.0, 1.0);
    p->addShader(d);
    return d;
}

// Needs the touch flag, input that is using touch at the moment, and the player's option; a
// missing options value counts as off.
bool touchControl(Game* g) {
    if (!Game::TOUCH || !g || !g->input || !g->input->useTouch || !Game::Props) return false;
    rt::Value opts = GameProps::Props->get(rt::String("gameplayOptions"));
    return !opts.isNull() && rt::getField(opts, rt::String("cardGameTouch")).isTrue();
}

}  // namespace
}  // namespace card_detail

rt::Ref<h3d::mat::Texture> Card::texture(const rt::String& path) {
    if (!hxd::Res::get_loader()->exists(path)) return nullptr;
    return Sprite3d::loadTexture(rt::String(""), path);
}

double turnBetween(double to, double from) {
    // fmod keeps the sign of the difference and leaves it within one full turn, so a single
    // correction below is enough. From -3 to 3 the difference is 6, which becomes 6 - 6.283 =
    // -0.283: a short turn backwards through pi.
    double d = std::fmod(to - from, 2 * std::numbers::pi);
    if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    if (d <= -std::numbers::pi) d += 2 * std::numbers::pi;
    return d;
}

std::unordered_map<rt::String, rt::Ref<h3d::mat::Texture>> Card::texLib;

Card::Card() = default;
Card::~Card() = default;

void Card::construct(const rt::String& cardId, Player* o, double px, double py, double pz) {
    namespace cd = card_detail;
    if (!cardEventCallb) cardEventCallb = &Card::emptyCallb;
    interactiveCardTouchId = -1;
    scale = 0.095;
    // The resting target; over and out lift and lower the card around tx and ty, so these must
    // hold something before the first move.
    tx = ty = tz = 0.01;
    rx = 0;
    ry = std::numbers::pi;
    moving = false;
    Super::construct(ent::fx::modelKind("cardgame/card.FBX"));
    id = cardId;
    rt::Value r = row();
    type = cdb::member(r, "type").toInt();
    owner = o;
    Sprite3d::set_rotation(-std::numbers::pi / 2);
    applyRotation(rotation);
    cd::intoScene(game, *this);
    obj->setScale(scale);
    set_x(px);
    set_y(py);
    obj->set_z(pz);
    // The number parts: a window of the 20-value strip, moved to the value.
    int32_t values[3] = {get_cost(), get_attack(), 0};
    // Same order as the values: cost, attack, life. The life entry is a placeholder until set_life
    // runs at the end. A value of 3 shifts the strip by 3 / 20 = 0.15.
    const char* parts[3] = {"Plane001", "Plane002", "Plane003"};
    auto strip = cd::texture("extra/font/cardValues20.png");
    for (int i = 0; i < 3; i++)
        if (auto* m = partMaterial(parts[i])) {
            if (strip) m->set_texture(strip);
            m->mainPass()->addShader(rt::create<UVScale>(0.5, 1.0));
            auto d = rt::create<h3d::shader::UVDelta>(values[i] / 20.0, 0.0, 1.0, 1.0);
            m->mainPass()->addShader(d);
            // Kept so that set_life can move the life digits later; the other two offsets stay as
            // printed.
            if (i == 2) lifeDelta = d;
            // The cost digits get a colour of their own, so that tinting them leaves the card alone.
            if (i == 0 && m->mshader) m->mshader->color = costColor = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
        }
    if (type >= 1 && type <= 5) {
        if (auto* m = partMaterial("plane004"); m && cd::texture(cd::ICONS[type])) m->set_texture(cd::texture(cd::ICONS[type]));
    } else {
        showPart("plane004", false);
    }
    // The glow is a model of its own in the scene, not a child of the card, so update and moveTo
    // have to carry it along.
    border = rt::create<Sprite3d>(ent::fx::modelKind("cardgame/glow.FBX"));
    cd::intoScene(game, *border);
    border->obj->set_visible(false);
    border->obj->setScale(scale);
    // The picture, shared by every card of this id.
    auto it = texLib.find(id);
    rt::Ref<h3d::mat::Texture> pic;
    if (it != texLib.end()) {
        pic = it->second;
    } else {
        rt::Value p = cdb::member(r, "picture");
        if (!p.isNull() && !p.toString().empty()) pic = texture(p.toString());
        // A card without a picture is stored as null too, so the search is not repeated for its
        // id.
        texLib[id] = pic;
    }
    if (auto* m = partMaterial("illustration"); m && pic) m->set_texture(pic);
    if (Game::TOUCH) {
        if (auto* ill = part("illustration"); ill && cd::duelScene(game)) {
            interactiveCard = rt::create<h3d::scene::Interactive>(ill->getCollider(), rt::Ref<h3d::scene::Object>(cd::duelScene(game)));
            Card* self = this;  // the pointer area is the card's and goes with it
            interactiveCard->onPush = [self](rt::Ref<hxd::Event> e) { self->pointer(TouchState::Push, *e); };
            interactiveCard->onMove = [self](rt::Ref<hxd::Event> e) { self->pointer(TouchState::Move, *e); };
            interactiveCard->onRelease = [self](rt::Ref<hxd::Event> e) { self->pointer(TouchState::Release, *e); };
        }
    }
    // Must come after the parts loop, since it writes to lifeDelta and to the colour of the life
    // digits.
    set_life(maxLife());
}

// Follows one finger at a time. A push by another finger takes over: if finger 2 holds the card
// and finger 3 pushes, 3 is followed and the moves and release of 2 are dropped. Events with
// finger -1 are ignored, since -1 also stands for "no finger" here.
void Card::pointer(TouchState::Kind kind, hxd::Event& e) {
    int64_t f = e.fingerId;
    if (f == -1) return;
    if (kind == TouchState::Push) {
        if (f == interactiveCardTouchId) return;
        interactiveCardTouchId = f;
    } else {
        if (f != interactiveCardTouchId) return;
        // The finger is forgotten before the callback runs, so the callback already finds the card
        // free.
        if (kind == TouchState::Release) interactiveCardTouchId = -1;
    }
    // The callback may drop the last reference to this card or replace cardEventCallb while it
    // runs, so both the card and the function are held locally.
    rt::Ref<Card> keep(this);
    auto callb = cardEventCallb;
    if (callb) callb(TouchState{kind, this, e.relX, e.relY});
}

rt::Value Card::row() const { return Data::card ? Data::card->resolve(rt::Value(id), true) : rt::Value(); }
int32_t Card::get_cost() const { return cdb::member(row(), "cost").toInt(); }
int32_t Card::get_attack() const { return cdb::member(row(), "attack").toInt(); }
int32_t Card::maxLife() const { return cdb::member(row(), "life").toInt(); }
// A card without an owner counts as being on the right.
double Card::side() const { return owner && owner->leftSide ? 1.0 : -1.0; }

h3d::scene::Object* Card::part(const char* name) const {
    if (!obj) return nullptr;
    return obj->getObjectByName(rt::String(name)).get();
}

h3d::mat::Material* Card::partMaterial(const char* name) const {
    auto* p = part(name);
    if (!p) return nullptr;
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    p->getMaterials(mats);
    return mats.empty() ? nullptr : mats[0].get();
}

void Card::showPart(const char* name, bool v) const {
    if (auto* p = part(name)) p->set_visible(v);
}

void Card::tintCost(bool red) {
    if (!costColor) return;
    // The material shares this vector, so it is changed in place; the alpha in w is passed through
    // unchanged.
    costColor->set(1, 1, 1, costColor->w);
    if (red) costColor->set(RED[0], RED[1], RED[2], costColor->w);
}

void Card::applyRotation(double rz) {
    if (obj) obj->setRotate(rx, ry, rz);
}

// Keeps life between 0 and the printed value. With a printed 5 and 3 left, damage of 4 gives -1
// and is stored as 0, while healing 4 gives 7 and is stored as 5.
int32_t Card::set_life(double v) {
    int32_t max = maxLife();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    int32_t l = std::clamp(rt::clampToInt(v), 0, std::max(max, 0));
    if (lifeDelta) lifeDelta->uvDelta->set(l / 20.0, 0, 0, 1);
    // Below full life the digits get a red vector of their own; at full life they return to the
    // card's shared colour.
    if (auto* m = partMaterial("Plane003"); m && m->mshader) {
        if (l < max)
            m->mshader->color = rt::create<h3d::Vector>(RED[0], RED[1], RED[2], 1.0);
        else
            m->mshader->color = globalColor;
    }
    life = l;
    return l;
}

double Card::set_alpha(double a) {
    // The life digits of a wounded card have a separate colour vector, so its alpha is set here as
    // well.
    if (auto* m = partMaterial("Plane003"); m && m->mshader && m->mshader->color) m->mshader->color->w = a;
    return Super::set_alpha(a);
}

// The negative sign selects the damage picture. The number floated is the full n even when less
// life is left, since the clamp comes after it.
void Card::doDamage(int32_t n) {
    showDamage(-n);
    set_life(double(life) - n);
}

void Card::heal(int32_t n) {
    Sfx::playIfPresent(rt::String("sfxBank/cards/heal.wav"));
    showDamage(n);
    set_life(double(life) + n);
}

void Card::showDamage(int32_t v) {
    namespace cd = card_detail;
    auto s = rt::create<Sprite3d>(ent::fx::modelKind("cardgame/damage.FBX"));
    // Remembers the latest number only; an earlier one keeps fading through the reference in its
    // own callback.
    sDamage = s;
    cd::intoScene(game, *s);
    s->set_x(x);
    s->set_y(y);
    s->obj->set_z(get_z() + 0.05);
    s->obj->setScale(0.08);
    s->set_blendMode(BlendMode::Alpha);
    auto fx = s->obj->getObjectByName(rt::String("FX"));
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    if (fx) fx->getMaterials(mats);
    if (auto t = cd::texture(v >= 1 ? "cardgame/heal[ALPHA].png" : "cardgame/damage[ALPHA].png"); t && !mats.empty()) mats[0]->set_texture(t);
    mats.clear();
    if (auto num = s->obj->getObjectByName(rt::String("Plane001"))) num->getMaterials(mats);
    if (!mats.empty()) {
        if (auto t = cd::texture("extra/font/cardValues.png")) mats[0]->set_texture(t);
        // The strip is stepped in tenths by the size of the value, so -3 gives an offset of 0.3.
        // The sign shows in the picture alone.
        cd::replaceDelta(*mats[0], std::abs(v) / 10.0);
    }
    rt::Ref<Card> self(this);
    auto fading = rt::create<rt::Cell<bool>>();
    game->event->wait(0.5, [fading] { fading->value = true; }, false);
    // The number follows the card throughout, holds for the 0.5 wait, then loses 0.05 alpha per
    // unit of dt. From an alpha of 1 that takes about 20 units before it drops below 0 and is
    // removed.
    game->event->waitUntil([self, s, fading](double dt) {
        s->set_x(self->x);
        s->set_y(self->y);
        s->obj->set_z(self->get_z() + 0.05);
        if (!fading->value) return false;
        double a = s->get_alpha();
        s->set_alpha(std::min(a - 0.05 * dt, a));
        if (s->get_alpha() >= 0) return false;
        s->remove();
        // A newer number may have taken the field by now, and it must not be cleared.
        if (self->sDamage == s) self->sDamage = nullptr;
        return true;
    }, false);
}

// Returns the card to its starting pose, full life and full alpha, and shows the cost parts again.
// The position is left alone.
void Card::reset() {
    rx = 0;
    ry = std::numbers::pi;
    Sprite3d::set_rotation(-std::numbers::pi / 2);
    applyRotation(rotation);
    light(rt::String());
    set_alpha(1);
    set_life(maxLife());
    if (card_detail::touchControl(game)) resetCardCallb();
    if (sDamage) {
        sDamage->remove();
        sDamage = nullptr;
    }
    showPart("slot_mana", true);
    showPart("Plane001", true);
}

// "green" is the one colour that lights the glow; any other text hides it.
void Card::light(const rt::String& colour) {
    if (!border || !border->obj) return;
    if (colour == rt::String("green")) {
        border->obj->set_visible(true);
        auto t = card_detail::texture("cardgame/glowgreen[ALPHA].png");
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        border->obj->getMaterials(mats);
        for (auto& m : mats) {
            if (t) m->set_texture(t);
            m->set_blendMode(h2d::BlendMode::Alpha);
        }
    } else {
        border->obj->set_visible(false);
    }
}

void Card::over(bool glow) {
    // Uses the target tx, ty and not the current place, so lifting a card in mid-move does not
    // stop it short.
    moveTo(tx, ty, 0.2);
    light(glow ? rt::String("green") : rt::String());
}

void Card::out() {
    moveTo(tx, ty, 0.01);
    light(rt::String());
}

void Card::update() {
    if (border && border->obj) {
        border->set_x(x);
        border->set_y(y);
        // 0.06 below the card, as in moveTo, so the glow stays behind its face.
        border->obj->set_z(get_z() - 0.06);
        border->obj->setRotate(rx, ry, rotation);
    }
}

void Card::toZ(rt::Callback<void()> onEnd, double z) { moveTo(tx, ty, z, std::nullopt, 0.25, std::move(onEnd)); }

void Card::moveTo(double px, double py, double pz, std::optional<double> rot, double speed, rt::Callback<void()> onEnd) {
    tx = px, ty = py, tz = pz;
    moving = true;
    rt::Ref<Card> self(this);
    game->event->waitUntil([self, rot, speed, onEnd](double dt) {
        Card& c = *self;
        // Without a model the move ends and onEnd is not called, so a chain stops here.
        if (!c.obj) return true;
        double z = c.get_z();
        // Easing never quite reaches the target, so within 0.02 the card is put exactly on it. A
        // turn still unfinished is completed at the same moment.
        if (std::hypot(c.tx - c.x, c.ty - c.y) < 0.02 && std::abs(c.tz - z) < 0.02) {
            c.set_x(c.tx);
            c.set_y(c.ty);
            c.obj->set_z(c.tz);
            if (c.border && c.border->obj) c.border->obj->set_z(c.tz - 0.06);
            if (rot) {
                c.Sprite3d::set_rotation(*rot);
                c.applyRotation(*rot);
            }
            // Cleared before onEnd, which may start another move and set the flag again.
            c.moving = false;
            if (onEnd) onEnd();
            return true;
        }
        // Capped at 1 so that a long frame lands on the target and does not overshoot it.
        double k = std::min(speed * dt, 1.0);
        c.set_x(c.x + k * (c.tx - c.x));
        c.set_y(c.y + k * (c.ty - c.y));
        c.obj->set_z(z + k * (c.tz - z));
        if (c.border && c.border->obj) c.border->obj->set_z(c.get_z() - 0.06);
        if (rot) {
            double d = turnBetween(*rot, c.rotation);
            // The turn runs at a constant 0.2 radians per unit of dt and snaps when less is left.
            // From -pi/2 to 0 at dt 1 it takes seven full steps and an eighth that lands.
            double r = (-0.2 * dt < d && d < 0.2 * dt) ? *rot : c.rotation + (d < 0 ? -0.2 * dt : 0.2 * dt);
            c.Sprite3d::set_rotation(r);
            c.applyRotation(r);
        }
        return false;
    }, false);
}

void Card::reverse(rt::Callback<void()> onEnd) {
    // Flips between the two faces: pi gives 0 and 0 gives pi.
    double target = std::numbers::pi - ry;
    double z0 = get_z();
    moving = true;
    rt::Ref<Card> self(this);
    game->event->waitUntil([self, target, z0, onEnd](double dt) {
        Card& c = *self;
        if (!c.obj) return true;
        double r = std::abs(target - c.ry);
        if (r < 0.025) {
            c.obj->setRotate(c.rx, target, 0);
            c.obj->set_z(z0);
            c.moving = false;
            if (onEnd) onEnd();
            return true;
        }
        double d = turnBetween(target, c.ry);
        if (-0.25 * dt < d && d < 0.25 * dt)
            c.ry = target;
        else
            c.ry += d < 0 ? -0.25 * dt : 0.25 * dt;
        c.obj->setRotate(c.rx, c.ry, 0);
        // Both flips turn with ry growing. From 0 to pi, r runs from pi down to 0 and z dips by up
        // to 0.5. From pi to 0, ry climbs towards 2 pi before it snaps to 0, so r passes pi, the
        // sine is negative and z rises by up to 0.5.
        c.obj->set_z(z0 - 0.5 * std::sin(r));
        return false;
    }, false);
}

// Adds a sine-shaped speed to x, leaving tx alone. With a limit of pi the total shift is about 2 *
// amplitude / speed, so hit's 0.035 at 0.2 moves the card by about 0.35.
void Card::moveSin(double limit, double speed, double amplitude, rt::Callback<void()> onEnd) {
    rt::Ref<Card> self(this);
    auto t = rt::create<rt::Cell<double>>();
    game->event->waitUntil([self, t, limit, speed, amplitude, onEnd](double dt) {
        if (t->value > limit) {
            if (onEnd) onEnd();
            return true;
        }
        self->set_x(self->x + std::sin(t->value) * amplitude * dt);
        t->value += speed * dt;
        return false;
    }, false);
}

void Card::moveLinear(double target, double speed, rt::Callback<void()> onEnd) {
    double dir = x < target ? 1.0 : -1.0;
    rt::Ref<Card> self(this);
    game->event->waitUntil([self, target, speed, dir, onEnd](double dt) {
        double nx = self->x + speed * dir * dt;
        // The direction was fixed at the start, so passing the target means arrival. When the card
        // already stands there, the first step counts as past it and ends the motion.
        if ((dir > 0 && nx > target) || (dir < 0 && nx < target)) {
            self->set_x(target);
            if (onEnd) onEnd();
            return true;
        }
        self->set_x(nx);
        return false;
    }, false);
}

// Lifts the card, draws it back by about 0.35, then drives it to 0.2 beyond its starting x,
// towards the other side. onEnd runs at the impact and the card is left there; bringing it home is
// up to the caller.
void Card::hit(rt::Callback<void()> onEnd) {
    double s = side(), x0 = x;
    rt::Ref<Card> self(this);
    moveTo(tx, ty, 0.2, std::nullopt, 0.25, [self, s, x0, onEnd] {
        self->moveSin(std::numbers::pi, 0.2, -s * 0.035, [self, s, x0, onEnd] {
            self->moveLinear(x0 + s * 0.2, 0.2, [self, onEnd] {
                if (self->game->scroll) self->game->scroll->shake(nullptr, 0.1, 0.3);
                if (onEnd) onEnd();
            });
        });
    });
}

void Card::hurt(int32_t n, rt::Callback<void()> onEnd, double homeX) {
    double s = side();
    // The damage comes first because the remaining life chooses between recoil and death.
    doDamage(n);
    rt::Ref<Card> self(this);
    if (life >= 1) {
        moveSin(std::numbers::pi, 0.25, -s * 0.04, [self, homeX, onEnd] {
            self->moveTo(homeX, self->y, self->get_z(), std::nullopt, 0.25, [self, onEnd] {
                // Lowering the card is started but not waited for; onEnd follows at once.
                self->toZ(nullptr, 0.01);
                if (onEnd) onEnd();
            });
        });
    } else {
        moveLinear(x - s * 0.5, 0.1, [self, onEnd] {
            // The reference held by this callback keeps the card valid while its owner lets go of
            // it.
            if (self->owner) self->owner->killCard(self.get());
            if (onEnd) onEnd();
        });
    }
}

void Card::resetCardCallb() {
    cardEventCallb = &Card::emptyCallb;
    light(rt::String());
    // Forgetting the finger makes its later moves and release fall through until a new push.
    interactiveCardTouchId = -1;
}

void Card::releaseInteractive() {
    resetCardCallb();
    if (interactiveCard && interactiveCard->parent) interactiveCard->remove();
}

}  // namespace logic::cg
