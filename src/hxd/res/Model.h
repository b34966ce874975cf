// The resource of a converted 3D model file (HMD data): reads the model's header on demand.
#pragma once

#include "hxd/fmt/hmd/Data.h"
#include "hxd/res/Resource.h"

namespace hxd::res {

class Model : public Resource {
    QV_CLASS(Model, Resource)
public:
    // The header of the model file, read again on every call; the data block stays in the entry.
    rt::Ref<fmt::hmd::Data> toHmd();
};

}  // namespace hxd::res
