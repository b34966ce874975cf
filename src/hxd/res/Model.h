// The resource of a converted 3D model file (HMD data). Reading the model comes with the HMD
// format; this class only marks the path as a model.
#pragma once

#include "hxd/res/Resource.h"

namespace hxd::res {

class Model : public Resource {
    QV_CLASS(Model, Resource)
};

}  // namespace hxd::res
