/*
 * Adds editing to the text layout: events from the inner area change cursorIndex, selectionRange
 * and text, and draw turns these into a scroll offset, a selection bar and a blinking cursor. Each
 * edit in handleKey calls beforeChange first, so that the undo stack gets the state before it.
 * Pixel positions come from measuring prefixes with calcTextWidth and are cached: the cursor's
 * until text or index changes, the selection's until selectionSize is zeroed. A cursorIndex of -1
 * switches off both key handling and cursor drawing.
 */
#include "h2d/TextInput.h"

#include <algorithm>
#include <cmath>

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Point.h"
#include "hxd/Cursor.h"
#include "hxd/Key.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"

namespace h2d {

using hxd::EventKind;

double (*TextInput::now)() = &rt::stamp;

namespace {
namespace textinput_keys {
constexpr int kBackspace = 8, kEnter = 13, kShift = 16, kCtrl = 17, kEnd = 35, kHome = 36, kLeft = 37,
              kRight = 39, kDelete = 46, kY = 89, kZ = 90, kNumpadEnter = 108;
}
}  // namespace

void TextInput::construct(rt::Ref<Font> f, const rt::Ref<Sprite>& parent) {
    // These fields come before Super::construct because it calls set_font and set_text, which
    // dispatch to the overrides here; at -1 the cursor is left alone by the clamp in set_text.
    cursorIndex = -1;
    cursorBlinkTime = 0.5;
    canEdit = true;
    maxHistorySize = 100;
    cursorBlink = 0;
    scrollX = 0;
    lastChange = 0;
    lastClick = 0;
    Super::construct(std::move(f), parent);
    interactive = rt::create<Interactive>(0, 0);
    interactive->set_cursor(hxd::Cursor::get(hxd::Cursor::TextInput));
    installHandlers();
    addChildAt(interactive, 0);
}

void TextInput::installHandlers() {
    TextInput* self = this;  // the field owns its area: the handlers never outlive it in use
    // The handler field is read when the event arrives, so one assigned or replaced later still
    // takes effect.
    auto forward = [self](Handler TextInput::*field) {
        return Handler([self, field](rt::Ref<hxd::Event> e) {
            if (self->*field) (self->*field)(e);
        });
    };
    Interactive& i = *interactive;
    i.onPush = Handler([self](rt::Ref<hxd::Event> e) { self->onAreaPush(*e); });
    i.onKeyDown = Handler([self](rt::Ref<hxd::Event> e) {
        // The user's handler runs first and can set cancel, which makes handleKey ignore the
        // event.
        if (self->onKeyDown) self->onKeyDown(e);
        self->handleKey(*e);
    });
    i.onTextInput = Handler([self](rt::Ref<hxd::Event> e) {
        if (self->onTextInput) self->onTextInput(e);
        self->handleKey(*e);
    });
    i.onFocusLost = Handler([self](rt::Ref<hxd::Event> e) {
        // Reset before the callback, which therefore already sees the field without cursor or
        // selection.
        self->cursorIndex = -1;
        self->selectionRange.reset();
        if (self->onFocusLost) self->onFocusLost(e);
    });
    i.onClick = Handler([self](rt::Ref<hxd::Event> e) { self->onAreaClick(*e); });
    i.onKeyUp = forward(&TextInput::onKeyUp);
    i.onRelease = forward(&TextInput::onRelease);
    i.onFocus = forward(&TextInput::onFocus);
    i.onMove = forward(&TextInput::onMove);
    i.onOver = forward(&TextInput::onOver);
    i.onOut = forward(&TextInput::onOut);
}

void TextInput::onAreaPush(hxd::Event& e) {
    rt::Ref<hxd::Event> ev(&e);
    if (onPush) onPush(ev);
    if (e.cancel || e.button != 0) return;
    if (!interactive->hasFocus()) {
        // The push event is lent to onFocus under another kind and then changed back. It is asked
        // before focus() is called, so cancelling it leaves the focus where it was.
        e.kind = EventKind::EFocus;
        if (onFocus) onFocus(ev);
        e.kind = EventKind::EPush;
        if (e.cancel) return;
        interactive->focus();
    }
    cursorBlink = 0;
    const int start = textPos(e.relX, e.relY);
    cursorIndex = start;
    selectionRange.reset();
    Scene* scene = getScene();
    if (!scene) return;
    rt::Ref<TextInput> self(this);  // kept while the drag lasts
    auto pt = rt::create<col::Point>(0, 0);
    // The pressed index stays as the fixed end while the other end follows the pointer: pressed at
    // 5, dragging to 2 selects start 2, length 3, and dragging to 8 selects start 5, length 3. The
    // drag ends on release or once the field is no longer in this scene.
    scene->startDrag([self, start, pt, scene](rt::Ref<hxd::Event> d) {
        pt->x = d->relX, pt->y = d->relY;
        self->globalToLocal(pt);
        const int pos = self->textPos(pt->x, pt->y);
        if (pos == start)
            self->selectionRange.reset();
        else if (pos < start)
            self->selectionRange = Selection{pos, start - pos};
        else
            self->selectionRange = Selection{start, pos - start};
        self->selectionSize = 0;
        self->cursorIndex = pos;
        if (d->kind == EventKind::ERelease || self->getScene() != scene) scene->stopDrag();
    });
}

void TextInput::onAreaClick(hxd::Event& e) {
    if (onClick) onClick(rt::Ref<hxd::Event>(&e));
    if (e.cancel) return;
    const double t = now();
    // A second click within 0.3 seconds selects everything and puts the cursor at the end. A
    // cancelled click returns earlier and leaves lastClick unchanged.
    if (t - lastClick < 0.3 && !text.empty()) {
        selectionRange = Selection{0, text.length()};
        selectionSize = 0;
        cursorIndex = text.length();
    }
    lastClick = t;
}

void TextInput::set_font(rt::Ref<Font> f) {
    Super::set_font(std::move(f));
    if (!font) return;
    cursorTile = Tile::fromColor(0xFFFFFF, 1, font->size);
    cursorTile->dy = 2;
    // Width 0 is the resting state: draw adds the selection's width for one emit and takes it off
    // again.
    selectionTile = Tile::fromColor(0x3399FF, 0, font->lineHeight);
}

void TextInput::set_text(const rt::String& s) {
    Super::set_text(s);
    // Runs after the base call so that it compares with the new text; a shorter text pulls the
    // cursor back to its end.
    if (cursorIndex > text.length()) cursorIndex = text.length();
}

void TextInput::initGlyphs(std::u16string_view t, bool rebuildGlyphs, bool handleAlign, std::vector<int>* lines) {
    Super::initGlyphs(t, rebuildGlyphs, handleAlign, lines);
    // Measuring calls must return plain text widths, since textPos and the cursor position are
    // built on them. Only a real layout adds room for a cursor after the last glyph and is capped
    // at inputWidth.
    if (!rebuildGlyphs) return;
    if (cursorTile) calcWidth += cursorTile->width;
    if (inputWidth && calcWidth > *inputWidth) calcWidth = *inputWidth;
}

int TextInput::textPos(double x, double) {
    const int len = text.length();
    // Returns the first character whose right edge lies beyond the point: with advances of 10 and
    // no scroll, x 25 passes 10 and 20, stops at 30 and gives index 2. A point past the end gives
    // the text length. Each step measures a whole prefix, so the cost grows quadratically with
    // length.
    for (int i = 0; i < len; i++)
        if (x + scrollX < calcTextWidth(text.substr(0, i + 1))) return i;
    return len;
}

void TextInput::focus() { interactive->focus(); }

bool TextInput::hasFocus() const { return interactive->hasFocus(); }

void TextInput::sync(RenderContext& ctx) {
    if (inputWidth)
        interactive->width = *inputWidth;
    else if (maxWidth)
        interactive->width = std::ceil(*maxWidth);
    else
        interactive->width = get_textWidth();
    interactive->height = font ? font->lineHeight : 0;
    Super::sync(ctx);
}

void TextInput::drawRec(RenderContext& ctx) {
    if (!visible) return;
    // Refreshed first because the area's own position, synced below, depends on this one.
    if (posChanged) refreshAbsPos();
    // The area's background goes under the text, and not a second time as a child.
    interactive->visible = false;
    if (interactive->posChanged) interactive->syncPos();
    interactive->draw(ctx);
    Super::drawRec(ctx);
    interactive->visible = true;
}

bool TextInput::blinkStep(double elapsed) {
    cursorBlink += elapsed;
    // The cursor shows in the first half of each period: with 0.5, a clock of 1.3 leaves 0.3 and
    // shows it, 1.7 leaves 0.7 and hides it. A blink time of 0 makes fmod return NaN, so the
    // comparison fails and it stays hidden.
    return cursorBlinkTime > std::fmod(cursorBlink, 2 * cursorBlinkTime);
}

void TextInput::draw(RenderContext& ctx) {
    const bool clip = inputWidth.has_value() && font;
    const bool outer = ctx.hasRenderZone;
    // Copied now because setRenderZone below replaces the zone, and the enclosing one has to be
    // put back at the end.
    const double ox = ctx.renderX, oy = ctx.renderY, ow = ctx.renderW, oh = ctx.renderH;
    if (clip) {
        const double w = *inputWidth, h = font->lineHeight;
        double x1 = absX + w * matA + h * matC, y1 = absY + w * matB + h * matD;
        // A negative scale swaps the corners, so they are sorted first.
        double zx0 = std::min(absX, x1), zy0 = std::min(absY, y1);
        double zx1 = std::max(absX, x1), zy1 = std::max(absY, y1);
        if (outer) {
            // Clipped to the overlap with an enclosing zone, never drawn outside it.
            zx0 = std::max(zx0, ox), zy0 = std::max(zy0, oy);
            zx1 = std::min(zx1, ox + ow), zy1 = std::min(zy1, oy + oh);
        }
        // Zones that do not overlap would give a negative size; it becomes zero and nothing shows.
        ctx.setRenderZone(zx0, zy0, std::max(0.0, zx1 - zx0), std::max(0.0, zy1 - zy0));
    }
    if (cursorIndex >= 0 && (text != cursorText || cursorIndex != cursorXIndex)) {
        if (cursorIndex > text.length()) cursorIndex = text.length();
        cursorText = text;
        cursorXIndex = cursorIndex;
        cursorX = calcTextWidth(text.substr(0, cursorIndex));
        // Scrolls just far enough to keep the cursor visible. With inputWidth 100 and cursorX 130,
        // scrollX becomes 31 and the cursor stands at 99; moving left of the scrolled edge puts it
        // at 0.
        if (inputWidth && cursorX - scrollX >= *inputWidth)
            scrollX = cursorX - *inputWidth + 1;
        else if (cursorX < scrollX)
            scrollX = cursorX;
    }
    // Selection and text are drawn shifted left along the field's own x axis. The shift is undone
    // before the cursor, which subtracts scrollX itself.
    absX -= matA * scrollX;
    absY -= matB * scrollX;
    if (selectionRange && selectionTile) {
        if (selectionSize == 0) {
            selectionPos = calcTextWidth(text.substr(0, selectionRange->start));
            selectionSize = calcTextWidth(text.substr(selectionRange->start, selectionRange->length));
            // A selection that reaches the end of the text also covers the place where the cursor
            // stands.
            if (selectionRange->start + selectionRange->length == text.length() && cursorTile)
                selectionSize += cursorTile->width;
        }
        selectionTile->dx += selectionPos;
        selectionTile->width += selectionSize;
        // Emitted before the glyphs so that the bar lies under them.
        emitTile(ctx, selectionTile.get());
        selectionTile->dx -= selectionPos;
        selectionTile->width -= selectionSize;
    }
    Super::draw(ctx);
    absX += matA * scrollX;
    absY += matB * scrollX;
    // blinkStep comes last in the condition, so the blink clock advances only while there is a
    // cursor to draw.
    if (cursorIndex >= 0 && cursorTile && blinkStep(ctx.elapsedTime)) {
        const int shift = cursorX - scrollX;
        cursorTile->dx += shift;
        emitTile(ctx, cursorTile.get());
        cursorTile->dx -= shift;
    }
    if (clip) {
        if (outer)
            ctx.setRenderZone(ox, oy, ow, oh);
        else
            ctx.clearRenderZone();
    }
}

void TextInput::beforeChange() {
    const double t = now();
    // Each edit moves the window on: edits at 10.0, 10.8 and 11.6 form one undo step, though the
    // last is 1.6 seconds after the first. The step holds the state from before its first edit.
    if (t - lastChange < 1) {
        lastChange = t;
        return;
    }
    lastChange = t;
    undo.push_back(curHistoryState());
    redo.clear();
    // Drops the oldest steps; a limit of zero or less keeps none.
    if (int(undo.size()) > maxHistorySize) undo.erase(undo.begin(), undo.end() - std::max(0, maxHistorySize));
}

bool TextInput::cutSelection() {
    if (!selectionRange) return false;
    // Copied because the range is reset before its numbers are used. Cutting start 1, length 3
    // from "hello" leaves "ho" with the cursor at 1.
    const Selection s = *selectionRange;
    cursorIndex = s.start;
    selectionRange.reset();
    set_text(text.substr(0, s.start) + text.substr(s.start + s.length));
    return true;
}

TextInput::HistoryState TextInput::curHistoryState() const { return HistoryState{text, cursorIndex, selectionRange}; }

void TextInput::setState(const HistoryState& h) {
    // The text goes first, as set_text may clamp the old cursor; the saved cursor and selection
    // then replace it. With a selection the cursor goes to its end.
    set_text(h.t);
    cursorIndex = h.c;
    selectionRange = h.sel;
    if (selectionRange) cursorIndex = selectionRange->start + selectionRange->length;
}

void TextInput::handleKey(hxd::Event& e) {
    using namespace textinput_keys;
    if (e.cancel || cursorIndex < 0) return;
    // Kept so that the end of the method can tell whether the key edited the text or only moved
    // the cursor.
    const rt::String oldText = text;
    const int oldIndex = cursorIndex;
    auto changed = [this] {
        if (onChange) onChange();
    };
    auto removeAt = [this](int i) { set_text(text.substr(0, i) + text.substr(i + 1)); };
    switch (e.keyCode) {
        case kBackspace:
        case kDelete:
            if (selectionRange) {
                // Returns rather than breaks, so a read-only field keeps its selection.
                if (!canEdit) return;
                beforeChange();
                cutSelection();
                changed();
            } else if (e.keyCode == kBackspace && cursorIndex >= 1 && canEdit) {
                beforeChange();
                // Moved first, so that the index names the character to remove: "abc" with the
                // cursor at 2 loses "b" and leaves it at 1. Delete removes at the cursor and does
                // not move it.
                cursorIndex--;
                removeAt(cursorIndex);
                changed();
            } else if (e.keyCode == kDelete && cursorIndex < text.length() && canEdit) {
                beforeChange();
                removeAt(cursorIndex);
                changed();
            }
            break;
        case kEnter:
        case kNumpadEnter:
            cursorIndex = -1;
            interactive->blur();
            return;
        case kEnd: cursorIndex = text.length(); break;
        case kHome: cursorIndex = 0; break;
        case kLeft:
            if (cursorIndex > 0) cursorIndex--;
            break;
        case kRight:
            if (cursorIndex < text.length()) cursorIndex++;
            break;
        default: {
            const bool ctrl = hxd::Key::isDown(kCtrl);
            if (ctrl && (e.keyCode == kY || e.keyCode == kZ)) {
                // Undo and redo are one operation with the stacks swapped: the current state goes
                // onto one, the latest state of the other is restored. The return below skips the
                // selection handling at the end, which would clear a restored selection.
                auto& from = e.keyCode == kY ? redo : undo;
                auto& to = e.keyCode == kY ? undo : redo;
                if (!from.empty() && canEdit) {
                    to.push_back(curHistoryState());
                    HistoryState s = std::move(from.back());
                    from.pop_back();
                    setState(s);
                }
                return;
            }
            // Characters are inserted from text events; taking them from the key press as well
            // could insert them twice.
            if (e.kind == EventKind::EKeyDown) return;
            if (e.charCode != 0 && canEdit) {
                if (!font || !font->hasChar(e.charCode)) return;
                // Called before the selection is cut, so that undo brings the replaced text back
                // too.
                beforeChange();
                if (selectionRange) cutSelection();
                const rt::String c = rt::String::fromCharCode(e.charCode);
                set_text(text.substr(0, cursorIndex) + c + text.substr(cursorIndex));
                cursorIndex += c.length();
                changed();
            }
            break;
        }
    }
    cursorBlink = 0;
    if (!hxd::Key::isDown(kShift) || text != oldText) {
        selectionRange.reset();
    } else if (cursorIndex != oldIndex) {
        // The end of the selection where the cursor stood moves with it, and the other stays. From
        // 3 to 4 gives start 3, length 1; on to 5, length 2. Pressing Home from 4 instead gives
        // length 1 - 4 = -3, which is turned round below into start 0, length 3.
        const int o = oldIndex, n = cursorIndex;
        Selection s;
        if (selectionRange && selectionRange->start == o)
            s = Selection{n, selectionRange->length + (o - n)};
        else if (selectionRange)
            s = Selection{selectionRange->start, selectionRange->length + (n - o)};
        else
            s = Selection{std::min(o, n), std::abs(n - o)};
        if (s.length < 0) {
            s.start += s.length;
            s.length = -s.length;
        }
        if (s.length == 0)
            selectionRange.reset();
        else
            selectionRange = s;
        selectionSize = 0;
    }
}

}  // namespace h2d

QV_REFLECT(h2d::TextInput, "h2d.TextInput") {
    using T = h2d::TextInput;
    b.constructor<rt::Ref<h2d::Font>, rt::Ref<h2d::Sprite>>();
    b.field("cursorIndex", &T::cursorIndex);
    b.field("canEdit", &T::canEdit);
    b.field("interactive", &T::interactive);
    // handleKey calls this after typing or deleting; set_text alone does not.
    b.field("onChange", &T::onChange);
    b.method("focus", &T::focus);
}
