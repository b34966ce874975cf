// An effect attached to a channel or channel group: scales its volume, changes its audible gain,
// and drives extra source state through its effect driver while the channel holds a source.
#pragma once

#include "hxd/snd/EffectDriver.h"
#include "rt/String.h"

namespace hxd::snd {

class Effect : public rt::Object {
public:
    Effect* next = nullptr;  // chains the effects in use during one update
    int refs = 0;            // channels whose source the effect is bound to
    double retainTime = 0;   // seconds an unbound effect waits before its driver is released
    double lastStamp = 0;    // when refs last fell to 0
    rt::Ref<EffectDriver> driver;
    int priority = 0;

    void construct(const rt::String& type);
    virtual double applyAudibleGainModifier(double gain) { return gain; }
    virtual double getVolumeModifier() { return 1.0; }
};

}  // namespace hxd::snd
