/*
 * Types a speaker's text page by page in a box and closes after the last page, or at once when
 * skipped. construct finds the speaker, builds the box and calls textAppear, directly or after the
 * camera move of approach. textAppear wraps the text into lines; pageStep takes a page from them
 * and queues typingStep, which runs each frame until it calls pageStep again or remove. That step
 * lives on the box's own event queue, advanced by update, and the stages share lines, pos,
 * moreLines and talks through the object.
 */
#include "ui/Dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cdb/Index.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/DeviceInfo.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "map/fx/Env.h"
#include "mobile/Utils.h"
#include "rt/Class.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Dialog, "ui.Dialog") {
    b.field("top", &Dialog::top);
    b.method("set_top", &Dialog::set_top);
}

namespace speech_box {
namespace {
bool isSpace(char16_t c) { return (c > 8 && c < 14) || c == 32; }
rt::String trim(const rt::String& s) {
    int a = 0, b = s.length();
    while (a < b && isSpace(s[a])) a++;
    while (b > a && isSpace(s[b - 1])) b--;
    return s.substring(a, b);
}
bool asia() { return State::isCN() || State::isJA(); }
// Indexed by the npc row's sfx number, so the order has to match the data. The file name is the
// entry in lower case: 1 is "Girl" and plays sfxBank/voices/girl.wav.
const char* const VOICES[] = {"Def", "Girl", "Old", "Child", "Robot", "SDeza", "SVadid", "SRariza", "SCeres"};
rt::Ref<hxd::res::Sound> sound(const rt::String& path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path);
}
// An element without its ">" ends the output: "ab<font" gives "ab". wrap measures such halves,
// since it splits at spaces and an element may contain one.
rt::String stripTags(const rt::String& s) {
    if (s.indexOf(rt::String("<")) < 0) return s;
    rt::String out("");
    int n = s.length();
    for (int i = 0; i < n; i++) {
        if (s[i] == u'<') {
            int j = s.indexOf(rt::String(">"), i);
            if (j < 0) break;
            i = j;
            continue;
        }
        out += s.substr(i, 1);
    }
    return out;
}
// The typed part of a page with its open elements closed, so that the markup reads whole.
rt::String closeTags(const rt::String& s) {
    // A stack of the open element names. "<b><i>Hi" gets "</i></b>" appended, innermost first;
    // "<br/>" opens nothing, and a closing tag takes off the last name without comparing it. An
    // element cut before its ">" ends the scan.
    std::vector<rt::String> open;
    int n = s.length();
    for (int i = 0; i < n; i++) {
        if (s[i] != u'<') continue;
        int j = s.indexOf(rt::String(">"), i);
        if (j < 0) break;
        rt::String tag = s.substring(i + 1, j);
        if (tag.startsWith(rt::String("/"))) {
            if (!open.empty()) open.pop_back();
        } else if (!tag.endsWith(rt::String("/"))) {
            int k = 0;
            while (k < tag.length() && !isSpace(tag[k])) k++;
            open.push_back(tag.substr(0, k));
        }
        i = j;
    }
    rt::String out = s;
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += rt::String("</") + *it + rt::String(">");
    return out;
}
}  // namespace
}  // namespace speech_box

DialogOptions DialogOptions::fromValue(const rt::Value& v) {
    DialogOptions o;
    if (v.isNull()) return o;
    // A missing field stays unset instead of becoming 0 or false, because construct treats the two
    // differently: an unset left is worked out from the positions, a false one forces the right
    // side.
    auto num = [&v](const char* f) {
        rt::Value x = rt::get(v, rt::String(f));
        return x.isNull() ? std::optional<double>() : std::optional<double>(x.toFloat());
    };
    auto flag = [&v](const char* f) {
        rt::Value x = rt::get(v, rt::String(f));
        return x.isNull() ? std::optional<bool>() : std::optional<bool>(x.isTrue());
    };
    o.autoEnd = num("autoEnd");
    o.speed = num("speed");
    o.isBox = flag("isBox");
    o.left = flag("left");
    o.lock = flag("lock");
    o.noBG = flag("noBG");
    o.noFollow = flag("noFollow");
    return o;
}

