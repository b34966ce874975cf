// The tree-walking interpreter of the script language. Values are rt::Value; every field read,
// field write and method call goes through the virtual operations get, set and fcall, which the
// game's binding replaces. Script functions are rt::Function values that C++ may store and call
// later with any number of arguments; they run in the interpreter that made them.
#pragma once

#include <algorithm>
#include <span>
#include <unordered_map>

#include "hscript/Collector.h"
#include "hscript/Expr.h"
#include "hscript/Resolve.h"
#include "hscript/Values.h"
#include "rt/Containers.h"
#include "rt/Function.h"
#include "rt/Stack.h"

namespace hscript {

class Interp;

// A variable that a closure captures, shared by the frame that declared it and every closure that
// captured it.
class Cell : public rt::Object {
public:
    explicit Cell(rt::Value x) : v(std::move(x)) { rt::Containers::made(this, rt::ContainerKind::Cell); }
    rt::Value v;
};

// A function defined by a script: its resolved definition and the cells it captured.
class ScriptFunction final : public rt::Function {
public:
    ScriptFunction(Interp* interp, ExprRef fn);
    ~ScriptFunction() override;
    rt::Value call(std::span<const rt::Value> args) override;

    const ExprRef& definition() const { return fn_; }
    const Interp* owner() const { return interp_.get(); }

private:
    friend class Interp;
    rt::Ref<Interp> interp_;
    ExprRef fn_;
    // The body and frame layout of fn_, which never change: read on every call.
    const Expr* body_;
    int32_t bodyLine_ = 0;  // the line to set before body_, when body_ is a body's one statement
    const FunctionInfo* info_;
    std::vector<rt::Ref<Cell>> cells_;
    // How deep it sits in a chain of closures: one more than the deepest script function its
    // cells held when it was made (a continuation holding its caller's continuation).
    int32_t nesting_ = 0;
    ScriptFunction* prev_ = nullptr;  // the interpreter's list of its functions, for dispose
    ScriptFunction* next_ = nullptr;
};

// The global variables: a hash table whose entries stay where they are until one is removed, so
// that a use of a global can keep the address of its value. Every removal changes `epoch`, which
// tells such a kept address is no longer good.
class Globals : public std::unordered_map<rt::String, rt::Value> {
    using Base = std::unordered_map<rt::String, rt::Value>;

public:
    Globals() = default;
    Globals(const Globals& o) : Base(o) {}
    Globals& operator=(const Globals& o) {
        epoch++;
        Base::operator=(o);
        return *this;
    }
    void clear() noexcept {
        epoch++;
        Base::clear();
    }
    size_type erase(const rt::String& k) {
        epoch++;
        return Base::erase(k);
    }
    iterator erase(const_iterator it) {
        epoch++;
        return Base::erase(it);
    }
    void swap(Globals& o) noexcept {
        epoch++;
        o.epoch++;
        Base::swap(o);
    }
    uint32_t epoch = 1;
};

class Interp : public rt::Object {
public:
    // An operator: receives the unevaluated operands and decides what it evaluates.
    using Binop = rt::Value (*)(Interp&, const Expr& a, const Expr& b);
    // Combines two values for a compound assignment ("+=" combines with the addition rule).
    using Combine = rt::Value (*)(const rt::Value& a, const rt::Value& b);

    // Global variables; a name may hold null.
    Globals variables;
    // Script function calls in progress, 0 at the top level of a run (`execute`).
    int32_t depth() const { return nesting_ - runNesting_; }
    bool inTry = false;
    rt::Value returnValue;
    // Native nesting allowed for script calls before "Stack overflow" is raised (besides the
    // check of the stack itself), so runaway recursion fails before it takes gigabytes; also the
    // deepest chain of closures each made holding the last (recursion in continuation style).
    int32_t maxDepth = 1000000;
    // Steps (script calls, calls chained in tail position and loop iterations) one run may take,
    // 0 for no limit. A run is what goes from native code into the interpreter and back
    // (`execute`, a script function called by C++), nested runs included; past the budget it fails
    // with "Script ran N steps without waiting", which a script's "try" does not catch. Without a
    // budget, chained calls count toward maxDepth instead, so that a chain still ends.
    int64_t maxSteps = 0;
    // The program's text in memory (rt::String::liveUnits, 16-bit units) past which a step of a
    // script fails with "Script memory full: more than N MiB of text", 0 for no bound: a script
    // that keeps growing its strings, across waits too, ends there rather than at the system's
    // memory.
    int64_t maxTextUnits = 0;

