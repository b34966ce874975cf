// Class-level initial values: each class with static initialisation registers one function under
// its full dotted name; they all run once, after every class is registered, in the fixed start-up
// order the program hands over (never in C++ global-constructor order).
#pragma once

#include <string>
#include <vector>

#include "rt/Object.h"

namespace rt::StaticInit {

using Fn = void (*)();

// Registers the initialiser of a class (called from a QV_STATIC_INIT block at load time).
void add(const char* className, Fn f);
// Runs every registered initialiser in the given order (the program's is app::startupOrder()),
// each once; returns the names that ran, in order. An initialiser registered under a name that
// the order lacks is a start-up error.
std::vector<std::string> runAll(const std::vector<std::string>& order);
bool hasRun();

}  // namespace rt::StaticInit

#define QV_STATIC_INIT(Name) QV_STATIC_INIT_(Name, QV_CAT(qv_sinit_, __COUNTER__))
#define QV_STATIC_INIT_(Name, Fn)                                                     \
    static void Fn();                                                                 \
    static const bool QV_CAT(Fn, _reg) = (::rt::StaticInit::add(Name, &Fn), true); \
    static void Fn()