Dialog::Dialog() = default;
Dialog::~Dialog() = default;

int Dialog::linesPerPage() { return speech_box::asia() ? 2 : 3; }

// ---- speakers

Speaker Dialog::getNpcInfos(ent::Entity* e, bool keepHidden) {
    using namespace speech_box;
    // Starts from the default voice and fills in what the entity's kind offers: an ENpc goes by
    // its own id, an EMob by its monster row, an EHero by the state's main hero or else "Hero".
    // With no entity the voice is all there is. A null name means that none is to be shown as
    // known.
    Speaker r;
    r.sfx = sound(rt::String("sfxBank/voices/def.wav"));
    rt::String portraitName;
    State* st = Game::inst ? Game::inst->state.get() : nullptr;
    auto character = [&](const rt::String& id) {
        r.kind = id;
        rt::Value row = Data::npc ? Data::npc->resolve(rt::Value(id), true) : rt::Value();
        // A speaker without a row speaks without name or portrait, in the default voice.
        if (row.isNull()) {
            rt::trace(rt::Value(rt::String("No npc row for ") + id));
            r.name = rt::String();
            return;
        }
        // A number outside the table keeps the default voice.
        int v = rt::get(row, rt::String("sfx")).toInt();
        if (v >= 0 && v < int(std::size(VOICES)))
            r.sfx = sound(rt::String("sfxBank/voices/") + rt::String(VOICES[v]).toLowerCase() + rt::String(".wav"));
        // A name stored in playerCharNames goes before the row's own, even when keepHidden would
        // hide that one.
        if (st && st->playerCharNames && st->playerCharNames->has(id))
            r.name = st->playerCharNames->get(id).toString();
        else if (!(keepHidden && rt::get(row, rt::String("hideName")).isTrue()))
            r.name = rt::get(row, rt::String("name")).isNull() ? rt::String() : rt::get(row, rt::String("name")).toString();
        else
            r.name = rt::String();
        if (!r.name.isNull() && r.name.empty()) r.name = rt::String();
        // The file name is the id with only its first letter lowered: "OldMan" would look for
        // "oldMan.png".
        if (rt::get(row, rt::String("hasPortrait")).isTrue() && !id.empty())
            portraitName = id.substr(0, 1).toLowerCase() + id.substr(1);
    };
    rt::String ctor = e ? ent::EntityKind::nameOf(e->kind.tag) : rt::String();
    rt::String kindName = e ? e->kind.name : rt::String();
    if (ctor == "ENpc") {
        character(kindName);
    } else if (ctor == "EMob") {
        rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(kindName), true) : rt::Value();
        if (!row.isNull()) {
            rt::Value n = rt::get(row, rt::String("name"));
            if (!n.isNull() && !n.toString().empty()) r.name = n.toString();
            rt::Value ref = rt::get(row, rt::String("npcRef"));
            // The npc referred to replaces the monster's own name as well as giving voice and
            // portrait, so the name set above holds only without a reference.
            if (!ref.isNull()) character(ref.toString());
        }
    } else if (ctor == "EHero") {
        if (st && !st->mainHero.isNull()) {
            character(st->mainHero);
        } else {
            r.kind = rt::String("Hero");
            if (keepHidden)
                r.name = st && st->playerCharNames && st->playerCharNames->has(rt::String("Hero"))
                             ? st->playerCharNames->get(rt::String("Hero")).toString()
                             : rt::String();
            else if (st)
                r.name = st->getName(rt::String("Hero"));
            portraitName = rt::String("hero");
        }
    }
    if (!portraitName.isNull()) {
        auto loader = hxd::Res::get_loader();
        // Only a missing file falls back to the default portrait; other errors go on to the
        // caller.
        try {
            r.portrait = loader->loadCache<hxd::res::Image>(rt::String("ui/portrait/") + portraitName + rt::String(".png"));
        } catch (const rt::Error& err) {
            if (!err.as<hxd::fs::NotFound>()) throw;
            r.portrait = loader->loadCache<hxd::res::Image>(rt::String("ui/portrait/def.png"));
        }
    }
    return r;
}

