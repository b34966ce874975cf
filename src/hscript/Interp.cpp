#include "hscript/Interp.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "hscript/Words.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Members.h"
#include "rt/Stack.h"
#include "rt/Trace.h"

namespace hscript {

using rt::String;
using rt::Type;
using rt::Value;

namespace {

// Room for a call's arguments off the value stack (which scripts run by the callee may move):
// inline for a few, on the heap beyond.
struct ArgBuffer {
    Value small[4];
    std::vector<Value> big;
    Value* data = small;
    explicit ArgBuffer(size_t n) {
        if (n > 4) {
            big.resize(n);
            data = big.data();
        }
    }
};

// An index this far past the end of an array is refused rather than grown into.
constexpr int32_t kMaxArrayGrowth = 1 << 20;
// The range operator "..." among the standard operators (kStdOpNames).
constexpr int kRangeOp = 20;

Value cSub(const Value& a, const Value& b) { return Value(a.toFloat() - b.toFloat()); }
Value cMul(const Value& a, const Value& b) { return Value(a.toFloat() * b.toFloat()); }
Value cDiv(const Value& a, const Value& b) { return Value(a.toFloat() / b.toFloat()); }
// The remainder is a float, as with fmod: the sign of the dividend, zero kept negative, NaN for 0.
// A remainder other than zero has the dividend's sign already; copysign gives zero its sign
// without a branch.
inline double intModOf(int32_t x, int32_t y) {
    if (y == 0) return std::nan("");
    int32_t r = y == -1 ? 0 : x % y;  // INT32_MIN % -1 would trap
    return std::copysign(double(r), double(x));
}
inline Value intMod(int32_t x, int32_t y) { return Value(intModOf(x, y)); }
// The same for floats, on ints when both are whole numbers in the int range (fmod is slow).
inline double floatModOf(double x, double y) {
    if (x > -2147483648.0 && x < 2147483648.0 && y > -2147483648.0 && y < 2147483648.0) {
        int32_t a = int32_t(x), b = int32_t(y);
        if (double(a) == x && double(b) == y && b != 0) {
            int32_t r = b == -1 ? 0 : a % b;
            return std::copysign(double(r), x);
        }
    }
    return std::fmod(x, y);
}
inline Value floatMod(double x, double y) { return Value(floatModOf(x, y)); }
// A float by an int (the remainder of a product, say): on ints when the float is whole.
[[gnu::always_inline]] inline double floatIntModOf(double x, int32_t y) {
    if (x > -2147483648.0 && x < 2147483648.0 && y != 0) {
        int32_t i = int32_t(x);
        if (double(i) == x) {
            int32_t r = y == -1 ? 0 : i % y;
            return std::copysign(double(r), x);
        }
    }
    return floatModOf(x, double(y));
}
Value cMod(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return intMod(a.asInt(), b.asInt());
    return floatMod(a.toFloat(), b.toFloat());
}
Value cAnd(const Value& a, const Value& b) { return Value(int32_t(a.toInt() & b.toInt())); }
Value cOr(const Value& a, const Value& b) { return Value(int32_t(a.toInt() | b.toInt())); }
Value cXor(const Value& a, const Value& b) { return Value(int32_t(a.toInt() ^ b.toInt())); }
Value cShl(const Value& a, const Value& b) { return Value(int32_t(uint32_t(a.toInt()) << (b.toInt() & 31))); }
Value cShr(const Value& a, const Value& b) { return Value(int32_t(a.toInt() >> (b.toInt() & 31))); }
Value cUShr(const Value& a, const Value& b) { return Value(int32_t(uint32_t(a.toInt()) >> (b.toInt() & 31))); }

template <Interp::Combine C>
Value arith(Interp& in, const Expr& a, const Expr& b) {
    Value x, y;
    if (!in.operands(a, b, x, y)) return Value();
    return C(x, y);
}

template <bool Less, bool Equal, bool Greater, bool Unordered>
Value comparison(Interp& in, const Expr& a, const Expr& b) {
    Value x, y;
    if (!in.operands(a, b, x, y)) return Value();
    switch (compare(x, y)) {
        case Order::Less: return Value(Less);
        case Order::Equal: return Value(Equal);
        case Order::Greater: return Value(Greater);
        default: return Value(Unordered);
    }
}

Value opOr(Interp& in, const Expr& a, const Expr& b) {
    Value x = in.expr(a);
    if (in.stopped()) return Value();
    if (x.isTrue()) return Value(true);
    Value y = in.expr(b);
    return in.stopped() ? Value() : Value(y.isTrue());
}

Value opAnd(Interp& in, const Expr& a, const Expr& b) {
    Value x = in.expr(a);
    if (in.stopped()) return Value();
    if (!x.isTrue()) return Value(false);
    Value y = in.expr(b);
    return in.stopped() ? Value() : Value(y.isTrue());
}

Value opAssign(Interp& in, const Expr& a, const Expr& b) { return in.assign(a, b); }

Value opRange(Interp& in, const Expr& a, const Expr& b) {
    Value x, y;
    if (!in.operands(a, b, x, y)) return Value();
    return Value(rt::Ref<Iterator>(new RangeIterator(x.toInt(), y.toInt())));
}

template <Interp::Combine C, int Op>
Value compound(Interp& in, const Expr& a, const Expr& b) {
    return in.evalAssignOp(a, b, C, kStdOpNames[Op]);
}

const String& hasNextName() {
    static const String s("hasNext");
    return s;
}
const String& nextName() {
    static const String s("next");
    return s;
}

String countText(size_t n) { return String(std::to_string(n)); }

// A script function of interpreter `in`, or null.
[[gnu::always_inline]] inline ScriptFunction* scriptFunctionOf(const Value& f, const Interp* in) {
    if (f.type() != Type::Function) return nullptr;
    auto* fo = static_cast<rt::Function*>(f.object());
    return fo->scriptOwner() == in ? static_cast<ScriptFunction*>(fo) : nullptr;
}

}  // namespace

Value evalGeneric(Interp& in, const Expr& e) { return in.exprSlow(e); }

// ---- script functions ----

namespace {

// The body of a function defined without one: running it fails as a null access does. Made as
// the program starts, so that it counts among no script's objects.
Value noBody(Interp&, const Expr&) { rt::throwNullAccess(); }
struct MissingBody : Expr {
    MissingBody() { eval = noBody; }
};
const MissingBody missingBody;

}  // namespace

ScriptFunction::ScriptFunction(Interp* interp, ExprRef fn)
    : interp_(interp), fn_(std::move(fn)), body_(fn_->e1.get()), info_(fn_->fn.get()) {
    if (!body_) body_ = &missingBody;
    scriptOwner_ = interp;
    // A body of one statement runs that statement, with the line its block would set.
    if (const Expr* one = Interp::oneStatement(body_)) {
        body_ = one;
        bodyLine_ = one->line;
    }
    next_ = interp->functions_;
    if (next_) next_->prev_ = this;
    interp->functions_ = this;
    rt::Containers::made(this, rt::ContainerKind::Function);
}

ScriptFunction::~ScriptFunction() {
    if (prev_) prev_->next_ = next_;
    else interp_->functions_ = next_;
    if (next_) next_->prev_ = prev_;
}

Value ScriptFunction::call(std::span<const Value> args) {
    rt::Ref<ScriptFunction> self(this);  // a call may drop the last other reference to this function
    interp_->tailNative_ = nullptr;  // an offer of the native code that calls is not this run's
    if (interp_->nesting_ == 0) {
        Interp::RunScope run(*interp_);
        interp_->findStackFloor();  // called from native code, maybe first
        return interp_->runFromNative(*this, args);
    }
    return interp_->callScript(*this, args);
}

// ---- set-up ----

Interp::~Interp() {
    if (textWatcher_ == this) {
        textWatcher_ = nullptr;
        rt::String::watchUnits(INT64_MAX, nullptr);
    }
}

void Interp::construct() {
    resetVariables();
    initOps();
    Collector::setDueHook(&Interp::collectionDue);
}

void Interp::resetVariables() {
    variables.clear();
    variables[String("null")] = Value();
    variables[String("true")] = Value(true);
    variables[String("false")] = Value(false);
    variables[String("trace")] = Value(rt::varargs([](std::span<const Value> args) {
        String text = args.empty() ? String("null") : args[0].toString();
        for (size_t i = 1; i < args.size(); i++) text = text + String(",") + args[i].toString();
        rt::traceAt(Value(text), rt::TracePos{"hscript", 0, ""});
        return Value();
    }));
}

void Interp::initOps() {
    Binop table[kStdOps] = {
        [](Interp& in, const Expr& a, const Expr& b) {
            Value x, y;
            if (!in.operands(a, b, x, y)) return Value();
            return add(x, y);
        },
        arith<cSub>, arith<cMul>, arith<cDiv>, arith<cMod>, arith<cAnd>, arith<cOr>, arith<cXor>,
        arith<cShl>, arith<cShr>, arith<cUShr>,
        comparison<false, true, false, false>,  // ==
        comparison<true, false, true, true>,    // !=
        comparison<false, true, true, false>,   // >=
        comparison<true, true, false, true>,    // <=
        comparison<false, false, true, false>,  // >
        comparison<true, false, false, true>,   // <
        opOr, opAnd, opAssign, opRange,
        compound<add, 21>, compound<cSub, 22>, compound<cMul, 23>, compound<cDiv, 24>, compound<cMod, 25>,
        compound<cAnd, 26>, compound<cOr, 27>, compound<cXor, 28>, compound<cShl, 29>, compound<cShr, 30>,
        compound<cUShr, 31>,
    };
    for (int i = 0; i < kStdOps; i++) {
        ops_[i] = table[i];
        stdOps_[i] = true;
    }
    extraOps_.clear();
    opsVersion_++;
}

void Interp::setBinop(const String& op, Binop f) {
    int i = stdOpIndex(op);
    if (i >= 0) {
        ops_[i] = f;
        stdOps_[i] = false;
    } else if (f) {
        extraOps_[op] = f;
    } else {
        extraOps_.erase(op);
    }
    opsVersion_++;
}

Interp::Binop Interp::findBinop(const String& op) const {
    int i = stdOpIndex(op);
    if (i >= 0) return ops_[i];
    auto it = extraOps_.find(op);
    return it == extraOps_.end() ? nullptr : it->second;
}

void Interp::dispose() {
    std::vector<rt::Ref<ScriptFunction>> all;
    for (ScriptFunction* f = functions_; f; f = f->next_) all.push_back(rt::Ref<ScriptFunction>(f));
    {
        // Every cycle dropped so far goes too, and whatever only this interpreter held.
        Collector::finish();
        Sweep sweep(0, rt::Containers::size(), true);
        sweep.dropCellsOf(this);
        for (auto& [name, v] : variables) sweep.dropValue(v);
        for (auto& v : stack_) sweep.dropValue(v);
        for (auto& v : tailArgs_) sweep.dropValue(v);
        sweep.dropValue(returnValue);
        for (auto& f : all)
            for (auto& c : f->cells_) sweep.dropCell(c.get());
        sweep.freeUnheld();
    }
    variables.clear();
    returnValue = Value();
    tailFn_ = nullptr;
    tailArgs_.clear();
    resolved_.clear();
    for (auto& f : all) f->cells_.clear();
}

// ---- running ----

void Interp::findStackFloor() {
    char here;
    size_t left = rt::stackRemaining();
    // Half a megabyte above what rt::checkStack keeps free, so that it raises before the end.
    size_t margin = size_t(512) << 10;
    stackFloor_ = left > margin ? uintptr_t(&here) - (left - margin) : UINTPTR_MAX;
}

namespace {

bool foldConstants(int op, const Value& a, const Value& b, Value& out) {
    static const Interp::Combine table[] = {add, cSub, cMul, cDiv, cMod, cAnd, cOr, cXor, cShl, cShr, cUShr};
    if (op < 0 || op > 10) return false;
    out = table[op](a, b);
    return true;
}

}  // namespace

const ResolvedTree& Interp::resolved(const ExprRef& e) {
    auto it = resolved_.find(e.get());
    if (it != resolved_.end() && it->second.opsVersion == opsVersion_) return it->second.tree;
    if (resolved_.size() >= 64) resolved_.clear();  // trees run once must not pile up
    ResolvedTree t = resolveTree(*e, stdOps_, foldConstants);
    link(*t.root, true);
    auto& entry = resolved_[e.get()];
    entry = CacheEntry{e, opsVersion_, std::move(t)};
    return entry.tree;
}

void Interp::pushFrame(int32_t size) {
    size_t need = top_ + size_t(size);
    if (need > stack_.size()) stack_.resize(std::max(need, stack_.size() * 2 + 64));
    base_ = top_;
    top_ = need;
}


Cell& Interp::cellAt(int32_t i) {
    Value& v = slot(i);
    // Such a slot holds only its cell, or null before the declaration ran.
    if (!v.isNull()) return *static_cast<Cell*>(v.object());
    // The declaration did not run (a "var" in a branch not taken): the variable starts as null.
    rt::Ref<Cell> c(new Cell(Value()));
    v = Value(c);
    return *c;
}

Value& Interp::cellRef(const Expr& x) {
    if (x.access == VarAccess::Captured) return closure_->cells_[size_t(x.slot)]->v;
    return cellAt(x.slot).v;
}

Value Interp::execute(const ExprRef& e) {
    const ResolvedTree& t = resolved(e);
    ExprRef root = t.root;  // a nested run may drop the cache entry
    RunScope run(*this);
    findStackFloor();
    FrameRestore frame{*this, base_, top_, closure_, 0};
    struct NestingRestore {
        int32_t& at;
        int32_t was;
        ~NestingRestore() { at = was; }
    } runNesting{runNesting_, runNesting_};
    runNesting_ = nesting_;
    stop_ = Stop::None;
    line_ = e->line;
    pushFrame(t.frameSize);
    closure_ = nullptr;
    return exprReturn(*root);
}

void Interp::outOfText() {
    rt::throwError(Value(String("Script memory full: more than ") + String(std::to_string(maxTextUnits >> 19)) +
                         String(" MiB of text")));
}

void Interp::spentStep() {
    if (held_) {
        held_ = false;
        budget_ = heldBudget_ - 1;  // with this step
        if (Collector::due()) Collector::step();
        if (textFull_) {
            textFull_ = false;
            watchText();
            if (textFull_) outOfText();
        }
        if (budget_ >= 0) return;
    }
    outOfSteps();
}

void Interp::collectionDue() noexcept {
    if (running_) running_->holdBudget();
}

void Interp::spentChainStep() {
    if (budgeted()) {
        try {
            spentStep();
            return;
        } catch (...) {
            tailFn_ = nullptr;
            tailArgs_.clear();
            throw;
        }
    }
    tailFn_ = nullptr;
    tailArgs_.clear();
    rt::throwError("Stack overflow");
}

void Interp::watchText() noexcept {
    watchedUnits_ = maxTextUnits;
    if (maxTextUnits > 0 && rt::String::liveUnits() <= maxTextUnits) {
        rt::String::watchUnits(maxTextUnits, &Interp::textPassed);
        return;
    }
    rt::String::watchUnits(INT64_MAX, nullptr);
    if (maxTextUnits > 0) tripText();
}

void Interp::tripText() noexcept {
    if (runs_ == 0) {  // between runs: the next one looks at the text again as it starts
        textFull_ = true;
        return;
    }
    // A spent budget fails the next step anyway (and stays spent).
    if (textFull_ || budget_ < 0) return;
    textFull_ = true;
    holdBudget();
}

void Interp::textPassed() noexcept {
    if (textWatcher_) textWatcher_->tripText();
}

void Interp::outOfSteps() {
    budget_ = -1;  // stays spent until the run ends, so a handler that goes on fails again
    rt::throwError(Value(String("Script ran ") + String(std::to_string(maxSteps)) + String(" steps without waiting")));
}

Value Interp::exprReturn(const Expr& e) {
    Value v = expr(e);
    return stop_ == Stop::None ? v : takeReturn();
}

Value Interp::takeReturn() {
    switch (stop_) {
        case Stop::None: return Value();
        case Stop::Return: {
            stop_ = Stop::None;
            Value r = std::move(returnValue);
            returnValue = Value();
            return r;
        }
        case Stop::Break: stop_ = Stop::None; rt::throwError("Invalid break");
        case Stop::Continue: stop_ = Stop::None; rt::throwError("Invalid continue");
    }
    return Value();
}

Value Interp::resolve(const String& name) {
    auto it = variables.find(name);
    if (it != variables.end()) return it->second;
    raise(ErrorKind::EUnknownVariable, Value(name));
}

Value* Interp::globalAt(const Expr& e) {
    if (e.globalEpoch == variables.epoch) return e.global;
    auto it = variables.find(e.name);
    if (it == variables.end()) return nullptr;  // not kept: the name may be defined later
    e.global = &it->second;
    e.globalEpoch = variables.epoch;
    return e.global;
}

Value Interp::readVar(const Expr& e) {
    switch (e.access) {
        case VarAccess::Local: return slot(e.slot);
        case VarAccess::LocalCell: return cellAt(e.slot).v;
        case VarAccess::Captured: return closure_->cells_[size_t(e.slot)]->v;
        case VarAccess::Global:
            if (Value* v = globalAt(e)) return *v;
            raise(ErrorKind::EUnknownVariable, Value(e.name));
        default: return resolve(e.name);
    }
}

bool Interp::operands(const Expr& a, const Expr& b, Value& x, Value& y) {
    x = expr(a);
    if (stop_ != Stop::None) return false;
    y = expr(b);
    return stop_ == Stop::None;
}

Value Interp::exprSlow(const Expr& e) {
    checkStack();
    switch (e.kind) {
        case ExprKind::EIdent: return readVar(e);
        case ExprKind::EVar: {
            Value v;
            if (e.e1) {
                v = expr(*e.e1);
                if (stopped()) return Value();
            }
            declare(e, std::move(v));
            return Value();
        }
        case ExprKind::EParent:
        case ExprKind::ECheckType:
        case ExprKind::EMeta: return expr(*e.e1);
        case ExprKind::EBlock: return evalBlock(e);
        case ExprKind::EField: {
            Value o = expr(*e.e1);
            if (stopped()) return Value();
            return get(o, e.name);
        }
        case ExprKind::EBinop: return evalBinop(e);
        case ExprKind::EUnop: return evalUnop(e);
        case ExprKind::ECall: return evalCall(e, e.tail);
        case ExprKind::EIf:
        case ExprKind::ETernary: return evalIf(e);
        case ExprKind::EWhile: return evalWhile(e, false);
        case ExprKind::EDoWhile: return evalWhile(e, true);
        case ExprKind::EFor: return evalFor(e);
        case ExprKind::EBreak: stop_ = Stop::Break; return Value();
        case ExprKind::EContinue: stop_ = Stop::Continue; return Value();
        case ExprKind::EReturn: return evalReturn(e);
        case ExprKind::EFunction: return evalFunction(e);
        case ExprKind::EArray: return evalIndex(e);
        case ExprKind::EArrayDecl: return evalArrayDecl(e);
        case ExprKind::ENew: return evalNew(e);
        case ExprKind::EThrow: {
            Value v = expr(*e.e1);
            if (stopped()) return Value();
            throw rt::Error(std::move(v));
        }
        case ExprKind::ETry: return evalTry(e);
        case ExprKind::EObject: return evalObject(e);
        case ExprKind::ESwitch: return evalSwitch(e);
        default: return Value();
    }
}

// The standard operators, with the common kinds of operands worked out in place.
Value Interp::evalOp(const Expr& e) {
    int op = e.op;
    checkStack();
    if (op > 16) {
        const Expr& target = *e.e1.get();
        if (target.kind == ExprKind::EIdent && target.access != VarAccess::None && target.access != VarAccess::Global) {
            if (op == 19) {  // =
                Value v = expr(*e.e2.get());
                if (stop_ != Stop::None) return Value();
                storeVar(target, v);
                return v;
            }
            if (op >= 21) {  // +=, -=, ...
                Value cur = readVar(target);
                Value b = expr(*e.e2.get());
                if (stop_ != Stop::None) return Value();
                if (op == 21 && cur.isString() && target.access == VarAccess::Local &&
                    slot(target.slot).asString().data() == cur.asString().data()) {
                    // Taken out of its slot, a string with no other owner grows in place.
                    String text = b.toString();
                    cur = Value();
                    String str = slot(target.slot).asString();
                    slot(target.slot) = Value();
                    str.append(text);
                    slot(target.slot) = Value(str);
                    return Value(std::move(str));
                }
                Value r = arithmetic(op - 21, cur, b);
                storeVar(target, r);
                return r;
            }
        }
        return ops_[op](*this, *e.e1.get(), *e.e2.get());  // logic, range, other targets
    }
    // Constants and frame slots are read where they are; the left one only when reading the
    // right one can change nothing.
    const Expr& x = *e.e1.get();
    const Expr& y = *e.e2.get();
    bool ySimple = y.kind == ExprKind::EConst || (y.kind == ExprKind::EIdent && y.access == VarAccess::Local);
    Value ta, tb;
    const Value* a;
    if (ySimple && x.kind == ExprKind::EConst) {
        a = &x.value;
    } else if (ySimple && x.kind == ExprKind::EIdent && x.access == VarAccess::Local) {
        a = &slot(x.slot);
    } else {
        ta = expr(x);
        if (stop_ != Stop::None) return Value();
        a = &ta;
    }
    const Value* b;
    if (y.kind == ExprKind::EConst) {
        b = &y.value;
    } else if (y.kind == ExprKind::EIdent && y.access == VarAccess::Local) {
        b = &slot(y.slot);
    } else {
        tb = expr(y);
        if (stop_ != Stop::None) return Value();
        b = &tb;
    }
    return arithmetic(op, *a, *b);
}

inline Value Interp::arithmetic(int op, const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) {
        int32_t x = a.asInt(), y = b.asInt();
        switch (op) {
            case 0: return Value(int32_t(uint32_t(x) + uint32_t(y)));
            case 1: return Value(double(x) - double(y));
            case 2: return Value(double(x) * double(y));
            case 3: return Value(double(x) / double(y));
            case 4: return intMod(x, y);
            case 11: return Value(x == y);
            case 12: return Value(x != y);
            case 13: return Value(x >= y);
            case 14: return Value(x <= y);
            case 15: return Value(x > y);
            case 16: return Value(x < y);
            default: break;
        }
    } else if (a.isNumber() && b.isNumber()) {
        double x = a.asNumber(), y = b.asNumber();
        switch (op) {
            case 0: return Value(x + y);
            case 1: return Value(x - y);
            case 2: return Value(x * y);
            case 3: return Value(x / y);
            case 11: return Value(x == y);
            case 12: return Value(!(x == y));
            case 13: return Value(x >= y);
            case 14: return Value(!(x > y));  // NaN counts as less
            case 15: return Value(x > y);
            case 16: return Value(!(x >= y));
            default: break;
        }
    }
    switch (op) {
        case 0: return add(a, b);
        case 1: return cSub(a, b);
        case 2: return cMul(a, b);
        case 3: return cDiv(a, b);
        case 4: return cMod(a, b);
        case 5: return cAnd(a, b);
        case 6: return cOr(a, b);
        case 7: return cXor(a, b);
        case 8: return cShl(a, b);
        case 9: return cShr(a, b);
        case 10: return cUShr(a, b);
        default: break;
    }
    Order o = compare(a, b);
    switch (op) {
        case 11: return Value(o == Order::Equal);
        case 12: return Value(o != Order::Equal);
        case 13: return Value(o == Order::Equal || o == Order::Greater);
        case 14: return Value(o != Order::Greater);
        case 15: return Value(o == Order::Greater);
        default: return Value(o == Order::Less || o == Order::Unordered);
    }
}