    Interp() = default;
    ~Interp() override;
    void construct();

    // "null", "true", "false" and "trace" in a new global table.
    void resetVariables();
    // The standard operator table.
    void initOps();

    // Runs a tree at the top level in a frame of its own; a top-level "return" gives the result. The tree
    // is resolved first (Resolve.h); the resolved copy is kept for the next run of the same tree.
    rt::Value execute(const ExprRef& e);
    // Evaluates a node of a resolved tree (operators receive their operands as such nodes) by the
    // handler chosen for it when the tree was resolved.
    rt::Value expr(const Expr& e) { return e.eval(*this, e); }
    rt::Value exprReturn(const Expr& e);
    // A global by name, or EUnknownVariable.
    rt::Value resolve(const rt::String& name);
    // Slots of the frames in use (0 when no script runs).
    size_t frameStackSize() const { return top_; }

    virtual rt::Value get(const rt::Value& o, const rt::String& f);
    virtual rt::Value set(const rt::Value& o, const rt::String& f, const rt::Value& v);
    virtual rt::Value fcall(const rt::Value& o, const rt::String& f, std::span<const rt::Value> args);
    virtual rt::Value call(const rt::Value& o, const rt::Value& f, std::span<const rt::Value> args);
    virtual rt::Value cnew(const rt::String& path, std::span<const rt::Value> args);

    // The operator table by operator text; a null function removes an operator.
    void setBinop(const rt::String& op, Binop f);
    Binop findBinop(const rt::String& op) const;

    // Pieces of the operators.
    rt::Value assign(const Expr& target, const Expr& value);
    rt::Value evalAssignOp(const Expr& target, const Expr& value, Combine f, const char* op);
    rt::Value increment(const Expr& e, bool prefix, int delta);
    rt::Value makeIterator(const rt::Value& v);
    // Evaluates two operands, left first; false when a break, continue or return is pending.
    bool operands(const Expr& a, const Expr& b, rt::Value& x, rt::Value& y);
    bool stopped() const { return stop_ != Stop::None; }

    // Line of the statement being evaluated (0 for trees built without positions).
    int32_t line() const { return line_; }

    // Drops the globals, the locals and what every function made here captured, so that closures
    // that refer to themselves (recursive functions, continuation loops) can be freed.
    void dispose();

    // Native steps of continuation chains. A native function called by a script call in tail
    // position (`return f(x)`) may leave the last call it makes, handing its result on to a
    // continuation, to the interpreter: `takeTail(self)` answers, once, whether the native
    // function `self` now running was called so; `tailCall(k, args)` then makes k's call the
    // caller's next step on the native frame it already has, when k is a script function of this
    // interpreter (it calls k at once otherwise). The native function returns right after. A
    // chain of continuations through such steps runs in constant native stack.
    bool takeTail(const rt::Object* self) {
        if (!self || tailNative_ != self) return false;
        tailNative_ = nullptr;
        return true;
    }
    rt::Value tailCall(const rt::Value& k, std::span<const rt::Value> args);
    // The same for a method call in tail position: the binding's fcall runs while
    // `takeTail(this)` answers true, once; it may pass the offer on to what it calls
    // (`TailOffer`). A run of a script from native code ends any offer still standing.
    struct TailOffer {
        Interp& in;
        TailOffer(Interp& i, const rt::Object* to) : in(i) { in.tailNative_ = to; }
        ~TailOffer() { in.tailNative_ = nullptr; }
        TailOffer(const TailOffer&) = delete;
        TailOffer& operator=(const TailOffer&) = delete;
    };
    // The captured cells of a script function of this interpreter (what keeps its closures alive).
    static const std::vector<rt::Ref<Cell>>& cellsOf(const ScriptFunction& f);

protected:
    // A run entered from native code: a script function called by C++ while no script call of
    // this interpreter runs. The binding may wrap it (to say where a failure happened, to keep
    // per-run state); `runScript` is the run itself.
    virtual rt::Value runFromNative(ScriptFunction& f, std::span<const rt::Value> args) { return runScript(f, args); }
    rt::Value runScript(ScriptFunction& f, std::span<const rt::Value> args) { return callScript(f, args); }
    // A call of the function defined by `fn` (resolved) on fewer arguments than it needs: raises
    // ECustom("Invalid number of parameters. Got N, required M[ for function 'name']"). The
    // binding may say it in the words of the script it runs.
    [[noreturn]] virtual void tooFewArguments(const Expr& fn, std::span<const rt::Value> args);