// ---- construction and layout

void Dialog::construct(const rt::String& text0, rt::Callback<void()> end, rt::Ref<ent::Entity> speakerEntity,
                       std::optional<DialogOptions> opts) {
    using namespace speech_box;
    skipTouched = backPressed = top = false;
    fullscreenTouchActive = true;
    speakDelay = 0;
    Super::construct();
    rt::String text = text0.isNull() ? text0 : text0.replace(rt::String(u"\u0260"), rt::String(u"\u00C9"));
    this->text = text;
    UI* hud = game->ui.get();
    hud->hideAchieve();
    // Typing has a queue of its own, apart from game->event, so that remove can clear it whole
    // without stopping the game's other steps.
    event = rt::create<WaitEvent>();
    options = opts ? *opts : DialogOptions{};
    // typingStep reads the speed without checking it, so it must be set from here on.
    if (!options.speed) options.speed = 1;
    width = WIDTH;
    height = HEIGHT;
    speaker = getNpcInfos(speakerEntity.get());
    // The joystick moves no one while the box speaks, and its ring lay over the words of a box in
    // the screen's lower left: it goes while the box shows.
    if (game->input && game->input->isJoyVisible && !options.noBG.value_or(false)) {
        game->input->showPad(false);
        padHidden = true;
    }
    auto* heroSprite = game->hero ? game->hero->sprite.get() : nullptr;
    // The box goes left only when the speaker stands more than half a unit left of the hero: 9.4
    // against 10 does, 9.6 does not.
    left = speakerEntity && speakerEntity->sprite && heroSprite && speakerEntity->sprite->x < heroSprite->x - 0.5;
    if (options.left) left = *options.left;
    // The box.
    if (options.isBox.value_or(false)) {
        // A centred box has no side, so this comes after options.left and overrides it.
        left = false;
        bg = hud->box(WIDTH, HEIGHT, cont);
    } else {
        bg = rt::create<h2d::Bitmap>(resTile("ui/speak.png"), cont);
    }
    // A notched screen widens the box on the notch's side.
    const bool notch = mobile::Utils::hasNotch(), notchLeft = notch && DeviceInfo::isNotchOnLeft();
    if (left) {
        // A negative scale draws the picture leftwards from its x, so it is shifted right by its
        // drawn width: 1.1 * WIDTH on a notched left side.
        bg->scaleX = notchLeft ? -1.1 : -1;
        bg->x = -bg->scaleX * WIDTH;
    } else if (notch && !notchLeft) {
        bg->scaleX = 1.1;
    }
    // Touch: a skip button unless the box turns by itself or a controller is connected.
    touched = false;
    if (options.autoEnd) {
        rt::trace(rt::Value(rt::String("autoEnd ") + rt::Value(*options.autoEnd).toString()));
    } else if (!(game->input && game->input->hasControllerConnected)) {
        auto t = resTile("ui/skip.png");
        skipImg = rt::create<h2d::Bitmap>(t);
        hud->s2d->addChild(skipImg);
        skipImg->setScale(0.6);
        skipImg->setPos(hud->s2d->width - 0.6 * t->width - 10, 10);
        skipDialogInt = rt::create<h2d::Interactive>(t->width, t->height, skipImg);
        Dialog* self = this;
        skipDialogInt->onPush = [self](rt::Ref<hxd::Event>) { self->skipTouched = true; };
    }
    fullscreenTouch = rt::create<h2d::Interactive>(hud->width * hud->zoom, hud->height * hud->zoom);
    hud->s2d->addChild(fullscreenTouch);
    // This area covers the screen and lies over the skip button added before it; passing events on
    // lets both the button and the page turn get the push.
    fullscreenTouch->propagateEvents = true;
    {
        Dialog* self = this;
        fullscreenTouch->onPush = [self](rt::Ref<hxd::Event>) { self->touched = true; };
    }
    // Portrait and name.
    int start = 0;
    bool latin = !asia();
    bool hasPortrait = false;
    if (options.noBG.value_or(false)) {
        bg->visible = false;
    } else if (speaker.portrait) {
        hasPortrait = true;
        auto pt = speaker.portrait->toTile();
        auto p = rt::create<h2d::Bitmap>(pt, cont);
        p->set_colorKey(0xFE29FE);
        p->scaleX = left ? -1 : 1;
        int w = pt->width, h = pt->height;
        // Centres the picture in a 66 pixel column, 5 from the edge, and adds w because the
        // mirrored picture extends left of its x. With w = 48, px is 62: it covers 14 to 62 on the
        // left, and the same distances from the right edge otherwise.
        int px = ((66 - w) >> 1) + w + 5;
        p->setPos(left ? px : WIDTH - px, HEIGHT - h - 7);
        auto tagTile = resTile("ui/nameTag.png");
        auto tag = rt::create<h2d::Bitmap>(tagTile, cont);
        tag->setPos(left ? 1 : WIDTH - tagTile->width - 1, HEIGHT - (tagTile->height >> 1));
        auto name = hud->getText(speaker.name.isNull() ? rt::String("???") : speaker.name, tag);
        // A name longer than the plate (a name the player chose) is narrowed to fit inside its rim.
        double room = tagTile->width - 6, wide = name->get_textWidth();
        if (wide > room) name->set_scaleX(room / wide);
        name->setPos((tagTile->width - wide * name->scaleX) * 0.5, latin ? 3 : -3);
    } else if (!speaker.name.isNull()) {
        text = trim(text.isNull() ? rt::String("NULL") : text);
        // prepare turns "#" into a page break, which would part the name from its first words.
        if (text.startsWith(rt::String("#"))) text = text.substr(1);
        text = speaker.name + rt::String(": ") + text;
        // The name and its separator are there from the first frame and typing begins after them:
        // "Bob: Hi" starts at 5 in Latin text.
        start = speaker.name.length() + (latin ? 2 : 1);
    }
    // The text.
    tf = hud->getText(rt::String(), cont);
    // x is the margin left of the words and r the one on their right; 70 keeps them clear of the
    // portrait. Without portrait or notch on the right side they are 15 and 4, which leaves WIDTH
    // - 23 for a line.
    double x = 15, r;
    if (left) {
        x = hasPortrait ? 70 : notchLeft ? 15 : 4;
        r = 15;
    } else {
        r = hasPortrait ? 70 : notch && !notchLeft ? 15 : 4;
    }
    tf->setPos(x, latin ? 9 : 6);
    if (!latin) tf->setScale(0.82);
    lineWidth = WIDTH - x - 4 - r;
    tf->set_maxWidth(lineWidth);
    // Moved after lineWidth is worked out, so the shift doesn't change where lines break.
    if (options.isBox.value_or(false)) tf->set_x(tf->x - (latin ? 4 : 12));
    // Without a box the text is light on the scene, unless the scene is heading to a bright light.
    if (options.noBG.value_or(false) && !(game->env && game->env->targetName == rt::String("bright"))) {
        tf->set_textColor(0xF0F0F0);
        if (tf->dropShadow) tf->dropShadow->color = 0;
    }
    who = speakerEntity;
    onEnd = std::move(end);
    Scroll* sc = game->scroll.get();
    // The camera goes to the speaker first only when it follows something at the normal distance
    // of 1; a box opened while it is already closer types at once.
    if (futur() && who && sc && sc->cameraDistance == 1 && sc->follow && !options.noFollow.value_or(false))
        approach(text);
    else
        textAppear(tf, text, speaker, start);
    layout();
}