// ---- node handlers ----

namespace {

// Where an operand of a marked operator is read from: a constant and a frame slot are read where
// they are, anything else is evaluated.
enum OperandShape : int { kConstOperand, kSlotOperand, kAnyOperand };

int operandShape(const Expr& x) {
    if (x.kind == ExprKind::EConst) return kConstOperand;
    if (x.kind == ExprKind::EIdent && x.access == VarAccess::Local) return kSlotOperand;
    return kAnyOperand;
}

}  // namespace

// A number, or a boolean from a comparison or a logic operator, worked out by a numeric node
// without making a Value: two words, returned in registers. Its kind is Null when an operand was
// no int, float or boolean (or a boolean where a number was needed); the
// caller then evaluates the node its generic way, which reads the same operands again (a numeric
// node has no effect, so nothing happens twice).
struct Num {
    uint64_t bits = 0;  // the int (zero-extended), the float's bits, or 0 and 1 for a boolean
    Type kind = Type::Null;

    static Num ofInt(int32_t i) { return Num{uint32_t(i), Type::Int}; }
    static Num ofFloat(double f) { return Num{std::bit_cast<uint64_t>(f), Type::Float}; }
    static Num ofBool(bool b) { return Num{b ? 1u : 0u, Type::Bool}; }
    // An int, a float or a boolean; nothing for other values.
    [[gnu::always_inline]] static Num of(const Value& v) {
        if (v.isInt()) return ofInt(v.asInt());
        if (v.isFloat()) return ofFloat(v.asNumber());
        if (v.isBool()) return ofBool(v.isTrue());
        return Num{};
    }
    bool none() const { return kind == Type::Null; }
    bool isInt() const { return kind == Type::Int; }
    bool isFloat() const { return kind == Type::Float; }
    bool number() const { return kind == Type::Int || kind == Type::Float; }
    bool isTrue() const { return kind == Type::Bool && (bits & 1); }
    int32_t i() const { return int32_t(uint32_t(bits)); }
    double f() const { return std::bit_cast<double>(bits); }
    double toDouble() const { return kind == Type::Int ? double(i()) : f(); }
    // (A number's bits are its value's, a boolean's too.)
    Value value() const { return Value::plain(kind, bits); }
};

struct Interp::Exec {
    using Fn = Value (*)(Interp&, const Expr&);
    using NumFn = Num (*)(Interp&, const Expr&);

    static Value constant(Interp&, const Expr& e) { return e.value; }
    static Value local(Interp& in, const Expr& e) { return in.slot(e.slot); }
    static Value variable(Interp& in, const Expr& e) { return in.readVar(e); }
    static Value cellVar(Interp& in, const Expr& e) { return in.varRef(e); }  // a cell or a captured one
    static Value generic(Interp& in, const Expr& e) { return in.exprSlow(e); }
    static Value op(Interp& in, const Expr& e) { return in.evalOp(e); }
    static Value call(Interp& in, const Expr& e) { return in.evalCall(e, e.tail); }

    // The stack area of a call's arguments, from `at`: dropped as the handler ends unless a
    // callee's frame took it over (armed false).
    struct ArgArea {
        Interp& in;
        size_t at;
        bool armed = true;
        [[gnu::always_inline]] ~ArgArea() {
            if (armed) in.dropTo(at);
        }
    };

    // Evaluates the arguments of a call from left to right onto the top of the value stack, from
    // `at`; false when a signal is pending.
    [[gnu::always_inline]] static bool pushArgs(Interp& in, const Expr& e, size_t at) {
        in.checkStack();
        size_t n = e.list.size();
        in.growStack(at + n);
        in.top_ = at + n;
        const ExprRef* args = e.list.data();
        for (size_t i = 0; i < n; i++) {
            const Expr& arg = *args[i].get();
            // A place and a numeric node run no script: the stack stays put.
            if (arg.place) {
                if (const Value* p = arg.place(in, arg)) [[likely]] {
                    putInNull(in.stack_[at + i], *p);
                    continue;
                }
            } else if (worksOut(arg)) {
                Num r = arg.num(in, arg);
                if (!r.none()) {
                    new (&in.stack_[at + i]) Value(r.value());  // over a null
                    continue;
                }
            }
            Value v = in.expr(arg);  // may grow the stack: stored by index afterwards
            if (in.stop_ != Stop::None) return false;
            in.stack_[at + i] = std::move(v);
        }
        return true;
    }

    // Copies v into a slot that holds null (past the top of the stack, say).
    [[gnu::always_inline]] static void putInNull(Value& slot, const Value& v) { new (&slot) Value(v); }

    // A call, not in tail position, of a global (Global) or of a variable in place: a script
    // function of this interpreter runs on the arguments where they were evaluated, without the
    // generic call's choices.
    template <bool Global>
    static Value callVar(Interp& in, const Expr& e) {
        size_t n = e.list.size();
        size_t at = in.top_;
        ArgArea area{in, at};
        if (!pushArgs(in, e, at)) return Value();
        const Expr& callee = *e.e1.get();
        const Value* g;
        if constexpr (Global) {
            g = in.globalAt(callee);
            if (!g) raise(ErrorKind::EUnknownVariable, Value(callee.name));
        } else {
            g = &in.varRef(callee);
        }
        area.armed = false;
        return callFound(in, *g, at, n, callee);
    }

    // A call, not in tail position, of what any other expression gives (a map's element, a call's
    // result): the arguments first, then the callee, as the generic call goes.
    static Value callValue(Interp& in, const Expr& e) {
        size_t n = e.list.size();
        size_t at = in.top_;
        ArgArea area{in, at};
        if (!pushArgs(in, e, at)) return Value();
        const Expr& callee = *e.e1.get();
        if (const Value* p = placeOf(in, callee)) {
            area.armed = false;
            return callFound(in, *p, at, n, callee);
        }
        Value f = in.expr(callee);
        if (in.stop_ != Stop::None) return Value();
        area.armed = false;
        return callFound(in, f, at, n, callee);
    }

    // Calls the function value f, found where the call names it, on the n arguments at the top
    // of the value stack from `at`, which the call takes over.
    [[gnu::always_inline]] static Value callFound(Interp& in, const Value& f, size_t at, size_t n, const Expr& callee) {
        ScriptFunction* sf = scriptFunctionOf(f, &in);
        if (!sf) [[unlikely]] {
            Value held = f;  // where it was found may change meanwhile
            return in.callOther(held, at, n, false, callee);
        }
        rt::Ref<ScriptFunction> hold(sf);  // the call may replace the variable or the field
        return in.runCall(*sf, at, n);
    }

    // o.f(args), the arguments first, then the object. When o is a plain anonymous object whose
    // field f holds a function, the call is what fcall makes of it: a script function of this
    // interpreter runs on the arguments where they were evaluated, another function is called
    // with them. Anything else goes through fcall.
    // In tail position (Tail) fcall may hand its last call back.
    template <bool Tail>
    static Value callMethod(Interp& in, const Expr& e) {
        size_t n = e.list.size();
        size_t at = in.top_;
        ArgArea area{in, at};
        if (!pushArgs(in, e, at)) return Value();
        Value held;
        const Value* o = objectOf(in, *e.e1->e1.get(), held);
        if (!o) return Value();
        area.armed = false;
        return methodOn<Tail>(in, e, *o, held, at, n);
    }

    // The object of a method call: where its variable holds it, or evaluated into `held`; null
    // when a signal is pending.
    [[gnu::always_inline]] static const Value* objectOf(Interp& in, const Expr& oe, Value& held) {
        if (const Value* p = placeOf(in, oe)) return p;
        held = in.expr(oe);
        return in.stop_ != Stop::None ? nullptr : &held;
    }

    // The rest of callMethod once the arguments are on the stack from `at` and the object is
    // evaluated: `o`, held in `held` when it is in no variable. Takes the arguments off the stack.
    template <bool Tail>
    [[gnu::always_inline]] static Value methodOn(Interp& in, const Expr& e, const Value& o, Value& held, size_t at, size_t n) {
        ArgArea area{in, at};
        const Expr& callee = *e.e1.get();
        if (e.op >= 0 && o.type() != Type::Anon) {  // an array's or a map's own member
            Value r;
            if (kindMethod(in, e.op, o, at, n, r)) return r;
        }
        Value* fv = hintedField(o, callee);
        if (!fv)
            if (rt::Anon* a = plainFields(o)) fv = fieldAt(*a, callee);
        if (fv && fv->type() == Type::Function) {
            area.armed = false;
            return callFound(in, *fv, at, n, callee);
        }
        if (o.isNull()) raise(ErrorKind::EInvalidAccess, Value(callee.name));
        // The binding's fcall gets the arguments off the stack, which the scripts it runs may move.
        if (&o != &held) held = o;
        ArgBuffer buf(n);
        for (size_t i = 0; i < n; i++) buf.data[i] = std::move(in.stack_[at + i]);
        in.dropTo(at);
        area.armed = false;
        in.callSite_ = &e;
        if constexpr (Tail) {
            TailOffer offer(in, &in);
            return in.fcall(held, callee.name, std::span<const Value>(buf.data, n));
        }
        return in.fcall(held, callee.name, std::span<const Value>(buf.data, n));
    }

    // o.get(k) and o.exists(k): a string map's entry looked up where the key and the map are,
    // without putting the key on the stack; anything else as callMethod goes on from there. The
    // key is read first, then the object, as for any call.
    template <bool Tail>
    static Value callLookup(Interp& in, const Expr& e) {
        const Expr& arg = *e.list[0].get();
        const Expr& oe = *e.e1->e1.get();
        bool keyInPlace = arg.kind == ExprKind::EConst || (arg.kind == ExprKind::EIdent && arg.access == VarAccess::Local);
        if (keyInPlace && inPlace(oe)) {  // nothing is evaluated: both read where they are
            const Value& k = arg.kind == ExprKind::EConst ? arg.value : in.slot(arg.slot);
            const Value& o = in.varRef(oe);
            if (o.type() == Type::StringMap && k.isString()) [[likely]] return lookup(e, o, k);
            return callMethod<Tail>(in, e);
        }
        if (const Value* v = placeOf(in, e)) return *v;  // a string map's get, map and key in places
        in.checkStack();
        Value k = in.expr(arg);
        if (in.stop_ != Stop::None) return Value();
        Value held;
        const Value* o = objectOf(in, oe, held);
        if (!o) return Value();
        if (o->type() == Type::StringMap && k.isString()) [[likely]] return lookup(e, *o, k);
        size_t at = in.top_;
        in.growStack(at + 1);
        in.stack_[at] = std::move(k);
        in.top_ = at + 1;
        return methodOn<Tail>(in, e, *o, held, at, 1);
    }

