// A sound file that cannot be read or decoded (empty, a lying header, a damaged stream): the
// file's fault, not the program's. The manager tells it from its other failures (a device's,
// memory's), names the file once on the console and plays the sound silent from then on.
#pragma once

#include "hxd/res/LoadFailure.h"
#include "rt/ClassDecl.h"
#include "rt/Error.h"
#include "rt/String.h"

namespace hxd::snd {

class DecodeFailure : public rt::Object {
    QV_CLASS(DecodeFailure, rt::Object)
public:
    rt::String message;  // "<reason> in <path>"

    void construct(const rt::String& message) { this->message = message; }
    rt::String toString() const override { return message; }

    [[noreturn]] static void raise(const rt::String& message);

    // Runs a step that reads or decodes the sound file at `path`: a failure given as a text there
    // becomes a DecodeFailure naming the file.
    template <class F>
    static auto reading(const rt::String& path, F&& step) -> decltype(step()) {
        try {
            return res::namingFile(path, step);
        } catch (const rt::Error& e) {
            if (!e.value().isString()) throw;
            raise(e.message());
        }
    }
};

}  // namespace hxd::snd