// Sends the camera to the speaker and shows the box only once it is there. Two waits run on the
// game's queue, not on the box's: the first reaches the speaker, zooms to 0.8 and starts
// textAppear, the second hands the camera back to the hero when it is no longer locked. The second
// holds only the game, so it goes on after the box has closed.
void Dialog::approach(const rt::String& text) {
    Game* g = game;
    Scroll& sc = *g->scroll;
    // A camera that follows something other than the hero keeps its target for now.
    if (sc.follow == g->hero) sc.follow = who;
    sc.followLag = 0.95;
    cont->set_visible(false);
    rt::Ref<Dialog> self(this);
    auto since = std::make_shared<double>(0);  // seconds of play since the approach began
    g->event->waitUntil([self, g, since, text](double dt) {
        *since += dt / 60;
        Scroll* sc = g->scroll.get();
        if (!sc) return true;
        ent::Entity* f = sc->follow.get();
        double d = f && f->sprite ? std::hypot(f->sprite->x - sc->x, f->sprite->y - sc->y) : 0;
        // Goes on when the camera is within 0.2 of its target, or after one second even if it
        // never gets there.
        if (d >= 0.2 && *since <= 1) return false;
        sc->cameraDistance = 0.8;
        g->event->waitUntil([self, g, text](double) {
            Scroll* sc = g->scroll.get();
            if (!sc) return true;
            if (sc->curDist != 0.8) return false;
            // A box closed from outside meanwhile stays closed.
            if (self->isRemoved()) return true;
            self->cont->set_visible(true);
            self->textAppear(self->tf, text, self->speaker, 0);
            return true;
        });
        return true;
    });
    g->event->waitUntil([g](double) {
        if (g->heroApi && g->heroApi->isLocked()) return false;
        Scroll* sc = g->scroll.get();
        if (!sc) return true;
        sc->follow = g->hero;
        sc->cameraDistance = 1;
        // The lag eases back to its usual 0.8 as the camera reaches the hero.
        g->event->waitUntil([g](double dt) {
            Scroll* sc = g->scroll.get();
            Sprite* hs = g->hero ? g->hero->sprite.get() : nullptr;
            // Gives up when the hero is gone or something else has taken over the camera, leaving
            // the lag to the new owner.
            if (!sc || !hs || sc->follow != g->hero || sc->cameraDistance != 1) return true;
            if (std::hypot(hs->x - sc->x, hs->y - sc->y) < 0.1) {
                sc->followLag = 0.8;
                return true;
            }
            // From 0.95 the lag needs about 150 steps with dt 1 to come down to 0.8, unless the
            // camera arrives sooner.
            sc->followLag -= 0.001 * dt;
            if (sc->followLag >= 0.8) return false;
            sc->followLag = 0.8;
            return true;
        });
        return true;
    });
}