    // Members by name, for the binding's operations. `member` reads a field, or a method as a
    // bound function value (null when there is none); `callMember` calls the member named `name`
    // and returns false, without calling anything, when it is null.
    rt::Value member(const rt::Value& o, const rt::String& name);
    bool callMember(const rt::Value& o, const rt::String& name, std::span<const rt::Value> args, rt::Value& out);
    // Stores a field without accessors; fails for an object that has no such field.
    void storeField(const rt::Value& o, const rt::String& f, const rt::Value& v);
    // True for a value whose members are a member table: an instance of a registered class, an
    // array, string, map or bytes.
    static bool isNative(const rt::Value& o);
    // The value as an anonymous object proper (not a database record), or null.
    static rt::Anon* plainAnon(const rt::Value& o);
    // Writes a native member by the accessor rule; the setter's result (the value for a field).
    rt::Value nativeSet(const rt::Value& o, const rt::String& f, const rt::Value& v);
    // "get_" + f and "set_" + f, built once per name, for anonymous objects and the runtime's own
    // kinds (registered classes resolve the rule in their member table). Returned by value: the
    // cache may move on.
    rt::String getterName(const rt::String& f);
    rt::String setterName(const rt::String& f);

private:
    friend class ScriptFunction;
    friend rt::Value evalGeneric(Interp& in, const Expr& e);
    struct Exec;  // the node handlers
    friend struct Exec;
    enum class Stop : uint8_t { None, Break, Continue, Return };

    // One step of the run's budget. Text grown past maxTextUnits and a slice of the collector due
    // spend the budget too (holdBudget), so that a step checks one count.
    void step() {
        if (--budget_ < 0) spentStep();
    }
    // Spends the budget for now, keeping what was left, so that the next step looks at the text
    // and runs a slice of the collector when one is due (spentStep).
    void holdBudget() noexcept {
        if (held_ || budget_ < 0) return;  // a spent budget fails the next step anyway
        heldBudget_ = budget_;
        budget_ = 0;
        held_ = true;
    }
    // Whether chained calls (runChain) count steps of the budget: with a budget, or while it is held.
    bool budgeted() const noexcept { return maxSteps > 0 || held_ || textFull_; }
    // The collector's hook (Collector::setDueHook): a slice is due at the running interpreter's
    // next step.
    static void collectionDue() noexcept;
    // A step past the budget: it fails, for its steps or its text; or, when it was held (for the
    // text, which is back within the bound, or the collector), it goes on.
    [[gnu::cold]] void spentStep();
    // The same for a chained call (runChain), which counts toward maxDepth instead without a
    // budget: its waiting call is dropped when it fails.
    [[gnu::cold]] void spentChainStep();
    [[noreturn]] void outOfSteps();
    [[noreturn]] void outOfText();
    // The text bound of the running interpreter (textWatcher_) is watched where strings grow
    // (rt::String::watchUnits): past it, tripText holds the budget left and spends it, so that the
    // next step fails, as it goes on failing while the text stays past the bound. watchText
    // watches for this interpreter, or trips it at once when its text is past the bound already.
    void watchText() noexcept;
    void tripText() noexcept;
    static void textPassed() noexcept;
    // Marks a run from native code; the outermost one starts the budget afresh. The text is
    // watched for the interpreter that runs; a nested run gives the watch back to the run it was
    // called from as it ends, while the outermost one leaves its own in place, so that the next run
    // of the same interpreter finds it watched already (a trip meanwhile is looked at again).
    struct RunScope {
        Interp& in;
        Interp* watched;  // whose text was watched before
        Interp* outer;    // the interpreter that ran before
        explicit RunScope(Interp& i) : in(i), watched(textWatcher_), outer(running_) {
            running_ = &in;
            rt::Containers::beginRun();
            if (in.runs_++ == 0) {
                bool tripped = in.textFull_;
                in.budget_ = in.maxSteps > 0 ? in.maxSteps : INT64_MAX;
                in.textFull_ = false;
                in.held_ = false;
                if ((tripped || in.watchedUnits_ != in.maxTextUnits) && watched == &in) in.watchText();
                if (Collector::due()) in.holdBudget();
            }
            if (watched != &in) {
                textWatcher_ = &in;
                in.watchText();
            }
        }
        ~RunScope() {
            running_ = outer;
            bool outermost = rt::Containers::endRun();
            in.runs_--;
            if (watched && watched != &in && watched->runs_ > 0) {
                textWatcher_ = watched;
                watched->watchText();
            }
            if (outermost) Collector::runEnded();  // the run's own cycles go with it
        }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };

    rt::Value callScript(ScriptFunction& f, std::span<const rt::Value> args);
    // Ends a pending signal at the end of a run or a call: a return's value, or the failure of a
    // break or continue outside a loop.
    rt::Value takeReturn();
    // Runs f on the n arguments at the top of the value stack, from index `at`; the callee's frame
    // begins there, so that arguments in order are already in their slots. The caller checks the
    // native stack.
    rt::Value callAt(ScriptFunction& f, size_t at, size_t n);
    rt::Value runCall(ScriptFunction& f, size_t at, size_t n);  // callAt's body, inlined where hot
    [[gnu::cold]] rt::Value endCall(rt::Value& r, size_t at, size_t callerBase);
    // Runs the calls chained in tail position after a call that began its frame at `at`.
    rt::Value runChain(size_t at, size_t callerBase);
    void enterFrame(ScriptFunction& f, size_t at, size_t n);
    void bindArgs(ScriptFunction& f, std::span<const rt::Value> args);
    const ResolvedTree& resolved(const ExprRef& e);
    // Chooses the handler of every node of a resolved tree; `used` is false where the value is dropped.
    static void link(Expr& e, bool used);
    // Lets the returns that end a function body give their value without the return signal.
    static void linkResult(ExprRef& e);
    // The statement of a linked block of one statement; null for other nodes.
    static const Expr* oneStatement(const Expr* body);
    // Frames live on one stack of values: the running function's slots are [base_, top_).
    void pushFrame(int32_t size);
    [[gnu::always_inline]] void popFrames(size_t base, size_t top) {
        dropTo(top);
        base_ = base;
    }
    [[gnu::always_inline]] void growStack(size_t need) {
        if (need > stack_.size()) [[unlikely]] stack_.resize(std::max(need, stack_.size() * 2 + 64));
    }
    // Clears the slots from the top down to `at`; a value's destructor never runs a script, so
    // the stack stays put meanwhile.
    [[gnu::always_inline]] void dropTo(size_t at) {
        rt::Value* s = stack_.data();
        size_t t = top_;
        while (t > at) s[--t].clearInline();
        top_ = t;
    }
    // Puts back the frames, the running closure and the call nesting however a run or a call
    // ends, so that a failure caught by the game leaves the interpreter as it was.
    struct FrameRestore {
        Interp& in;
        size_t base, top;
        ScriptFunction* closure;
        int32_t nesting;  // what the run or call added to nesting_
        [[gnu::always_inline]] ~FrameRestore() {
            in.popFrames(base, top);
            in.closure_ = closure;
            in.nesting_ -= nesting;
        }
    };
    rt::Value& slot(int32_t i) { return stack_[base_ + size_t(i)]; }
    // A variable of the running function where it is (Local, LocalCell or Captured access): its
    // frame slot, the cell in its slot, or its captured cell. Good until a script runs.
    [[gnu::always_inline]] rt::Value& varRef(const Expr& x) {
        if (x.access == VarAccess::Local) [[likely]] return slot(x.slot);
        if (x.access == VarAccess::Captured) return closure_->cells_[size_t(x.slot)]->v;
        rt::Value& c = slot(x.slot);  // a cell's slot holds its cell once the declaration ran
        if (!c.isNull()) [[likely]] return static_cast<Cell*>(c.object())->v;
        return cellRef(x);
    }
    rt::Value& cellRef(const Expr& x);
    // The cell in a slot of the running frame, made when the slot holds none yet.
    Cell& cellAt(int32_t i);
    rt::Value readVar(const Expr& e);
    // The value of a global the node names, through the node's kept address; null when absent.
    rt::Value* globalAt(const Expr& e);
    rt::Value evalOp(const Expr& e);
    // Standard operator `op` (0 to 16) on two values.
    [[gnu::always_inline]] static rt::Value arithmetic(int op, const rt::Value& a, const rt::Value& b);
    rt::Value exprSlow(const Expr& e);
    rt::Value evalBlock(const Expr& e);
    rt::Value evalIf(const Expr& e);
    rt::Value evalReturn(const Expr& e);
    rt::Value evalCall(const Expr& e, bool tail = false);
    // Calls f, which is no script function of this interpreter, on the n arguments at the top of
    // the value stack from index `at`, which it takes off the stack; `callee` is where the call
    // found f, which a failure names.
    rt::Value callOther(const rt::Value& f, size_t at, size_t n, bool tail, const Expr& callee);
    rt::Value evalBinop(const Expr& e);
    rt::Value evalUnop(const Expr& e);
    rt::Value evalFunction(const Expr& e);
    rt::Value evalArrayDecl(const Expr& e);
    rt::Value evalIndex(const Expr& e);
    rt::Value evalNew(const Expr& e);
    rt::Value evalTry(const Expr& e);
    rt::Value evalObject(const Expr& e);
    rt::Value evalSwitch(const Expr& e);
    rt::Value evalWhile(const Expr& e, bool doWhile);
    rt::Value evalFor(const Expr& e);
    // Ends a loop iteration's signal: true when the loop must stop.
    bool loopSignal();
    void storeVar(const Expr& target, rt::Value v);
    void declare(const Expr& e, rt::Value v);
    rt::Value indexGet(const rt::Value& a, const rt::Value& i);
    void indexSet(const rt::Value& a, const rt::Value& i, const rt::Value& v);

