/*
 * Runs the engine that draws nothing; the resize listener reads onResized when it fires, so a
 * callback set after init still gets called.
 */
#include "hxd/EngineApi.h"

#include "hxd/App.h"
#include "hxd/Stage.h"

namespace hxd {

void BasicEngine::init() {
    CURRENT = this;
    if (Stage* s = Stage::getInstance()) {
        rt::Ref<BasicEngine> self(this);
        s->addResizeEvent([self] {
            if (self->onResized) self->onResized();
        });
    }
    if (onReady) onReady();
    ready = true;
}

void BasicEngine::render(App& app) {
    frameCount++;
    app.render(*this);
}

}  // namespace hxd
