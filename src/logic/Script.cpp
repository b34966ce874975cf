#include "logic/Script.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Texts.h"
#include "game/ExtractTexts.h"
#include "game/WaitEvent.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Scene.h"
#include "hscript/Parser.h"
#include "hscript/Tools.h"
#include "hscript/Words.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "logic/ScriptInterp.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

QV_REFLECT(logic::Script, "logic.Script") {
    b.field("uid", &logic::Script::uid);
    b.field("hasResume", &logic::Script::hasResume);
    b.field("path", &logic::Script::path);
    b.field("currentFun", &logic::Script::currentFun);
    b.field("name", &logic::Script::name);
    b.field("initialize", &logic::Script::initialize);
    b.method("hasMethod", &logic::Script::hasMethod);
    b.method("resume", &logic::Script::resume);
    b.method("getVar", &logic::Script::getVar);
}

QV_REFLECT(logic::ScriptError, "logic.ScriptError") {
    b.field("path", &logic::ScriptError::path);
    b.field("line", &logic::ScriptError::line);
    b.field("error", &logic::ScriptError::error);
}

namespace logic {

using rt::String;
using rt::Value;

namespace script_runner {
namespace {

bool startsWith(const String& s, const char* p) {
    std::u16string_view v = s.view();
    size_t i = 0;
    for (; p[i]; i++)
        if (i >= v.size() || v[i] != char16_t(p[i])) return false;
    return !s.isNull();
}

// Every runner alive, for the collector (plain pointers: a runner leaves on destruction).
std::vector<Script*>& registry() {
    static std::vector<Script*> all;
    return all;
}

Value callValue(const Value& f, std::span<const Value> args) {
    auto fn = f.as<rt::Function>();
    if (!fn) rt::throwError(Value(String("Invalid function ") + f.toString()));
    return fn->call(args);
}

// The references a runner's structure holds among its own objects, counted per object; the
// structure is its runner, interpreter, API object, bound operations, script functions, their
// captured cells, event handlers and the handles bound in it. Anything else is outside: not
// walked, and what it holds counts as held from outside.
class Walk {
public:
    std::unordered_map<const rt::Object*, int> internal;
    bool foreign = false;  // something of the structure is in use (a script of it is running)

    void object(const rt::Object* o) {
        if (!o || !known(o)) return;
        internal[o]++;
        if (seen_.insert(o).second) edges(o);
    }
    void value(const Value& v) { object(v.object()); }

private:
    std::unordered_set<const rt::Object*> seen_;

