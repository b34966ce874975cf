/*
 * Binds runtime names to the C++ members of the pack records; the names are separate strings, so
 * renaming a member leaves its reflected name unchanged until the string is edited too.
 */
#include "hxd/fmt/pak/Data.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::fmt::pak::File, "hxd.fmt.pak.File") {
    b.field("name", &hxd::fmt::pak::File::name);
    b.field("isDirectory", &hxd::fmt::pak::File::isDirectory);
    b.field("dataPosition", &hxd::fmt::pak::File::dataPosition);
    b.field("dataSize", &hxd::fmt::pak::File::dataSize);
    b.field("checksum", &hxd::fmt::pak::File::checksum);
}

QV_REFLECT(hxd::fmt::pak::Data, "hxd.fmt.pak.Data") {
    b.field("version", &hxd::fmt::pak::Data::version);
    b.field("root", &hxd::fmt::pak::Data::root);
    b.field("headerSize", &hxd::fmt::pak::Data::headerSize);
    b.field("dataSize", &hxd::fmt::pak::Data::dataSize);
}
