// A handle to an object seen through one of its interfaces (interfaces do not derive from
// rt::Object): it keeps the object alive when it is one and compares by the object it wraps.
#pragma once

#include "rt/Object.h"

namespace hxd {

template <class I>
class IRef {
public:
    IRef() = default;
    IRef(std::nullptr_t) {}
    IRef(I* p) : p_(p), keep_(p ? dynamic_cast<rt::Object*>(p) : nullptr) {}

    I* get() const noexcept { return p_; }
    I* operator->() const {
        if (!p_) rt::throwNullAccess();
        return p_;
    }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // The same object, whatever interface pointer it came through.
    bool is(const I* o) const noexcept { return identity(p_) == identity(o); }
    bool operator==(const IRef& o) const noexcept { return is(o.p_); }

    static const void* identity(const I* p) noexcept { return p ? dynamic_cast<const void*>(p) : nullptr; }

private:
    I* p_ = nullptr;
    rt::Ref<rt::Object> keep_;
};

}  // namespace hxd
