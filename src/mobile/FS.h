// The documents folder, where the game keeps its save slots, settings and touch-pad presets.
#pragma once

#include "rt/Class.h"

namespace mobile {

class FS : public rt::Object {
    QV_CLASS(FS, rt::Object)
public:
    // The folder's path without a trailing "/": the "documents" setting (also the program argument
    // "--documents DIR"), else the user's data folder for the game; created when missing. Null only
    // when no folder can be made.
    static rt::String getDocumentPath();
};

}  // namespace mobile