    [[gnu::always_inline]] static Value lookup(const Expr& e, const Value& map, const Value& key) {
        const Value* v = static_cast<rt::StringMap*>(map.object())->map.at(key.asString());
        if (e.op == kExists) return Value(v != nullptr);
        return v ? *v : Value();
    }

    static Value block(Interp& in, const Expr& e) { return in.evalBlock(e); }
    // A block of one statement (as the rest of a body after an if that returns). Its value is the
    // statement's as it comes: a caller reads no value while a signal is pending.
    static Value block1(Interp& in, const Expr& e) {
        in.checkStack();
        const Expr& x = *e.list[0].get();
        if (x.line) in.line_ = x.line;
        return in.expr(x);
    }
    static Value ifElse(Interp& in, const Expr& e) { return in.evalIf(e); }
    static Value ret(Interp& in, const Expr& e) { return in.evalReturn(e); }
    // A "return;" whose null is the function's result as it stands (see linkResult).
    static Value result(Interp&, const Expr&) { return Value(); }
    static Value whileLoop(Interp& in, const Expr& e) { return in.evalWhile(e, false); }
    static Value forLoop(Interp& in, const Expr& e) { return in.evalFor(e); }

    // for (v in a...b) with the standard range operator: the bounds are evaluated once, left
    // first, and converted as the operator converts them; the variable takes each int in turn
    // (a fresh cell each step when a closure captures it), with no iterator object.
    template <bool Cell>
    static Value forRange(Interp& in, const Expr& e) {
        const Expr& range = *e.e1.get();
        Value from, to;
        if (!in.operands(*range.e1, *range.e2, from, to)) return Value();
        int32_t cur = from.toInt();
        int32_t end = to.toInt();
        const Expr& body = *e.e2.get();
        while (cur < end) {
            in.step();
            if constexpr (Cell) in.declare(e, Value(cur));
            else in.slot(e.slot) = Value(cur);
            cur++;
            in.expr(body);
            if (in.stop_ != Stop::None && in.loopSignal()) break;
        }
        return Value();
    }

    [[gnu::noinline]] static Value slowArith(int op, const Value& a, const Value& b) { return arithmetic(op, a, b); }

    // Whether two values compare equal, told without the comparison where that is quick: null
    // with anything, two strings, two booleans, an object with itself (1 equal, 0 not); -1 for the
    // rest (numbers, distinct objects, which a class may compare).
    [[gnu::always_inline]] static int quickEquals(const Value& a, const Value& b) {
        if (a.isNull() || b.isNull()) return a.type() == b.type();
        if (a.isString() && b.isString()) return a.asString() == b.asString();
        if (a.isBool() && b.isBool()) return a.isTrue() == b.isTrue();
        if (a.isObject() && a.object() == b.object()) return 1;
        return -1;
    }

    // Standard operator Op (0 to 16) with ints and floats worked out in place.
    template <int Op>
    [[gnu::always_inline]] static Value arith(const Value& a, const Value& b) {
        if (a.isInt() && b.isInt()) {
            int32_t x = a.asInt(), y = b.asInt();
            if constexpr (Op == 0) return Value(int32_t(uint32_t(x) + uint32_t(y)));
            else if constexpr (Op == 1) return Value(double(x) - double(y));
            else if constexpr (Op == 2) return Value(double(x) * double(y));
            else if constexpr (Op == 3) return Value(double(x) / double(y));
            else if constexpr (Op == 4) return intMod(x, y);
            else if constexpr (Op == 5) return Value(int32_t(x & y));
            else if constexpr (Op == 6) return Value(int32_t(x | y));
            else if constexpr (Op == 7) return Value(int32_t(x ^ y));
            else if constexpr (Op == 8) return Value(int32_t(uint32_t(x) << (y & 31)));
            else if constexpr (Op == 9) return Value(int32_t(x >> (y & 31)));
            else if constexpr (Op == 10) return Value(int32_t(uint32_t(x) >> (y & 31)));
            else if constexpr (Op == 11) return Value(x == y);
            else if constexpr (Op == 12) return Value(x != y);
            else if constexpr (Op == 13) return Value(x >= y);
            else if constexpr (Op == 14) return Value(x <= y);
            else if constexpr (Op == 15) return Value(x > y);
            else return Value(x < y);
        }
        if constexpr (Op == 4) {
            if (a.isFloat() && b.isInt()) return Value(floatIntModOf(a.asNumber(), b.asInt()));
        }
        if constexpr (Op == 11 || Op == 12) {
            int same = quickEquals(a, b);
            if (same >= 0) return Value((same == 1) == (Op == 11));
        }
        if constexpr (Op <= 4 || Op >= 11) {
            if (a.isNumber() && b.isNumber()) {
                double x = a.asNumber(), y = b.asNumber();
                if constexpr (Op == 0) return Value(x + y);
                else if constexpr (Op == 1) return Value(x - y);
                else if constexpr (Op == 2) return Value(x * y);
                else if constexpr (Op == 3) return Value(x / y);
                else if constexpr (Op == 4) return floatMod(x, y);
                else if constexpr (Op == 11) return Value(x == y);
                else if constexpr (Op == 12) return Value(!(x == y));
                else if constexpr (Op == 13) return Value(x >= y);
                else if constexpr (Op == 14) return Value(!(x > y));  // NaN counts as less
                else if constexpr (Op == 15) return Value(x > y);
                else return Value(!(x >= y));
            }
        }
        return slowArith(Op, a, b);
    }

    template <int Shape>
    static const Value& operand(Interp& in, const Expr& x) {
        if constexpr (Shape == kConstOperand) return x.value;
        else return in.slot(x.slot);
    }

    // A marked operator by the shapes of its operands, left first. A slot on the left is read in
    // place only when the right operand cannot change it.
    template <int Op, int A, int B>
    [[gnu::always_inline]] static Value binop(Interp& in, const Expr& e) {
        const Expr& x = *e.e1.get();
        const Expr& y = *e.e2.get();
        if constexpr (A != kAnyOperand && B != kAnyOperand) {
            return arith<Op>(operand<A>(in, x), operand<B>(in, y));
        } else if constexpr (B != kAnyOperand) {
            in.checkStack();
            Value a = in.expr(x);
            if (in.stop_ != Stop::None) return Value();
            return arith<Op>(a, operand<B>(in, y));
        } else if constexpr (A == kConstOperand) {
            in.checkStack();
            Value b = in.expr(y);
            if (in.stop_ != Stop::None) return Value();
            return arith<Op>(x.value, b);
        } else if constexpr (A == kSlotOperand) {
            Value a = in.slot(x.slot);  // copied: the right operand may change the variable
            in.checkStack();
            Value b = in.expr(y);
            if (in.stop_ != Stop::None) return Value();
            return arith<Op>(a, b);
        } else {
            in.checkStack();
            Value a = in.expr(x);
            if (in.stop_ != Stop::None) return Value();
            Value b = in.expr(y);
            if (in.stop_ != Stop::None) return Value();
            return arith<Op>(a, b);
        }
    }

    template <int Op>
    static constexpr std::array<Fn, 9> binopRow() {
        return {binop<Op, 0, 0>, binop<Op, 0, 1>, binop<Op, 0, 2>, binop<Op, 1, 0>, binop<Op, 1, 1>,
                binop<Op, 1, 2>, binop<Op, 2, 0>, binop<Op, 2, 1>, binop<Op, 2, 2>};
    }

    static Fn binopFor(int op, int a, int b) {
        static constexpr std::array<std::array<Fn, 9>, 17> table = {
            binopRow<0>(), binopRow<1>(), binopRow<2>(), binopRow<3>(), binopRow<4>(), binopRow<5>(),
            binopRow<6>(), binopRow<7>(), binopRow<8>(), binopRow<9>(), binopRow<10>(), binopRow<11>(),
            binopRow<12>(), binopRow<13>(), binopRow<14>(), binopRow<15>(), binopRow<16>(),
        };
        return table[size_t(op)][size_t(a * 3 + b)];
    }

    // Stores an assignment's value into the local of e.e1; the value is the assignment's result
    // only when it is used.
    template <bool Used>
    static Value storeLocal(Interp& in, const Expr& e, Value v) {
        if (in.stop_ != Stop::None) return Value();
        if constexpr (Used) {
            in.slot(e.e1->slot) = v;
            return v;
        } else {
            in.slot(e.e1->slot) = std::move(v);
            return Value();
        }
    }

    // local = value; a value in a place is copied from there.
    template <bool Used>
    static Value setLocal(Interp& in, const Expr& e) {
        const Expr& x = *e.e2.get();
        if (x.place) {
            if (const Value* p = placeOfPlace(in, x)) [[likely]] {
                Value& to = in.slot(e.e1->slot);
                to.assignInline(*p);  // (what p is in may go with the old value: the copy is taken first)
                if constexpr (Used) return to;
                else return Value();
            }
        }
        return setLocalSlow<Used>(in, e);
    }
    template <bool Used>
    [[gnu::noinline]] static Value setLocalSlow(Interp& in, const Expr& e) {
        return storeLocal<Used>(in, e, in.expr(*e.e2.get()));
    }

    // local = local op value, for Op 0 to 4: the operator's handler called directly.
    template <int Op, int B, bool Used>
    static Value setLocalOp(Interp& in, const Expr& e) {
        return storeLocal<Used>(in, e, binop<Op, kSlotOperand, B>(in, *e.e2.get()));
    }

    template <int Op>
    static constexpr std::array<Fn, 6> setLocalOpRow() {
        return {setLocalOp<Op, 0, false>, setLocalOp<Op, 1, false>, setLocalOp<Op, 2, false>,
                setLocalOp<Op, 0, true>, setLocalOp<Op, 1, true>, setLocalOp<Op, 2, true>};
    }

    // The handler of "local = local op value" for the arithmetic operators, or null.
    static Fn setLocalOpFor(const Expr& e, bool used) {
        static constexpr std::array<std::array<Fn, 6>, 5> table = {
            setLocalOpRow<0>(), setLocalOpRow<1>(), setLocalOpRow<2>(), setLocalOpRow<3>(), setLocalOpRow<4>(),
        };
        const Expr& v = *e.e2;
        if (v.kind != ExprKind::EBinop || !v.stdOp || v.op < 0 || v.op > 4) return nullptr;
        const Expr& x = *v.e1;
        if (x.kind != ExprKind::EIdent || x.access != VarAccess::Local || x.slot != e.e1->slot) return nullptr;
        return table[size_t(v.op)][size_t((used ? 3 : 0) + operandShape(*v.e2))];
    }

    // local op= value, for Op 0 to 10; the variable is read before the value is evaluated.
    template <int Op, bool Used>
    static Value updateLocal(Interp& in, const Expr& e) {
        int32_t s = e.e1->slot;
        const Value& now = in.slot(s);
        if (Op == 0 && now.isString()) return in.evalOp(e);  // a string grows in place there
        Value cur = now;
        Value b = in.expr(*e.e2.get());
        if (in.stop_ != Stop::None) return Value();
        Value r = arith<Op>(cur, b);
        if constexpr (Used) {
            in.slot(s) = r;
            return r;
        } else {
            in.slot(s) = std::move(r);
            return Value();
        }
    }

    template <int Op>
    static constexpr std::array<Fn, 2> updateRow() {
        return {updateLocal<Op, false>, updateLocal<Op, true>};
    }

    static Fn updateFor(int op, bool used) {
        static constexpr std::array<std::array<Fn, 2>, 11> table = {
            updateRow<0>(), updateRow<1>(), updateRow<2>(), updateRow<3>(), updateRow<4>(), updateRow<5>(),
            updateRow<6>(), updateRow<7>(), updateRow<8>(), updateRow<9>(), updateRow<10>(),
        };
        return table[size_t(op)][used ? 1 : 0];
    }

    // ++ and -- of a variable in place holding a number; InSlot: a frame slot itself.
    template <int Delta, bool Prefix, bool InSlot>
    static Value stepVar(Interp& in, const Expr& e) {
        Value& v = InSlot ? in.slot(e.e1.get()->slot) : in.varRef(*e.e1.get());
        if (!v.isInt()) [[unlikely]] return steppedOther<Delta, Prefix>(in, e, v);
        return steppedInt<Delta, Prefix>(v);
    }

    // ++ or -- of a number in place: an int wraps, a float (`i * 2 + 1`) adds as the addition
    // rule does.
    template <int Delta, bool Prefix>
    [[gnu::always_inline]] static Value steppedInt(Value& v) {
        int32_t old = v.asInt();
        int32_t now = int32_t(uint32_t(old) + uint32_t(Delta));
        v = Value(now);
        return Value(Prefix ? now : old);
    }
    // A float, or anything else the generic way.
    template <int Delta, bool Prefix>
    [[gnu::noinline]] static Value steppedOther(Interp& in, const Expr& e, Value& v) {
        if (!v.isFloat()) return unopSlow(in, e);
        double old = v.asNumber();
        double now = old + double(Delta);
        v = Value(now);
        return Value(Prefix ? now : old);
    }

    // An anonymous object proper without get_/set_ fields, whose fields are read and written in
    // place; null for anything else.
    static rt::Anon* plainFields(const Value& o) {
        if (o.type() != Type::Anon) return nullptr;
        rt::Object* p = o.object();
        if (typeid(*p) != typeid(rt::Anon)) return nullptr;
        auto* a = static_cast<rt::Anon*>(p);
        return a->hasAccessorFields() ? nullptr : a;
    }

    // The field named by an EField node, found where this node found it last; null when missing
    // (or when a large object does not have it at that place).
    static Value* fieldAt(rt::Anon& a, const Expr& e) {
        auto& f = a.fields();
        size_t h = e.fieldHint;
        if (h < f.size() && f[h].first == e.name) return const_cast<Value*>(&f[h].second);
        if (f.size() > 16) return nullptr;  // the object's own index serves the generic path
        for (size_t i = 0; i < f.size(); i++)
            if (f[i].first == e.name) {
                e.fieldHint = uint32_t(i);
                return const_cast<Value*>(&f[i].second);
            }
        return nullptr;
    }

    // The field's value in place when o is a plain anonymous object holding the field where this
    // node found it last (the common case, tested without a call); null otherwise.
    [[gnu::always_inline]] static Value* hintedField(const Value& o, const Expr& e) {
        if (o.type() != Type::Anon) return nullptr;
        rt::Object* p = o.object();
        // (The type's record by its address: one that compared otherwise only takes the slower way.)
        if (&typeid(*p) != &typeid(rt::Anon)) return nullptr;
        auto* a = static_cast<rt::Anon*>(p);
        if (a->hasAccessorFields()) return nullptr;
        auto& f = a->fields();
        auto* at = f.data() + e.fieldHint;
        // (Compared with the end, not by the count, which takes a division. A null name's text is
        // no field's.)
        if (at < std::to_address(f.end()) && at->first.sameBuffer(e.name)) return const_cast<Value*>(&at->second);
        return nullptr;
    }

    // ---- place nodes (Expr::place) ----

    static const Value* placeConst(Interp&, const Expr& e) { return &e.value; }
    static const Value* placeLocal(Interp& in, const Expr& e) { return &in.slot(e.slot); }
    static const Value* placeVar(Interp& in, const Expr& e) { return &in.varRef(e); }  // a cell or a captured one
    static const Value* placeGlobal(Interp& in, const Expr& e) { return in.globalAt(e); }

    // Where x's value is when x is a place node that finds it; null otherwise.
    [[gnu::always_inline]] static const Value* placeOf(Interp& in, const Expr& x) {
        if (x.place == placeLocal) return &in.slot(x.slot);  // the commonest, without the call
        return x.place ? x.place(in, x) : nullptr;
    }
    // The same for a node known to be a place node.
    [[gnu::always_inline]] static const Value* placeOfPlace(Interp& in, const Expr& x) {
        if (x.place == placeLocal) return &in.slot(x.slot);
        return x.place(in, x);
    }

    // A field of a plain anonymous object in a frame slot.
    static const Value* placeFieldOfLocal(Interp& in, const Expr& e) {
        const Value& o = in.slot(e.e1->slot);
        if (Value* v = hintedField(o, e)) [[likely]] return v;
        return unhintedField(o, e);
    }

    // A field of a plain anonymous object that a place holds.
    static const Value* placeField(Interp& in, const Expr& e) {
        const Value* o = placeOfPlace(in, *e.e1.get());
        if (!o) return nullptr;
        if (Value* v = hintedField(*o, e)) [[likely]] return v;
        return unhintedField(*o, e);
    }

    // m.get(k) of a string map and a string key that places hold: the entry, or a null when the
    // map has no such key.
    static const Value* placeLookup(Interp& in, const Expr& e) {
        const Value* k = placeOfPlace(in, *e.list[0].get());
        if (!k || !k->isString()) return nullptr;
        const Value* m = placeOfPlace(in, *e.e1->e1.get());
        if (!m || m->type() != Type::StringMap) return nullptr;
        const Value* v = static_cast<rt::StringMap*>(m->object())->map.at(k->asString());
        return v ? v : &none();
    }

