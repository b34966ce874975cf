// Checks of a shader class's parameters as the draw pass reads them: by index, in order.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hxsl/Shader.h"
#include "rt/Class.h"
#include "rt/Value.h"

namespace shadertest {

// A new instance of the class named `cls` reads, at parameter index i, the field names[i], and
// has no parameter past them; a parameter held as an object is given as that very object by
// getParamObject too, and a plain value is not.
inline void expectParamOrder(const char* cls, const std::vector<const char*>& names) {
    SCOPED_TRACE(cls);
    auto* cl = rt::resolveClass(cls);
    ASSERT_TRUE(cl);
    auto s = rt::createInstance(cl, {}).cast<hxsl::Shader>();
    ASSERT_TRUE(s);
    for (size_t i = 0; i < names.size(); i++) {
        rt::Value byIndex = s->getParamValue(int(i)), byName = rt::getField(rt::Value(s), names[i]);
        EXPECT_TRUE(byIndex.same(byName) || byIndex.equals(byName)) << names[i];
        rt::Object* o = nullptr;
        bool isObject = s->getParamObject(int(i), o);
        EXPECT_TRUE(isObject || !byIndex.object()) << names[i];
        EXPECT_EQ(o, isObject ? byIndex.object() : nullptr) << names[i];
    }
    EXPECT_TRUE(s->getParamValue(int(names.size())).isNull());
    rt::Object* past = nullptr;
    EXPECT_FALSE(s->getParamObject(int(names.size()), past));
}

}  // namespace shadertest