    static bool known(const rt::Object* o) {
        return dynamic_cast<const Script*>(o) || dynamic_cast<const ScriptInterp*>(o) ||
               dynamic_cast<const ScriptGlobals*>(o) || dynamic_cast<const hscript::ScriptFunction*>(o) ||
               dynamic_cast<const hscript::Cell*>(o) || dynamic_cast<const ScriptGlobals::Op*>(o) ||
               dynamic_cast<const ScriptGlobals::Wrapper*>(o) || dynamic_cast<const ScriptGlobals::EventHandler*>(o) ||
               dynamic_cast<const ScriptGlobals::ThreadEnd*>(o) ||
               dynamic_cast<const ScriptEntity*>(o);
    }
    void edges(const rt::Object* o) {
        if (auto* s = dynamic_cast<const Script*>(o)) {
            object(s->i.get());
            object(s->api.get());
            for (auto& [n, h] : s->events) object(h.get());
        } else if (auto* in = dynamic_cast<const ScriptInterp*>(o)) {
            if (in->frameStackSize() > 0) foreign = true;
            for (auto& [n, v] : in->variables) value(v);
        } else if (auto* f = dynamic_cast<const hscript::ScriptFunction*>(o)) {
            object(f->owner());
            for (auto& c : hscript::Interp::cellsOf(*f)) object(c.get());
        } else if (auto* c = dynamic_cast<const hscript::Cell*>(o)) {
            value(c->v);
        } else if (auto* a = dynamic_cast<const ScriptGlobals*>(o)) {
            object(a->script.get());
            object(a->trace.get());
            object(a->closeEnding.get());
            object(a->_timeFXEnd.get());
        } else if (auto* op = dynamic_cast<const ScriptGlobals::Op*>(o)) {
            object(op->api.get());
        } else if (auto* w = dynamic_cast<const ScriptGlobals::Wrapper*>(o)) {
            object(w->api.get());
            object(w->op.get());
        } else if (auto* h = dynamic_cast<const ScriptGlobals::EventHandler*>(o)) {
            object(h->api.get());
            value(h->fn);
        } else if (auto* t = dynamic_cast<const ScriptGlobals::ThreadEnd*>(o)) {
            value(t->k);
        } else if (auto* se = dynamic_cast<const ScriptEntity*>(o)) {
            object(se->script.get());
        }
    }
};

// The class names of the `new` expressions under `e`, each once, in source order.
void collectCreated(const hscript::ExprRef& e, std::vector<String>& out) {
    if (!e) return;
    if (e->kind == hscript::ExprKind::ENew && std::find(out.begin(), out.end(), e->name) == out.end())
        out.push_back(e->name);
    hscript::Tools::map(e, [&out](const hscript::ExprRef& c) {
        collectCreated(c, out);
        return c;
    });
}

// The bytes of the resource at `path` when they are those of `text`, for the words of a failed
// parse; empty when there is no such resource.
std::string bytesOf(const String& path, const String& text) {
    if (path.isNull()) return {};
    try {
        rt::Ref<rt::Bytes> b = hxd::Res::load(path)->entry->getBytes();
        if (b->getString(0, b->length()) == text) return std::string(b->data.begin(), b->data.end());
    } catch (const rt::Error&) {
    }
    return {};
}

// Whether `e` calls the script API's level change (goto, teleport) anywhere in it.
bool callsLevelChange(const hscript::ExprRef& e) {
    if (!e) return false;
    if (e->kind == hscript::ExprKind::ECall && e->e1 && e->e1->kind == hscript::ExprKind::EIdent &&
        (hscript::eqAscii(e->e1->name, "goto") || hscript::eqAscii(e->e1->name, "teleport")))
        return true;
    bool found = false;
    hscript::Tools::map(e, [&found](const hscript::ExprRef& c) {
        found = found || callsLevelChange(c);
        return c;
    });
    return found;
}

// The names of the functions declared at the top of a script that change the level.
void collectLevelChangers(const hscript::ExprRef& tree, std::vector<String>& out) {
    if (!tree || tree->kind != hscript::ExprKind::EBlock) return;
    for (auto& e : tree->list)
        if (e && e->kind == hscript::ExprKind::EFunction && !e->name.isNull() && callsLevelChange(e->e1))
            out.push_back(e->name);
}

}  // namespace
}  // namespace script_runner

String ScriptError::toString() const {
    return hscript::placed(path, line, words.isNull() ? hscript::errorWords(error, "level") : words);
}

Script::Script() = default;

void Script::construct(const String& n, const String& p) {
    initialize = true;
    game = Game::inst;
    name = n;
    path = p;
    threads = rt::create<ScriptThreads>();
    script_runner::registry().push_back(this);
}

Script::~Script() {
    auto& all = script_runner::registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Script::rethrowWithPosition(const rt::Error& e, int32_t at) {
    if (e.as<ScriptError>()) throw e;
    auto se = rt::create<ScriptError>();
    se->path = path.isNull() ? name : path;
    se->line = at >= 0 ? at : i ? i->line() : 0;
    se->error = e.value();
    se->words = e.words();
    // A function the script called by a name it never defined: the name as written, not the
    // waiting form the rewrite called. A variable of the top level that the failing function was
    // written before (and so does not see) is told as such.
    if (hscript::errorKind(se->error) == int(hscript::ErrorKind::EUnknownVariable))
        if (auto ev = se->error.as<rt::EnumValue>(); ev && ev->params.size() == 1) {
            String n = ev->params[0].toString();
            if (auto it = calledAs.find(n); it != calledAs.end()) n = it->second;
            if (std::find(topLevelVars.begin(), topLevelVars.end(), n) != topLevelVars.end())
                se->error = Value(n + String(" is a variable of the script's top level, which its functions do not see: "
                                             "declare it before the functions that use it"));
            else
                se->error = hscript::makeError(hscript::ErrorKind::EUnknownVariable, Value(n));
        }
    throw rt::Error(Value(se));
}

void Script::load(const String& text, std::string_view bytes) {
    // 1. Parse.
    hscript::ExprRef tree;
    if (text.isNull()) {
        tree = hscript::Expr::Block({});
    } else {
        hscript::Parser parser;
        try {
            tree = parser.parseString(text);
        } catch (const rt::Error& e) {
            if (hscript::errorKind(e.value()) < 0) throw;
            auto se = rt::create<ScriptError>();
            se->path = path.isNull() ? name : path;
            se->line = parser.line;
            se->error = e.value();
            std::string read;
            if (bytes.empty() && hscript::errorKind(e.value()) == int(hscript::ErrorKind::EInvalidChar))
                read = script_runner::bytesOf(path, text);
            se->words = hscript::parseFailureWords(e, parser.line, bytes.empty() ? std::string_view(read) : bytes);
            throw rt::Error(Value(se));
        }
    }
    createdClasses.clear();
    script_runner::collectCreated(tree, createdClasses);
    levelChangers.clear();
    script_runner::collectLevelChangers(tree, levelChangers);
    // 2. Translate the strings.
    if (Texts::translated) {
        bool log = !GameProps::Props->get(String("lang")).isNull();
        tree = Texts::translated->mapStrings(tree, String("res/") + path, log);
    }
    // 3. Rewrite.
    tree = buildAsync(tree);
    // 4 to 9. The interpreter and its globals.
    i = rt::create<ScriptInterp>();
    i->owner = this;
    // A script that never waits would hold the game for good: each run between two waits gets a
    // budget of steps (a loop that never waits is a chain of returned calls, each a step) and a
    // depth of nested calls, either ending a runaway script within about a second, naming its line.
    // A turn of a loop in a waiting function is one to four steps when it calls a method or a
    // function (the loop's, the callee's, its continuation's, and a call through a value's):
    // maxSteps, 2^22, lets a million such turns run between two waits.
    // The depth bounds endless recursion too (continuations each holding its caller's), whose
    // every level costs far more than a step: 5000 ends it within a few hundred milliseconds even
    // in the sanitizer build, far above what a level script nests.
    i->maxSteps = maxSteps;
    i->maxDepth = 5000;
    // Nor may a script that waits keep growing its text until the system's memory runs out.
    i->maxTextUnits = maxTextUnits;
    setVar(String("PI"), Value(M_PI));
    api = rt::create<ScriptGlobals>(rt::Ref<Script>(this));
    bindApi();
    setVar(String("global"), Value(api));
    bindLevel();
    // 10. The top level: its function definitions become globals.
    try {
        i->execute(tree);
    } catch (const rt::Error& e) {
        rethrowWithPosition(e);
    }
    if (!initialize) return;
    // 12. "init" is a plain function.
    Value init = getVar(String("init"));
    // Set to something else at the top level, it has no line of its own to name: the file is named.
    if (!init.isNull() && !init.as<rt::Function>())
        rt::throwError(Value((path.isNull() ? name : path) + String(": init: ") + init.toString() + String(" is not a function")));
    if (!init.isNull()) script_runner::callValue(init, {});
    // 13. Event handlers go to the level runner.
    std::vector<String> names;
    for (auto& [n, v] : i->variables)
        if (script_runner::startsWith(n, "a_on_")) names.push_back(n);
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a.view() < b.view(); });
    Script* level = game && game->script ? game->script.get() : this;
    for (auto& n : names) {
        Value args[] = {Value(n.substr(5)), getVar(n)};
        if (level->api) level->api->setEvent(args);
        if (level != this && changesLevel(n.substr(2))) level->levelChangers.push_back(n.substr(2));
    }
    // 14. Object hooks.
    installHooks();
}