    // a[i] of an array that a place holds at a numeric index within it (the index is read
    // first, as the generic way reads it).
    template <int B>
    static const Value* placeIndex(Interp& in, const Expr& e) {
        int32_t i;
        if (!indexOperand<B>(in, *e.e2.get(), i)) return nullptr;
        const Value* a = placeOfPlace(in, *e.e1.get());
        if (!a || a->type() != Type::Array) return nullptr;
        auto& items = static_cast<rt::Array*>(a->object())->items;
        return size_t(uint32_t(i)) < items.size() ? &items[size_t(uint32_t(i))] : nullptr;
    }

    static const Value& none() {
        static const Value v;
        return v;
    }

    // The place handler of a node, or null when it is no place node. Place nodes nest as deep as
    // numeric ones may (kMaxNumDepth).
    static const Value* (*choosePlace(Expr& e))(Interp&, const Expr&) {
        int depth = 0;
        for (const Expr* x : {e.e1.get(), e.e2.get(), e.list.empty() ? nullptr : e.list[0].get()})
            if (x && x->place) depth = std::max(depth, int(x->placeDepth));
        if (depth + 1 > kMaxNumDepth) return nullptr;
        e.placeDepth = uint8_t(depth + 1);
        switch (e.kind) {
            case ExprKind::EConst: return placeConst;
            case ExprKind::EIdent:
                if (e.access == VarAccess::Local) return placeLocal;
                if (e.access == VarAccess::Global) return placeGlobal;
                return inPlace(e) ? placeVar : nullptr;
            case ExprKind::EField:
                // (The length of an array or a string is worked out, not found.)
                if (e.op == kLengthField || !e.e1->place) return nullptr;
                return e.e1->place == placeLocal ? placeFieldOfLocal : placeField;
            case ExprKind::ECall:
                if (e.op == kGet && e.list.size() == 1 && e.e1->kind == ExprKind::EField && e.e1->e1->place &&
                    e.list[0]->place)
                    return placeLookup;
                return nullptr;
            case ExprKind::EArray: {
                static constexpr const Value* (*table[4])(Interp&, const Expr&) = {placeIndex<0>, placeIndex<1>,
                                                                                  placeIndex<2>, placeIndex<3>};
                int b = numShape(*e.e2);
                return e.e1->place && b >= 0 ? table[b] : nullptr;
            }
            default: return nullptr;
        }
    }

    // object.field, the object in a variable in place (InPlace) or any expression.
    template <bool InPlace>
    static Value field(Interp& in, const Expr& e) {
        if constexpr (InPlace) {
            if (Value* v = hintedField(in.varRef(*e.e1.get()), e)) return *v;
        }
        return fieldSlow<InPlace>(in, e);
    }

    // An EField node naming "length" (kLengthField): the length of an array or a string, as
    // their member records give it; -1 for anything else.
    static constexpr int8_t kLengthField = 1;
    [[gnu::always_inline]] static int32_t kindLength(const Value& o, const Expr& e) {
        if (e.op != kLengthField) return -1;
        if (o.type() == Type::Array) return int32_t(static_cast<rt::Array*>(o.object())->items.size());
        if (o.isString()) return int32_t(o.asString().length());
        return -1;
    }

    template <bool InPlace>
    [[gnu::noinline]] static Value fieldSlow(Interp& in, const Expr& e) {
        const Expr& oe = *e.e1.get();
        if constexpr (InPlace) {
            const Value& o = in.varRef(oe);
            if (int32_t n = kindLength(o, e); n >= 0) return Value(n);
            if (rt::Anon* a = plainFields(o))
                if (Value* v = fieldAt(*a, e)) return *v;
            Value held = o;  // a getter may run scripts, which move the stack
            return in.get(held, e.name);
        } else {
            in.checkStack();
            Value o = in.expr(oe);
            if (in.stop_ != Stop::None) return Value();
            if (int32_t n = kindLength(o, e); n >= 0) return Value(n);
            if (rt::Anon* a = plainFields(o))
                if (Value* v = fieldAt(*a, e)) return *v;
            return in.get(o, e.name);
        }
    }

    // (Flattened: the assignment inline, which the compiler leaves out of line in the larger
    // handlers otherwise.)
    template <bool Used>
    [[gnu::always_inline, gnu::flatten]] static Value storeAt(Value& f, Value& v) {
        if constexpr (Used) {
            f = v;
            return v;
        } else {
            f = std::move(v);
            return Value();
        }
    }

    // object.field = value: the value first, then the object.
    template <bool InPlace, bool Used>
    static Value setField(Interp& in, const Expr& e) {
        const Expr& t = *e.e1.get();
        if constexpr (InPlace) {
            const Expr& x = *e.e2.get();
            if (x.place) {  // a value in a place is copied from there
                if (const Value* p = placeOfPlace(in, x)) [[likely]] {
                    if (Value* f = hintedField(in.varRef(*t.e1.get()), t)) [[likely]] {
                        f->assignInline(*p);  // (the copy is taken before the old value goes)
                        if constexpr (Used) return *f;
                        else return Value();
                    }
                    Value v = *p;
                    return setFieldSlow<InPlace, Used>(in, e, v);
                }
            }
        }
        in.checkStack();
        Value v = in.expr(*e.e2.get());
        if (in.stop_ != Stop::None) return Value();
        if constexpr (InPlace) {
            if (Value* f = hintedField(in.varRef(*t.e1.get()), t)) return storeAt<Used>(*f, v);
        }
        return setFieldSlow<InPlace, Used>(in, e, v);
    }

    template <bool InPlace, bool Used>
    [[gnu::noinline]] static Value setFieldSlow(Interp& in, const Expr& e, Value& v) {
        const Expr& t = *e.e1.get();
        const Expr& oe = *t.e1.get();
        Value held;
        if constexpr (InPlace) {
            const Value& o = in.varRef(oe);
            if (rt::Anon* a = plainFields(o))
                if (Value* f = fieldAt(*a, t)) return storeAt<Used>(*f, v);
            held = o;  // a setter may run scripts, which move the stack
        } else {
            held = in.expr(oe);
            if (in.stop_ != Stop::None) return Value();
            if (rt::Anon* a = plainFields(held))
                if (Value* f = fieldAt(*a, t)) return storeAt<Used>(*f, v);
        }
        return in.set(held, t.name, v);
    }

    // A variable of the running function or closure, whose value is read in place (varRef).
    static bool inPlace(const Expr& x) {
        return x.kind == ExprKind::EIdent &&
               (x.access == VarAccess::Local || x.access == VarAccess::LocalCell || x.access == VarAccess::Captured);
    }

    // A marked comparison of slots and constants as a condition, without making a value.
    template <int Op, int A, int B>
    [[gnu::always_inline]] static bool test(Interp& in, const Expr& c) {
        return holds<Op>(operand<A>(in, *c.e1.get()), operand<B>(in, *c.e2.get()));
    }

    // Comparison Op of two values, as a condition.
    template <int Op>
    [[gnu::always_inline]] static bool holds(const Value& a, const Value& b) {
        if (a.isInt() && b.isInt()) {
            int32_t x = a.asInt(), y = b.asInt();
            if constexpr (Op == 11) return x == y;
            else if constexpr (Op == 12) return x != y;
            else if constexpr (Op == 13) return x >= y;
            else if constexpr (Op == 14) return x <= y;
            else if constexpr (Op == 15) return x > y;
            else return x < y;
        }
        if (a.isNumber() && b.isNumber()) {
            double x = a.asNumber(), y = b.asNumber();
            if constexpr (Op == 11) return x == y;
            else if constexpr (Op == 12) return !(x == y);
            else if constexpr (Op == 13) return x >= y;
            else if constexpr (Op == 14) return !(x > y);  // NaN counts as less
            else if constexpr (Op == 15) return x > y;
            else return !(x >= y);
        }
        return arith<Op>(a, b).isTrue();
    }

    template <int Op, int A, int B>
    static Value ifTest(Interp& in, const Expr& e) {
        in.checkStack();
        if (test<Op, A, B>(in, *e.e1.get())) return in.expr(*e.e2.get());
        if (e.elseLine) in.line_ = e.elseLine;
        return e.e3 ? in.expr(*e.e3.get()) : Value();
    }

    template <int Op, int A, int B>
    static Value whileTest(Interp& in, const Expr& e) {
        while (test<Op, A, B>(in, *e.e1.get())) {
            in.step();
            in.expr(*e.e2.get());
            if (in.loopSignal()) break;
        }
        return Value();
    }

    // An if whose condition compares any expression on the left with a constant or a frame slot
    // (the result of a comparator, say): the left operand evaluated, the comparison made in place.
    template <int Op, int B>
    static Value ifTestValue(Interp& in, const Expr& e) {
        in.checkStack();
        const Expr& c = *e.e1.get();
        Value a = in.expr(*c.e1.get());
        if (in.stop_ != Stop::None) return Value();
        if (holds<Op>(a, operand<B>(in, *c.e2.get()))) return in.expr(*e.e2.get());
        if (e.elseLine) in.line_ = e.elseLine;
        return e.e3 ? in.expr(*e.e3.get()) : Value();
    }

    template <int Op>
    static constexpr std::array<Fn, 8> testRow() {
        return {ifTest<Op, 0, 0>, ifTest<Op, 0, 1>, ifTest<Op, 1, 0>, ifTest<Op, 1, 1>,
                whileTest<Op, 0, 0>, whileTest<Op, 0, 1>, whileTest<Op, 1, 0>, whileTest<Op, 1, 1>};
    }

    // The handler of an if (or a while loop) whose condition is such a comparison, or null.
    static Fn testFor(const Expr& c, bool loop) {
        static constexpr std::array<std::array<Fn, 8>, 6> table = {
            testRow<11>(), testRow<12>(), testRow<13>(), testRow<14>(), testRow<15>(), testRow<16>(),
        };
        if (c.kind != ExprKind::EBinop || !c.stdOp || c.op < 11 || c.op > 16) return nullptr;
        int a = operandShape(*c.e1), b = operandShape(*c.e2);
        if (b == kAnyOperand) return nullptr;
        if (a == kAnyOperand) {
            if (loop || c.num) return nullptr;  // a numeric condition has its own way
            static constexpr std::array<std::array<Fn, 2>, 6> values = {{
                {ifTestValue<11, 0>, ifTestValue<11, 1>}, {ifTestValue<12, 0>, ifTestValue<12, 1>},
                {ifTestValue<13, 0>, ifTestValue<13, 1>}, {ifTestValue<14, 0>, ifTestValue<14, 1>},
                {ifTestValue<15, 0>, ifTestValue<15, 1>}, {ifTestValue<16, 0>, ifTestValue<16, 1>},
            }};
            return values[size_t(c.op - 11)][size_t(b)];
        }
        return table[size_t(c.op - 11)][size_t((loop ? 4 : 0) + a * 2 + b)];
    }

    // ---- numeric nodes ----

    // Where a numeric node's operand comes from: a constant, a frame slot, a field of an object
    // in a variable in place, or a numeric node of its own.
    enum NumShape : int { kNumConst, kNumSlot, kNumField, kNumNode };
    static constexpr int kMaxNumDepth = 24;  // numeric trees stay shallow on the native stack

    // The shape of x as a numeric operand, or -1 when it is none.
    static int numShape(const Expr& x) {
        switch (x.kind) {
            case ExprKind::EConst: return x.value.isNumber() ? kNumConst : -1;
            case ExprKind::EIdent: return x.access == VarAccess::Local ? kNumSlot : x.num ? kNumNode : -1;
            case ExprKind::EField: return inPlace(*x.e1) ? kNumField : -1;
            default: return x.num ? kNumNode : -1;
        }
    }

    // A field of the object in a variable, read in place when the object is a plain anonymous
    // object that has it.
    [[gnu::always_inline]] static Num numFieldInPlace(Interp& in, const Expr& x) {
        const Value& o = in.varRef(*x.e1.get());
        if (Value* v = hintedField(o, x)) [[likely]] return Num::of(*v);
        return numFieldSlow(o, x);
    }

    [[gnu::noinline]] static Num numFieldSlow(const Value& o, const Expr& x) {
        if (int32_t n = kindLength(o, x); n >= 0) return Num::ofInt(n);
        if (rt::Anon* a = plainFields(o))
            if (Value* v = fieldAt(*a, x)) return Num::of(*v);
        return Num{};
    }

    template <int Shape>
    [[gnu::always_inline]] static Num numOperand(Interp& in, const Expr& x) {
        if constexpr (Shape == kNumConst) return Num::of(x.value);
        else if constexpr (Shape == kNumSlot) return Num::of(in.slot(x.slot));
        else if constexpr (Shape == kNumField) return numFieldInPlace(in, x);
        else return x.num(in, x);
    }

    // Standard operator Op (0 to 16) on two ints.
    template <int Op>
    [[gnu::always_inline]] static Num numInts(int32_t x, int32_t y) {
        if constexpr (Op == 0) return Num::ofInt(int32_t(uint32_t(x) + uint32_t(y)));
        else if constexpr (Op == 1) return Num::ofFloat(double(x) - double(y));
        else if constexpr (Op == 2) return Num::ofFloat(double(x) * double(y));
        else if constexpr (Op == 3) return Num::ofFloat(double(x) / double(y));
        else if constexpr (Op == 4) return Num::ofFloat(intModOf(x, y));
        else if constexpr (Op == 5) return Num::ofInt(x & y);
        else if constexpr (Op == 6) return Num::ofInt(x | y);
        else if constexpr (Op == 7) return Num::ofInt(x ^ y);
        else if constexpr (Op == 8) return Num::ofInt(int32_t(uint32_t(x) << (y & 31)));
        else if constexpr (Op == 9) return Num::ofInt(x >> (y & 31));
        else if constexpr (Op == 10) return Num::ofInt(int32_t(uint32_t(x) >> (y & 31)));
        else if constexpr (Op == 11) return Num::ofBool(x == y);
        else if constexpr (Op == 12) return Num::ofBool(x != y);
        else if constexpr (Op == 13) return Num::ofBool(x >= y);
        else if constexpr (Op == 14) return Num::ofBool(x <= y);
        else if constexpr (Op == 15) return Num::ofBool(x > y);
        else return Num::ofBool(x < y);
    }

    // Standard operator Op (0 to 16) on two numbers, by the rules of arith.
    template <int Op>
    [[gnu::always_inline]] static Num numArith(Num a, Num b) {
        if (a.isInt() && b.isInt()) return numInts<Op>(a.i(), b.i());
        if (!a.number() || !b.number()) return Num{};
        if constexpr (Op == 4) {
            if (a.isFloat() && b.isInt()) return Num::ofFloat(floatIntModOf(a.f(), b.i()));
        }
        if constexpr (Op >= 5 && Op <= 10) {
            // Bit operators convert floats to ints by truncation.
            int32_t x = a.isInt() ? a.i() : rt::truncToInt(a.f());
            int32_t y = b.isInt() ? b.i() : rt::truncToInt(b.f());
            return numInts<Op>(x, y);
        } else {
            double x = a.toDouble(), y = b.toDouble();
            if constexpr (Op == 0) return Num::ofFloat(x + y);
            else if constexpr (Op == 1) return Num::ofFloat(x - y);
            else if constexpr (Op == 2) return Num::ofFloat(x * y);
            else if constexpr (Op == 3) return Num::ofFloat(x / y);
            else if constexpr (Op == 4) return Num::ofFloat(floatModOf(x, y));
            else if constexpr (Op == 11) return Num::ofBool(x == y);
            else if constexpr (Op == 12) return Num::ofBool(!(x == y));
            else if constexpr (Op == 13) return Num::ofBool(x >= y);
            else if constexpr (Op == 14) return Num::ofBool(!(x > y));  // NaN counts as less
            else if constexpr (Op == 15) return Num::ofBool(x > y);
            else return Num::ofBool(!(x >= y));
        }
    }

    // == and != compare the operands where they are (constants, frame slots, fields in place and
    // other places), which may hold strings, null or objects as well as numbers; a length and a
    // numeric node of their own are worked out as numbers.
    template <int Op, int A, int B>
    static Num numBinop(Interp& in, const Expr& e) {
        const Expr& x = *e.e1.get();
        const Expr& y = *e.e2.get();
        if constexpr (Op == 11 || Op == 12) {
            if (const Value* a = operandPlace<A>(in, x))
                if (const Value* b = operandPlace<B>(in, y)) return placesCompared<Op>(*a, *b);
        }
        Num a = numOperand<A>(in, x);
        if (a.none()) return a;
        return numArith<Op>(a, numOperand<B>(in, y));
    }

    template <int Shape>
    [[gnu::always_inline]] static const Value* operandPlace(Interp& in, const Expr& x) {
        if constexpr (Shape == kNumConst) return &x.value;
        else if constexpr (Shape == kNumSlot) return &in.slot(x.slot);
        else if constexpr (Shape == kNumField) {
            if (Value* v = hintedField(in.varRef(*x.e1.get()), x)) [[likely]] return v;
            return x.place ? x.place(in, x) : nullptr;  // (a length has none)
        } else {
            return x.place ? x.place(in, x) : nullptr;  // (an operator has none)
        }
    }

    template <int Shape>
    static Num numNeg(Interp& in, const Expr& e) {
        Num v = numOperand<Shape>(in, *e.e1.get());
        return v.number() ? Num::ofFloat(-v.toDouble()) : Num{};
    }

