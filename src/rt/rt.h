// The whole runtime in one include.
#pragma once

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Class.h"
#include "rt/Digest.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/MainLoop.h"
#include "rt/Map.h"
#include "rt/Object.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"
#include "rt/String.h"
#include "rt/Trace.h"
#include "rt/Value.h"
