#include "hscript/Resolve.h"

#include <memory>

#include "rt/Stack.h"

namespace hscript {

using rt::String;
using rt::Value;

namespace {

struct VarDecl {
    String name;
    int32_t slot = 0;
    int32_t level = 0;      // the function that owns the variable
    bool captured = false;
    std::vector<Expr*> refs;  // nodes that reach it in its own frame
    FunctionInfo* argOf = nullptr;
    size_t argIndex = 0;
};

struct FnScope {
    FnScope* parent = nullptr;
    int32_t level = 0;
    int32_t nextSlot = 0;
    FunctionInfo* info = nullptr;  // null for the top-level code
    bool inTry = false;
    std::vector<std::pair<VarDecl*, int32_t>> captureOf;
};

class ResolvePass {
public:
    ResolvePass(const bool* stdOps, FoldFn fold) : std_(stdOps), fold_(fold) {}

    ResolvedTree run(const Expr& root) {
        FnScope top;
        fn_ = &top;
        ResolvedTree r;
        r.root = copy(root);
        r.frameSize = top.nextSlot;
        // Only now is it known which variables closures capture.
        for (auto& d : decls_) {
            if (!d->captured) continue;
            for (Expr* e : d->refs) e->access = VarAccess::LocalCell;
            if (d->argOf) d->argOf->args[d->argIndex].cell = true;
        }
        return r;
    }

private:
    VarDecl* declare(const String& name, Expr* node) {
        auto d = std::make_unique<VarDecl>();
        d->name = name;
        d->slot = fn_->nextSlot++;
        d->level = fn_->level;
        if (node) {
            node->access = VarAccess::Local;
            node->slot = d->slot;
            d->refs.push_back(node);
        }
        visible_.push_back(d.get());
        decls_.push_back(std::move(d));
        return visible_.back();
    }

    // The index of `d` among the captured cells of `fs`, adding it (and the captures of the
    // functions between) when needed.
    int32_t captureIndex(FnScope* fs, VarDecl* d) {
        for (auto& [v, i] : fs->captureOf)
            if (v == d) return i;
        Capture c;
        if (fs->parent->level == d->level) {
            c.outer = false;
            c.index = d->slot;
        } else {
            c.outer = true;
            c.index = captureIndex(fs->parent, d);
        }
        int32_t i = int32_t(fs->info->captures.size());
        fs->info->captures.push_back(c);
        fs->captureOf.emplace_back(d, i);
        return i;
    }

    void bindName(Expr* n) {
        for (size_t i = visible_.size(); i-- > 0;) {
            VarDecl* d = visible_[i];
            if (!(d->name == n->name)) continue;
            if (d->level == fn_->level) {
                n->access = VarAccess::Local;
                n->slot = d->slot;
                d->refs.push_back(n);
            } else {
                d->captured = true;
                n->access = VarAccess::Captured;
                n->slot = captureIndex(fn_, d);
            }
            return;
        }
        n->access = VarAccess::Global;
    }

    ExprRef sub(const ExprRef& e) { return e ? copy(*e) : nullptr; }

    std::vector<ExprRef> subs(const std::vector<ExprRef>& l) {
        std::vector<ExprRef> out;
        out.reserve(l.size());
        for (auto& x : l) out.push_back(sub(x));
        return out;
    }

    static ExprRef shallow(const Expr& e) {
        ExprRef n = Expr::make(e.kind);
        n->prefix = e.prefix;
        n->hasList = e.hasList;
        n->op = e.op;
        n->line = e.line;
        n->elseLine = e.elseLine;
        n->value = e.value;
        n->name = e.name;
        n->type = e.type;
        n->args = e.args;
        return n;
    }