    // "||" (Or) and "&&" on numbers and booleans: the right operand only when the left one does
    // not decide, the truth of the one that decides.
    template <bool Or, int A, int B>
    static Num numLogic(Interp& in, const Expr& e) {
        Num a = numOperand<A>(in, *e.e1.get());
        if (a.none()) return a;
        if (a.isTrue() == Or) return Num::ofBool(Or);
        Num b = numOperand<B>(in, *e.e2.get());
        if (b.none()) return b;
        return Num::ofBool(b.isTrue());
    }

    template <int Shape>
    static Num numNot(Interp& in, const Expr& e) {
        Num v = numOperand<Shape>(in, *e.e1.get());
        return v.none() ? v : Num::ofBool(!v.isTrue());
    }

    template <bool Or>
    static constexpr std::array<NumFn, 16> numLogicRow() {
        return {numLogic<Or, 0, 0>, numLogic<Or, 0, 1>, numLogic<Or, 0, 2>, numLogic<Or, 0, 3>,
                numLogic<Or, 1, 0>, numLogic<Or, 1, 1>, numLogic<Or, 1, 2>, numLogic<Or, 1, 3>,
                numLogic<Or, 2, 0>, numLogic<Or, 2, 1>, numLogic<Or, 2, 2>, numLogic<Or, 2, 3>,
                numLogic<Or, 3, 0>, numLogic<Or, 3, 1>, numLogic<Or, 3, 2>, numLogic<Or, 3, 3>};
    }

    template <int Op>
    static constexpr std::array<NumFn, 16> numBinopRow() {
        return {numBinop<Op, 0, 0>, numBinop<Op, 0, 1>, numBinop<Op, 0, 2>, numBinop<Op, 0, 3>,
                numBinop<Op, 1, 0>, numBinop<Op, 1, 1>, numBinop<Op, 1, 2>, numBinop<Op, 1, 3>,
                numBinop<Op, 2, 0>, numBinop<Op, 2, 1>, numBinop<Op, 2, 2>, numBinop<Op, 2, 3>,
                numBinop<Op, 3, 0>, numBinop<Op, 3, 1>, numBinop<Op, 3, 2>, numBinop<Op, 3, 3>};
    }

    static int numDepthOf(const Expr& x) { return x.num ? x.numDepth : 0; }

    // A cell variable or a captured one as a numeric operand (a frame slot is read as such).
    static Num numVar(Interp& in, const Expr& x) { return Num::of(in.cellRef(x)); }

    // Any other place node as a numeric operand (a global, a field of a field, a map's entry).
    static Num numPlace(Interp& in, const Expr& x) {
        const Value* v = x.place(in, x);
        return v ? Num::of(*v) : Num{};
    }

    // A comparison Op (11 to 16) of two place nodes that are not both numeric operands (a
    // variable and a constant string, a field and a global): equality told in place where it is
    // quick (quickEquals), numbers compared; nothing for the rest.
    // (ConstRight: the right operand is a constant, read as such.)
    template <int Op, bool ConstRight>
    static Num numPlaceCompare(Interp& in, const Expr& e) {
        const Value* a = placeOfPlace(in, *e.e1.get());
        if (!a) return Num{};
        const Value* b = ConstRight ? &e.e2->value : placeOfPlace(in, *e.e2.get());
        if (!b) return Num{};
        return placesCompared<Op>(*a, *b);
    }

    template <int Op>
    [[gnu::always_inline]] static Num placesCompared(const Value& a, const Value& b) {
        if (a.isInt() && b.isInt()) return numInts<Op>(a.asInt(), b.asInt());
        if constexpr (Op == 11 || Op == 12) {
            int same = quickEquals(a, b);
            if (same >= 0) return Num::ofBool((same == 1) == (Op == 11));
        }
        if (a.isNumber() && b.isNumber()) return numArith<Op>(Num::of(a), Num::of(b));
        return Num{};
    }

    // An element of an array in place at a numeric index, as a numeric operand.
    template <int B>
    static Num numIndex(Interp& in, const Expr& e) {
        int32_t i;
        if (!indexOperand<B>(in, *e.e2.get(), i)) return Num{};
        const Value& a = in.varRef(*e.e1.get());
        if (a.type() != Type::Array) return Num{};
        auto& items = static_cast<rt::Array*>(a.object())->items;
        if (size_t(uint32_t(i)) >= items.size()) return Num{};
        return Num::of(items[size_t(uint32_t(i))]);
    }

    // A numeric node that works a number out (an operator), where a value is taken: a variable
    // or an element read as a numeric operand is read as a value there, as it need not be a
    // number.
    static bool worksOut(const Expr& x) { return x.num && (x.kind == ExprKind::EBinop || x.kind == ExprKind::EUnop); }

    // The numeric handler of a node whose operands are all numeric, or null.
    static NumFn chooseNum(Expr& e) {
        static constexpr std::array<std::array<NumFn, 16>, 17> binops = {
            numBinopRow<0>(), numBinopRow<1>(), numBinopRow<2>(), numBinopRow<3>(), numBinopRow<4>(),
            numBinopRow<5>(), numBinopRow<6>(), numBinopRow<7>(), numBinopRow<8>(), numBinopRow<9>(),
            numBinopRow<10>(), numBinopRow<11>(), numBinopRow<12>(), numBinopRow<13>(), numBinopRow<14>(),
            numBinopRow<15>(), numBinopRow<16>(),
        };
        static constexpr std::array<std::array<NumFn, 16>, 2> logic = {numLogicRow<true>(), numLogicRow<false>()};
        static constexpr NumFn negs[4] = {numNeg<0>, numNeg<1>, numNeg<2>, numNeg<3>};
        static constexpr NumFn nots[4] = {numNot<0>, numNot<1>, numNot<2>, numNot<3>};
        int depth = 0;
        NumFn f = nullptr;
        if (e.kind == ExprKind::EIdent && (e.access == VarAccess::LocalCell || e.access == VarAccess::Captured)) return numVar;
        if (e.place && e.kind != ExprKind::EConst && !(e.kind == ExprKind::EIdent && e.access == VarAccess::Local) &&
            !(e.kind == ExprKind::EField && inPlace(*e.e1)) && !(e.kind == ExprKind::EArray && inPlace(*e.e1))) {
            e.numDepth = 1;  // (what its place reads has a place of its own, worked out there)
            return numPlace;
        }
        if (e.kind == ExprKind::EArray && inPlace(*e.e1)) {
            static constexpr NumFn indexes[4] = {numIndex<0>, numIndex<1>, numIndex<2>, numIndex<3>};
            int b = numShape(*e.e2);
            if (b < 0 || 1 + numDepthOf(*e.e2) > kMaxNumDepth) return nullptr;
            e.numDepth = uint8_t(1 + numDepthOf(*e.e2));
            return indexes[b];
        }
        if (e.kind == ExprKind::EBinop && e.stdOp && e.op >= 0 && (e.op <= 16 || e.op == 17 || e.op == 18)) {
            int a = numShape(*e.e1), b = numShape(*e.e2);
            if ((a < 0 || b < 0) && e.op >= 11 && e.op <= 16 && e.e1->place && e.e2->place) {
                static constexpr NumFn compares[2][6] = {
                    {numPlaceCompare<11, false>, numPlaceCompare<12, false>, numPlaceCompare<13, false>,
                     numPlaceCompare<14, false>, numPlaceCompare<15, false>, numPlaceCompare<16, false>},
                    {numPlaceCompare<11, true>, numPlaceCompare<12, true>, numPlaceCompare<13, true>,
                     numPlaceCompare<14, true>, numPlaceCompare<15, true>, numPlaceCompare<16, true>}};
                e.numDepth = 1;
                return compares[e.e2->kind == ExprKind::EConst][e.op - 11];
            }
            if (a < 0 || b < 0) return nullptr;
            depth = 1 + std::max(numDepthOf(*e.e1), numDepthOf(*e.e2));
            f = e.op <= 16 ? binops[size_t(e.op)][size_t(a * 4 + b)] : logic[size_t(e.op - 17)][size_t(a * 4 + b)];
        } else if (e.kind == ExprKind::EUnop && e.stdOp && (e.op == kNeg || e.op == kNot)) {
            int a = numShape(*e.e1);
            if (a < 0) return nullptr;
            depth = 1 + numDepthOf(*e.e1);
            f = e.op == kNeg ? negs[a] : nots[a];
        }
        if (!f || depth > kMaxNumDepth) return nullptr;
        e.numDepth = uint8_t(depth);
        return f;
    }

    // A numeric node as a value: its number, or its generic handler when it finds no number.
    static Value numeric(Interp& in, const Expr& e) {
        Num r = e.num(in, e);
        if (!r.none()) [[likely]] return r.value();
        return e.slow(in, e);
    }

    // local = numeric node
    template <bool Used>
    static Value setLocalNum(Interp& in, const Expr& e) {
        const Expr& v = *e.e2.get();
        Num r = v.num(in, v);
        if (r.none()) return e.slow(in, e);
        Value& to = in.slot(e.e1.get()->slot);
        to = r.value();
        if constexpr (Used) return to;
        else return Value();
    }

    // local = slot op numeric operand, for Op 0 to 4: the operator worked out here.
    template <int Op, int B, bool Used>
    static Value setLocalOpNum(Interp& in, const Expr& e) {
        const Expr& v = *e.e2.get();
        Num r = numArith<Op>(Num::of(in.slot(v.e1.get()->slot)), numOperand<B>(in, *v.e2.get()));
        if (r.none()) return e.slow(in, e);
        Value& to = in.slot(e.e1.get()->slot);
        to = r.value();
        if constexpr (Used) return to;
        else return Value();
    }

    template <int Op>
    static constexpr std::array<Fn, 8> setLocalOpNumRow() {
        return {setLocalOpNum<Op, 0, false>, setLocalOpNum<Op, 1, false>, setLocalOpNum<Op, 2, false>,
                setLocalOpNum<Op, 3, false>, setLocalOpNum<Op, 0, true>,  setLocalOpNum<Op, 1, true>,
                setLocalOpNum<Op, 2, true>,  setLocalOpNum<Op, 3, true>};
    }

    // local op= numeric operand, for Op 0 to 10.
    template <int Op, int B, bool Used>
    static Value updateLocalNum(Interp& in, const Expr& e) {
        Value& to = in.slot(e.e1.get()->slot);
        Num r = numArith<Op>(Num::of(to), numOperand<B>(in, *e.e2.get()));
        if (r.none()) return e.slow(in, e);  // a string grows in place there
        to = r.value();
        if constexpr (Used) return to;
        else return Value();
    }

    template <int Op>
    static constexpr std::array<Fn, 8> updateLocalNumRow() {
        return {updateLocalNum<Op, 0, false>, updateLocalNum<Op, 1, false>, updateLocalNum<Op, 2, false>,
                updateLocalNum<Op, 3, false>, updateLocalNum<Op, 0, true>, updateLocalNum<Op, 1, true>,
                updateLocalNum<Op, 2, true>, updateLocalNum<Op, 3, true>};
    }

    // The field an EField node names on the object in its variable (varRef), in place; null when
    // the object is no plain anonymous object holding it.
    // InSlot: the object is known to be in a frame slot itself.
    template <bool InSlot = false>
    [[gnu::always_inline]] static Value* fieldInPlace(Interp& in, const Expr& t) {
        const Value& o = InSlot ? in.slot(t.e1.get()->slot) : in.varRef(*t.e1.get());
        if (Value* f = hintedField(o, t)) [[likely]] return f;
        return unhintedField(o, t);
    }

    [[gnu::noinline]] static Value* unhintedField(const Value& o, const Expr& t) {
        if (rt::Anon* a = plainFields(o)) return fieldAt(*a, t);
        return nullptr;
    }

    // object.field = numeric operand, the object in a variable in place.
    template <int B, bool Used>
    static Value setFieldNum(Interp& in, const Expr& e) {
        Num r = numOperand<B>(in, *e.e2.get());
        if (!r.none()) [[likely]] {
            if (Value* f = fieldInPlace(in, *e.e1.get())) {
                *f = r.value();
                if constexpr (Used) return *f;
                else return Value();
            }
        }
        return e.slow(in, e);
    }

    // object.field op= numeric operand, for Op 0 to 10, the object in a variable in place; or, Same,
    // object.field = object.field op numeric operand.
    template <int Op, int B, bool Used, bool Same, bool InSlot>
    static Value updateFieldNum(Interp& in, const Expr& e) {
        const Expr* operand = e.e2.get();
        if constexpr (Same) operand = operand->e2.get();
        Num b = numOperand<B>(in, *operand);
        if (Value* f = fieldInPlace<InSlot>(in, *e.e1.get())) {
            Num r = numArith<Op>(Num::of(*f), b);
            if (!r.none()) [[likely]] {
                *f = r.value();
                if constexpr (Used) return *f;
                else return Value();
            }
        }
        return e.slow(in, e);
    }

    template <int Op, bool Same, bool InSlot>
    static constexpr std::array<Fn, 8> updateFieldNumRow() {
        return {updateFieldNum<Op, 0, false, Same, InSlot>, updateFieldNum<Op, 1, false, Same, InSlot>,
                updateFieldNum<Op, 2, false, Same, InSlot>, updateFieldNum<Op, 3, false, Same, InSlot>,
                updateFieldNum<Op, 0, true, Same, InSlot>,  updateFieldNum<Op, 1, true, Same, InSlot>,
                updateFieldNum<Op, 2, true, Same, InSlot>,  updateFieldNum<Op, 3, true, Same, InSlot>};
    }

    // By operator, then operand shape and use; InSlot when the object is in a frame slot itself.
    template <bool Same, bool InSlot>
    static const std::array<std::array<Fn, 8>, 11>& updateFields() {
        static constexpr std::array<std::array<Fn, 8>, 11> table = {
            updateFieldNumRow<0, Same, InSlot>(), updateFieldNumRow<1, Same, InSlot>(),
            updateFieldNumRow<2, Same, InSlot>(), updateFieldNumRow<3, Same, InSlot>(),
            updateFieldNumRow<4, Same, InSlot>(), updateFieldNumRow<5, Same, InSlot>(),
            updateFieldNumRow<6, Same, InSlot>(), updateFieldNumRow<7, Same, InSlot>(),
            updateFieldNumRow<8, Same, InSlot>(), updateFieldNumRow<9, Same, InSlot>(),
            updateFieldNumRow<10, Same, InSlot>(),
        };
        return table;
    }

    // An assignment `o.f = o.f op value` of a field of an object in a variable in place, op 0 to 10 and a
    // numeric value: read, combined and written back like `o.f op= value`, which it equals when
    // the object is a plain one (the value reads nothing it could change).
    static bool sameFieldUpdate(const Expr& e) {
        const Expr& t = *e.e1;
        const Expr& v = *e.e2;
        if (v.kind != ExprKind::EBinop || !v.stdOp || v.op < 0 || v.op > 10 || !v.num) return false;
        const Expr& r = *v.e1;
        return r.kind == ExprKind::EField && inPlace(*r.e1) && r.e1->slot == t.e1->slot &&
               r.e1->access == t.e1->access && r.name == t.name &&
               numShape(*v.e2) >= 0;
    }

    // The truth of a numeric condition; a condition that finds no number is evaluated generically
    // (false with `stop` set when that raised a signal).
    [[gnu::always_inline]] static bool numTruth(Interp& in, const Expr& c, bool& stop) {
        Num r = c.num(in, c);
        if (!r.none()) [[likely]] return r.isTrue();
        Value v = in.expr(c);
        stop = in.stop_ != Stop::None;
        return v.isTrue();
    }

    static Value ifNum(Interp& in, const Expr& e) {
        in.checkStack();
        bool stop = false;
        bool t = numTruth(in, *e.e1.get(), stop);
        if (stop) return Value();
        if (t) return in.expr(*e.e2.get());
        if (e.elseLine) in.line_ = e.elseLine;
        return e.e3 ? in.expr(*e.e3.get()) : Value();
    }

    static Value whileNum(Interp& in, const Expr& e) {
        for (;;) {
            bool stop = false;
            bool t = numTruth(in, *e.e1.get(), stop);
            if (stop || !t) break;
            in.step();
            in.expr(*e.e2.get());
            if (in.loopSignal()) break;
        }
        return Value();
    }