    // The lowest stack address evaluation may reach before rt::checkStack raises "Stack overflow";
    // taken when a run starts, so that the check in the evaluator's recursion is one comparison.
    void findStackFloor();
    void checkStack() {
        char here;
        if (uintptr_t(&here) < stackFloor_) rt::checkStack();
    }
    uintptr_t stackFloor_ = 0;

    Binop ops_[kStdOps] = {};
    std::unordered_map<rt::String, Binop> extraOps_;
    std::unordered_map<rt::String, std::pair<rt::String, rt::String>> accessors_;
    struct Accessors {
        rt::String name, get, set;
    };
    static constexpr size_t kAccessorCache = 64;
    Accessors accessorCache_[kAccessorCache];
    const Accessors& accessorNames(const rt::String& f);
    bool stdOps_[kStdOps] = {};  // ops_[i] is still the standard operator
    int32_t opsVersion_ = 0;      // changes with the operator table, so that resolved trees are redone
    struct CacheEntry {
        ExprRef source;  // kept, so that its address is not reused
        int32_t opsVersion;
        ResolvedTree tree;
    };
    std::unordered_map<const Expr*, CacheEntry> resolved_;
    std::vector<rt::Value> stack_;
    size_t base_ = 0, top_ = 0;
    ScriptFunction* closure_ = nullptr;  // the running function, whose cells Captured names reach
    // The call node of a script's method call that the next fcall runs, read (and cleared) by
    // the standard fcall, whose failure names the object as the call wrote it.
    const Expr* callSite_ = nullptr;
    // A call in tail position waiting for its caller's frame.
    bool tailCall_ = false;
    const rt::Object* tailNative_ = nullptr;  // the native function a tail call is running
    rt::Ref<ScriptFunction> tailFn_;
    std::vector<rt::Value> tailArgs_;
    Stop stop_ = Stop::None;
    int32_t line_ = 0;
    int32_t nesting_ = 0;  // native nesting of script calls
    int32_t runNesting_ = 0;  // nesting_ as the innermost `execute` began
    int32_t runs_ = 0;     // runs from native code in progress
    int64_t budget_ = INT64_MAX;  // steps left to the run
    bool textFull_ = false;       // the text passed the bound (budget_ held)
    bool held_ = false;           // budget_ is held: heldBudget_ is what is left
    int64_t heldBudget_ = 0;
    int64_t watchedUnits_ = 0;    // the bound watchText watched last
    static inline Interp* textWatcher_ = nullptr;  // whose text bound is watched
    static inline Interp* running_ = nullptr;      // the innermost run from native code
    ScriptFunction* functions_ = nullptr;
};

}  // namespace hscript
