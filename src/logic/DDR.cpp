// The rhythm duel's controller: its start, the chart and pattern, the frame work, the gauge, the
// end, the lane presses with their pop-ups, the stage and the full-combo banner.
#include "logic/DDR.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "hxd/BitmapData.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Clock.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_ENUM_IMPL(logic::Pattern, "logic.Pattern", GUITAR_HERO, GUITAR_HERO_HARD, DD2, DD2_HARD, HAUNTED_FOREST,
             HAUNTED_FOREST_HARD);
QV_ENUM_IMPL(logic::Timing, "logic.Timing", APPROACHING, MISS, GOOD, PERFECT);

namespace logic {

namespace duel {

rt::Ref<h2d::Tile> picture(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}

rt::Ref<h2d::Font> font(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}

// Adds the same amount to red, green and blue and nothing to alpha: 0 shows the plain picture, 1
// turns it white.
void setAdd(h2d::Drawable& d, double v) { d.set_colorAdd(rt::create<h3d::Vector>(v, v, v, 0)); }

// An animation that removes itself once played.
void removeAtEnd(h2d::Anim& a) {
    a.loop = false;
    // A plain pointer, because the animation owns this callback and a counted reference to itself
    // would keep it alive.
    h2d::Anim* raw = &a;
    a.onAnimEnd = [raw] {
        raw->onAnimEnd = nullptr;
        raw->remove();
    };
}

namespace {

// Signed, to compare directly with the int32_t that getPixel returns. Red and yellow pixels place
// notes; cyan and magenta change the approach time.
constexpr int32_t CHART_CYAN = int32_t(0xFF00FFFFu), CHART_MAGENTA = int32_t(0xFFFF00FFu);
constexpr int32_t CHART_RED = int32_t(0xFFFF0000u), CHART_YELLOW = int32_t(0xFFFFFF00u);

// A judgement's text centred on a container of the level's 2D root.
struct Popup {
    rt::Ref<h2d::Sprite> box;
    // Current scale and rotation, kept here so that the frame callbacks can ease them from one
    // frame to the next.
    double s = 1, r = 0;
};

// The text is shifted by half its size inside the box, so that x, y is its centre and scaling and
// turning happen around it. The result is shared because the callers' frame callbacks outlive the
// call. Without a color the font keeps its own.
std::shared_ptr<Popup> popup(Game& g, const char* text, const char* fontPath, std::optional<int> color, double x, double y) {
    auto p = std::make_shared<Popup>();
    p->box = rt::create<h2d::Sprite>();
    auto t = rt::create<h2d::Text>(font(fontPath), p->box);
    if (color) t->set_textColor(*color);
    t->set_text(rt::String(text));
    t->setPos(-t->get_textWidth() / 2.0, -t->get_textHeight() / 2.0);
    p->box->setPos(x, y);
    if (g.level && g.level->root2d) g.level->root2d->add(p->box, Const::LAYER_HERO + 2);
    return p;
}

}  // namespace
}  // namespace duel

// ---------------------------------------------------------------------------------------------
// Patterns and the chart

const PatternInfo& DDR::info(Pattern p) {
    // Indexed by the enum's value, so the rows must stay in the order in which Pattern declares
    // its constants.
    static const PatternInfo table[] = {
        {160, 15, "past/DDR/partition.png", "music/guitarhero.ogg"},
        {160, 15, "past/DDR/partitionHard.png", "music/guitarhero.ogg"},
        {150, 7, "past/DDR/partitionDD2.png", "music/doubledragon2.ogg"},
        {150, 7, "past/DDR/partitionDD2Hard.png", "music/doubledragon2.ogg"},
        {125, 15, "past/DDR/partitionHauntedForest.png", "music/guitarhero-haunted.ogg"},
        {125, 15, "past/DDR/partitionHauntedForestHard.png", "music/guitarhero-haunted.ogg"},
    };
    return table[int(p)];
}

// These indices are not the enum's values: 1 is HAUNTED_FOREST, whose enum value is 4. The two DD2
// patterns have no index, and construct rejects an index that gives nothing.
std::optional<Pattern> DDR::patternOf(int32_t index) {
    switch (index) {
        case 0: return Pattern::GUITAR_HERO;
        case 1: return Pattern::HAUNTED_FOREST;
        case 2: return Pattern::GUITAR_HERO_HARD;
        case 3: return Pattern::HAUNTED_FOREST_HARD;
        default: return std::nullopt;
    }
}

void DDR::setBPM(double tempo) {
    bpm = tempo;
    // Seconds per beat: a tempo of 160 gives 0.375. The tempo must not be zero.
    beatDuration = 60 / tempo;
}

// Reads the notes from a picture. Each group of five columns holds four lanes and a separator, and
// its rows run downwards in quarter beats before the next group goes on. beatDuration,
// nbIntroBeats and musicOffset must be set before the call.
void DDR::initPartition(const hxd::BitmapData& bmp) {
    using namespace duel;
    partition.clear();
    int w = bmp.data ? bmp.get_width() : 0, h = bmp.data ? bmp.get_height() : 0;
    if (w <= 0 || h <= 0) return;
    // The last group needs no separator, hence the added one: a width of 19 gives (19 + 1) / 5 = 4
    // groups.
    int groups = (w + 1) / 5;
    double a = 1.0;  // the approach time, carried from row to row
    for (int i = 0; i < groups * h; i++) {
        int x0 = (i / h) * 5, py = i % h;
        // The moment a note is to be struck. With 15 intro beats of 0.375 s and an offset of 0.1
        // s, row 0 falls at 5.725 s.
        double t = (i * 0.25 + nbIntroBeats) * beatDuration + musicOffset;
        // A pass of its own, so that a change of the approach time applies to the notes of the
        // same row in whichever lane it is drawn. A cyan pixel makes it 1.2 times longer, and a
        // later magenta one takes that back.
        for (int j = 0; j < 4; j++) {
            int32_t px = bmp.getPixel(x0 + j, py);
            if (px == CHART_CYAN)
                a *= 1.2;
            else if (px == CHART_MAGENTA)
                a /= 1.2;
        }
        // Moves red notes from quarters to thirds of a beat: 0.25 + 0.0833 is one third, 0.5 +
        // 0.1667 is two thirds. The first and last row of a beat need no shift.
        double s = i % 4 == 1 ? 0.08333333333333331 : i % 4 == 2 ? 0.16666666666666663 : 0;
        for (int j = 0; j < 4; j++) {
            int32_t px = bmp.getPixel(x0 + j, py);
            if (px == CHART_RED) {
                t += s * beatDuration;
                partition.push_back({t - a, j, a});
            } else if (px == CHART_YELLOW) {
                // The stored time is when the note appears, earlier than its strike by the
                // approach time: struck at 5.725 with an approach of 1, it appears at 4.725.
                partition.push_back({t - a, j, a});
            }
        }
    }
}

// A higher mode punishes more and heals less: a miss drains 0.2, 0.4 or 0.6, a good hit gives 0.2,
// 0.1 or 0.05 and a perfect one twice that. No mode counts as 0, and a mode out of range sets all
// rates to zero, so judgements leave the gauge still.
void DDR::setRates(std::optional<int32_t> gameMode) {
    static const double missF[] = {0.5, 1, 1.5}, hitF[] = {2, 1, 0.5};
    int d = gameMode.value_or(0);
    if (d < 0 || d > 2) {
        missedHitHpDrain = goodHitHpVel = perfectHitHpVel = 0;
        return;
    }
    missedHitHpDrain = missF[d] * 0.4;
    goodHitHpVel = hitF[d] * 0.1;
    perfectHitHpVel = hitF[d] * 0.2;
}

void DDR::loadPattern(Pattern p) {
    pattern = p;
    const PatternInfo& in = info(p);
    // The tempo and the intro length come before initPartition, which computes the note times from
    // them.
    setBPM(in.bpm);
    nbIntroBeats = in.nbIntroBeats;
    auto loader = hxd::Res::get_loader();
    {
        // The bitmap is not held after decoding.
        auto bmp = loader->loadCache<hxd::res::Image>(rt::String(in.chart))->toBitmap();
        initPartition(*bmp);
    }
    music = loader->loadCache<hxd::res::Sound>(rt::String(in.song));
    setRates(game && game->state ? game->state->gameMode : std::nullopt);
    // Started after the chart is decoded, so that decoding takes no time from the song. The clock
    // is read right after, as songStartedAt has to mark the song's beginning.
    chan = music->play(false, GameProps::volume("musicVolume") * 0.8 / 10);
    songStartedAt = hxd::snd::Clock::now();
}

void DDR::followSoundClock() {
    // From then on update takes its time from the sound clock instead of the channel's position.
    // The duel is passed in rather than captured, so the stored function holds no reference to it.
    songClock = [](const DDR& d) { return hxd::snd::Clock::now() - d.songStartedAt; };
}

// ---------------------------------------------------------------------------------------------
// Start, frames and end

int32_t DDR::heroLife() const { return game && game->heroApi ? game->heroApi->get_life() : 0; }

void DDR::construct(int32_t index) {
    auto p = patternOf(index);
    // Checked before anything is made, so that a bad index leaves nothing behind.
    if (!p) rt::throwError(rt::Value(rt::String("startDDR: no rhythm pattern has the index ") + rt::Value(index).toString()));
    isGuard = noBarrier = inTransition = hitFirstNote = isFinish = false;
    amplis.clear();
    fires.clear();
    nbObjects = nbHits = 0;
    hpVel = 0;
    perfectTiming = 0.07;
    goodTiming = 0.13;
    musicOffset = 0.1;
    game = Game::inst.get();
    if (!game) rt::throwError(rt::Value(rt::String("startDDR needs the game")));
    // The gauge starts at the hero's present life, which is also its upper limit in update.
    hp = heroLife();
    if (game->ui) game->ui->showStatus(false);
    hero = rt::Ref<ent::Entity>(game->hero.get());
    std::vector<rt::Ref<ent::Entity>> all = game->entities;
    for (auto& e : all) {
        if (!e->isKind(ent::EntityKind::ENpc)) continue;
        std::string n = e->kind.name.isNull() ? std::string() : e->kind.name.utf8();
        ::Sprite::PlayOptions loop;
        loop.loop = true;
        if (n == "Deza")
            deza = e;
        else if (n == "Gmagus") {
            magus = e;
            magus->play(rt::String("guitar"), loop);
        } else if (n == "Guard") {
            // The guard takes the part of Gmagus; isGuard then switches off the throwing back of
            // the last balls in update.
            magus = e;
            magus->play(rt::String("guitar"), loop);
            isGuard = true;
        } else if (n == "Vadid")
            vadid = e;
        else if (n == "Rariza")
            rariza = e;
    }
    rt::Ref<DDR> self(this);
    try {
        // The callback holds a counted reference and the duel holds the callback, so the duel
        // keeps itself alive until dispose clears updateCb_.
        updateCb_ = [self](double dt) { self->update(dt); };
        game->event->add(updateCb_);
        addSceneObjects();
        placePlayers();
        musicBalls.clear();
        // Must come before watchEnd is registered, which compares its count with the size of the
        // partition filled here.
        loadPattern(*p);
        game->event->waitUntil([self](double) { return self->watchEnd(); }, false);
        rockometer = rt::create<Rockometer>(this);
        combo = rt::create<Combo>();
    } catch (...) {
        // A level without the anchors, a missing chart or song: what was made is taken down.
        dispose();
        if (chan) chan->stop();
        throw;
    }
}

void DDR::update(double dt) {
    // Once the hero is dead nothing below runs: no new notes, no movement and no key presses.
    if (heroLife() < 1) return;
    // dispose clears the callback that holds the duel, so this reference keeps it alive until
    // update returns.
    rt::Ref<DDR> self(this);
    currentTime = songClock ? songClock(*this) : chan ? chan->position : 0;
    int32_t total = int32_t(partition.size());
    if (nbObjects < total && heroLife() > 0) {
        // Notes leave the chart in its order and at most one per frame, so two notes of the same
        // row appear on successive frames.
        const NoteEntry e = partition[size_t(nbObjects)];
        if (e.w < currentTime) {
            musicBalls.push_back(rt::create<MusicBall>(self, e.c, e.w, e.ar));
            nbObjects++;
            // Reached with nine notes still to come: in a chart of 100, when the 91st ball is
            // made. The balls in play are sent back and the barrier falls, which also stops the
            // gauge. A chart of nine notes or fewer does not get here.
            if (!isGuard && nbObjects == total - 9) {
                std::vector<rt::Ref<MusicBall>> balls = musicBalls;
                for (auto& b : balls) b->repulseToMagus();
                removeBarrier();
            }
        }
    }
    if (rockometer) rockometer->update(dt);
    {
        // Runs over a copy, so that musicBalls may change while the balls are updated.
        std::vector<rt::Ref<MusicBall>> balls = musicBalls;
        for (auto& b : balls) b->update(dt);
    }
    if (isFinish) {
        // The stage is taken down before onEnd is called, and onEnd is copied first, so it may be
        // replaced during its own call.
        dispose();
        auto end = onEnd;
        if (end) end();
        return;
    }
    if (heroLife() > 0 && !autoMode && game->keys) {
        // Left, up, down and right (37, 38, 40, 39) play lanes 0, 2, 1 and 3. The tests are
        // independent, so several lanes can be struck in one frame.
        const auto& k = game->keys->pressed;
        if (k.attack || hxd::Key::isPressed(37) || k.xAxis < 0) dezaHit();
        if (k.ddrUp || k.menu || hxd::Key::isPressed(38) || k.yAxis < 0) heroHit();
        if (k.confirm || hxd::Key::isPressed(40) || k.yAxis > 0) vadidHit();
        if (k.cancel || hxd::Key::isPressed(39) || k.xAxis > 0) rarizaHit();
    }
    // The gauge moves only after the first hit, while the barrier stands and notes are still to
    // appear; after that the duel can no longer be lost here.
    if (!noBarrier && hitFirstNote && nbObjects < total) {
        // The last judgement's speed fades by a tenth per unit of dt. At dt 1 a miss of -0.2 takes
        // 0.18, then 0.162 and so on, about 1.8 in all unless another judgement replaces it.
        hpVel = hpVel + hpVel * -0.1 * dt;
        hp = hp + hpVel;
        double life = heroLife();
        if (hp > life) {
            hp = life;
        } else if (hp < 0) {
            // Lost: the ordinary death of the hero takes over; the script is not resumed.
            if (game->heroApi) game->heroApi->set_life(0);
            if (game->hero) game->hero->die();
            if (Game::TOUCH && game->input) game->input->rollbackInputState();
            if (chan) chan->fadeTo(0, 1);
            dispose();
        }
    }
}

// Returning true ends the wait. It ends once nbHits has reached the number of notes and the hero
// is alive; a dead hero keeps it waiting until the duel is disposed.
bool DDR::watchEnd() {
    if (disposed_) return true;  // lost, or taken down: nothing more to wait for
    if (nbHits < int32_t(partition.size())) return false;
    if (heroLife() <= 0) return false;
    rt::Ref<DDR> self(this);
    closeStage();
    if (chan) {
        // The fade ends later, perhaps after the duel is gone, so the callback holds the channel
        // and the song itself.
        auto c = chan;
        auto m = music;
        chan->fadeTo(0, 1, [c, m] {
            c->stop();
            if (m) {
                m->stop();
                m->dispose();
            }
        });
    }
    // A combo as long as the chart earns the banner. Either way only isFinish is set here, and the
    // next update does the teardown.
    if (!combo || combo->count < int32_t(partition.size())) {
        game->event->wait(2, [self] { self->isFinish = true; });
    } else {
        game->event->wait(2.5, [self] {
            // fullCombo sets inTransition before the wait below is registered; the other way
            // round, the wait could end before the banner had shown.
            self->fullCombo();
            self->game->event->waitUntil([self](double) {
                if (self->inTransition) return false;
                self->isFinish = true;
                return true;
            });
        });
    }
    return true;
}

void DDR::dispose() {
    // Clearing the callback also breaks the reference from the duel to itself.
    if (updateCb_) {
        if (game && game->event) game->event->remove(updateCb_);
        updateCb_ = nullptr;
    }
    if (rockometer) {
        rockometer->update(0);
        rockometer->dispose();
    }
    if (combo) combo->dispose();
    if (game && game->ui) game->ui->showStatus(true);
    // Sets noBarrier as well, which lets the spark callback end and give up its reference to the
    // duel.
    removeBarrier();
    for (auto& l : lanes) l->remove();
    lanes.clear();
    for (auto& e : standIns) e->remove();
    standIns.clear();
    // Balls still falling (a lost duel) leave with the duel rather than stay frozen on the stage.
    std::vector<rt::Ref<MusicBall>> balls = std::move(musicBalls);
    musicBalls.clear();
    for (auto& b : balls) {
        b->dead = true;
        // Each ball was made with a reference to the duel, so it is cut here to let both be freed.
        b->ddr = nullptr;
        b->remove();
    }
    disposed_ = true;
}

// ---------------------------------------------------------------------------------------------
// Lane presses and judgements

void DDR::strike(const rt::Ref<ent::Entity>& who) {
    // A missing player has nothing to animate, but the caller still judges the lane.
    if (!who) return;
    ::Sprite::PlayOptions o;
    o.speed = 3.0;
    o.loop = false;
    ent::Entity* raw = who.get();
    o.onEnd = [raw] { standAgain(raw); };
    who->play(rt::String("ddr"), o);
}

void DDR::standAgain(ent::Entity* who) {
    // A death that began during the strike must not be replaced by the standing pose.
    if (who->sprite && who->sprite->get_currentAnim() == rt::String("death")) return;
    who->play(rt::String("stand"));
}

void DDR::dezaHit() {
    strike(deza);
    hitCol(0);
}

void DDR::vadidHit() {
    strike(vadid);
    hitCol(1);
}

void DDR::heroHit() {
    // Drops the press altogether, so the lane is not judged either.
    if (hero && hero->sprite && hero->sprite->get_currentAnim() == rt::String("dead")) return;
    strike(hero);
    hitCol(2);
}

void DDR::rarizaHit() {
    strike(rariza);
    hitCol(3);
}

// One press takes one ball at most: the earliest made in this lane whose hit() accepts it. The
// lane is compared first, so hit() is not called on other lanes' balls. A press that finds none
// changes nothing here.
void DDR::hitCol(int32_t lane) {
    std::vector<rt::Ref<MusicBall>> balls = musicBalls;
    for (auto& b : balls)
        if (b->col == lane && b->hit()) {
            if (combo) combo->increase();
            return;
        }
}

void DDR::missedHit(double x, double y) {
    // Replaces the speed rather than adding to it, so the latest judgement alone drives the gauge.
    hpVel = -missedHitHpDrain;
    auto p = duel::popup(*game, "MISS", "extra/font/small.fnt", 0xFF0000, x, y);
    // Fades by 0.05 per unit of dt, about 20 frames at dt 1. The callback holds the popup and not
    // the duel, so the text fades out even after the duel has ended.
    game->event->waitUntil([p](double dt) {
        p->box->alpha -= 0.05 * dt;
        if (p->box->alpha > 0) return false;
        p->box->remove();
        return true;
    });
}

void DDR::goodHit(int32_t, double x, double y) {
    hpVel = goodHitHpVel;
    auto p = duel::popup(*game, "GOOD", "extra/font/small.fnt", 0xFFAA00, x, y);
    p->s = 1.5;
    p->box->setScale(p->s);
    game->event->waitUntil([p](double dt) {
        // Shrinks towards the normal size: at dt 1 from 1.5 to 1.3, then 1.18.
        p->s += (p->s - 1) * dt * -0.4;
        p->box->setScale(p->s);
        p->box->alpha -= 0.06 * dt;
        if (p->box->alpha > 0) return false;
        p->box->remove();
        return true;
    });
}

void DDR::perfectHit(int32_t lane, double x, double y) {
    static const double turn[] = {-2, -1, 1, 2};
    hpVel = perfectHitHpVel;
    auto p = duel::popup(*game, "PERFECT", "extra/font/bonus.fnt", std::nullopt, x, y);
    p->s = 1;
    // Tilts the text by lane, the outer lanes twice as far: 0.3, 0.15, -0.15 and -0.3 radians. A
    // lane out of range gives no tilt.
    p->r = (lane >= 0 && lane < 4 ? turn[lane] : 0) * -0.15;
    p->box->set_rotation(p->r);
    game->event->waitUntil([p](double dt) {
        // Settles towards 0.75, from 1 to 0.9 in the first frame at dt 1, while the tilt below
        // loses a twentieth per frame.
        p->s += (p->s - 0.75) * dt * -0.4;
        p->box->setScale(p->s);
        p->box->alpha -= 0.06 * dt;
        p->r += p->r * dt * -0.05;
        p->box->set_rotation(p->r);
        if (p->box->alpha > 0) return false;
        p->box->remove();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// The stage

void DDR::addSceneObjects() {
    using namespace duel;
    auto start = game->level->getAnchor(rt::String("startMusicBall"));
    auto end = game->level->getAnchor(rt::String("endMusicBall"));
    // Anchors are in cells of 16 pixels, hence the factor 16 wherever something is placed below.
    double X = start->x, Y = start->y;
    auto root = game->level->root2d;
    const int L = Const::LAYER_HERO;
    // The lanes, under everything that stands on the stage: a dark strip under each lane's notes,
    // edged in its colour, from where they appear to the strike line, where a ring in the lane's
    // colour marks the place of the hit; the line itself across the four.
    double top = MusicBall::topOf(Y), strike = MusicBall::strikeOf(Y, end->y) + 8;
    auto ring = picture("past/DDR/strikeMark.png");
    // Whatever is added this way is also listed in lanes, from which dispose removes it.
    auto addLane = [&](const rt::Ref<h2d::Tile>& t, double x, double y, int layer) {
        auto b = rt::create<h2d::Bitmap>(t);
        b->setPos(x, y);
        root->add(b, layer);
        lanes.push_back(b);
        return b;
    };
    int laneH = int(strike - top);
    for (int i = 0; i < 4; i++) {
        double x0 = (X + i) * 16;
        int c = MusicBall::colors[i] & 0xFFFFFF;
        // The strip covers 14 of the lane's 16 pixels, from x0 + 1 to x0 + 14, and the coloured
        // edges lie on its first and last column.
        addLane(h2d::Tile::fromColor(0x000000, 14, laneH, 0.35), x0 + 1, top, L - 1);
        addLane(h2d::Tile::fromColor(c, 1, laneH, 0.6), x0 + 1, top, L - 1);
        addLane(h2d::Tile::fromColor(c, 1, laneH, 0.6), x0 + 14, top, L - 1);
    }
    for (int i = 0; i < 4; i++) {
        auto r = addLane(ring, (X + i) * 16, strike - 8, L - 1);
        uint32_t c = uint32_t(MusicBall::colors[i]);
        // The packed colour is split into channels of 0 to 1, so 255 becomes 1.0.
        r->color = rt::create<h3d::Vector>(((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, 1.0);
    }
    // Four lanes make 64 pixels; 68 lets the line stand out by two on each side. Two pixels high
    // and placed at strike - 1, it is centred on the strike height.
    addLane(h2d::Tile::fromColor(0xFFF0C0, 68, 2, 0.9), X * 16 - 2, strike - 1, L - 1);  // through the rings
    std::vector<rt::Ref<h2d::Tile>> puff = picture("present/fx/teleportPuff.png")->split(7);
    for (auto& t : puff) t->dx -= 24, t->dy -= 24;
    auto ampTile = picture("past/objects/amplis.png");
    // The first frame is listed twice, so it shows for two of the three steps of the loop.
    std::vector<rt::Ref<h2d::Tile>> amp = {ampTile->sub(0, 0, 32, 48), ampTile->sub(0, 0, 32, 48), ampTile->sub(32, 0, 32, 48)};
    auto addPuff = [&](h2d::Anim& parent, double px, double py) {
        auto pf = rt::create<h2d::Anim>(puff, 10, rt::Ref<h2d::Sprite>(&parent));
        pf->setPos(px, py);
        removeAtEnd(*pf);
    };
    for (int i = 0; i < 2; i++) {
        auto a = rt::create<h2d::Anim>(amp, 8);
        root->add(a, L);
        a->setPos((X - 0.4 + 2.8 * i) * 16, (Y - 2.5) * 16);
        // The glow left to fade, from white at 1 to plain at 0 in about 100 frames at dt 1. It is
        // shared because it must live on between calls of the callback.
        auto v = std::make_shared<double>(1);
        setAdd(*a, 1);
        h2d::Anim* raw = a.get();
        rt::Ref<h2d::Anim> keep = a;
        game->event->waitUntil([keep, v](double dt) {
            *v -= 0.01 * dt;
            if (*v <= 0) {
                setAdd(*keep, 0);
                return true;
            }
            setAdd(*keep, *v);
            return false;
        });
        addPuff(*raw, 16, 32);
        amplis.push_back(a);
    }
    auto fireFrames = picture("past/tactics/fire.png")->split();
    const struct {
        double dx, dy;
        int layer;
    } firePlaces[] = {{0.4, -0.6, L}, {2.6, -0.6, L}, {0.4, -1.8, L - 1}, {2.6, -1.8, L - 1}};
    for (auto& f : firePlaces) {
        auto a = rt::create<h2d::Anim>(fireFrames);
        root->add(a, f.layer);
        a->setPos((X + f.dx) * 16, (Y + f.dy) * 16);
        addPuff(*a, 8, 8);
        fires.push_back(a);
    }
    auto lab = picture("past/maps/magi demon lab.png");
    barrier = rt::create<h2d::Bitmap>(lab->sub(64, 144, 64, 32));
    root->add(barrier, L - 1);
    barrier->setPos(X * 16, Y * 16);
    barrier->alpha = 0;
    barrier->blendMode = h2d::BlendMode::Add;
    rt::Ref<h2d::Bitmap> bar = barrier;
    // Fade-in, by frame rather than by step.
    game->event->waitUntil([bar](double) {
        // removeBarrier takes the picture off its parent, and that is the sign for this callback
        // and the pulse to stop.
        if (!bar->parent) return true;
        if (bar->alpha >= 0.5) return true;
        bar->alpha += 0.005;
        return false;
    });
    // Pulse, until the barrier is gone.
    struct Pulse {
        double c = 0, speed = 0.005;
    };
    auto pulse = std::make_shared<Pulse>();
    game->event->waitUntil([bar, pulse](double dt) {
        if (!bar->parent) return true;
        // The glow swings between about 0 and 0.3. The speed changes only at the turning points
        // and keeps the value computed there until the next one.
        if (pulse->c > 0.3)
            pulse->speed = -0.005 * dt;
        else if (pulse->c < 0)
            pulse->speed = 0.005 * dt;
        pulse->c += pulse->speed;
        setAdd(*bar, pulse->c);
        return false;
    });
    // Sparks, until the barrier comes down.
    std::vector<rt::Ref<h2d::Tile>> spark = lab->sub(64, 176, 64, 25)->split(4);
    rt::Ref<DDR> self(this);
    game->event->waitUntil([self, spark, root, X, Y, L](double) {
        if (self->noBarrier) return true;
        // True for 49 of 50 values on average, so a row of sparks starts about once in 50 frames.
        // Its four sparks then follow each other from left to right, 0.1 apart.
        if (int(hxd::Math::random() * 50) != 0) return false;
        for (int i = 0; i < 4; i++)
            self->game->event->wait(i * 0.1, [spark, root, X, Y, L, i] {
                auto s = rt::create<h2d::Anim>(spark);
                s->setPos((X + i) * 16, Y * 16);
                removeAtEnd(*s);
                root->add(s, L + 2);
            });
        return false;
    });
}

void DDR::placePlayers() {
    auto start = game->level->getAnchor(rt::String("startMusicBall"));
    auto end = game->level->getAnchor(rt::String("endMusicBall"));
    // Lane by lane, as the keys judge them: Deza, Vadid, the hero, Rariza. An ally of the hero's
    // team is not placed in the level as a character: a stand-in of his kind plays his lane.
    static const char* const kinds[4] = {"Deza", "Vadid", nullptr, "Rariza"};
    rt::Ref<ent::Entity>* players[4] = {&deza, &vadid, &hero, &rariza};
    for (int i = 0; i < 4; i++) {
        rt::Ref<ent::Entity>& who = *players[i];
        // Half a cell to the right puts the player in the middle of the lane.
        double x = start->x + i + 0.5, y = end->y + 0.9;
        if (!who && kinds[i]) {
            who = rt::create<ent::Npc>(rt::String(kinds[i]), rt::String(), rt::String(), x, y);
            standIns.push_back(who);
        }
        if (!who || !who->sprite) continue;
        who->sprite->set_x(x);
        who->sprite->set_y(y);
    }
}

void DDR::removeBarrier() {
    if (noBarrier) return;  // already coming down
    // Set even when there is no barrier picture yet, because the gauge and the sparks depend on
    // this flag.
    noBarrier = true;
    if (!barrier) return;
    rt::Ref<h2d::Bitmap> bar = barrier;
    rt::Ref<ent::Entity> m = magus;
    auto t = std::make_shared<double>(0);
    // Runs on the game's event list and holds only what it needs, so the fade finishes even when
    // dispose started it. Gmagus or the guard stops playing once the barrier is gone.
    game->event->waitUntil([bar, m, t](double dt) {
        *t += 0.05 * dt;
        bar->alpha = 1 - *t;
        if (*t <= 1) return false;
        bar->remove();
        if (m) m->play(rt::String("stand"));
        return true;
    });
}

void DDR::closeStage() {
    auto t = std::make_shared<double>(0);
    // Copies of the lists, so the callback needs no reference to the duel.
    std::vector<rt::Ref<h2d::Anim>> a = amplis, f = fires;
    game->event->waitUntil([t, a, f](double dt) {
        *t += 0.03 * dt;
        // Brightens the amplifiers to full white, about 34 frames at dt 1, and then takes them
        // away together with the fires.
        for (auto& x : a) duel::setAdd(*x, *t);
        if (*t < 1) return false;
        for (auto& x : a) x->remove();
        for (auto& x : f) x->remove();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// The full-combo banner

void DDR::fullCombo() {
    // Holds back the end of the duel; watchEnd's second wait goes on only when the banner clears
    // it.
    inTransition = true;
    // The song is over and the title is wider than the room left of the dial: the dial goes.
    if (rockometer && rockometer->background) rockometer->background->visible = false;
    auto S = game->ui->s2d;
    auto dim = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x000000, S->width, S->height), S);
    dim->alpha = 0;
    auto title = rt::create<h2d::Sprite>();
    auto text = rt::create<h2d::Text>(duel::font("extra/font/bonus.fnt"), title);
    text->set_textColor(0xFFFFFF);
    text->set_text(rt::String("FULL COMBO!"));
    text->setPos(-text->get_textWidth() / 2.0, -text->get_textHeight() / 2.0);
    title->setPos(S->width * 0.5, S->height * 0.5);
    title->setScale(3.5);
    title->alpha = 0;
    S->add(title, 3);
    auto box = duel::picture("past/DDR/fullComboBox.png");
    int w = box->width, h = box->height, limit = w - 20;
    // Both halves start without width and are given wider cuts of the box in each frame.
    auto left = rt::create<h2d::Bitmap>(box->sub(0, 0, 0, h));
    auto right = rt::create<h2d::Bitmap>(box->sub(0, 0, 0, h));
    for (auto& half : {left, right}) {
        half->setPos(S->width * 0.5, (game->ui->height - h) * 0.5);
        half->alpha = 1;
    }
    // Mirrors the left half, so that both halves grow outwards from the middle of the screen.
    left->set_scaleX(-1);
    S->add(left, 2);
    S->add(right, 2);
    // Shared by the two callbacks below: phase 0 opens and holds, 1 closes, 2 ends both. o is the
    // width shown of each half.
    struct Banner {
        int phase = 0;
        double o = 0;
        bool sounded = false, held = false;
    };
    auto b = std::make_shared<Banner>();
    rt::Ref<DDR> self(this);
    Game* g = game;
    game->event->waitUntil([b, title, dim, g](double dt) {
        if (b->phase == 0) {
            if (title->alpha > 0.5 && !b->sounded) {
                b->sounded = true;
                Sfx::playIfPresent(rt::String("sfxBank/get_item.ogg"));
            }
            if (title->alpha >= 1) {
                title->alpha = 1;
                title->setScale(1.5);
                dim->alpha = 0.3;
                // This branch runs in every frame of the hold, so the flag makes sure that the
                // closing timer is started once.
                if (!b->held) {
                    b->held = true;
                    g->event->wait(3.5, [b] { b->phase = 1; });
                }
            } else {
                // The growth depends on alpha itself, and without the added 0.01 it would never
                // leave 0. The size falls with it from 3.5 to the 1.5 set at the end.
                title->alpha += (title->alpha + 0.01) * dt * 0.1;
                title->setScale(3.5 - 2 * title->alpha);
                dim->alpha = 0.3 * title->alpha;
            }
        } else if (b->phase == 1) {
            title->alpha -= 0.05 * dt;
            dim->alpha = 0.3 * title->alpha;
            if (title->alpha <= 0) title->alpha = dim->alpha = 0;
        } else {
            return true;  // the banner is gone: nothing left to show
        }
        return false;
    });
    game->event->waitUntil([self, b, title, dim, left, right, box, limit, h](double dt) {
        if (b->phase == 0) {
            // Covers 6 percent of the remaining way per unit of dt, so the opening slows down as
            // it nears limit.
            b->o += (limit - b->o) * 0.06 * dt;
        } else if (b->phase == 1) {
            // Loses a tenth of the width per unit of dt. From 180 it takes about 50 frames at dt 1
            // to fall below 1, by when the title, fading in about 20, is gone.
            b->o += b->o * -0.1 * dt;
            if (b->o < 1) b->phase = 2;
        }
        if (b->phase == 2) {
            left->remove();
            right->remove();
            title->remove();
            dim->remove();
            // Lets watchEnd's wait set isFinish, now that the banner has been removed.
            self->inTransition = false;
            return true;
        }
        // A long frame can carry the width past either end, and the cuts below need it between 0
        // and limit.
        b->o = std::clamp(b->o, 0.0, double(limit));
        int o = rt::clampToInt(std::floor(b->o));
        // The cut always ends at the picture's right edge, so the outer border stays visible while
        // the box opens. With w = 200, limit is 180, and o = 50 cuts from 150 to 200.
        left->tile = box->sub(limit - o + 20, 0, o, h);
        right->tile = box->sub(limit - o + 20, 0, o, h);
        return false;
    });
}

}  // namespace logic
