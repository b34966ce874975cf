/*
 * Runs a drop-down: popup fills an ItemList with one Label per option, hangs it on the topmost
 * component and places it at the select; picking an item sets the index, closes the list and
 * reports the value. After arranging, the list lays one pointer area over each item, whose
 * handlers carry the item's index, which is also the option's. Handlers capture bare pointers, so
 * where a change is reported a local Ref keeps the object alive until the call ends.
 */
#include "h2d/comp/Select.h"

#include <algorithm>
#include <cmath>

#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/col/Point.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Label.h"
#include "h2d/css/Style.h"
#include "h3d/Engine.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"

namespace h2d::comp {

Select::Select() = default;
Select::~Select() = default;

ItemList::ItemList() = default;
ItemList::~ItemList() = default;

// ---- ItemList

void ItemList::construct(const rt::Ref<h2d::Sprite>& parent) {
    if (!onItemOver) onItemOver = [](int) {};
    if (!onChange) onChange = [](int) {};
    selected = -1;
    Super::construct(css::Layout::Vertical, parent);
    name = rt::String("itemlist");
    inputs.clear();
}

int ItemList::set_selected(int i) {
    set_needRebuild(true);
    selected = i;
    return i;
}

void ItemList::onWheel(hxd::Event& e) {
    // One wheel unit moves by the first item's height plus the spacing. With height 20 and spacing
    // 2, a delta of 1 takes scrollY from 0 to -22; the bound of 0 stops the list at its top.
    double step = components.empty() ? 0 : components[0]->height + style->verticalSpacing.value_or(0);
    scrollY = std::min(0.0, scrollY - e.wheelDelta * step);
    e.propagate = false;
    set_needRebuild(true);
}

void ItemList::resizeRec(Context& ctx) {
    Super::resizeRec(ctx);
    if (ctx.measure) return;
    while (inputs.size() < components.size()) inputs.push_back(rt::create<h2d::Interactive>(0, 0, rt::Ref<h2d::Sprite>(this)));
    while (inputs.size() > components.size()) {
        auto a = inputs.back();
        inputs.pop_back();
        a->remove();
    }
    const double vs = style->verticalSpacing.value_or(0);
    ItemList* self = this;
    for (size_t k = 0; k < components.size(); k++) {
        int i = int(k);
        auto& c = components[k];
        auto& a = inputs[k];
        // The highlight of this area, shared by its handlers.
        auto h = rt::create<rt::Cell<rt::Ref<h2d::Bitmap>>>();
        // An area spans the paddings and half the spacing on either side, so neighbours meet
        // without a gap: with spacing 4, an item at y 30 and 20 high gets 28 to 52, and the next,
        // at 54, starts at 52.
        a->setPos(-paddingLeft(), c->y - vs * 0.5);
        a->width = contentWidth + paddingLeft() + paddingRight();
        a->height = c->height + vs;
        // A reused area may still carry the highlight of an earlier pass; it is picked up here so
        // the new handlers can remove it.
        if (auto first = a->getChildAt(0)) {
            if (auto* bmp = dynamic_cast<h2d::Bitmap*>(first.get()))
                h->value = rt::Ref<h2d::Bitmap>(bmp);
            else
                first->remove();
        }
        h2d::Interactive* area = a.get();
        if (i == selected) {
            if (h->value) h->value->remove();
            uint32_t sc = style->selectionColor.value_or(0);
            // The top byte of the color is its opacity: 0x80FF0000 gives 128 / 255, about 0.5. A
            // new bitmap follows the area's current size.
            h->value = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(int(sc), int(a->width), int(a->height), (sc >> 24) / 255.0),
                                               rt::Ref<h2d::Sprite>(a));
            a->onOver = [self, i](rt::Ref<hxd::Event>) { self->onItemOver(i); };
            a->onOut = [self](rt::Ref<hxd::Event>) { self->onItemOver(-1); };
            a->onPush = [](rt::Ref<hxd::Event>) {};
        } else {
            a->onOver = [self, i, h, area](rt::Ref<hxd::Event>) {
                if (h->value && h->value->parent) h->value->remove();
                uint32_t cc = self->style->cursorColor.value_or(0);
                h->value = rt::create<h2d::Bitmap>(
                    h2d::Tile::fromColor(int(cc), int(area->width), int(area->height), (cc >> 24) / 255.0),
                    rt::Ref<h2d::Sprite>(area));
                self->onItemOver(i);
            };
            a->onOut = [self, h](rt::Ref<hxd::Event>) {
                if (h->value && h->value->parent) h->value->remove();
                h->value = nullptr;
                self->onItemOver(-1);
            };
            a->onPush = [self, i](rt::Ref<hxd::Event>) {
                if (self->selected == i) return;
                // onChange may close the pop-up and drop the select's reference to this list.
                rt::Ref<ItemList> keep(self);
                self->set_selected(i);
                self->onChange(i);
            };
        }
        a->onWheel = [self](rt::Ref<hxd::Event> e) { self->onWheel(*e); };
        // Areas take child indices from 1 on, so their highlights draw before the children that
        // come after them. An area already in place is left alone.
        if (getChildIndex(a.get()) != i + 1) {
            addChildAt(a, i + 1);
            a->onParentChanged();
        }
    }
}

// ---- Select

void Select::construct(const rt::Ref<h2d::Sprite>& parent) {
    Select* self = this;
    if (!onClick) onClick = [self] { self->popup(); };
    if (!onChange) onChange = [](rt::String) {};
    if (!onItemOver) onItemOver = [](rt::String) {};
    Super::construct(rt::String("select"), parent);
    tf = rt::create<h2d::Text>(nullptr, rt::Ref<h2d::Sprite>(this));
    options.clear();
    selectedIndex = 0;
    // With no options yet the value becomes empty while the index stays 0, so the first option
    // added becomes the selected one.
    set_selectedIndex(0);
}

