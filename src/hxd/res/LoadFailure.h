// A failure while reading a resource's file, named by its path: "<reason> in <path>". Typed
// failures (a missing file's NotFound) and reasons that name the file already pass unchanged. The
// readers' bare "Eof" (the data ended before what the file claims) is said in words.
#pragma once

#include "rt/Error.h"
#include "rt/String.h"
#include "rt/Value.h"

namespace hxd::res {

// Fails with reason, naming the file: the one form every resource reader's failure takes.
[[noreturn]] inline void failNamingFile(const rt::String& path, const rt::String& reason) {
    rt::throwError(rt::Value(reason + rt::String(" in ") + path));
}

template <class F>
auto namingFile(const rt::String& path, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const rt::Error& e) {
        if (!e.value().isString() || e.message().indexOf(path) >= 0) throw;
        rt::String reason = e.message() == "Eof" ? rt::String("Unexpected end of file") : e.message();
        failNamingFile(path, reason);
    }
}

}  // namespace hxd::res