    // The handler of a node that has a numeric way, with its other handler in e.slow; null when
    // the numeric way gains nothing.
    static Fn chooseNumeric(Expr& e, bool used, Fn other) {
        auto withSlow = [&](Fn f) {
            e.slow = other;
            return f;
        };
        switch (e.kind) {
            case ExprKind::EBinop: {
                if (e.num) {
                    // Operands read in place already make no value of their own; the logic
                    // operators' generic way evaluates them as values.
                    if (numShape(*e.e1) >= kNumField || numShape(*e.e2) >= kNumField || e.op == 17 || e.op == 18)
                        return withSlow(numeric);
                    return nullptr;
                }
                if (!e.stdOp) return nullptr;
                const Expr& t = *e.e1;
                int b = numShape(*e.e2);
                if (b < 0) return nullptr;
                // (A plain assignment of a variable or an element takes any value.)
                bool value = b == kNumNode && !worksOut(*e.e2);
                bool toSlot = t.kind == ExprKind::EIdent && t.access == VarAccess::Local;
                bool toField = t.kind == ExprKind::EField && inPlace(*t.e1);
                bool objectInSlot = toField && t.e1->access == VarAccess::Local;
                if (e.op == 19 && toSlot && b == kNumNode) {
                    const Expr& v = *e.e2;
                    if (v.kind == ExprKind::EBinop && v.op <= 4 && numShape(*v.e1) == kNumSlot) {
                        static constexpr std::array<std::array<Fn, 8>, 5> table = {
                            setLocalOpNumRow<0>(), setLocalOpNumRow<1>(), setLocalOpNumRow<2>(), setLocalOpNumRow<3>(),
                            setLocalOpNumRow<4>(),
                        };
                        return withSlow(table[size_t(v.op)][size_t((used ? 4 : 0) + numShape(*v.e2))]);
                    }
                    if (value) return nullptr;
                    return withSlow(used ? setLocalNum<true> : setLocalNum<false>);
                }
                if (e.op == 19 && toField && sameFieldUpdate(e)) {
                    // object.field = object.field op value: the field found once.
                    const Expr& v = *e.e2;
                    size_t i = size_t((used ? 4 : 0) + numShape(*v.e2));
                    return withSlow(objectInSlot ? updateFields<true, true>()[size_t(v.op)][i]
                                                : updateFields<true, false>()[size_t(v.op)][i]);
                }
                if (e.op == 19 && toField) {
                    if (value) return nullptr;
                    static constexpr std::array<Fn, 8> table = {
                        setFieldNum<0, false>, setFieldNum<1, false>, setFieldNum<2, false>, setFieldNum<3, false>,
                        setFieldNum<0, true>, setFieldNum<1, true>, setFieldNum<2, true>, setFieldNum<3, true>};
                    return withSlow(table[size_t((used ? 4 : 0) + b)]);
                }
                if (e.op >= 21 && (toSlot || toField)) {
                    static constexpr std::array<std::array<Fn, 8>, 11> locals = {
                        updateLocalNumRow<0>(), updateLocalNumRow<1>(), updateLocalNumRow<2>(), updateLocalNumRow<3>(),
                        updateLocalNumRow<4>(), updateLocalNumRow<5>(), updateLocalNumRow<6>(), updateLocalNumRow<7>(),
                        updateLocalNumRow<8>(), updateLocalNumRow<9>(), updateLocalNumRow<10>(),
                    };
                    size_t i = size_t((used ? 4 : 0) + b);
                    if (toSlot) return withSlow(locals[size_t(e.op - 21)][i]);
                    return withSlow(objectInSlot ? updateFields<false, true>()[size_t(e.op - 21)][i]
                                                : updateFields<false, false>()[size_t(e.op - 21)][i]);
                }
                return nullptr;
            }
            case ExprKind::EUnop: return e.num ? withSlow(numeric) : nullptr;
            case ExprKind::EIf:
            case ExprKind::ETernary:
                if (other == ifElse && worksOut(*e.e1)) return withSlow(ifNum);
                return nullptr;
            case ExprKind::EWhile:
                if (other == whileLoop && worksOut(*e.e1)) return withSlow(whileNum);
                return nullptr;
            default: return nullptr;
        }
    }

    // ++ and -- of a field holding a number, of an object in place.
    template <int Delta, bool Prefix>
    static Value stepField(Interp& in, const Expr& e) {
        Value* f = fieldInPlace(in, *e.e1.get());
        if (!f) [[unlikely]] return unopSlow(in, e);
        if (!f->isInt()) [[unlikely]] return steppedOther<Delta, Prefix>(in, e, *f);
        return steppedInt<Delta, Prefix>(*f);
    }

    // var local = value
    static Value declareLocal(Interp& in, const Expr& e) {
        const Expr* init = e.e1.get();
        if (!init) {
            in.slot(e.slot) = Value();
            return Value();
        }
        if (init->place) {
            if (const Value* p = placeOfPlace(in, *init)) [[likely]] {
                in.slot(e.slot).assignInline(*p);
                return Value();
            }
        } else if (worksOut(*init)) {
            Num r = init->num(in, *init);
            if (!r.none()) {
                in.slot(e.slot) = r.value();
                return Value();
            }
        }
        Value v = in.expr(*init);
        if (in.stop_ != Stop::None) return Value();
        in.slot(e.slot) = std::move(v);
        return Value();
    }

    // "||" (Or) and "&&" of the standard table, called directly: the right operand only when the
    // left one does not decide, the truth of the one that decides.
    template <bool Or>
    static Value logic(Interp& in, const Expr& e) {
        in.checkStack();
        bool a = truthOf(in, *e.e1.get());
        if (in.stop_ != Stop::None) return Value();
        if (a == Or) return Value(Or);
        bool b = truthOf(in, *e.e2.get());
        if (in.stop_ != Stop::None) return Value();
        return Value(b);
    }

    static Value notOp(Interp& in, const Expr& e) {
        in.checkStack();
        bool t = truthOf(in, *e.e1.get());
        if (in.stop_ != Stop::None) return Value();
        return Value(!t);
    }

    // Whether a condition holds (only the boolean true does): a numeric node worked out as such,
    // the logic operators and "!" of such conditions without the values between, anything else
    // evaluated. The caller looks for a pending signal, with which the answer means nothing.
    static bool truthOf(Interp& in, const Expr& c) {
        if (c.num) {
            Num r = c.num(in, c);
            if (!r.none()) [[likely]] return r.isTrue();
        }
        if (c.eval == logic<false> || c.eval == logic<true>) {
            in.checkStack();
            bool Or = c.eval == logic<true>;
            bool a = truthOf(in, *c.e1.get());
            if (in.stop_ != Stop::None || a == Or) return a;
            return truthOf(in, *c.e2.get());
        }
        if (c.eval == notOp) {
            in.checkStack();
            return !truthOf(in, *c.e1.get());
        }
        return in.expr(c).isTrue();
    }

    // The element index a numeric operand gives (read in place for a constant or a frame slot),
    // converted as an array converts it: a float (`y * w + x`) truncated; false when it gives no
    // number.
    template <int Shape>
    [[gnu::always_inline]] static bool indexOperand(Interp& in, const Expr& x, int32_t& out) {
        Num n;
        if constexpr (Shape == kNumConst || Shape == kNumSlot) {
            const Value& v = Shape == kNumConst ? x.value : in.slot(x.slot);
            if (v.isInt()) [[likely]] {
                out = v.asInt();
                return true;
            }
            if (!v.isFloat()) return false;
            n = Num::ofFloat(v.asNumber());
        } else {
            n = numOperand<Shape>(in, x);
            if (n.isInt()) [[likely]] {
                out = n.i();
                return true;
            }
            if (!n.isFloat()) return false;
        }
        out = rt::truncToInt(n.f());
        return true;
    }

    // a[i] with the array in place and a numeric index, which reads nothing it could change; a
    // map's element under a key read in place (a constant or a frame slot).
    template <int B>
    static Value index(Interp& in, const Expr& e) {
        int32_t i;
        if (indexOperand<B>(in, *e.e2.get(), i)) [[likely]] {
            const Value& a = in.varRef(*e.e1.get());
            if (a.type() == Type::Array) [[likely]] {
                auto& items = static_cast<rt::Array*>(a.object())->items;
                if (size_t(uint32_t(i)) < items.size()) [[likely]] return items[size_t(uint32_t(i))];
            }
        } else if constexpr (B == kNumConst || B == kNumSlot) {
            const Value& a = in.varRef(*e.e1.get());
            const Value& k = B == kNumConst ? e.e2->value : in.slot(e.e2->slot);
            if (a.type() == Type::StringMap && k.isString()) {
                const Value* v = static_cast<rt::StringMap*>(a.object())->map.at(k.asString());
                return v ? *v : Value();
            }
            if (rt::isMap(a)) return rt::mapGet(a, k);
        }
        return indexSlow(in, e);
    }

    // The generic ways out of the handlers' quick paths, out of line so that those stay short.
    [[gnu::noinline]] static Value indexSlow(Interp& in, const Expr& e) { return in.evalIndex(e); }
    [[gnu::noinline]] static Value unopSlow(Interp& in, const Expr& e) { return in.evalUnop(e); }

    // a[i] = value, the array in place and a numeric index: the value first, then the array and
    // the index, as assign goes.
    template <int B, bool Used>
    static Value setIndex(Interp& in, const Expr& e) {
        in.checkStack();
        Value v = in.expr(*e.e2.get());
        if (in.stop_ != Stop::None) return Value();
        const Expr& t = *e.e1.get();
        Num i = numOperand<B>(in, *t.e2.get());
        Value& a = in.varRef(*t.e1.get());
        if (i.number() && a.type() == Type::Array) [[likely]] {
            auto& items = static_cast<rt::Array*>(a.object())->items;
            size_t k = size_t(uint32_t(i.isInt() ? i.i() : rt::truncToInt(i.f())));
            if (k < items.size()) [[likely]] return storeAt<Used>(items[k], v);
        }
        Value held = a;
        Value index = i.none() ? in.expr(*t.e2.get()) : i.value();
        in.indexSet(held, index, v);
        if constexpr (Used) return v;
        else return Value();
    }

    template <bool Used>
    static constexpr std::array<Fn, 4> setIndexRow() {
        return {setIndex<0, Used>, setIndex<1, Used>, setIndex<2, Used>, setIndex<3, Used>};
    }

    // An object literal whose names are distinct and none an accessor's (kPlainLiteral): its
    // fields added in order with no search.
    static constexpr int8_t kPlainLiteral = 1;
    static Value objectLiteral(Interp& in, const Expr& e) {
        in.checkStack();
        rt::Ref<rt::Anon> a(new rt::Anon());
        a->reserve(e.fields.size());
        for (auto& f : e.fields) {
            const Expr& x = *f.e.get();
            if (worksOut(x)) {
                Num r = x.num(in, x);
                if (!r.none()) {
                    a->add(f.name, r.value());
                    continue;
                }
            }
            Value v = in.expr(x);
            if (in.stop_ != Stop::None) return Value();
            a->add(f.name, std::move(v));
        }
        return Value(a);
    }

    static int8_t literalKind(const Expr& e) {
        for (size_t i = 0; i < e.fields.size(); i++) {
            if (rt::Anon::isAccessorName(e.fields[i].name)) return -1;
            for (size_t j = 0; j < i; j++)
                if (e.fields[j].name == e.fields[i].name) return -1;
        }
        return kPlainLiteral;
    }

    // The members of the runtime's kinds that a method call runs in place (kindMethod), by name.
    enum KindMethod : int8_t { kPush, kPop, kGet, kSet, kExists, kRemove };
    static int8_t kindMethodOf(const rt::String& name) {
        static const char* const names[] = {"push", "pop", "get", "set", "exists", "remove"};
        for (int i = 0; i < 6; i++)
            if (eqAscii(name, names[i])) return int8_t(i);
        return -1;
    }

    // o.name(args) of an array's push or pop or a map's get, set, exists or remove with their count of
    // arguments, done as the kinds' member records do it (every binding's fcall finds those) on
    // the arguments where they were evaluated; false for anything else. Runs no script.
    [[gnu::always_inline]] static bool kindMethod(Interp& in, int method, const Value& o, size_t at, size_t n, Value& out) {
        Value* args = in.stack_.data() + at;
        if (o.type() == Type::StringMap && n == 1 && args[0].isString() && (method == kGet || method == kExists)) {
            // The commonest: looked up in place, the value copied once.
            const Value* v = static_cast<rt::StringMap*>(o.object())->map.at(args[0].asString());
            if (method == kGet) out = v ? *v : Value();
            else out = Value(v != nullptr);
            return true;
        }
        if (method == kPush) {
            if (o.type() != Type::Array || n != 1) return false;
            out = Value(int32_t(static_cast<rt::Array*>(o.object())->push(std::move(args[0]))));
            return true;
        }
        if (method == kPop) {
            if (o.type() != Type::Array || n != 0) return false;
            out = static_cast<rt::Array*>(o.object())->pop();
            return true;
        }
        if (!rt::isMap(o)) return false;
        switch (method) {
            case kGet:
                if (n != 1) return false;
                out = rt::mapGet(o, args[0]);
                return true;
            case kSet:
                if (n != 2) return false;
                rt::mapSet(o, args[0], args[1]);
                return true;
            case kExists:
                if (n != 1) return false;
                out = Value(rt::mapHas(o, args[0]));
                return true;
            case kRemove:
                if (n != 1) return false;
                out = Value(rt::mapRemove(o, args[0]));
                return true;
            default: return false;
        }
    }

    static Fn choose(const Expr& e, bool used) {
        switch (e.kind) {
            case ExprKind::EConst: return constant;
            case ExprKind::EIdent:
                if (e.access == VarAccess::Local) return local;
                return inPlace(e) ? cellVar : variable;
            case ExprKind::EVar: return e.access == VarAccess::Local ? declareLocal : generic;
            case ExprKind::EBlock: return e.list.size() == 1 ? block1 : block;
            case ExprKind::EIf:
            case ExprKind::ETernary:
                if (Fn f = testFor(*e.e1, false)) return f;
                return ifElse;
            case ExprKind::EReturn: return ret;
            case ExprKind::ECall: {
                const Expr& c = *e.e1;
                if (c.kind == ExprKind::EField) {
                    if ((e.op == kGet || e.op == kExists) && e.list.size() == 1) return e.tail ? callLookup<true> : callLookup<false>;
                    return e.tail ? callMethod<true> : callMethod<false>;
                }
                if (e.tail) return call;
                if (c.kind == ExprKind::EIdent && c.access == VarAccess::Global) return callVar<true>;
                if (inPlace(c)) return callVar<false>;
                if (c.kind == ExprKind::EIdent) return call;  // not resolved: read by name
                return callValue;
            }
            case ExprKind::EWhile:
                if (Fn f = testFor(*e.e1, true)) return f;
                return whileLoop;
            case ExprKind::EFor: {
                const Expr& it = *e.e1;
                if (it.kind != ExprKind::EBinop || !it.stdOp || it.op != kRangeOp) return forLoop;
                if (e.access == VarAccess::Local) return forRange<false>;
                if (e.access == VarAccess::LocalCell) return forRange<true>;
                return forLoop;
            }
            case ExprKind::EField: return inPlace(*e.e1) ? field<true> : field<false>;
            case ExprKind::EObject: return e.op == kPlainLiteral ? objectLiteral : generic;
            case ExprKind::EArray: {
                static constexpr Fn table[4] = {index<0>, index<1>, index<2>, index<3>};
                int b = numShape(*e.e2);
                return inPlace(*e.e1) && b >= 0 ? table[b] : generic;
            }
            case ExprKind::EBinop: {
                if (!e.stdOp) return generic;
                const Expr& t = *e.e1;
                bool toSlot = t.kind == ExprKind::EIdent && t.access == VarAccess::Local;
                if (e.op <= 16) return binopFor(e.op, operandShape(t), operandShape(*e.e2));
                if (e.op == 17) return logic<true>;
                if (e.op == 18) return logic<false>;
                if (e.op == 19 && toSlot) {
                    if (Fn f = setLocalOpFor(e, used)) return f;
                    return used ? setLocal<true> : setLocal<false>;
                }
                if (e.op == 19 && t.kind == ExprKind::EField) {
                    if (inPlace(*t.e1)) return used ? setField<true, true> : setField<true, false>;
                    return used ? setField<false, true> : setField<false, false>;
                }
                if (e.op == 19 && t.kind == ExprKind::EArray && inPlace(*t.e1) && numShape(*t.e2) >= 0) {
                    static constexpr std::array<std::array<Fn, 4>, 2> table = {setIndexRow<false>(), setIndexRow<true>()};
                    return table[used ? 1 : 0][size_t(numShape(*t.e2))];
                }
                if (e.op >= 21 && toSlot) return updateFor(e.op - 21, used);
                return op;
            }
            case ExprKind::EUnop: {
                if (!e.stdOp) return generic;
                const Expr& t = *e.e1;
                if (e.op <= kDecr && inPlace(t)) {
                    static constexpr Fn steps[2][2][2] = {
                        {{stepVar<-1, false, false>, stepVar<-1, false, true>},
                         {stepVar<-1, true, false>, stepVar<-1, true, true>}},
                        {{stepVar<1, false, false>, stepVar<1, false, true>},
                         {stepVar<1, true, false>, stepVar<1, true, true>}},
                    };
                    return steps[e.op == kIncr][e.prefix][t.access == VarAccess::Local];
                }
                if (e.op <= kDecr && t.kind == ExprKind::EField && inPlace(*t.e1)) {
                    if (e.op == kIncr) return e.prefix ? stepField<1, true> : stepField<1, false>;
                    return e.prefix ? stepField<-1, true> : stepField<-1, false>;
                }
                if (e.op == kNot) return notOp;
                return generic;
            }
            default: return generic;
        }
    }
};

const Expr* Interp::oneStatement(const Expr* body) {
    return body && body->eval == Exec::block1 ? body->list[0].get() : nullptr;
}

