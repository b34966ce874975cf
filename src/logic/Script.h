// The script runner: turns a level, cutscene or library script into a running script. It parses
// the text, translates its strings, rewrites every script function into continuation form so that
// it can wait across frames (ScriptRewrite.cpp), binds the script API and the level's objects into
// the interpreter's globals, runs the top level and "init", installs the event handlers and object
// hooks, and then runs the script's waiting functions by name or by value.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hscript/Expr.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

namespace rt {
class Error;
}

class Game;
class WaitEvent;
namespace ent {
class Entity;
}

namespace logic {

class ScriptGlobals;
class ScriptInterp;

// The count of the threads a runner's script started (async and split branches, sync) that are
// alive: each one's end continuation (ScriptGlobals::ThreadEnd) counts itself here while the
// thread's chain of continuations holds it.
class ScriptThreads : public rt::Object {
public:
    int64_t alive = 0;
    // A start past the bound failed: the runner has said it, and says it again once the threads
    // alive fell to half the bound and a later start overruns it again.
    bool over = false;
};

class Script : public rt::Object {
    QV_CLASS(Script, rt::Object)
public:
    // A script event handler: called with (args, k, thisValue).
    using Handler = rt::Ref<rt::Function>;

    rt::Ref<Game> game;
    int32_t uid = 0;  // numbers the names the rewrite makes
    rt::Ref<ScriptInterp> i;
    rt::Ref<ScriptGlobals> api;
    // Resume mode at run time; while rewriting, whether the function being rewritten calls "resume".
    bool hasResume = false;
    std::unordered_map<rt::String, bool> funNames;  // the script's waiting functions
    hscript::ExprRef currentLoop, currentBreak;
    // The parameters of the functions being rewritten; the variables the code being rewritten
    // sees (declared or a loop's, in the top level, an init or the functions around it): a call of
    // one is a call through a value, decided as it runs (ScriptGlobals::__callValue).
    std::vector<rt::String> argNames, localNames;
    // The variables the script's top level declares: a function that does not see one is told so.
    std::vector<rt::String> topLevelVars;
    // The waiting names the rewrite called, each with the name the script wrote ("a_f" for "f"):
    // an unknown one is reported as written.
    std::unordered_map<rt::String, rt::String> calledAs;
    rt::String path;  // the script's resource path; null when the file was missing
    rt::String currentFun;
    rt::String initFun;  // the "init" function being rewritten, whose calls do not wait
    std::vector<rt::String> stack;  // waiting functions entered in the current synchronous run
    rt::String name;
    std::vector<std::pair<rt::String, Handler>> events;  // in registration order
    bool initialize = false;
    // The classes the script's text makes with `new`, each once in source order: what its level
    // loads ahead (`map::Level::preloadCreated`).
    std::vector<rt::String> createdClasses;
    // The script's functions that change the level (a call of goto or teleport in their text),
    // and the event handlers of other runners registered here that do: a trigger that runs one
    // is a door out of the level (`map::Level::entersExit`).
    std::vector<rt::String> levelChangers;
    bool changesLevel(const rt::String& function) const;

    Script();
    ~Script() override;
    void construct(const rt::String& name, const rt::String& path);

    // Parses, rewrites, binds and runs the script (null text: an empty script). `bytes` are the
    // file's as read, when the caller has them, so that a failed parse names a byte that is not
    // text. A failed parse raises a ScriptError at its line.
    void load(const rt::String& text, std::string_view bytes = {});
    void setEnt(const rt::String& name, const rt::Ref<ent::Entity>& e);
    // Binds a synchronous native function under its name and its waiting form under "a_" + name,
    // as the API's operations are (tools and tests add their own this way).
    void bindSync(const rt::String& name, rt::Ref<rt::Function> f);
    // Whether "a_" + name is bound to a function.
    bool hasMethod(const rt::String& name);
    // Runs the waiting function "a_" + name; onEnd runs when it ends.
    void call(const rt::String& name, std::vector<rt::Value> args, rt::Callback<void()> onEnd,
              rt::Value thisValue = rt::Value());
    // Runs a waiting function value, with "this" bound to a handle of `ent` for its first part.
    void callVal(const rt::Value& fn, std::vector<rt::Value> args, rt::Callback<void()> onEnd,
                 const rt::Ref<ent::Entity>& ent = nullptr);
    // Runs whole game updates of 10 frames while the runner is in resume mode.
    void resume();