void Script::bindApi() {
    rt::Ref<ScriptGlobals> a = api;
    auto bind = [&](String n, rt::Ref<rt::Function> f) {
        if (script_runner::startsWith(n, "_") && !hscript::eqAscii(n, "__new__")) n = n.substr(1);
        setVar(n, Value(f));
        String waiting = String("a_") + n;
        if (!script_runner::startsWith(n, "a_") && getVar(waiting).isNull())
            setVar(waiting, Value(rt::Ref<rt::Function>(new ScriptGlobals::Wrapper(a, f))));
    };
    for (auto& op : ScriptGlobals::operations())
        bind(String(op.name), rt::Ref<rt::Function>(new ScriptGlobals::Op(a, op)));
    // Fields that hold a function at this moment.
    if (a->trace) bind(String("trace"), a->trace);
    if (a->closeEnding) bind(String("closeEnding"), a->closeEnding);
    if (a->_timeFXEnd) bind(String("_timeFXEnd"), a->_timeFXEnd);
}

void Script::bindLevel() {
    if (!game) return;
    if (game->level) {
        for (auto& t : game->level->triggers) {
            if (!t || !t->action) continue;
            int idx = t->action->index;
            auto arg = [&](size_t k) { return t->param(k); };
            if (idx == Action::Anchor || idx == Action::Custom || idx == Action::Event || idx == Action::Action_) {
                if (arg(0).isString()) setVar(arg(0).asString(), Value(t));
            } else if (idx == Action::Goto) {
                Value anchor = arg(1);
                if (anchor.isString() && getVar(anchor.asString()).isNull() &&
                    i->variables.find(anchor.asString()) == i->variables.end())
                    setVar(anchor.asString(), Value(t));
            }
        }
    }
    std::vector<rt::Ref<ent::Entity>> list = game->entities;
    for (auto& e : list) {
        int idx = e->kind.tag;
        if (idx == ent::EntityKind::EHero) {
            setEnt(String("hero"), e);
            continue;
        }
        if (idx != ent::EntityKind::EMob && idx != ent::EntityKind::ENpc && idx != ent::EntityKind::EActive &&
            idx != ent::EntityKind::ESlot)
            continue;
        // Objects carry their id once the entity model has it.
        const rt::ClassInfo::Member* m = e->getClass()->member(String("id"));
        if (!m || !m->field) continue;
        Value id = m->field->get(e.get());
        if (id.isString()) setEnt(id.asString(), e);
    }
}

