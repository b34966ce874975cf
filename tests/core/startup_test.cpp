// The entry of the tools: whatever escapes is printed and gives status 1, an exhausted memory
// included.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "rt/Error.h"
#include "rt/Startup.h"

TEST(GuardMain, EveryEscapingFailureIsPrintedWithStatusOne) {
    struct Row {
        std::function<int()> body;
        int status;
        const char* printed;
    };
    // Returned statuses pass through with nothing printed. Failures print the tool's name and a
    // text; the thrown 7 has no text of its own and gets a general one. The throwing lambdas spell
    // out their int result, which could not be deduced from a body without a return.
    const Row rows[] = {
        {[] { return 0; }, 0, ""},
        {[] { return 2; }, 2, ""},
        {[]() -> int { throw std::bad_alloc(); }, 1, "tool: Out of memory\n"},
        {[]() -> int { rt::throwError("Bad pack"); }, 1, "tool: Bad pack\n"},
        {[]() -> int { throw std::out_of_range("index 3"); }, 1, "tool: index 3\n"},
        {[]() -> int { throw 7; }, 1, "tool: Unknown exception\n"},
    };
    for (auto& r : rows) {
        // Reading the captured text also ends the capture, so each row starts its own.
        testing::internal::CaptureStderr();
        int status = rt::guardMain("tool", r.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.printed);
        EXPECT_EQ(status, r.status) << r.printed;
    }
}
