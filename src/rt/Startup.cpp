/*
 * Takes a program from its arguments to its exit status. startProgram stores the arguments, then
 * runs registration, the static initialisers, the game's main and the loop in that order, all
 * inside one try block on the large stack. A failure there becomes an Error through
 * currentFailure, goes to the installed handler and is then printed on standard output with its
 * call stack. guardMain shares that conversion but prints only the message, on the error output.
 */
#include "rt/Startup.h"

#include <cstdio>
#include <new>

#include "rt/Class.h"
#include "rt/MainLoop.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

namespace rt {

namespace {
std::vector<std::string> args;
std::function<void(const Error&)> uncaught;
}  // namespace

const std::vector<std::string>& programArgs() { return args; }

void setUncaughtHandler(std::function<void(const Error&)> h) { uncaught = std::move(h); }

std::string uncaughtReport(const Error& e) {
    std::string s = "Uncaught exception: " + e.message().utf8() + "\n";
    for (auto& line : e.callStack()) s += "Called from " + line + "\n";
    return s;
}

Error currentFailure() {
    try {
        // Rethrowing lets the clauses below sort the exception by type. Outside a catch block
        // there is nothing to rethrow and the process ends in std::terminate.
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        // This clause has to precede the one for std::exception, its base class, which would
        // otherwise take it.
        return Error(Value(String("Out of memory")));
    } catch (const std::exception& e) {
        return Error(Value(String(e.what())));
    } catch (...) {
        return Error(Value(String("Unknown exception")));
    }
}

namespace {
int reportUncaught(const Error& e) {
    if (uncaught) {
        try {
            // What the handler itself throws is dropped, so the first failure is still printed and
            // the status stays 1.
            uncaught(e);
        } catch (...) {
        }
    }
    std::fputs(uncaughtReport(e).c_str(), stdout);
    std::fflush(stdout);
    return 1;
}
}  // namespace

int startProgram(int argc, char** argv, const std::vector<std::string>& order, const std::function<void()>& gameMain) {
    // With argc 3 this keeps argv[1] and argv[2]; with argc 0 the range is empty.
    args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return runWithStack(kGameStackSize, [&]() -> int {
        try {
            Registry::registerAll();
            StaticInit::runAll(order);
            gameMain();
            MainLoop::run();
            return 0;
        } catch (const std::exception&) {
            // Standard exceptions end here too; anything else (a request to exit) goes on to main.
            return reportUncaught(currentFailure());
        }
    });
}

int guardMain(const char* program, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Nothing more is allocated to say this.
        std::fprintf(stderr, "%s: Out of memory\n", program);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", program, currentFailure().message().utf8().c_str());
    }
    std::fflush(stdout);
    return 1;
}

std::string inputFailure(const std::string& program, const std::string& file, const std::string& reason) {
    if (file.empty() || reason.find(file) != std::string::npos) return program + ": " + reason;
    return program + ": " + file + ": " + reason;
}

}  // namespace rt
