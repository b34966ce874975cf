/*
 * Builds the failures that code throws, recording the native call stack at construction and
 * turning it into readable lines only when a report asks. The throwError helpers construct an
 * Error, whose constructors store the raw frame addresses through captureFrames. Later describe
 * joins the message with callStack, which looks up and demangles each address.
 */
#include "rt/Error.h"

#include <cxxabi.h>    // __cxa_demangle
#include <execinfo.h>  // backtrace(), backtrace_symbols()

#include <cstdlib>
#include <memory>
#include <string>

namespace rt {

// The native frames of the raise, less the constructor's and the throw helper's (inlined into
// the constructor, so that it adds no frame of its own).
[[gnu::always_inline]] inline void Error::captureFrames() {
    void* frames[64];
    int n = backtrace(frames, 64);
    // With 10 frames captured 8 are kept; with two or fewer none is dropped, so a short stack
    // keeps what it has.
    int skip = n > 2 ? 2 : 0;
    frames_.assign(frames + skip, frames + n);
}

Error::Error(Value value) : value_(std::move(value)) { captureFrames(); }

Error::Error(Value value, String words) : value_(std::move(value)), words_(std::move(words)) { captureFrames(); }

String Error::message() const {
    try {
        return value_.toString();
    } catch (...) {
        return String("????");
    }
}

const char* Error::what() const noexcept {
    try {
        // The stored final 0 makes the buffer non-empty even for an empty message, so the text is
        // made once and the returned pointer stays good.
        if (what_.empty()) {
            std::string text = message().utf8();
            what_.assign(text.c_str(), text.c_str() + text.size() + 1);
        }
    } catch (...) {
        return "????";
    }
    return what_.data();
}

static std::string demangleFrame(const char* sym) {
    // "binary(mangled+0x1f) [0xaddr]"
    std::string s(sym);
    auto open = s.find('(');
    auto plus = s.find('+', open == std::string::npos ? 0 : open);
    // "game(_ZN2rt3runEv+0x1f) [0x10]" becomes "rt::run() (game)"; a line without a name between
    // "(" and "+" stays as it is.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !d) return s;
    return std::string(d.get()) + " (" + s.substr(0, open) + ")";
}

std::vector<std::string> Error::callStack() const {
    std::vector<std::string> out;
    if (frames_.empty()) return out;
    // One block holds the array and its strings, so a single free releases both.
    std::unique_ptr<char*, void (*)(void*)> syms(backtrace_symbols(frames_.data(), int(frames_.size())), std::free);
    if (!syms) return out;
    for (size_t i = 0; i < frames_.size(); i++) out.push_back(demangleFrame(syms.get()[i]));
    return out;
}

void throwError(Value value) { throw Error(std::move(value)); }
void throwError(const char* text) { throw Error(Value(String(text))); }
void throwError(Value value, String words) { throw Error(std::move(value), std::move(words)); }

std::string describe(const Error& e) {
    std::string s = e.message().utf8();
    for (auto& line : e.callStack()) s += "\nCalled from " + line;
    return s;
}

}  // namespace rt