void Script::installHooks() {
    if (!game) return;
    std::vector<rt::Ref<ent::Entity>> list = game->entities;
    for (auto& e : list) {
        int idx = e->kind.tag;
        if (idx != ent::EntityKind::ENpc && idx != ent::EntityKind::EActive) continue;
        const rt::ClassInfo& c = *e->getClass();
        const rt::ClassInfo::Member* idm = c.member(String("id"));
        if (!idm || !idm->field) continue;
        Value id = idm->field->get(e.get());
        if (!id.isString()) continue;
        String x = id.asString();
        rt::Ref<Script> self(this);
        Value act = getVar(String("a_act_") + x);
        const rt::ClassInfo::Member* hook = c.member(String("script"));
        if (!act.isNull() && hook && hook->field) {
            hook->field->set(e.get(), Value(rt::fn([self, x, act](rt::Ref<rt::Function> done) {
                self->setVar(String("this"), self->getVar(x));
                Value k(rt::fn([done](Value) {
                    if (done) done->call({});
                }));
                script_runner::callValue(act, std::span<const Value>(&k, 1));
            })));
        }
        Value pow = getVar(String("a_pow_") + x);
        const rt::ClassInfo::Member* powHook = c.member(String("powerScript"));
        if (!pow.isNull() && powHook && powHook->field) {
            powHook->field->set(e.get(), Value(rt::fn([self, x, pow](String ally, int32_t level, rt::Ref<rt::Function> done) {
                self->setVar(String("this"), self->getVar(x));
                Value args[] = {Value(rt::fn([done](Value) {
                                    if (done) done->call({});
                                })),
                                Value(ally), Value(level)};
                script_runner::callValue(pow, args);
            })));
        }
    }
}

void Script::bindSync(const String& n, rt::Ref<rt::Function> f) {
    setVar(n, Value(f));
    setVar(String("a_") + n, Value(rt::Ref<rt::Function>(new ScriptGlobals::Wrapper(api, f))));
}

void Script::setEnt(const String& n, const rt::Ref<ent::Entity>& e) {
    setVar(n, Value(rt::create<ScriptEntity>(e, rt::Ref<Script>(this))));
}

bool Script::hasMethod(const String& n) { return bool(getVar(String("a_") + n).as<rt::Function>()); }

Value Script::getVar(const String& n) const {
    if (!i) return Value();
    auto it = i->variables.find(n);
    return it == i->variables.end() ? Value() : it->second;
}

void Script::setVar(const String& n, const Value& v) {
    if (i) i->variables[n] = v;
}

bool Script::changesLevel(const String& function) const {
    return std::find(levelChangers.begin(), levelChangers.end(), function) != levelChangers.end();
}

Script::Handler Script::getEvent(const String& n) const {
    for (auto& [k, h] : events)
        if (k == n) return h;
    return nullptr;
}

void Script::setEventHandler(const String& n, Handler h) {
    for (size_t k = 0; k < events.size(); k++)
        if (events[k].first == n) {
            if (h) events[k].second = h;
            else events.erase(events.begin() + long(k));
            return;
        }
    if (h) events.emplace_back(n, h);
}

