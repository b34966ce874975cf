// The resource of a converted 3D model file (HMD data): opens the model as a library on demand.
#pragma once

#include "hxd/fmt/hmd/Library.h"
#include "hxd/res/Resource.h"

namespace hxd::res {

class Model : public Resource {
    QV_CLASS(Model, Resource)
public:
    // A new library over the model file, its header read again on every call; the data block
    // stays in the entry and is read when the library asks.
    rt::Ref<fmt::hmd::Library> toHmd();
};

}  // namespace hxd::res
