// The resource class of a font file; no fields or operations of its own.
#pragma once

#include "hxd/res/Resource.h"

namespace hxd::res {

class Font : public Resource {
    QV_CLASS(Font, Resource)
};

}  // namespace hxd::res