    // A global variable of the interpreter, or null.
    rt::Value getVar(const rt::String& name) const;
    void setVar(const rt::String& name, const rt::Value& v);

    // The event handlers of the level runner.
    Handler getEvent(const rt::String& name) const;
    void setEventHandler(const rt::String& name, Handler h);

    // The callback queue waits run on: the game's, or, without a game (tools, tests), the
    // runner's own, which its owner updates on a clock of its own.
    WaitEvent& waitQueue();
    rt::Ref<WaitEvent> ownQueue;

    // Breaks the runner's reference cycles (interpreter, API, closures): it can run nothing after.
    void dispose();
    bool disposed = false;

    // Every runner that is not held from outside its own structure (its interpreter, functions,
    // captured variables, API object and handles) is disposed, so that it is freed: a runner lives
    // as long as anything holds its functions. Runs once per game update.
    static void collect();
    // The program's text in memory (16-bit units) past which a script's step fails: 256 MiB, far
    // past what the game and its scripts hold (tests lower it to stay cheap).
    static int64_t maxTextUnits;
    // The steps a run between two waits may take (load tells why so many); the fuzz target lowers
    // it, so that a script that never waits ends sooner.
    static int64_t maxSteps;
    // The threads the script started that are alive. The first start past maxThreads (10,000,
    // far past what a level runs) fails, naming its line, and the later ones past it start nothing
    // (ScriptGlobals::threadEnd): threads that multiply stay within the bound, and the game goes
    // on, rather than stall at full processor and memory.
    rt::Ref<ScriptThreads> threads;
    static int64_t maxThreads;
    // Whether nothing outside the runner's own structure holds it or its functions; `heldByCaller`
    // references to the runner itself are the caller's.
    bool unreachable(int heldByCaller) const;
    // Runners alive now, disposed or not: tests compare it before and after a game.
    static size_t liveCount();

    // The continuation rewrite.
    hscript::ExprRef buildAsync(const hscript::ExprRef& e);
    hscript::ExprRef toCps(const hscript::ExprRef& e, const hscript::ExprRef& k, const hscript::ExprRef& x);
    bool isSync(const hscript::Expr* e) const;

    // A new node of the rewrite, at the line of the source it stands for.
    hscript::ExprRef at(hscript::ExprRef e) const;

    // Wraps a failure of a run of this script in one that names the script's path and line (the
    // interpreter's, or `line` when given).
    [[noreturn]] void rethrowWithPosition(const rt::Error& e, int32_t line = -1);

private:
    friend class ScriptInterp;
    struct Rewrite;
    int32_t line_ = 0;  // source line of what the rewrite builds now
    bool rewriting_ = false;  // buildAsync is under way (its outermost call takes the top level)
    // The call of callee with (lead, k, the arguments), each argument possibly waiting; with
    // sync, k(callee(the arguments)).
    hscript::ExprRef makeCall(const hscript::ExprRef& callee, const std::vector<hscript::ExprRef>& args,
                              const hscript::ExprRef& k, const hscript::ExprRef& x, bool sync,
                              std::vector<hscript::ExprRef> lead = {});
    hscript::ExprRef ignore(const hscript::ExprRef& e);
    // k(v), the continuation k given v. A continuation the rewrite wrote for one place (fun p:
    // body) runs in place there, as `var p = v` and its body: no function is made or called for a
    // value that does not wait. One that several places call (an if's, a loop's) is `shared`.
    hscript::ExprRef cont(const hscript::ExprRef& k, const hscript::ExprRef& v);
    void shared(const hscript::ExprRef& k);
    std::unordered_set<const hscript::Expr*> sharedConts_;
    hscript::ExprRef fun(const rt::String& param, const hscript::ExprRef& body);
    hscript::ExprRef loop(const hscript::ExprRef& e, const hscript::ExprRef& k, const hscript::ExprRef& x);
    rt::String newName(const char* prefix);
    void bindApi();
    void bindLevel();
    void installHooks();
};

// A failure of a script's parse or run, with where it happened: "path:line: what failed", in
// words (hscript/Words.h).
class ScriptError : public rt::Object {
    QV_CLASS(ScriptError, rt::Object)
public:
    rt::String path;
    int32_t line = 0;
    rt::Value error;   // what was raised
    rt::String words;  // what its raiser said of it in words (rt::Error::words), or null
    rt::String toString() const override;
};

}  // namespace logic