    ExprRef copy(const Expr& e) {
        rt::checkStack();
        ExprRef n = shallow(e);
        size_t mark = visible_.size();
        switch (e.kind) {
            case ExprKind::EIdent: bindName(n.get()); break;
            case ExprKind::EVar:
                n->e1 = sub(e.e1);  // the initial value still sees an outer variable of that name
                declare(e.name, n.get());
                break;
            case ExprKind::EBlock:
                n->list = subs(e.list);
                visible_.resize(mark);
                break;
            case ExprKind::EFunction: function(e, *n); break;
            case ExprKind::EWhile:
            case ExprKind::EDoWhile:
                n->e1 = sub(e.e1);
                n->e2 = sub(e.e2);
                visible_.resize(mark);
                break;
            case ExprKind::EFor:
                n->e1 = sub(e.e1);
                declare(e.name, n.get());
                n->e2 = sub(e.e2);
                visible_.resize(mark);
                break;
            case ExprKind::ETry: {
                bool was = fn_->inTry;
                fn_->inTry = true;
                n->e1 = sub(e.e1);
                fn_->inTry = was;
                visible_.resize(mark);
                declare(e.name, n.get());
                n->e2 = sub(e.e2);
                visible_.resize(mark);
                break;
            }
            case ExprKind::EParent:
                // Parentheses only group: the copy is the inner expression, one node less to walk.
                if (e.e1) {
                    ExprRef inner = copy(*e.e1);
                    if (e.line) inner->line = e.line;
                    return inner;
                }
                break;
            case ExprKind::EReturn:
                n->e1 = sub(e.e1);
                if (fn_->info && !fn_->inTry && n->e1) markTail(*n->e1);
                break;
            case ExprKind::ECall:
                n->list = subs(e.list);  // arguments are evaluated before the callee
                n->e1 = sub(e.e1);
                break;
            case ExprKind::EBinop: {
                n->e1 = isAssignment(e.op) ? target(e.e1) : sub(e.e1);
                n->e2 = sub(e.e2);
                n->stdOp = e.op >= 0 && std_[e.op];
                Value folded;
                // Arithmetic and bit operators over two number constants.
                if (n->stdOp && e.op <= 10 && n->e1->kind == ExprKind::EConst && n->e2->kind == ExprKind::EConst &&
                    n->e1->value.isNumber() && n->e2->value.isNumber() && fold_(e.op, n->e1->value, n->e2->value, folded))
                    return constant(std::move(folded), e.line);
                break;
            }
            case ExprKind::EUnop:
                n->op = eqAscii(e.name, "++") ? kIncr : eqAscii(e.name, "--") ? kDecr : eqAscii(e.name, "!") ? kNot
                        : eqAscii(e.name, "-") ? kNeg : eqAscii(e.name, "~") ? kBitNot : -1;
                n->e1 = n->op == kIncr || n->op == kDecr ? target(e.e1) : sub(e.e1);
                n->stdOp = true;
                if (n->op == kNeg && n->e1->kind == ExprKind::EConst && n->e1->value.isNumber())
                    return constant(Value(-n->e1->value.asNumber()), e.line);
                break;
            case ExprKind::EMeta:
                n->list = e.list;  // metadata arguments are never evaluated
                n->e1 = sub(e.e1);
                break;
            case ExprKind::EObject:
                n->fields = e.fields;
                for (auto& f : n->fields) f.e = sub(f.e);
                break;
            case ExprKind::ESwitch:
                n->e1 = sub(e.e1);
                n->cases = e.cases;
                for (auto& c : n->cases) {
                    c.values = subs(c.values);
                    c.expr = sub(c.expr);
                }
                n->e2 = sub(e.e2);
                break;
            default:
                n->e1 = sub(e.e1);
                n->e2 = sub(e.e2);
                n->e3 = sub(e.e3);
                n->list = subs(e.list);
                break;
        }
        return n;
    }

    // "=" and the compound assignments, by their index among the standard operators.
    static bool isAssignment(int op) { return op == 19 || (op >= 21 && op < kStdOps); }

    // The copy of an assignment's or an increment's target. A parenthesised target keeps its
    // parentheses, which the operator refuses: `(a) = 1` is no assignment to a.
    ExprRef target(const ExprRef& e) {
        if (!e || e->kind != ExprKind::EParent || !e->e1) return sub(e);
        ExprRef n = shallow(*e);
        n->e1 = sub(e->e1);
        return n;
    }

    // Marks the calls whose value is the function's return value (through ?:; parentheses are
    // gone from the copy). A method call still runs as an ordinary call, through the binding's
    // fcall, which may hand its own last call back (a continuation it passes a result to).
    static void markTail(Expr& e) {
        switch (e.kind) {
            case ExprKind::ECall: e.tail = true; break;
            case ExprKind::ETernary:
            case ExprKind::EIf:
                if (e.e3) {
                    markTail(*e.e2);
                    markTail(*e.e3);
                }
                break;
            default: break;
        }
    }

    static ExprRef constant(Value v, int32_t line) {
        ExprRef c = Expr::Const(std::move(v));
        c->line = line;
        return c;
    }

    void function(const Expr& e, Expr& n) {
        bool named = !e.name.isNull();
        if (named) {
            if (fn_->info) declare(e.name, &n);  // a local named function sees itself
            else n.access = VarAccess::Global;
        }
        rt::Ref<FunctionInfo> info(new FunctionInfo());
        FnScope inner;
        inner.parent = fn_;
        inner.level = fn_->level + 1;
        inner.info = info.get();
        FnScope* outer = fn_;
        fn_ = &inner;
        size_t mark = visible_.size();
        for (size_t i = 0; i < e.args.size(); i++) {
            VarDecl* d = declare(e.args[i].name, nullptr);
            d->argOf = info.get();
            d->argIndex = i;
            info->args.push_back(ArgSlot{d->slot, false});
            if (!e.args[i].opt) info->required++;
        }
        n.e1 = sub(e.e1);
        visible_.resize(mark);
        fn_ = outer;
        info->frameSize = inner.nextSlot;
        n.fn = std::move(info);
    }

    const bool* std_;
    FoldFn fold_;
    FnScope* fn_ = nullptr;
    std::vector<VarDecl*> visible_;
    std::vector<std::unique_ptr<VarDecl>> decls_;
};

}  // namespace

ResolvedTree resolveTree(const Expr& root, const bool* stdOps, FoldFn fold) {
    return ResolvePass(stdOps, fold).run(root);
}

}  // namespace hscript
