// The one exception type of the system: it carries any value (usually a message text, sometimes an
// object such as a not-found failure or a script error value) and the call stack where it was raised.
#pragma once

#include <exception>
#include <iosfwd>  // declares std::string
#include <vector>

#include "rt/Value.h"

namespace rt {

class Error : public std::exception {
public:
    explicit Error(Value value);
    // `words` tell the failure to the person reading it where whoever raised it knew more than
    // the value says (an index and the array's length beside "OutsideBounds"); the value stays
    // what code that catches the failure compares.
    Error(Value value, String words);
    const Value& value() const noexcept { return value_; }
    // The text form of the value, or "????" when it cannot be turned into text.
    String message() const;
    // The words given with the value; null when none were.
    const String& words() const noexcept { return words_; }
    const char* what() const noexcept override;
    // One line per native frame, innermost first, as readable as the symbols allow.
    std::vector<std::string> callStack() const;

    // The carried object when it is a T, else null: how typed failures are told apart.
    template <class T>
    Ref<T> as() const {
        return value_.as<T>();
    }

private:
    void captureFrames();
    Value value_;
    String words_;
    std::vector<void*> frames_;
    mutable std::vector<char> what_;  // the UTF-8 message with its final 0, made on demand
};

[[noreturn]] void throwError(Value value);
[[noreturn]] void throwError(const char* text);
// Raises `value` with the words that tell it (Error::words).
[[noreturn]] void throwError(Value value, String words);

// Text of the error report: the message followed by its call stack, one "Called from" line each.
std::string describe(const Error& e);

}  // namespace rt
