/*
 * Throws a DecodeFailure object as the error's value, so that handlers can tell it from plain text
 * errors by type, and registers its constructor and message for reflection.
 */
#include "hxd/snd/DecodeFailure.h"

#include "rt/Reflect.h"

namespace hxd::snd {

void DecodeFailure::raise(const rt::String& message) { rt::throwError(rt::Value(rt::create<DecodeFailure>(message))); }

}  // namespace hxd::snd

QV_REFLECT(hxd::snd::DecodeFailure, "hxd.snd.DecodeFailure") {
    b.constructor<rt::String>();
    b.field("message", &hxd::snd::DecodeFailure::message);
}
