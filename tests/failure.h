// The text of the runtime error a call ends with, or "(no failure)": how tests check failure texts.
#pragma once

#include <functional>
#include <string>

#include "rt/Error.h"

namespace test {

inline std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "(no failure)";
}

}  // namespace test