void Select::addOption(const rt::String& label, const rt::String& v) {
    options.push_back({label, v});
    if (selectedIndex >= 0 && selectedIndex < int(options.size())) set_selectedIndex(selectedIndex);
    // set_selectedIndex asks for a rebuild only when the index changes, but here the caption can
    // change under the same index.
    set_needRebuild(true);
}

int Select::set_selectedIndex(int i) {
    const Option* o = i >= 0 && i < int(options.size()) ? &options[size_t(i)] : nullptr;
    value = o ? (!o->value.isNull() ? o->value : o->label) : rt::String("");
    if (i != selectedIndex) set_needRebuild(true);
    selectedIndex = i;
    return i;
}

// Values are searched before labels: with options labelled b (no value) and a (value b), b picks
// the second. The first match wins; without one the index becomes -1 and the result is empty.
rt::String Select::setValue(const rt::String& v) {
    for (size_t i = 0; i < options.size(); i++)
        if (options[i].value == v) {
            set_selectedIndex(int(i));
            return value;
        }
    for (size_t i = 0; i < options.size(); i++)
        if (options[i].label == v) {
            set_selectedIndex(int(i));
            return value;
        }
    set_selectedIndex(-1);
    return value;
}

void Select::popup() {
    if (list || options.empty()) return;
    rt::Ref<Select> keep(this);
    Component* r = topComponent();
    list = rt::create<ItemList>();
    Select* self = this;
    list->onItemOver = [self](int i) {
        rt::String v;
        if (i >= 0 && i < int(self->options.size())) v = self->options[size_t(i)].value;
        self->onItemOver(v);
    };
    r->addChild(list);
    list->addClass(rt::String("popup"));
    // updateListPos reads the list's paddings from its style, so the style must be evaluated
    // first.
    list->evalStyle();
    for (auto& o : options) rt::create<Label>(o.label, rt::Ref<h2d::Sprite>(list));
    updateListPos();
    list->set_selected(selectedIndex);
    list->onChange = [self](int i) {
        rt::Ref<Select> hold(self);
        self->set_selectedIndex(i);
        self->set_needRebuild(true);
        // Closing comes before the report, so the handler finds the select closed and may open it
        // again.
        self->close();
        self->onChange(self->value);
    };
    if (auto* scene = getScene()) {
        scene->startDrag(
            [self](rt::Ref<hxd::Event> e) {
                if (e->kind != hxd::EventKind::ERelease) return;
                rt::Ref<Select> hold(self);
                if (auto* s = self->getScene()) s->stopDrag();
                self->close();
            },
            [self] { self->close(); });
    }
}

void Select::close() {
    rt::Ref<Select> keep(this);
    if (list) {
        auto l = list;
        // Cleared before the removal, so a close entered again on the way skips this block.
        list = nullptr;
        if (l->parent) l->remove();
    }
    if (auto* scene = getScene()) scene->stopDrag();
}

void Select::onRemove() {
    // An open pop-up hangs elsewhere in the tree: it goes with its select.
    if (list) close();
    Super::onRemove();
}

void Select::updateListPos() {
    auto p = localToGlobal();
    auto& ls = *list->style;
    auto s = rt::create<css::Style>();
    double lpl = ls.paddingLeft.value_or(0), lpr = ls.paddingRight.value_or(0);
    double lpt = ls.paddingTop.value_or(0), lpb = ls.paddingBottom.value_or(0);
    double ox = p->x - leftExtent(), oy = p->y - topExtent();
    // Leaves room for the list's own paddings: content 100 with paddings 5 and 5, against list
    // paddings of 4 and 4, gives 102.
    double w = contentWidth + paddingLeft() + paddingRight() - (lpl + lpr);
    double sw = 0, sh = 0;
    if (auto* scene = getScene()) {
        sw = scene->width, sh = scene->height;
    } else if (h3d::Engine::CURRENT) {
        sw = h3d::Engine::CURRENT->width, sh = h3d::Engine::CURRENT->height;
    }
    double hx = (lpl + lpr) * 0.5, hy = (lpt + lpb) * 0.5;
    // The right and bottom limits apply first, so a list larger than the screen keeps its left and
    // top edges in view. With a screen 800 wide, a list of 200 and hx 4, ox 700 becomes 596.
    if (ox > sw - (hx + list->width)) ox = sw - (hx + list->width);
    if (ox < hx) ox = hx;
    if (oy > sh - (hy + list->height)) oy = sh - (hy + list->height);
    if (oy < hy) oy = hy;
    s->offsetX = ox;
    s->offsetY = oy;
    s->width = w;
    auto& cur = list->customStyle;
    // resize calls this after each arranging pass while the list is open, so an unchanged place
    // does not set the style again.
    if (cur && cur->offsetX == s->offsetX && cur->offsetY == s->offsetY && cur->width == s->width) return;
    list->setStyle(s);
}

void Select::resize(Context& ctx) {
    if (ctx.measure) {
        rt::String label = selectedIndex >= 0 && selectedIndex < int(options.size())
                               ? options[size_t(selectedIndex)].label
                               : rt::String("");
        setupWidgetText(*this, *tf, label);
    }
    Super::resize(ctx);
    if (!ctx.measure && list) updateListPos();
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::ItemList, "h2d.comp.ItemList") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("selected", &h2d::comp::ItemList::selected);
}

QV_REFLECT(h2d::comp::Select, "h2d.comp.Select") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("value", &h2d::comp::Select::value);
    b.field("selectedIndex", &h2d::comp::Select::selectedIndex);
}