void Script::call(const String& n, std::vector<Value> args, rt::Callback<void()> onEnd, Value thisValue) {
    Value f = getVar(String("a_") + n);
    if (f.isNull()) {
        rt::trace(Value(String("Missing function ") + n + String("()")));
        onEnd();
        return;
    }
    rt::Ref<Script> self(this);
    // The completion continuation: ends resume mode, then the caller's completion.
    Value k(rt::fn([self, onEnd](Value) {
        self->hasResume = false;
        onEnd();
    }));
    args.insert(args.begin(), k);
    setVar(String("this"), thisValue);
    script_runner::callValue(f, args);
    resume();
}

void Script::callVal(const Value& fn, std::vector<Value> args, rt::Callback<void()> onEnd,
                     const rt::Ref<ent::Entity>& e) {
    Value old = getVar(String("this"));
    if (e) setVar(String("this"), Value(rt::create<ScriptEntity>(e, rt::Ref<Script>(this))));
    rt::Ref<Script> self(this);
    Value k(rt::fn([self, onEnd](Value) {
        self->hasResume = false;
        onEnd();
    }));
    args.insert(args.begin(), k);
    // "this" goes back as soon as the function returns, that is after its part before a wait.
    struct Back {
        Script& s;
        Value v;
        ~Back() { s.setVar(String("this"), v); }
    } back{*this, old};
    script_runner::callValue(fn, args);
}

void Script::resume() {
    int count = 10000;
    while (hasResume) {
        hxd::Timer::tmod = 10;
        hxd::Timer::deltaT = 0.16666666666666666;
        if (game) {
            rt::Ref<Game> g = game;
            g->update(10);
            // The scenes step their clocks and synchronise, without drawing.
            if (auto* s2 = dynamic_cast<h2d::Scene*>(g->s2d.get()); s2 && s2->ctx) {
                auto& c = *s2->ctx;
                c.frame++;
                c.time += hxd::Timer::deltaT;
                c.elapsedTime = hxd::Timer::deltaT;
                s2->sync(c);
            }
            if (auto* s3 = dynamic_cast<h3d::scene::Scene*>(g->s3d.get()); s3 && s3->ctx) {
                auto& c = *s3->ctx;
                c.frame++;
                c.time += hxd::Timer::deltaT;
                c.elapsedTime = hxd::Timer::deltaT;
                s3->syncRec(c);
            }
        } else {
            waitQueue().update(10);
        }
        if (count < 0) rt::throwError("resume() not reachable");
        count--;
    }
}

WaitEvent& Script::waitQueue() {
    if (game && game->event) return *game->event;
    if (!ownQueue) ownQueue = rt::create<WaitEvent>();
    return *ownQueue;
}

void Script::dispose() {
    if (disposed) return;
    disposed = true;
    rt::Ref<Script> keep(this);
    events.clear();
    rt::Ref<ScriptInterp> in = i;
    rt::Ref<ScriptGlobals> a = api;
    i = nullptr;
    api = nullptr;
    if (in) {
        in->owner = nullptr;
        in->dispose();
    }
    if (a) {
        a->script = nullptr;
        a->trace = nullptr;
        a->closeEnding = nullptr;
        a->_timeFXEnd = nullptr;
    }
    ownQueue = nullptr;
    game = nullptr;
}

bool Script::unreachable(int heldByCaller) const {
    if (disposed || !i) return false;
    script_runner::Walk w;
    w.internal[this] += heldByCaller;
    w.object(this);
    w.internal[this]--;  // the walk's own start
    if (w.foreign) return false;
    for (auto& [o, n] : w.internal)
        if (o->refCount() != n) return false;
    return true;
}

int64_t Script::maxTextUnits = int64_t(128) << 20;
int64_t Script::maxSteps = int64_t(1) << 22;
int64_t Script::maxThreads = 10000;

size_t Script::liveCount() { return script_runner::registry().size(); }

void Script::collect() {
    std::vector<rt::Ref<Script>> all;
    for (Script* s : script_runner::registry())
        if (!s->disposed) all.emplace_back(s);
    for (auto& s : all) {
        // A runner of a game that has ended goes with it: nothing of that game runs again, and
        // what still holds its continuations (a native wait, a handle kept by an entity) would
        // otherwise keep the runner, its handles, their entities and the game alive for good.
        // (Not while it runs: a script that ended the game finishes its step first.)
        if (s->game && s->game->isDisposed && !(s->i && s->i->frameStackSize() > 0)) {
            s->dispose();
            continue;
        }
        if (Game::inst && Game::inst->script == s) continue;
        if (s->unreachable(1)) s->dispose();
    }
}

}  // namespace logic
