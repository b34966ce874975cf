/*
 * Turns the raw events of a pointer area into widget events and a hover class. construct makes the
 * area and its handlers, and the placing pass gives it its size, so it takes up no room until the
 * first layout. The active flags link a push to its release: a click is reported when both happen
 * without the pointer leaving in between.
 */
#include "h2d/comp/Interactive.h"

#include "h2d/Interactive.h"
#include "h2d/comp/Context.h"
#include "h2d/css/Fill.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"

namespace h2d::comp {

Interactive::Interactive() = default;
Interactive::~Interactive() = default;

void Interactive::construct(const rt::String& nodeName, const rt::Ref<h2d::Sprite>& parent) {
    // No-ops stand in for unset callbacks, so the handlers call them without a test.
    for (auto* cb : {&onMouseOver, &onMouseOut, &onMouseDown, &onMouseUp, &onClick, &onRightClick})
        if (!*cb) *cb = [] {};
    Super::construct(nodeName, parent);
    input = rt::create<h2d::Interactive>(0, 0, rt::Ref<h2d::Sprite>(bg));
    input->enableRightButton = true;
    active = activeRight = false;
    // The area lives in this widget's subtree: the handlers may hold it by plain pointer.
    Interactive* self = this;
    input->onPush = [self](rt::Ref<hxd::Event> e) {
        if (e->button == 1) {
            self->activeRight = true;
        } else if (e->button == 0) {
            self->active = true;
            self->onMouseDown();
        }
    };
    input->onOver = [self](rt::Ref<hxd::Event>) {
        self->addClass(rt::String(":hover"));
        self->onMouseOver();
    };
    // Dropping both flags here means that a button released after the pointer has left and come
    // back gives no click.
    input->onOut = [self](rt::Ref<hxd::Event>) {
        self->active = self->activeRight = false;
        self->removeClass(rt::String(":hover"));
        self->onMouseOut();
    };
    // A callback may remove the widget, so a reference is held until the handler ends. The flag is
    // cleared before the click is reported, and onMouseUp follows onClick; it also runs for a left
    // release with no push before it.
    input->onRelease = [self](rt::Ref<hxd::Event> e) {
        rt::Ref<Interactive> keep(self);
        if (e->button == 1) {
            if (self->activeRight) {
                self->activeRight = false;
                self->onRightClick();
            }
        } else if (e->button == 0) {
            if (self->active) {
                self->active = false;
                self->onClick();
            }
            self->onMouseUp();
        }
    };
}

void Interactive::resize(Context& ctx) {
    Super::resize(ctx);
    if (ctx.measure) return;
    input->width = width - marginLeft() - marginRight();
    input->height = height - marginTop() - marginBottom();
    // The class is read during placing, so adding or removing ":disabled" takes effect on the
    // pointer area at the next layout.
    input->set_visible(!hasClass(rt::String(":disabled")));
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::Interactive, "h2d.comp.Interactive") {
    b.constructor<rt::String, rt::Ref<h2d::Sprite>>();
    b.field("input", &h2d::comp::Interactive::input);
}
