// The current resource loader, as game code reaches it.
#pragma once

#include "hxd/res/Any.h"

namespace hxd {

class Res : public rt::Object {
    QV_CLASS(Res, rt::Object)
public:
    static rt::Ref<res::Loader> get_loader() { return res::Loader::currentInstance; }
    static rt::Ref<res::Loader> set_loader(rt::Ref<res::Loader> l) {
        res::Loader::currentInstance = l;
        return l;
    }
    // The current loader's load.
    static rt::Ref<res::Any> load(const rt::String& path) { return get_loader()->load(path); }
};

}  // namespace hxd
