// The title's touch-pad pages: the configuration page of one game type (its switches, the editor,
// erase, done and back) and the visual editor that moves and resizes the preset's controls.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "game/GameProps.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Texts.h"
#include "game/Vector2.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Mask.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "ui/Title.h"
#include "ui/TouchLayout.h"

namespace ui {

// The visual editor's state, made when it opens and dropped when it closes.
struct TouchEditor {
    struct Element {
        rt::Ref<h2d::Graphics> display;
        rt::Ref<h2d::Interactive> input;
        double size = 0;  // the drawn diameter in pixels
        bool movable = false;
        rt::Ref<h2d::Text> label;  // the name of a control the pad draws without a picture
    };
    rt::Ref<h2d::Bitmap> background;
    std::map<int, Element> shown;  // by InputType index
    int64_t first = hxd::kNoFinger, second = hxd::kNoFinger;
    double grabX = 0, grabY = 0;
    double pinchDistance = -1, pinchSize = -1;
    int selected = -1;
    rt::Ref<h2d::Interactive> hudZone, area;
};

namespace title_input {
namespace {

constexpr int MOVABLE = 0x6616ba8e;
constexpr int FIXED_PAD = 0x66ff4444;

rt::Ref<h2d::Tile> tile(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}
rt::Ref<rt::Anon> gameplay() { return GameProps::Props->get(rt::String("gameplayOptions")).as<rt::Anon>(); }
bool ddrDpadOnly() {
    auto g = gameplay();
    return g && g->get(rt::String("ddrDpadOnly")).isTrue();
}
rt::String lower(const rt::String& s) {
    std::string t = s.utf8();
    for (auto& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return rt::String(t);
}
std::vector<rt::String> split(const rt::String& s) {
    std::vector<rt::String> out;
    std::string t = s.isNull() ? std::string() : s.utf8();
    size_t a = 0;
    for (size_t b; (b = t.find('|', a)) != std::string::npos; a = b + 1) out.emplace_back(t.substr(a, b - a));
    out.emplace_back(t.substr(a));
    return out;
}
const InputState kModifiable[] = {InputState::EXPLORATION, InputState::PLATFORM, InputState::GUITARHERO,
                                  InputState::STREETFIGHTER, InputState::MINIGAME, InputState::SHOOTER};
int positionOf(InputState s) {
    for (int i = 0; i < 6; i++)
        if (kModifiable[i] == s) return i;
    return 0;
}
rt::Ref<InputData> preset(InputState s) {
    auto it = Input::inputStateData.find(s);
    return it == Input::inputStateData.end() ? nullptr : it->second;
}
void drawButton(h2d::Graphics& g, double size) {
    g.clear();
    g.beginFill(0xffffff, 0.4);
    g.drawCircle(0, 0, size / 2);
    g.endFill();
}

// The interface text naming each control type, by InputType index.
const char* const kControlNames[] = {"control_action", "control_attack", "control_up", "control_cancel", "control_dpad",
                                     "control_pad"};
static_assert(std::size(kControlNames) == InputData::TYPES, "a name for each control type");

// Centres a control's name on its drawn shape, at the largest of the pixel font's half steps up to
// 2 whose letters stay within the middle of a circle of that diameter (a small control takes a
// smaller step rather than letters over its edge).
void fitLabel(h2d::Text& t, double size) {
    t.setScale(1);
    double w = t.get_textWidth(), h = t.get_textHeight();
    double scale = 0.5;
    for (double s : {2.0, 1.5, 1.0})
        if (w * s <= size * 0.7 && h * s <= size * 0.45) {
            scale = s;
            break;
        }
    t.setScale(scale);
    t.setPos(std::round(-w * scale * 0.5), std::round(-h * scale * 0.5));
}

// The name of the control of InputType index `type`, in dark ink on its drawn shape.
rt::Ref<h2d::Text> label(const rt::Ref<h2d::Graphics>& display, int type, double size) {
    auto t = rt::create<h2d::Text>(FontManager::get_UIFont(), rt::Ref<h2d::Sprite>(display));
    t->set_textColor(0x4B3129);
    t->set_letterSpacing(0);
    t->set_text(Title::text("input_config", kControlNames[type]));
    fitLabel(*t, size);
    return t;
}

}  // namespace
}  // namespace title_input


double Title::clampScroll(double y, double limit) { return std::min(std::max(y, -limit), 0.0); }

void Title::removeConfigFrame() {
    if (currentScaleGrid) currentScaleGrid->remove();
    currentScaleGrid = nullptr;
    configContent = nullptr;
}

void Title::initConfigInputOptions() {
    removeConfigFrame();
    clearMenu();
    // The logo slides up off the screen, then the page is built. The queue is the title's own.
    Title* t = this;
    waitEvent->waitUntil([t](double dt) {
        if (t->isDisposed) return true;
        h2d::Bitmap& logo = *t->logo;
        logo.set_y(logo.y - t->logoSpeed * dt);
        logo.set_visible(logo.y + logo.tile->height > 0);
        if (logo.visible) return false;
        t->buildConfigInputPage();
        return true;
    });
}

void Title::buildConfigInputPage() {
    if (Input::inputStateData.empty()) Input::loadPresets();
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    if (!scene) return;
    double W = scene->width, Hs = scene->height;
    Title* t = this;
    // The page again in place, the selection kept; the logo is already off the screen.
    auto page = [t] {
        t->rebuild([t] {
            t->logo->set_y(-t->logo->tile->height);
            t->initConfigInputOptions();
        });
    };
    int pos = title_input::positionOf(currentModifiedState);
    auto names = title_input::split(text("input_config", "input_state_list"));
    rt::String name = size_t(pos) < names.size() ? names[size_t(pos)] : rt::String(std::to_string(pos));
    auto moveType = [t, page](int d) {
        int p = (title_input::positionOf(t->currentModifiedState) + d) % 6;
        if (p < 0) p = 5;
        t->currentModifiedState = title_input::kModifiable[p];
        page();
    };
    addCustomMenu(text("input_config", "game_type") + rt::String(" : ") + name, [moveType] { moveType(1); }, moveType,
                  W * 0.5, Hs * 0.06, nullptr, 2);
    // The frame, its mask and the content the mask clips; the lines below go into the content.
    int fw = rt::clampToInt(std::floor(W * 0.9 + 0.5)), fh = rt::clampToInt(std::floor(Hs * 0.7 + 0.5));
    auto frame = rt::create<h2d::ScaleGrid>(title_input::tile("ui/dialog.png"), 4, 4, rt::Ref<h2d::Sprite>(scene));
    frame->set_width(fw);
    frame->set_height(fh);
    frame->setPos((W - fw) * 0.5, (Hs - fh) * 0.5);
    currentScaleGrid = frame;
    // The scroll area lies under the mask's contents, so the entries take their own touches.
    auto area = rt::create<h2d::Interactive>(fw, fh, rt::Ref<h2d::Sprite>(frame));
    auto mask = rt::create<h2d::Mask>(fw - 4, fh - 8, rt::Ref<h2d::Sprite>(frame));
    mask->setPos(2, 4);
    auto content = rt::create<h2d::Sprite>(rt::Ref<h2d::Sprite>(mask));
    configContent = content;
    struct Drag {
        int64_t finger = hxd::kNoFinger;
        double y = 0;
    };
    auto drag = std::make_shared<Drag>();
    h2d::Sprite* c = content.get();
    area->onPush = [drag](rt::Ref<hxd::Event> e) {
        if (e->fingerId == hxd::kNoFinger) return;
        drag->finger = e->fingerId;
        drag->y = e->relY;
    };
    area->onMove = [t, drag, c](rt::Ref<hxd::Event> e) {
        if (drag->finger == hxd::kNoFinger || e->fingerId != drag->finger) return;
        c->set_y(clampScroll(c->y + e->relY - drag->y, t->configScrollLimit));
        drag->y = e->relY;
    };
    area->onRelease = [drag](rt::Ref<hxd::Event> e) {
        if (e->fingerId == drag->finger) drag->finger = hxd::kNoFinger;
    };
    double mx = mask->width * 0.5;
    double y = 35;
    auto line = [&](const rt::String& s, std::function<void()> callb, double gap, double scale = 1.5) {
        if (callb)
            addCustomMenu(s, callb, nullptr, mx, y, content, scale);
        else
            addCustomText(s, mx, y, content, scale);
        y += texts.back().t->get_textHeight() * texts.back().t->scaleY + gap;
    };
    rt::Value desc = textValue(nullptr, ("mode_description_" + title_input::lower(rt::toValue(currentModifiedState).toString()).utf8()).c_str());
    if (auto a = desc.as<rt::Array>())
        for (auto& l : a->items) line(l.toString(), nullptr, 5);
    y += 15;
    auto on = [](bool b) { return text("input_config", b ? "activated" : "deactivated"); };
    if (currentModifiedState == InputState::GUITARHERO)
        line(text("input_config", "dpad_guitarhero") + rt::String(" : ") + on(title_input::ddrDpadOnly()),
             [page] {
                 if (auto g = title_input::gameplay()) g->set(rt::String("ddrDpadOnly"), !title_input::ddrDpadOnly());
                 State::saveProps();
                 page();
             },
             25);
    if (auto p = title_input::preset(currentModifiedState)) {
        auto pad = p->profile(InputType::SMALLPAD_INPUT);
        if (pad && pad->diameter > 0)
            line(text("input_config", "pad_static") + rt::String(" : ") + on(p->staticPad),
                 [p, page] {
                     p->staticPad = !p->staticPad;
                     page();
                 },
                 20);
    }
    y += 25;
    configScrollLimit = y - mask->height;
    line(text("input_config", "edit"), [t] {
        t->removeConfigFrame();
        t->initVisualInputOptions();
    }, 0, 2.5);
    // Back to the options once the logo has slid down to its place.
    auto back = [t] {
        h2d::Bitmap& logo = *t->logo;
        logo.set_y(-logo.tile->height);
        t->removeConfigFrame();
        t->clearMenu();
        logo.set_visible(true);
        auto* sc = dynamic_cast<h2d::Scene*>(t->s2d.get());
        int target = rt::clampToInt(std::floor(0.3 * ((sc ? sc->height : 0) - logo.tile->height))) >> 2;
        t->waitEvent->waitUntil([t, target](double dt) {
            if (t->isDisposed) return true;
            h2d::Bitmap& logo = *t->logo;
            logo.set_y(logo.y + t->logoSpeed * dt);
            if (logo.y < target) return false;
            logo.set_y(target);
            t->initOptions();
            return true;
        });
    };
    addCustomMenu(text("actions", "name_erase"), [page] { Input::resetPresets(); page(); }, nullptr, W * 0.3, Hs * 0.96,
                  nullptr, 1.5);
    addCustomMenu(text("actions", "name_done"), [t, back] {
        Input::savePresets();
        t->saveConfig();
        back();
    }, nullptr, W * 0.5, Hs * 0.96, nullptr, 1.5);
    addCustomMenu(text("title", "back"), [back] {
        Input::loadPresets();
        back();
    }, nullptr, W * 0.7, Hs * 0.96, nullptr, 1.5);
    onResize();
    logo->set_y(-logo->tile->height);
}

void Title::putCustomImageOnDisplay(const rt::Ref<h2d::Sprite>& parent, InputState state, InputType type) {
    rt::Ref<h2d::Tile> t;
    auto is = [&](InputState s) { return state == s; };
    if ((is(InputState::EXPLORATION) || is(InputState::MINIGAME)) && type == InputType::ATTACK_BUTTON)
        t = title_input::tile("ui/buttonAction.png");
    else if (is(InputState::PLATFORM) && type == InputType::ACTION_BUTTON)
        t = title_input::tile("ui/buttonJump.png");
    else if (is(InputState::PLATFORM) && type == InputType::ATTACK_BUTTON)
        t = title_input::tile("ui/buttonAttack.png");
    else if (is(InputState::GUITARHERO) && int(type) <= int(InputType::CANCEL_BUTTON)) {
        static const int xs[] = {128, 192, 0, 64};
        t = title_input::tile("ui/ddrDirectionsTiles.png")->sub(xs[int(type)], 0, 64, 64);
    } else if (is(InputState::STREETFIGHTER) && type == InputType::ACTION_BUTTON)
        t = title_input::tile("ui/buttonFoot.png");
    else if (is(InputState::STREETFIGHTER) && type == InputType::ATTACK_BUTTON)
        t = title_input::tile("ui/buttonFist.png");
    else if (is(InputState::SHOOTER) && type == InputType::ATTACK_BUTTON)
        t = title_input::tile("ui/buttonBullet.png");
    if (!t) return;
    auto b = rt::create<h2d::Bitmap>(t, parent);
    b->setPos(-t->width * 0.5, -t->height * 0.5);
}

void Title::initVisualInputOptions() {
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    if (!scene) return;
    double W = scene->width, Hs = scene->height;
    auto ed = std::make_shared<TouchEditor>();
    editor = ed;
    auto blurred = title_input::tile("ui/titleBlurred.jpg");
    ed->background = rt::create<h2d::Bitmap>(
        blurred->sub(rt::clampToInt(std::floor(-cont->x + 0.5)), rt::clampToInt(std::floor(-cont->y + 0.5)), int(W), int(Hs)),
        rt::Ref<h2d::Sprite>(scene));
    rt::Ref<h2d::Sprite> bg(ed->background);
    auto data = title_input::preset(currentModifiedState);
    clearMenu();
    inOption = true;
    if (!data) return;
    for (int i = 0; i < InputData::TYPES; i++) {
        auto p = data->profile(InputType(i));
        if (!p || p->diameter <= 0) continue;
        InputType type = InputType(i);
        if (currentModifiedState == InputState::GUITARHERO && (title_input::ddrDpadOnly() != (type == InputType::DPAD_INPUT))) continue;
        TouchEditor::Element e;
        e.display = rt::create<h2d::Graphics>(bg);
        e.input = rt::create<h2d::Interactive>(0, 0, rt::Ref<h2d::Sprite>(e.display));
        e.input->backgroundColor = title_input::MOVABLE;
        if (type == InputType::SMALLPAD_INPUT && !data->staticPad) {
            // Placed under the thumb in play: a fixed zone, neither moved nor resized.
            bg->addChild(e.input);
            e.input->addChild(e.display);
            e.size = touch_layout::sizeOf(Hs, Input::DEFAULT_PAD_SIZE);
            title_input::drawButton(*e.display, e.size);
            e.input->backgroundColor = title_input::FIXED_PAD;
            e.input->width = W * 0.33;
            e.input->height = Hs * 0.5;
            e.input->setPos(0, Hs * 0.5);
            e.display->setPos(e.input->width / 2, e.input->height / 2);
            // Fixed as it is, the zone says what it is for.
            e.label = title_input::label(e.display, i, e.size);
            ed->shown[i] = e;
            continue;
        }
        e.movable = true;
        e.size = touch_layout::sizeOf(Hs, p->diameter);
        if (type == InputType::DPAD_INPUT)
            Input::drawStaticCross(*e.display, 0xffffff, e.size / 2, 0.3, 0.4);
        else
            title_input::drawButton(*e.display, e.size);
        e.input->width = e.size * p->inputMargin->x;
        e.input->height = e.size * p->inputMargin->y;
        e.input->setPos(-e.input->width / 2, -e.input->height / 2);
        e.display->setPos(touch_layout::centreX(W, Hs, p->position->x, p->diameter), touch_layout::centreY(Hs, p->position->y));
        putCustomImageOnDisplay(e.display, currentModifiedState, type);
        // A control the pad draws without a picture says what it is.
        bool pictured = false;
        for (auto& c : e.display->children) pictured = pictured || dynamic_cast<h2d::Bitmap*>(c.get());
        if (!pictured) e.label = title_input::label(e.display, i, e.size);
        ed->shown[i] = e;
    }
    // Tooltip, three seconds.
    if (auto lines = textValue("input_config", "tooltip").as<rt::Array>()) {
        auto box = rt::create<h2d::ScaleGrid>(title_input::tile("ui/dialog.png"), 4, 4, bg);
        double widest = 0;
        std::vector<rt::Ref<h2d::HtmlText>> ts;
        for (auto& l : lines->items) {
            auto t = rt::create<h2d::HtmlText>(FontManager::get_UIFont(), rt::Ref<h2d::Sprite>(box));
            // The dialog box is pale: its lines in the dark ink of the other boxes' texts.
            t->set_textColor(0x4B3129);
            t->set_letterSpacing(0);
            t->set_text(l.toString());
            widest = std::max(widest, double(t->get_textWidth()));
            ts.push_back(t);
        }
        // At 1.5, unless a line would then reach past the screen's sides (a narrow screen, a long
        // language).
        double k = widest > 0 ? std::min(1.5, (W - 12 - 16) / widest) : 1.5;
        double ty = 5;
        for (auto& t : ts) {
            t->setScale(k);
            t->setPos(8, ty);
            ty += t->get_textHeight() * k + 5;
        }
        box->set_width(rt::clampToInt(std::floor(widest * k + 16 + 0.5)));
        box->set_height(rt::clampToInt(std::floor(ty + 0.5)));
        for (auto& t : ts) t->set_x((box->width - t->get_textWidth() * k) / 2);
        // Centred, a few pixels above the bottom: flush with it, its lower rim read as cut off.
        box->setPos((W - box->width) / 2, Hs - box->height - 6);
        auto left = std::make_shared<double>(3);
        rt::Ref<h2d::ScaleGrid> b = box;  // held: the editor may close before the tip is gone
        waitEvent->waitUntil([left, b](double) {
            *left -= hxd::Timer::deltaT;
            b->alpha = *left;
            if (*left > 0) return false;
            b->remove();
            return true;
        });
    }
    // The editing area takes every touch.
    ed->area = rt::create<h2d::Interactive>(W, Hs, bg);
    // The HUD's corner, which controls may not overlap, with the back entry.
    auto hudTile = title_input::tile("ui/fullUIBlurred.png");
    ed->hudZone = rt::create<h2d::Interactive>(hudTile->width, hudTile->height, bg);
    rt::create<h2d::Bitmap>(hudTile, rt::Ref<h2d::Sprite>(ed->hudZone));
    Title* self = this;
    addCustomMenu(text("title", "back"), [self] { self->closeVisualInputOptions(); }, nullptr, hudTile->width / 2.0,
                  hudTile->height / 2.0, rt::Ref<h2d::Sprite>(ed->hudZone), 2);
    TouchEditor* E = ed.get();
    ed->area->onPush = [self, E](rt::Ref<hxd::Event> ev) { self->editorPush(*E, *ev); };
    ed->area->onMove = [self, E](rt::Ref<hxd::Event> ev) { self->editorMove(*E, *ev); };
    ed->area->onRelease = [E](rt::Ref<hxd::Event> ev) {
        if (!ev || ev->fingerId == hxd::kNoFinger) return;
        if (ev->fingerId == E->first) {
            E->first = E->second = hxd::kNoFinger;
            E->selected = -1;
            E->grabX = E->grabY = 0;
            E->pinchDistance = E->pinchSize = -1;
        } else if (ev->fingerId == E->second) {
            E->second = hxd::kNoFinger;
            E->pinchDistance = E->pinchSize = -1;
        }
    };
    onResize();
    logo->set_y(-logo->tile->height);
}

void Title::editorPush(TouchEditor& E, hxd::Event& ev) {
    if (ev.fingerId == hxd::kNoFinger || ev.fingerId == E.first || ev.fingerId == E.second) return;
    if (E.first == hxd::kNoFinger) {
        E.first = ev.fingerId;
        for (auto& [i, e] : E.shown) {
            if (!e.movable) continue;
            auto b = e.input->getBounds(E.background.get());
            if (ev.relX >= b->xMin && ev.relX < b->xMax && ev.relY >= b->yMin && ev.relY < b->yMax) {
                E.selected = i;
                E.grabX = ev.relX - e.display->x;
                E.grabY = ev.relY - e.display->y;
            }
        }
    } else if (E.second == hxd::kNoFinger && E.selected >= 0) {
        E.second = ev.fingerId;
        auto& e = E.shown[E.selected];
        E.pinchDistance = std::hypot(ev.relX - (e.display->x + E.grabX), ev.relY - (e.display->y + E.grabY));
        E.pinchSize = e.size;
    }
}

void Title::editorMove(TouchEditor& E, hxd::Event& ev) {
    if (E.selected < 0 || (ev.fingerId != E.first && ev.fingerId != E.second) || ev.fingerId == hxd::kNoFinger) return;
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    double Hs = scene ? scene->height : 1;
    auto& e = E.shown[E.selected];
    if (E.second == hxd::kNoFinger) {
        std::vector<touch_layout::Rect> obstacles;
        for (auto& [i, o] : E.shown) {
            if (i == E.selected) continue;
            auto b = (i == int(InputType::SMALLPAD_INPUT) ? rt::Ref<h2d::Sprite>(o.input) : rt::Ref<h2d::Sprite>(o.display))
                         ->getBounds(E.background.get());
            obstacles.push_back({b->xMin, b->yMin, b->xMax, b->yMax});
        }
        auto hb = E.hudZone->getBounds(E.background.get());
        obstacles.push_back({hb->xMin, hb->yMin, hb->xMax, hb->yMax});
        auto area = E.background->getBounds(E.background.get());
        auto [x, y] = touch_layout::drag(e.display->x, e.display->y, e.input->width, e.input->height, ev.relX - E.grabX,
                                         ev.relY - E.grabY, {area->xMin, area->yMin, area->xMax, area->yMax}, obstacles);
        e.display->setPos(x, y);
        return;
    }
    double d = std::hypot(ev.relX - (e.display->x + E.grabX), ev.relY - (e.display->y + E.grabY));
    double size = touch_layout::pinch(E.pinchSize, E.pinchDistance, d, Hs);
    auto data = title_input::preset(currentModifiedState);
    auto p = data ? data->profile(InputType(E.selected)) : nullptr;
    if (E.selected == int(InputType::DPAD_INPUT))
        Input::drawStaticCross(*e.display, 0xffffff, size / 2, 0.3, 0.4);
    else if (E.selected != int(InputType::SMALLPAD_INPUT) || e.input->parent == e.display.get())
        title_input::drawButton(*e.display, size);
    e.size = size;
    if (e.label) title_input::fitLabel(*e.label, size);
    if (p) {
        e.input->width = size * p->inputMargin->x;
        e.input->height = size * p->inputMargin->y;
        e.input->setPos(-e.input->width / 2, -e.input->height / 2);
    }
}

void Title::closeVisualInputOptions() {
    auto ed = editor;
    if (!ed) return;
    ed->area->set_visible(false);
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    double W = scene ? scene->width : 1, Hs = scene ? scene->height : 1;
    auto data = title_input::preset(currentModifiedState);
    for (int i = 0; data && i < InputData::TYPES; i++) {
        auto it = ed->shown.find(i);
        if (it == ed->shown.end() || !it->second.movable) continue;
        auto p = data->profile(InputType(i));
        if (!p) continue;
        // The drawn size is the diameter: the touch rectangle and the picture may be larger.
        p->diameter = touch_layout::diameterOf(Hs, it->second.size);
        p->position->x = touch_layout::positionX(W, Hs, it->second.display->x, p->diameter);
        p->position->y = touch_layout::positionY(Hs, it->second.display->y);
    }
    ed->background->remove();
    editor = nullptr;
    initConfigInputOptions();
}

}  // namespace ui
