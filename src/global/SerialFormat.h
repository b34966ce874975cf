// What the tagged text's writer and reader share: the bytes alphabet and a nesting counter.
#pragma once

namespace serial {

// 6-bit values 0 to 63 of the `s` items: value 0 is "A", 62 is "%", 63 is ":".
inline constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%:";

// Counts one level of nesting for the lifetime of a call, also when it ends in a failure.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace serial