bool Dialog::set_top(bool b) {
    top = b;
    if (cont) layout();
    return b;
}

void Dialog::layout() {
    UI* hud = game->ui.get();
    int m = options.isBox.value_or(false) ? 5 : 10;
    // Centred for a box; otherwise flush with the left or right edge of the screen.
    double x = options.isBox.value_or(false) ? (hud->width - WIDTH) * 0.5 : left ? 0 : hud->width - WIDTH;
    cont->setPos(x, top ? m : hud->height - m - HEIGHT);
}

void Dialog::onResize() { layout(); }

void Dialog::update(double dt) {
    Super::update(dt);
    event->update(dt);
}

void Dialog::remove() {
    rt::Ref<Dialog> keep(this);  // the window list may have held the last reference
    // Given back before the completion, which may open the next box (that one takes it again).
    if (padHidden && game && game->input) game->input->showPad(true);
    padHidden = false;
    Super::remove();
    // The typing step holds the box: a removed box types no more.
    event->clear(true);
    // The touch area and the skip button hang on the scene, not on cont, so closing the window
    // doesn't take them along.
    if (fullscreenTouch) fullscreenTouch->remove();
    if (skipDialogInt && skipImg) {
        skipDialogInt->remove();
        skipImg->remove();
    }
}

void Dialog::scrollNext() {
    // Otherwise a skipped scene would wait behind the box until its fast-forward gives up.
    if (options.lock.value_or(false) || isRemoved()) return;
    remove();
}