// The returns whose value is the body's value anyway (the body's last statement, or a branch of
// an if or ?: standing there) give it as such, with no signal to end the blocks: the return is
// replaced by its value in the resolved copy. An if with no else whose branch ends in a return,
// followed by more statements, takes them as its else branch, which makes its return such a one.
void Interp::linkResult(ExprRef& ref) {
    Expr& e = *ref;
    switch (e.kind) {
        case ExprKind::EBlock: {
            auto& l = e.list;
            for (size_t i = 0; i + 1 < l.size(); i++) {
                Expr& s = *l[i];
                if (s.kind != ExprKind::EIf || s.e3 || !s.e2) continue;
                const Expr& then = *s.e2;
                bool returns = then.kind == ExprKind::EReturn ||
                               (then.kind == ExprKind::EBlock && !then.list.empty() && then.list.back() &&
                                then.list.back()->kind == ExprKind::EReturn);
                if (!returns) continue;
                ExprRef rest;
                if (i + 2 == l.size()) {
                    // One statement after the if: the if sets its line, as a block of it would.
                    rest = l[i + 1];
                    s.elseLine = rest->line;
                } else {
                    rest = Expr::make(ExprKind::EBlock);
                    rest->line = l[i + 1]->line;
                    rest->list.assign(l.begin() + ptrdiff_t(i) + 1, l.end());
                    rest->eval = Exec::block;
                }
                l.resize(i + 1);
                if (l.size() == 1) e.eval = Exec::block1;
                s.e3 = std::move(rest);
                break;
            }
            if (!l.empty() && l.back()) linkResult(l.back());
            break;
        }
        case ExprKind::EIf:
        case ExprKind::ETernary:
            if (e.e2) linkResult(e.e2);
            if (e.e3) linkResult(e.e3);
            break;
        case ExprKind::EReturn:
            if (e.e1) {
                ExprRef v = e.e1;
                v->line = e.line;  // read where it stands as a statement
                ref = std::move(v);
            } else {
                e.eval = Exec::result;
            }
            break;
        default: break;
    }
}

void Interp::link(Expr& e, bool used) {
    auto sub = [](const ExprRef& x, bool u) {
        if (x) link(*x, u);
    };
    switch (e.kind) {
        case ExprKind::EBlock:
            for (size_t i = 0; i < e.list.size(); i++) sub(e.list[i], used && i + 1 == e.list.size());
            break;
        case ExprKind::EWhile:
        case ExprKind::EDoWhile:
        case ExprKind::EFor:
            sub(e.e1, true);
            sub(e.e2, false);
            break;
        case ExprKind::EIf:
        case ExprKind::ETernary:
            sub(e.e1, true);
            sub(e.e2, used);
            sub(e.e3, used);
            break;
        case ExprKind::EMeta: sub(e.e1, used); break;  // its arguments are never evaluated
        case ExprKind::EFunction: {
            sub(e.e1, true);
            if (e.e1) linkResult(e.e1);
            FunctionInfo& info = *e.fn;
            info.argsInPlace = true;
            for (size_t i = 0; i < info.args.size(); i++)
                if (info.args[i].cell || info.args[i].slot != int32_t(i)) info.argsInPlace = false;
            break;
        }
        case ExprKind::EObject:
            for (auto& f : e.fields) sub(f.e, true);
            break;
        case ExprKind::ESwitch:
            sub(e.e1, true);
            for (auto& c : e.cases) {
                for (auto& v : c.values) sub(v, true);
                sub(c.expr, used);
            }
            sub(e.e2, used);
            break;
        default:
            sub(e.e1, true);
            sub(e.e2, true);
            sub(e.e3, true);
            for (auto& x : e.list) sub(x, true);
            break;
    }
    if (e.kind == ExprKind::ECall && e.e1->kind == ExprKind::EField) e.op = Exec::kindMethodOf(e.e1->name);
    if (e.kind == ExprKind::EObject) e.op = Exec::literalKind(e);
    if (e.kind == ExprKind::EField && eqAscii(e.name, "length")) e.op = Exec::kLengthField;
    e.place = Exec::choosePlace(e);
    e.num = Exec::chooseNum(e);
    e.eval = Exec::choose(e, used);
    if (Exec::Fn f = Exec::chooseNumeric(e, used, e.eval)) e.eval = f;
}

[[gnu::always_inline]] inline Value Interp::evalIf(const Expr& e) {
    checkStack();
    bool c = Exec::truthOf(*this, *e.e1.get());
    if (stopped()) return Value();
    if (c) return expr(*e.e2.get());
    if (e.elseLine) line_ = e.elseLine;
    return e.e3 ? expr(*e.e3.get()) : Value();
}

[[gnu::always_inline]] inline Value Interp::evalReturn(const Expr& e) {
    Value v;
    if (e.e1) {
        v = expr(*e.e1.get());  // a call marked as in tail position only asks for its run
        if (stopped()) return Value();
    }
    returnValue = std::move(v);
    stop_ = Stop::Return;
    return Value();
}

[[gnu::always_inline]] inline Value Interp::evalBlock(const Expr& e) {
    checkStack();
    size_t n = e.list.size();
    if (n == 0) return Value();
    const ExprRef* list = e.list.data();
    for (size_t i = 0; i + 1 < n; i++) {
        const Expr& x = *list[i].get();
        if (x.line) line_ = x.line;
        expr(x);  // only the last statement gives the block's value
        if (stopped()) return Value();
    }
    const Expr& x = *list[n - 1].get();
    if (x.line) line_ = x.line;
    return expr(x);  // a caller reads no value while a signal is pending
}

Value Interp::evalBinop(const Expr& e) {
    Binop f = e.op >= 0 ? ops_[e.op] : findBinop(e.name);
    if (!f) raise(ErrorKind::EInvalidOp, Value(e.name));
    return f(*this, *e.e1, *e.e2);
}

Value Interp::evalUnop(const Expr& e) {
    int code = e.stdOp ? e.op : -1;
    if (code < 0) {  // a tree that was not resolved
        const String& op = e.name;
        code = eqAscii(op, "++") ? kIncr : eqAscii(op, "--") ? kDecr : eqAscii(op, "!") ? kNot
               : eqAscii(op, "-") ? kNeg : eqAscii(op, "~") ? kBitNot : -1;
        if (code < 0) raise(ErrorKind::EInvalidOp, Value(op));
    }
    if (code == kIncr) return increment(*e.e1, e.prefix, 1);
    if (code == kDecr) return increment(*e.e1, e.prefix, -1);
    Value v = expr(*e.e1);
    if (stopped()) return Value();
    if (code == kNot) return Value(!v.isTrue());
    if (code == kNeg) return Value(-v.toFloat());
    return Value(int32_t(~v.toInt()));
}

Value Interp::evalCall(const Expr& e, bool tail) {
    checkStack();
    // Arguments first, then the callee: obj.f(x) evaluates x before obj.
    size_t n = e.list.size();
    const Expr& callee = *e.e1.get();
    if (callee.kind == ExprKind::EField) {
        ArgBuffer buf(n);
        Value* args = buf.data;
        for (size_t i = 0; i < n; i++) {
            args[i] = expr(*e.list[i]);
            if (stopped()) return Value();
        }
        std::span<const Value> list(args, n);
        Value o = expr(*callee.e1);
        if (stopped()) return Value();
        if (o.isNull()) raise(ErrorKind::EInvalidAccess, Value(callee.name));
        TailOffer offer(*this, tail ? this : nullptr);
        callSite_ = &e;
        return fcall(o, callee.name, list);
    }
    // The arguments go on top of the value stack, where a script callee's frame will begin.
    size_t at = top_;
    Exec::ArgArea area{*this, at};
    if (!Exec::pushArgs(*this, e, at)) return Value();
    rt::Ref<ScriptFunction> sf;
    Value f;
    if (callee.kind == ExprKind::EIdent && callee.access == VarAccess::Global) {
        // A global function is called without copying its value.
        const Value* g = globalAt(callee);
        if (!g) raise(ErrorKind::EUnknownVariable, Value(callee.name));
        sf = rt::Ref<ScriptFunction>(scriptFunctionOf(*g, this));
        if (!sf) f = *g;
    } else {
        f = expr(callee);
        if (stopped()) return Value();
        sf = rt::Ref<ScriptFunction>(scriptFunctionOf(f, this));
    }
    if (sf) {
        if (tail) {
            // Run by the caller's frame loop (callAt), on the native frame it already has.
            tailArgs_.clear();
            for (size_t i = 0; i < n; i++) tailArgs_.push_back(std::move(stack_[at + i]));
            tailFn_ = std::move(sf);
            tailCall_ = true;
            return Value();
        }
        area.armed = false;  // callAt clears the frame it begins with the arguments
        return callAt(*sf, at, n);
    }
    area.armed = false;
    return callOther(f, at, n, tail, callee);
}

Value Interp::callOther(const Value& f, size_t at, size_t n, bool tail, const Expr& callee) {
    if (f.type() != Type::Function) [[unlikely]]
        rt::throwError(Value(String("Invalid function ") + f.toString()),
                       writtenAs(callee) + String(" is ") + rt::excerpt(f.toString()) + String(", not a function"));
    // Another function may run scripts, which move the stack: it gets the arguments elsewhere.
    ArgBuffer buf(n);
    Value* args = buf.data;
    for (size_t i = 0; i < n; i++) args[i] = std::move(stack_[at + i]);
    dropTo(at);
    // In tail position a native function may hand its last call back (takeTail, tailCall).
    TailOffer offer(*this, tail && f.type() == Type::Function ? f.object() : nullptr);
    return call(Value(), f, std::span<const Value>(args, n));
}

Value Interp::tailCall(const Value& k, std::span<const Value> args) {
    ScriptFunction* sf = scriptFunctionOf(k, this);
    if (!sf || tailCall_) return call(Value(), k, args);
    tailArgs_.assign(args.begin(), args.end());
    tailFn_ = rt::Ref<ScriptFunction>(sf);
    tailCall_ = true;
    return Value();
}

const std::vector<rt::Ref<Cell>>& Interp::cellsOf(const ScriptFunction& f) { return f.cells_; }

void Interp::bindArgs(ScriptFunction& f, std::span<const Value> args) {
    const Expr& fn = *f.fn_;
    const FunctionInfo& info = *fn.fn;
    size_t declared = info.args.size();
    size_t n = args.size();
    auto put = [&](size_t i, Value v) {
        const ArgSlot& a = info.args[i];
        if (a.cell) slot(a.slot) = Value(rt::Ref<Cell>(new Cell(std::move(v))));
        else slot(a.slot) = std::move(v);
    };
    if (n == declared) {
        for (size_t i = 0; i < n; i++) put(i, args[i]);
        return;
    }
    if (int(n) < info.required) tooFewArguments(fn, args);
    // Optional arguments take values only while values beyond the required count remain.
    size_t extra = n - size_t(info.required);
    size_t next = 0;
    for (size_t i = 0; i < declared; i++) {
        Value v;
        if (!fn.args[i].opt) {
            if (next < n) v = args[next++];
        } else if (extra > 0) {
            extra--;
            if (next < n) v = args[next++];
        }
        put(i, std::move(v));
    }
}

void Interp::tooFewArguments(const Expr& fn, std::span<const Value> args) {
    String msg = String("Invalid number of parameters. Got ") + countText(args.size()) + String(", required ") +
                 countText(size_t(fn.fn->required));
    if (!fn.name.isNull()) msg = msg + String(" for function '") + fn.name + String("'");
    raise(ErrorKind::ECustom, Value(msg));
}

Value Interp::callScript(ScriptFunction& f, std::span<const Value> args) {
    checkStack();  // callAt leaves it to its callers
    size_t at = top_, n = args.size();
    if (at + n > stack_.size()) {
        std::vector<Value> copy(args.begin(), args.end());  // the arguments may lie in the stack
        growStack(at + n);
        for (size_t i = 0; i < n; i++) stack_[at + i] = std::move(copy[i]);
    } else {
        for (size_t i = 0; i < n; i++) stack_[at + i] = args[i];
    }
    top_ = at + n;
    return callAt(f, at, n);
}

[[gnu::always_inline]] inline void Interp::enterFrame(ScriptFunction& f, size_t at, size_t n) {
    const FunctionInfo& info = *f.info_;
    size_t size = size_t(info.frameSize);
    if (info.argsInPlace && n == info.args.size()) [[likely]] {
        // The arguments are the first slots; the slots above them are null.
        growStack(at + size);
        base_ = at;
        top_ = at + size;
        return;
    }
    ArgBuffer buf(n);
    Value* args = buf.data;
    for (size_t i = 0; i < n; i++) args[i] = std::move(stack_[at + i]);
    dropTo(at);
    pushFrame(info.frameSize);
    bindArgs(f, std::span<const Value>(args, n));
}

Value Interp::callAt(ScriptFunction& f, size_t at, size_t n) { return runCall(f, at, n); }

[[gnu::always_inline]] inline Value Interp::runCall(ScriptFunction& f, size_t at, size_t n) {
    // Frames and the running closure are put back however the call ends, so that a failure
    // caught by the game leaves the interpreter as it was before the call. The line is put back
    // only on a normal return, so that a failure still tells where it happened.
    FrameRestore frame{*this, base_, at, closure_, 1};
    int32_t callerLine = line_;
    if (++nesting_ > maxDepth) [[unlikely]] rt::throwError("Stack overflow");
    step();
    enterFrame(f, at, n);
    closure_ = &f;
    if (f.bodyLine_) line_ = f.bodyLine_;
    Value r = expr(*f.body_);
    if (stop_ != Stop::None || tailCall_) [[unlikely]] r = endCall(r, at, frame.base);
    line_ = callerLine;
    return r;
}

// The end of a call whose body left a signal (a return's value, a break or continue outside a
// loop) or a call in tail position to run on its frame: the call's value.
Value Interp::endCall(Value& r, size_t at, size_t callerBase) {
    Value v = stop_ == Stop::None ? std::move(r) : takeReturn();
    if (tailCall_) return runChain(at, callerBase);
    return v;
}

// Calls in tail position replace the frame and loop here: a chain of them uses one native frame.
// They still count toward maxDepth, so runaway recursion fails the same way.
Value Interp::runChain(size_t at, size_t callerBase) {
    rt::Ref<ScriptFunction> held;  // the tail-called function running now
    int32_t chained = 0;
    for (;;) {
        tailCall_ = false;
        if (budgeted() ? --budget_ < 0 : nesting_ + ++chained > maxDepth) spentChainStep();
        rt::Ref<ScriptFunction> next = std::move(tailFn_);
        popFrames(callerBase, at);
        held = std::move(next);
        ScriptFunction* f = held.get();
        size_t n = tailArgs_.size();
        growStack(at + n);
        for (size_t i = 0; i < n; i++) stack_[at + i] = std::move(tailArgs_[i]);
        tailArgs_.clear();
        top_ = at + n;
        enterFrame(*f, at, n);
        closure_ = f;
        if (f->bodyLine_) line_ = f->bodyLine_;
        Value r = expr(*f->body_);
        if (stop_ != Stop::None) r = takeReturn();
        if (!tailCall_) return r;
    }
}

Value Interp::evalFunction(const Expr& e) {
    rt::Ref<ScriptFunction> f(new ScriptFunction(this, ExprRef(const_cast<Expr*>(&e))));
    // A local named function sees itself: its cell exists before the captures are taken.
    if (e.access == VarAccess::LocalCell) declare(e, Value());
    const FunctionInfo& info = *e.fn;
    f->cells_.reserve(info.captures.size());
    int32_t nesting = 0;
    for (const Capture& c : info.captures) {
        Cell* cell = c.outer ? closure_->cells_[size_t(c.index)].get() : &cellAt(c.index);
        f->cells_.push_back(rt::Ref<Cell>(cell));
        if (cell->v.type() == rt::Type::Function)
            if (auto* fv = static_cast<rt::Function*>(cell->v.object()); fv->scriptOwner())
                if (auto* held = static_cast<ScriptFunction*>(fv); held->nesting_ >= nesting) nesting = held->nesting_ + 1;
    }
    // Recursion in continuation style nests continuations, not native calls (each one holds the
    // caller's): the chain is bounded as native nesting is, before it takes seconds and gigabytes.
    if (nesting > maxDepth) rt::throwError("Stack overflow");
    f->nesting_ = nesting;
    switch (e.access) {
        case VarAccess::Global: variables[e.name] = Value(f); break;
        case VarAccess::Local: slot(e.slot) = Value(f); break;
        case VarAccess::LocalCell: cellAt(e.slot).v = Value(f); break;
        default: break;
    }
    return Value(f);
}

void Interp::declare(const Expr& e, Value v) {
    switch (e.access) {
        case VarAccess::Local: slot(e.slot) = std::move(v); break;
        // A new cell each time the declaration runs: closures made before keep the old one.
        case VarAccess::LocalCell: slot(e.slot) = Value(rt::Ref<Cell>(new Cell(std::move(v)))); break;
        default: break;
    }
}

bool Interp::loopSignal() {
    switch (stop_) {
        case Stop::None: return false;
        case Stop::Continue: stop_ = Stop::None; return false;
        case Stop::Break: stop_ = Stop::None; return true;
        case Stop::Return: return true;
    }
    return true;
}

