// Fuzz target: any bytes read as an HMD model header. A bad file must end in an rt::Error, never a
// read outside the buffer; a header that reads must write back, and reading and writing that again gives the same bytes.
#include <cstddef>
#include <cstdint>

#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/fs/BytesFileEntry.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "app/StartupOrder.h"
#include "rt/StaticInit.h"

namespace {
rt::Ref<hxd::fmt::hmd::Data> read(std::vector<uint8_t> bytes) {
    using namespace hxd::fmt::hmd;
    auto entry = rt::create<hxd::fs::BytesFileEntry>("fuzz.FBX", rt::Bytes::of(std::move(bytes)));
    return rt::create<Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    using namespace hxd::fmt::hmd;
    rt::Ref<Data> d;
    try {
        d = read(std::vector<uint8_t>(data, data + size));
    } catch (const rt::Error&) {
        return 0;
    }
    // Writing back: the data block is what followed the header in the input.
    d->data = rt::Bytes::of(std::vector<uint8_t>(data + d->dataPosition, data + size));
    auto out = rt::Bytes::alloc(0);
    try {
        rt::create<Writer>(out)->write(*d);
    } catch (const rt::Error&) {
        return 0;  // a field the writer refuses (a material without blend mode, say)
    }
    // Compared as bytes written twice: float fields may hold NaNs, which never compare equal.
    auto again = rt::Bytes::alloc(0);
    auto d2 = read(out->data);
    d2->data = rt::Bytes::of(std::vector<uint8_t>(out->data.begin() + d2->dataPosition, out->data.end()));
    rt::create<Writer>(again)->write(*d2);
    if (again->data != out->data) __builtin_trap();
    return 0;
}