// ---- text and pages

rt::String Dialog::prepare(const rt::String& text) {
    rt::String t = speech_box::trim(text.isNull() ? rt::String("NULL") : text);
    // Four line breaks make a page break at either page size. "a#b" wraps to "a", three empty
    // lines and "b"; at three lines a page the first page takes "a" and two empty ones, and
    // pageStep drops the last before it starts a page with "b".
    t = t.replace(rt::String("#"), rt::String("\n\n\n\n"));
    // The placeholder stops wrap from splitting before "?" or "!", which would put the mark alone
    // on the next line; pageStep turns it back into a space.
    t = t.replace(rt::String(" ?"), rt::String(u"\uFFFD?"));
    t = t.replace(rt::String(" !"), rt::String(u"\uFFFD!"));
    return t;
}

// Fills each line with as many words as measure lets fit. Counting characters with a width of 5,
// "ab cd ef" gives "ab cd" and "ef". A word is never split, so one wider than the limit gets a
// line of its own and sticks out. Blank pieces are kept as empty lines, which the page breaks
// need.
std::vector<rt::String> Dialog::wrap(const rt::String& prepared, double width,
                                     const std::function<double(const rt::String&)>& measure) {
    std::vector<rt::String> out;
    for (auto& piece : prepared.split(rt::String("\n"))) {
        if (speech_box::trim(piece).empty()) {
            out.push_back(rt::String(""));
            continue;
        }
        rt::String line("");
        bool first = true;
        for (auto& word : piece.split(rt::String(" "))) {
            rt::String cand = first ? word : line + rt::String(" ") + word;
            first = false;
            if (measure(cand) > width) {
                out.push_back(line);
                line = word;
            } else {
                line = cand;
            }
        }
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// A single "talk" wins over the numbered ones, which are counted from talk01 up to the first gap:
// with 01, 02 and 04 present, two are returned.
std::vector<rt::String> Dialog::talkAnimsOf(Sprite& s) {
    if (s.hasAnim(rt::String("talk"))) return {rt::String("talk")};
    std::vector<rt::String> out;
    for (int i = 1; s.hasAnim(rt::String(("talk0" + std::to_string(i)).c_str())); i++)
        out.push_back(rt::String(("talk0" + std::to_string(i)).c_str()));
    return out;
}

bool Dialog::futur() const {
    State* st = game ? game->state.get() : nullptr;
    return st && st->currentTime && *st->currentTime == 2;
}

void Dialog::mouth(const char* shape) {
    if (who && who->sprite && who->isKind(ent::EntityKind::ENpc)) who->sprite->expr(rt::String(shape), rt::String(), rt::String());
}

void Dialog::textAppear(rt::Ref<h2d::HtmlText> t, const rt::String& text, const Speaker& sp, int start) {
    (void)sp;
    rt::String prepared = prepare(text);
    // Talking: a speaker standing still plays its talking animations while the pages type.
    Sprite* s = who ? who->sprite.get() : nullptr;
    // Kept so that the speaker can go back to it after talking.
    restoreAnim = s ? s->get_currentAnim() : rt::String("");
    if (restoreAnim.isNull()) restoreAnim = rt::String("");
    int bar = restoreAnim.indexOf(rt::String("_"));
    rt::String head = bar < 0 ? restoreAnim : restoreAnim.substr(0, bar);
    // The part before "_" decides: "stand_down" counts as standing, while a speaker busy with
    // another animation is not interrupted.
    talks = s && head.startsWith(rt::String("stand")) && (futur() || s->hasAnim(rt::String("talk")));
    if (talks && futur() && prepared.length() <= 9) talks = false;
    talkAnims.clear();
    if (s) {
        bool mob = who->isKind(ent::EntityKind::EMob);
        if (mob && who->kind.name == rt::String("ZJabba") && restoreAnim == rt::String("stun02"))
            talkAnims = {rt::String("talk_stun")};
        else if (!(mob && who->kind.name == rt::String("SFProphet")))
            talkAnims = talkAnimsOf(*s);
        // The mouth pictures load before the text starts.
        for (const char* m : {"a", "o", "i", "neutral"}) mouth(m);
    }
    double w = t->maxWidth.value_or(lineWidth);
    // The lines are already broken by wrap, so the text's own limit is raised out of the way;
    // otherwise it could break them a second time. lineWidth keeps the real width, which also
    // places the arrow.
    t->set_maxWidth(1000.0);
    lineWidth = w;
    // Words are measured as plain text without their markup: a word may hold half an element.
    auto plain = rt::create<h2d::Text>(t->font);
    lines = wrap(prepared, w, [&plain](const rt::String& s) {
        return double(plain->calcTextWidth(speech_box::stripTags(s)));
    });
    lastTalk = rt::String();
    pageStep(start);
}

void Dialog::pageStep(int start) {
    if (speaker.sfx) {
        auto P = GameProps::Props;
        // The setting counts in tenths: 7 plays at 0.7, and without settings the voice is at full
        // volume.
        double vol = P ? GameProps::volume("sfxVolume") / 10.0 : 1;
        speaker.sfx->play(false, vol);
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    size_t n = size_t(linesPerPage());
    std::vector<rt::String> page;
    // Takes one page off the front and leaves the rest in lines for the next call: seven lines at
    // three a page give 3, 3 and 1.
    if (lines.size() > n) {
        page.assign(lines.begin(), lines.begin() + long(n));
        lines.erase(lines.begin(), lines.begin() + long(n));
        moreLines = true;
    } else {
        page = lines;
        lines.clear();
        moreLines = false;
    }
    // The space before the break ends the line's last word, so typingStep can find it for its
    // blip.
    pageText = rt::String::join(page, rt::String(" <br/>")).replace(rt::String(u"\uFFFD"), rt::String(" "));
    if (talks && !talkAnims.empty() && who && who->sprite) {
        rt::String a;
        // The speaker's looks draw from the ambience's source: who speaks a line leaves what the
        // fights after it draw as it was.
        do {
            a = talkAnims[size_t(hxd::Math::ambientRandom() * double(talkAnims.size())) % talkAnims.size()];
        } while (talkAnims.size() >= 2 && a == lastTalk);
        if (talkAnims.size() >= 2) lastTalk = a;
        Sprite::PlayOptions o;
        // Here the animation runs once and returns to the former one by itself; otherwise
        // typingStep puts that back when the page is typed.
        if (futur()) {
            o.loop = false;
            rt::Ref<ent::Entity> speaker = who;
            rt::String back = restoreAnim;
            o.onEnd = [speaker, back] {
                if (speaker->sprite) speaker->sprite->play(back);
            };
        }
        who->sprite->play(a, o);
    }
    pos = start;
    rt::Ref<Dialog> self(this);
    event->waitUntil([self](double dt) { return self->typingStep(dt); });
}

// Returns true to leave the queue, after closing the box or handing over to the next page's step.
// pos counts the characters typed, with a fraction so that slow speeds add up over frames, and is
// -1 once the page is whole.
bool Dialog::typingStep(double dt) {
    if (!cont->parent) return true;
    // Skipping closes the whole box, whatever pages are left, and is not offered to a box that
    // turns by itself.
    if (!options.autoEnd && skipTouched) {
        skipTouched = false;
        remove();
        return true;
    }
    int len = pageText.length();
    if (pos >= 0) {
        int from = int(pos);
        pos += *options.speed * dt * TYPING_RATE;
        int to = int(pos);
        for (int i = from; i < to && i < len;) {
            if (pageText[i] == u'<') {
                int j = pageText.indexOf(rt::String(">"), i);
                int after = j < 0 ? len : j + 1;
                // Both pos and to move on by the length of the element, so the visible characters
                // due in this step are still typed. Going from 10 to 12 with "<br/>" at 10, to
                // becomes 17: five for the markup and two for the text after it.
                int carried = after - i;  // markup takes no typing time
                pos += carried;
                to += carried;
                i = after;
            } else {
                i++;
            }
        }
        tf->set_text(speech_box::closeTags(pageText.substr(0, std::min(int(pos), len))));
        // Mouth shapes on the vowels, each held 0.1 to 0.2 seconds.
        bool npc = who && who->isKind(ent::EntityKind::ENpc);
        // Only the first character of the step is looked at. The delay is drawn for other letters
        // too, so the mouth gets a new chance at most every 0.1 to 0.2 seconds.
        if (to > from && from < len && speakDelay <= 0 && npc) {
            char16_t c = pageText[from];
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            if (c == u'o' || c == u'i' || c == u'a') {
                const char m[2] = {char(c), 0};
                mouth(m);
            }
            speakDelay = 0.1 + hxd::Math::ambientRandom() * 0.1;
        } else if (speakDelay > 0) {
            speakDelay -= dt / 60;
            if (speakDelay <= 0) mouth("neutral");
        }
        // One blip per finished word, ten a second at most.
        int at = int(pos);
        if (speaker.sfx && at < len && pageText[at] == u' ' && hxd::snd::Clock::now() - speaker.sfx->lastPlay > 0.1)
            Sfx::play(speaker.sfx);
        if (pos > len) {
            pos = -1;
            if (talks && !futur() && who && who->sprite) who->sprite->play(restoreAnim);
            mouth("neutral");
            if (moreLines) {
                arrow = rt::create<h2d::Bitmap>(resTile("ui/nextCursor.png"), tf);
                arrow->setPos(lineWidth + 2 + (speech_box::asia() ? 10 : 0), 28);
                arrowClock = 0;
            }
        }
    }
    if (arrow) {
        // With dt 1 the arrow is shown for about 20 steps, then hidden for as many.
        arrowClock += dt * 0.05;
        arrow->visible = (int(arrowClock) % 2) == 0;
    }
    // The countdown is in seconds and runs only while the page is whole, so reading time doesn't
    // depend on typing speed.
    if (pos < 0 && options.autoEnd) *options.autoEnd -= dt / 60;
    // A locked box types and blinks but takes no confirm, touch or timer to turn the page.
    if (options.lock.value_or(false)) return false;
    bool input = (game->keys && game->keys->pressed.confirm) || touched;
    if (!(input && !options.autoEnd)) {
        if (!options.autoEnd || *options.autoEnd > 0) return false;
    }
    // The press is used up, so that one confirm can't also turn the next page or act in the game.
    if (game->keys) game->keys->pressed.confirm = false;
    touched = false;
    if (pos < 0) {
        if (speakDelay > 0) mouth("neutral");
        if (arrow) arrow->remove();
        arrow = nullptr;
        // In this case the speaker keeps its pose between pages and is put back only after the
        // last one.
        if (talks && futur() && !moreLines && who && who->sprite) who->sprite->play(restoreAnim);
        if (moreLines)
            pageStep(0);
        else
            remove();
        return true;
    }
    // A press during typing completes the page instead of turning it: the next step moves pos past
    // len, shows the full text and sets pos to -1, and only another press goes on.
    pos = len;
    return false;
}

}  // namespace ui
