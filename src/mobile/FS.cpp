/*
 * Hands the backend's documents folder to the game, or null when there is none.
 */
#include "mobile/FS.h"

#include "mobile/Backend.h"
#include "rt/Reflect.h"

namespace mobile {

QV_REFLECT(mobile::FS, "mobile.FS") {}

rt::String FS::getDocumentPath() {
    auto p = backend().documentPath();
    return p ? rt::String(*p) : rt::String();
}

}  // namespace mobile