Value Interp::evalWhile(const Expr& e, bool doWhile) {
    for (bool first = true;; first = false) {
        if (!doWhile || !first) {
            bool c = Exec::truthOf(*this, *e.e1.get());
            if (stopped() || !c) break;
        }
        step();
        expr(*e.e2.get());
        if (loopSignal()) break;
    }
    return Value();
}

Value Interp::evalFor(const Expr& e) {
    Value source = expr(*e.e1);
    if (stopped()) return Value();
    Value it = makeIterator(source);
    rt::Ref<Iterator> native = it.as<Iterator>();
    auto* range = dynamic_cast<RangeIterator*>(native.get());
    for (;;) {
        Value v;
        if (range) {
            if (!range->hasNext()) break;
            v = range->next();
        } else {
            bool more = native ? native->hasNext() : fcall(it, hasNextName(), {}).isTrue();
            if (!more) break;
            v = native ? native->next() : fcall(it, nextName(), {});
        }
        step();
        // A captured loop variable gets a cell of its own each iteration: closures made in the
        // body keep that iteration's value.
        declare(e, std::move(v));
        expr(*e.e2);
        if (loopSignal()) break;
    }
    return Value();
}

Value Interp::makeIterator(const Value& v) {
    if (v.isNull()) raise(ErrorKind::EInvalidIterator, Value(String("null")));
    if (auto n = nativeIterator(v)) return Value(n);
    Value it = v;
    try {
        static const String iteratorName("iterator");
        Value f = member(v, iteratorName);
        if (f.type() == Type::Function) it = call(v, f, {});
    } catch (rt::Error&) {
        it = v;
    }
    if (auto n = nativeIterator(it)) return Value(n);
    if (it.isNull() || member(it, hasNextName()).isNull() || member(it, nextName()).isNull())
        raise(ErrorKind::EInvalidIterator, Value(it.toString()));
    return it;
}

Value Interp::indexGet(const Value& a, const Value& i) {
    if (isMap(a)) return mapGet(a, i);
    if (a.type() == Type::Array) return static_cast<rt::Array*>(a.object())->get(i.toInt());
    if (a.isNull()) rt::throwNullAccess();
    rt::throwCastError(a, "Array");
}

void Interp::indexSet(const Value& a, const Value& i, const Value& v) {
    if (isMap(a)) return mapSet(a, i, v);
    if (a.type() != Type::Array) {
        if (a.isNull()) rt::throwNullAccess();
        rt::throwCastError(a, "Array");
    }
    auto* arr = static_cast<rt::Array*>(a.object());
    int32_t index = i.toInt();
    // A write far past the end would allocate without bound.
    if (index < 0 || index - arr->length() > kMaxArrayGrowth)
        rt::throwError(Value(String("OutsideBounds")), String("index ") + String(std::to_string(index)) +
                                                           String(" is outside the array (length ") +
                                                           String(std::to_string(arr->length())) + String(")"));
    arr->set(index, v);
}

Value Interp::evalIndex(const Expr& e) {
    Value a, i;
    if (!operands(*e.e1, *e.e2, a, i)) return Value();
    return indexGet(a, i);
}

Value Interp::evalArrayDecl(const Expr& e) {
    bool isMapLiteral = !e.list.empty() && e.list[0]->kind == ExprKind::EBinop && eqAscii(e.list[0]->name, "=>");
    if (!isMapLiteral) {
        rt::Ref<rt::Array> a(new rt::Array());
        a->items.reserve(e.list.size());
        for (auto& x : e.list) {
            Value v = expr(*x);
            if (stopped()) return Value();
            a->items.push_back(std::move(v));
        }
        return Value(a);
    }
    std::vector<Value> keys, values;
    bool ints = true, strings = true, enums = true, objects = true;
    for (auto& x : e.list) {
        if (x->kind != ExprKind::EBinop || !eqAscii(x->name, "=>")) rt::throwError("=> expected");
        Value k, v;
        if (!operands(*x->e1, *x->e2, k, v)) return Value();
        ints = ints && k.isInt();
        strings = strings && k.isString();
        enums = enums && k.type() == Type::EnumValue;
        objects = objects && (k.isObject() || k.isString());
        keys.push_back(std::move(k));
        values.push_back(std::move(v));
    }
    Value map;
    if (ints) map = Value(rt::Ref<rt::IntMap>(new rt::IntMap()));
    else if (strings) map = Value(rt::Ref<rt::StringMap>(new rt::StringMap()));
    else if (enums) map = Value(rt::Ref<rt::EnumMap>(new rt::EnumMap()));
    else if (objects) map = Value(rt::Ref<rt::ObjectMap>(new rt::ObjectMap()));
    else rt::throwError("Inconsistent key types");
    for (size_t i = 0; i < keys.size(); i++) mapSet(map, keys[i], values[i]);
    return map;
}

Value Interp::evalNew(const Expr& e) {
    std::vector<Value> args;
    args.reserve(e.list.size());
    for (auto& x : e.list) {
        args.push_back(expr(*x));
        if (stopped()) return Value();
    }
    return cnew(e.name, args);
}

Value Interp::evalTry(const Expr& e) {
    bool oldTry = inTry;
    inTry = true;
    Value caught;
    try {
        Value v = expr(*e.e1);
        inTry = oldTry;
        return v;  // a pending break, continue or return goes on unchanged
    } catch (rt::Error& err) {
        if (budget_ < 0) throw;  // a spent budget ends the run whatever the script catches
        caught = err.value();
    } catch (std::exception& err) {
        caught = Value(String(err.what()));
    }
    inTry = oldTry;
    declare(e, std::move(caught));
    return expr(*e.e2);
}

Value Interp::evalObject(const Expr& e) {
    rt::Ref<rt::Anon> a(new rt::Anon());
    Value o(a);
    for (auto& f : e.fields) {
        Value v = expr(*f.e);
        if (stopped()) return Value();
        // Stored in place while the object has no accessors to run, as a field write is.
        if (!a->hasAccessorFields() && !rt::Anon::isAccessorName(f.name)) a->set(f.name, std::move(v));
        else set(o, f.name, v);
    }
    return o;
}

Value Interp::evalSwitch(const Expr& e) {
    Value subject = expr(*e.e1);
    if (stopped()) return Value();
    for (auto& c : e.cases)
        for (auto& v : c.values) {
            Value cv = expr(*v);
            if (stopped()) return Value();
            if (compare(cv, subject) == Order::Equal) return expr(*c.expr);
        }
    return e.e2 ? expr(*e.e2) : Value();
}

// ---- assignment ----

void Interp::storeVar(const Expr& target, Value v) {
    switch (target.access) {
        case VarAccess::Local: slot(target.slot) = std::move(v); break;
        case VarAccess::LocalCell: cellAt(target.slot).v = std::move(v); break;
        case VarAccess::Captured: closure_->cells_[size_t(target.slot)]->v = std::move(v); break;
        case VarAccess::Global:
            if (Value* g = globalAt(target)) {
                *g = std::move(v);
                break;
            }
            [[fallthrough]];
        default: variables[target.name] = std::move(v); break;  // an undeclared name becomes a global
    }
}

Value Interp::assign(const Expr& target, const Expr& value) {
    Value v = expr(value);
    if (stopped()) return Value();
    switch (target.kind) {
        case ExprKind::EIdent: storeVar(target, v); return v;
        case ExprKind::EField: {
            Value o = expr(*target.e1);
            if (stopped()) return Value();
            return set(o, target.name, v);
        }
        case ExprKind::EArray: {
            Value a, i;
            if (!operands(*target.e1, *target.e2, a, i)) return Value();
            indexSet(a, i, v);
            return v;
        }
        default: raise(ErrorKind::EInvalidOp, Value(String("=")));
    }
}

Value Interp::evalAssignOp(const Expr& target, const Expr& value, Combine f, const char* op) {
    switch (target.kind) {
        case ExprKind::EIdent: {
            Value cur = expr(target);
            Value v = expr(value);
            if (stopped()) return Value();
            Value r = f(cur, v);
            storeVar(target, r);
            return r;
        }
        case ExprKind::EField: {
            Value o = expr(*target.e1);
            if (stopped()) return Value();
            Value cur = get(o, target.name);
            Value v = expr(value);
            if (stopped()) return Value();
            return set(o, target.name, f(cur, v));
        }
        case ExprKind::EArray: {
            Value a, i;
            if (!operands(*target.e1, *target.e2, a, i)) return Value();
            Value cur = indexGet(a, i);
            Value v = expr(value);
            if (stopped()) return Value();
            Value r = f(cur, v);
            indexSet(a, i, r);
            return r;
        }
        default: raise(ErrorKind::EInvalidOp, Value(String(op)));
    }
}

Value Interp::increment(const Expr& e, bool prefix, int delta) {
    switch (e.kind) {
        case ExprKind::EIdent: {
            // A name that exists nowhere reads as null here, without an error.
            Value old;
            if (e.access == VarAccess::Global || e.access == VarAccess::None) {
                auto it = variables.find(e.name);
                if (it != variables.end()) old = it->second;
            } else {
                old = readVar(e);
            }
            Value now = old.isInt() ? Value(int32_t(uint32_t(old.asInt()) + uint32_t(delta))) : add(old, Value(int32_t(delta)));
            storeVar(e, now);
            return prefix ? now : old;
        }
        case ExprKind::EField: {
            Value o = expr(*e.e1);
            if (stopped()) return Value();
            Value old = get(o, e.name);
            Value now = add(old, Value(int32_t(delta)));
            set(o, e.name, now);
            return prefix ? now : old;
        }
        case ExprKind::EArray: {
            Value a, i;
            if (!operands(*e.e1, *e.e2, a, i)) return Value();
            int32_t old = indexGet(a, i).toInt();
            int32_t now = int32_t(uint32_t(old) + uint32_t(delta));
            indexSet(a, i, Value(now));
            return Value(prefix ? now : old);
        }
        default: raise(ErrorKind::EInvalidOp, Value(String(delta > 0 ? "++" : "--")));
    }
}

// ---- members ----

String Interp::getterName(const String& f) {
    return accessorNames(f).get;
}

String Interp::setterName(const String& f) {
    return accessorNames(f).set;
}

// Names met in trees are the parser's shared strings, so a slot chosen by the text's address
// nearly always holds the name already; the hash table behind it serves the rest.
const Interp::Accessors& Interp::accessorNames(const String& f) {
    Accessors& c = accessorCache_[(uintptr_t(f.data()) >> 4) % kAccessorCache];
    if (c.name.data() == f.data() && !f.isNull()) return c;
    auto it = accessors_.find(f);
    if (it == accessors_.end()) {
        if (accessors_.size() > 4096) accessors_.clear();  // names built at run time must not pile up
        it = accessors_.emplace(f, std::make_pair(String("get_") + f, String("set_") + f)).first;
    }
    c = Accessors{f, it->second.first, it->second.second};
    return c;
}

Value Interp::member(const Value& o, const String& name) {
    Value out;
    switch (o.type()) {
        case Type::Anon:
            if (auto* d = rt::asDynamic(o.object())) return d->getDynamic(name);
            return static_cast<rt::Anon*>(o.object())->get(name);
        case Type::Instance:
            if (o.object()->getClass()) return rt::getField(o, name);
            if (iteratorGet(o, name, out)) return out;
            return Value();
        case Type::Class: return static_cast<rt::ClassInfo*>(o.object())->getStatic(name);
        case Type::Enum: {
            auto* info = static_cast<rt::EnumInfo*>(o.object());
            int i = info->indexOf(name);
            if (i < 0) return Value();
            if (info->ctor(i).params == 0) return Value(info->constant(i));
            return Value(rt::varargs([info, i](std::span<const Value> args) { return Value(info->createIndex(i, args)); }));
        }
        default:
            if (rt::kindClass(o.type())) return rt::get(o, name);  // arrays, strings, maps, bytes
            return Value();
    }
}

bool Interp::callMember(const Value& o, const String& name, std::span<const Value> args, Value& out) {
    switch (o.type()) {
        case Type::Anon: {
            auto* a = plainAnon(o);
            if (a && !a->hasAccessorFields() && rt::Anon::isAccessorName(name)) return false;
            Value fv = a ? a->get(name) : member(o, name);
            if (fv.isNull()) return false;
            out = call(o, fv, args);
            return true;
        }
        case Type::Instance:
            if (o.object()->getClass()) return rt::call(o, name, args, out);
            return iteratorCall(o, name, args, out);
        case Type::Array:
        case Type::String:
        case Type::StringMap:
        case Type::IntMap:
        case Type::ObjectMap:
        case Type::EnumMap:
        case Type::Bytes: return rt::call(o, name, args, out);
        default: {
            Value fv = member(o, name);
            if (fv.isNull()) return false;
            out = call(o, fv, args);
            return true;
        }
    }
}

Value Interp::nativeSet(const Value& o, const String& f, const Value& v) {
    Value result;
    if (!rt::set(o, f, v, &result)) rt::throwError(Value(o.typeName() + String(" has no field ") + f));
    return result;
}

void Interp::storeField(const Value& o, const String& f, const Value& v) {
    if (o.type() == Type::Anon) {
        if (auto* d = rt::asDynamic(o.object())) d->setDynamic(f, v);
        else static_cast<rt::Anon*>(o.object())->set(f, v);
        return;
    }
    if (o.type() == Type::Class) {
        static_cast<rt::ClassInfo*>(o.object())->setStatic(f, v);
        return;
    }
    if (!rt::setField(o, f, v)) rt::throwError(Value(o.typeName() + String(" has no field ") + f));
}

// An anonymous object proper; null for other kinds and for objects with a field layout of their own
// (rt::DynamicObject, such as the database's records), which report the same kind.
rt::Anon* Interp::plainAnon(const Value& o) {
    if (o.type() != Type::Anon || rt::asDynamic(o.object())) return nullptr;
    return static_cast<rt::Anon*>(o.object());
}

// A registered class's instance, or an array, string, map or bytes: its members come from the
// member table of its class or kind (rt::get, rt::set, rt::call), where the get_/set_ rule is
// resolved once.
bool Interp::isNative(const Value& o) {
    switch (o.type()) {
        case Type::Instance: return o.object()->getClass() != nullptr;
        // The kinds rt::kindClass has a record for, told without asking it.
        case Type::Array:
        case Type::String:
        case Type::StringMap:
        case Type::IntMap:
        case Type::ObjectMap:
        case Type::EnumMap:
        case Type::Bytes: return true;
        default: return false;
    }
}

Value Interp::get(const Value& o, const String& f) {
    if (o.isNull()) raise(ErrorKind::EInvalidAccess, Value(f));
    if (isNative(o)) return rt::get(o, f);
    if (auto* a = plainAnon(o)) {  // no accessor to look for on an object without get_/set_ fields
        if (!a->hasAccessorFields()) return a->get(f);
    }
    Value out;
    if (callMember(o, getterName(f), {}, out)) return out;
    return member(o, f);
}

Value Interp::set(const Value& o, const String& f, const Value& v) {
    if (o.isNull()) raise(ErrorKind::EInvalidAccess, Value(f));
    if (isNative(o)) {
        nativeSet(o, f, v);
        return v;
    }
    if (auto* a = plainAnon(o)) {
        if (!a->hasAccessorFields() && !rt::Anon::isAccessorName(f)) {
            a->set(f, v);
            return v;
        }
    }
    Value out;
    if (callMember(o, setterName(f), std::span<const Value>(&v, 1), out)) return v;
    storeField(o, f, v);
    return v;
}

Value Interp::fcall(const Value& o, const String& f, std::span<const Value> args) {
    const Expr* site = std::exchange(callSite_, nullptr);
    // A native member in one lookup; a get_ accessor of that name stands first.
    if (isNative(o)) {
        Value out;
        if (rt::call(o, f, args, out, true)) return out;
    }
    Value fv = get(o, f);
    if (fv.type() != Type::Function) [[unlikely]] {
        // Said with the object as the call wrote it, when it was a script's call of that member.
        String obj = site && site->e1->kind == ExprKind::EField && site->e1->name == f ? writtenAs(*site->e1->e1) : String();
        if (obj.isNull()) obj = rt::excerpt(o.toString());
        String words = fv.isNull() ? obj + String(" has no method ") + f
                                   : obj + String(".") + f + String(" is ") + rt::excerpt(fv.toString()) + String(", not a function");
        rt::throwError(Value(String("Invalid function ") + fv.toString()), words);
    }
    return call(o, fv, args);
}

Value Interp::call(const Value& o, const Value& f, std::span<const Value> args) {
    if (f.type() == Type::Function) return static_cast<rt::Function*>(f.object())->call(args);
    rt::throwError(Value(String("Invalid function ") + f.toString()));
}

Value Interp::cnew(const String& path, std::span<const Value> args) {
    rt::ClassInfo* c = rt::resolveClass(path);
    if (!c) {
        Value v = resolve(path);
        if (v.type() != Type::Class) rt::throwCastError(v, "Class");
        c = static_cast<rt::ClassInfo*>(v.object());
    }
    rt::Ref<rt::Object> o = c->createInstance(args);
    if (!o) rt::throwError(Value(String("Class ") + c->name() + String(" can't be created")));
    return Value(o);
}

}  // namespace hscript
