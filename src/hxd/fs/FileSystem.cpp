/*
 * Makes path lookup and the existence test callable through reflection.
 */
#include "hxd/fs/FileSystem.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::fs::FileSystem, "hxd.fs.FileSystem") {
    b.method("get", &hxd::fs::FileSystem::get);
    b.method("exists", &hxd::fs::FileSystem::exists);
}
