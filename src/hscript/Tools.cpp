/*
 * Rebuilds one level of an expression tree: the kind of the node picks the Expr constructor, and
 * each child goes through the caller's function first. Going deeper is up to that function, which
 * may call map again on the node it receives. Names, types and operators are carried over as they
 * are, and the line is copied at the single exit shared by the rebuilt kinds.
 */
#include "hscript/Tools.h"

#include "rt/Error.h"

namespace hscript {

namespace {
// An absent child stays null without f being called. Children handed straight to f have no such
// check.
ExprRef opt(const ExprRef& e, const Tools::Mapper& f) { return e ? f(e) : nullptr; }
std::vector<ExprRef> each(const std::vector<ExprRef>& l, const Tools::Mapper& f) {
    std::vector<ExprRef> out;
    out.reserve(l.size());
    for (auto& x : l) out.push_back(f(x));
    return out;
}
}  // namespace

ExprRef Tools::map(const ExprRef& e, const Mapper& f) {
    // A mapper that forwards every node to map relies on opt having kept absent children away from
    // it.
    if (!e) rt::throwNullAccess();
    ExprRef r;
    switch (e->kind) {
        case ExprKind::EConst:
        case ExprKind::EIdent:
        case ExprKind::EBreak:
        // The old and the new tree share this node, so changing it in place would show in both.
        case ExprKind::EContinue: return e;
        case ExprKind::EVar: r = Expr::Var(e->name, e->type, opt(e->e1, f)); break;
        case ExprKind::EParent: r = Expr::Parent(f(e->e1)); break;
        case ExprKind::EBlock: r = Expr::Block(each(e->list, f)); break;
        case ExprKind::EField: r = Expr::Field(f(e->e1), e->name); break;
        case ExprKind::EBinop: {
            // Mapped in a statement of its own because C++ leaves the order of evaluation of call
            // arguments open; a mapper that counts or declares names could otherwise see the right
            // side first. The locals in the cases below serve the same end.
            ExprRef a = f(e->e1);
            r = Expr::Binop(e->name, a, f(e->e2));
            break;
        }
        case ExprKind::EUnop: r = Expr::Unop(e->name, e->prefix, f(e->e1)); break;
        case ExprKind::ECall: {
            ExprRef callee = f(e->e1);
            r = Expr::Call(callee, each(e->list, f));
            break;
        }
        case ExprKind::EIf:
        case ExprKind::ETernary: {
            ExprRef c = f(e->e1);
            ExprRef a = f(e->e2);
            ExprRef b = opt(e->e3, f);
            r = e->kind == ExprKind::EIf ? Expr::If(c, a, b) : Expr::Ternary(c, a, b);
            break;
        }
        case ExprKind::EWhile:
        case ExprKind::EDoWhile: {
            // Both loop kinds map the condition before the body.
            ExprRef c = f(e->e1);
            ExprRef body = f(e->e2);
            r = e->kind == ExprKind::EWhile ? Expr::While(c, body) : Expr::DoWhile(c, body);
            break;
        }
        case ExprKind::EFor: {
            ExprRef it = f(e->e1);
            r = Expr::For(e->name, it, f(e->e2));
            break;
        }
        // Default values of arguments are not mapped.
        case ExprKind::EFunction: r = Expr::Function(e->args, f(e->e1), e->name, e->type); break;
        case ExprKind::EReturn: r = Expr::Return(opt(e->e1, f)); break;
        case ExprKind::EArray: {
            ExprRef a = f(e->e1);
            r = Expr::Array(a, f(e->e2));
            break;
        }
        case ExprKind::EArrayDecl: r = Expr::ArrayDecl(each(e->list, f)); break;
        case ExprKind::ENew: r = Expr::New(e->name, each(e->list, f)); break;
        case ExprKind::EThrow: r = Expr::Throw(f(e->e1)); break;
        case ExprKind::ETry: {
            ExprRef x = f(e->e1);
            r = Expr::Try(x, e->name, e->type, f(e->e2));
            break;
        }
        case ExprKind::EObject: {
            std::vector<ObjectField> fields;
            for (auto& fl : e->fields) fields.push_back({fl.name, f(fl.e)});
            r = Expr::Object(std::move(fields));
            break;
        }
        case ExprKind::ESwitch: {
            ExprRef subject = f(e->e1);
            std::vector<SwitchCase> cases;
            for (auto& c : e->cases) {
                SwitchCase n;
                n.values = each(c.values, f);
                n.expr = f(c.expr);
                cases.push_back(std::move(n));
            }
            r = Expr::Switch(subject, std::move(cases), opt(e->e2, f));
            break;
        }
        case ExprKind::EMeta: {
            // hasList keeps metadata written without an argument list distinct from one with an
            // empty list.
            std::vector<ExprRef> args = e->hasList ? each(e->list, f) : std::vector<ExprRef>();
            r = Expr::Meta(e->name, std::move(args), e->hasList, f(e->e1));
            break;
        }
        case ExprKind::ECheckType: r = Expr::CheckType(f(e->e1), e->type); break;
    }
    // A kind without a case above would arrive here with r still null, so a new ExprKind needs its
    // own case.
    r->line = e->line;
    return r;
}

}  // namespace hscript
