// What an effect does to an output source: the base does nothing.
#pragma once

#include "rt/Object.h"

namespace hxd::snd {

class Effect;
namespace openal {
class SourceHandle;
}

class EffectDriver : public rt::Object {
public:
    virtual void bind(Effect& e, openal::SourceHandle& source) {}
    virtual void apply(Effect& e, openal::SourceHandle& source) {}
    virtual void unbind(Effect& e, openal::SourceHandle& source) {}
    void acquire() {}
    void release() {}
    void update(Effect& e) {}
};

}  // namespace hxd::snd
