// A cutscene runner over a test's own source, with log(v) bound, for the script API's tests.
#pragma once

#include <string>
#include <vector>

#include "logic/Script.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace script_cut {

struct Cut {
    rt::Ref<logic::Script> cut;
    std::vector<std::string> log;

    // A new runner over the source, its logs appended to `log`.
    void start(const std::string& src) {
        cut = rt::create<logic::Script>(rt::String("cut"), rt::String("extra/rtc/cut.js"));
        cut->load(rt::String(src));
        cut->bindSync(rt::String("log"), rt::fn([this](rt::Value v) { log.push_back(v.toString().utf8()); }));
    }
    // Disposes the runner, if any.
    void drop() {
        if (cut) cut->dispose();
        cut = nullptr;
    }
    // A new runner over the source in place of the last one, with an empty log.
    void restart(const std::string& src) {
        drop();
        log.clear();
        start(src);
    }
    // Runs the function; the error text when it fails, else "".
    std::string run(const char* name = "main") {
        try {
            cut->call(rt::String(name), {}, [] {});
        } catch (const rt::Error& e) {
            return e.message().utf8();
        }
        return "";
    }
    // The log, one space between entries.
    std::string text() const {
        std::string t;
        for (auto& l : log) t += (t.empty() ? "" : " ") + l;
        return t;
    }
};

}  // namespace script_cut
