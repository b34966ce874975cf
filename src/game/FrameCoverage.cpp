/*
 * Builds test cases that tie the catalogue's rows to a kind, a style and a game state, then checks
 * each one against the real lookup and the cut sheet. `cases` pairs candidate kinds with sample
 * contexts and runs `FrameCatalogue::choose` to learn which rows a lookup passes. `check` repeats
 * the lookup, loads the frames and returns an empty string on success or a message on failure,
 * while `describe` words a case for a report. Rows are held and compared by address, so the vector
 * behind `FrameCatalogue::entries()` must stay in place while cases are in use.
 */
#include "game/FrameCoverage.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "cdb/Index.h"
#include "game/Data.h"
#include "hxd/res/Loader.h"
#include "h2d/Tile.h"
#include "hxd/Direction.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Map.h"

namespace frame_coverage {
namespace {

using Entry = FrameCatalogue::Entry;
using K = ent::EntityKind;

// Gives 25 states: six periods times four levels, plus one with hero flags. Order counts, because
// `cases` keeps the first state that reaches a row, so period 1 without a level is preferred. Hero
// flags in base would make stateFits refuse every row except the Servant ones.
std::vector<FrameContext> contexts(const FrameContext& base) {
    std::vector<FrameContext> out;
    for (std::optional<int> period : {std::optional<int>(1), std::optional<int>(0), std::optional<int>(3),
                                      std::optional<int>(2), std::optional<int>(), std::optional<int>(5)})
        for (const char* level : {"", "GhostForest", "MountainPass", "DemoniaMagi"}) {
            FrameContext c = base;
            c.currentTime = period;
            // Both ids get the same level because conditions differ in which they test:
            // DemoniaMagi goes by the state's current level, while stateFits looks at levelId.
            c.levelId = rt::String(level);
            c.currentLevel = rt::String(level);
            out.push_back(c);
        }
    FrameContext servant = base;
    servant.currentTime = 0;
    servant.heroFlags = 2;
    out.push_back(servant);
    return out;
}

// A null index adds nothing, so the caller is left with just the names it adds itself.
void addIds(const rt::Ref<cdb::IndexId>& index, std::vector<rt::String>& out) {
    if (!index) return;
    for (const auto& id : index->get_byId()->map.keys()) out.push_back(id);
}

// The kinds a row may serve: its own name, or for "any other name" rows every candidate of the tag.
std::vector<K> candidates(const Entry& e) {
    std::vector<K> out;
    // Builds a monster kind and then swaps the tag, so one path carries the name for monsters,
    // characters and interactive objects alike.
    auto named = [&](int tag, const rt::String& n) {
        K k = K::mob(n);
        k.tag = K::Tag(tag);
        out.push_back(k);
    };
    auto allOf = [&](int tag) {
        switch (tag) {
        case K::EHero: out.push_back(K::hero()); break;
        case K::EProjectile:
            for (int p = 0; p < ent::ProjectileKind::COUNT; p++)
                out.push_back(K::of(ent::ProjectileKind{ent::ProjectileKind::Tag(p), {}}));
            break;
        // Effects, like the misc kinds below, run up to and including a named constructor; one
        // added behind it stays out until the bound moves.
        case K::EFx:
            for (int x = 0; x <= int(ent::FxKind::FxFreezePlatform); x++) out.push_back(K::of(ent::FxKind(x)));
            break;
        case K::EMisc:
            for (int x = 0; x <= int(ent::MiscKind::IBomb); x++) out.push_back(K::of(ent::MiscKind(x)));
            break;
        case K::EMob:
        case K::ENpc:
        case K::EActive: {
            std::vector<rt::String> ids;
            addIds(tag == K::EMob ? Data::monster : tag == K::ENpc ? Data::npc : Data::active, ids);
            // Stands for a name without a row of its own, and keeps the list from being empty when
            // the index is null.
            ids.push_back(rt::String("Unlisted"));
            for (auto& id : ids) named(tag, id);
            break;
        }
        default: out.push_back(K::plain(K::Tag(tag))); break;
        }
    };
    // Drops are not among these candidates; `cases` adds them by hand at its end.
    if (e.kind == FrameCatalogue::ANY_KIND) {
        for (auto t : {K::ESlot, K::ENull}) out.push_back(K::plain(t));
        out.push_back(K::damage(3));
        for (int t : {int(K::EHero), int(K::EMob), int(K::EProjectile), int(K::EFx), int(K::EMisc), int(K::ENpc), int(K::EActive)})
            allOf(t);
        return out;
    }
    // This list is wider than what the row serves, since names with their own row are in it too;
    // the caller sorts them out by looking at the lookup's trail.
    if (!e.name || std::string(e.name) == "*") {
        allOf(e.kind);
        return out;
    }
    rt::String n(e.name);
    switch (e.kind) {
    case K::EProjectile:
        for (int p = 0; p < ent::ProjectileKind::COUNT; p++)
            if (ent::ProjectileKind::nameOf(ent::ProjectileKind::Tag(p)) == n)
                out.push_back(K::of(ent::ProjectileKind{ent::ProjectileKind::Tag(p), {}}));
        break;
    case K::EFx: {
        // A name the enum doesn't know gives a negative index and so no candidate, which `cases`
        // reports as a row nothing reaches.
        int i = rt::EnumLink<ent::FxKind>::info().indexOf(n);
        if (i >= 0) out.push_back(K::of(ent::FxKind(i)));
        break;
    }
    case K::EMisc: {
        int i = rt::EnumLink<ent::MiscKind>::info().indexOf(n);
        if (i >= 0) out.push_back(K::of(ent::MiscKind(i)));
        break;
    }
    default: named(e.kind, n); break;
    }
    return out;
}

// Second belongs to the past era and First to every other era; a row without a branch fits both.
bool branchFits(const Entry& e, const FrameContext& c) {
    if (e.branch == FrameCatalogue::Branch::None) return true;
    bool past = ent::eraOf(c.currentTime) == ent::RestrictTime::Past;
    return (e.branch == FrameCatalogue::Branch::Second) == past;
}

// The level and the hero flags matter only to rows that test them.
bool stateFits(const Entry& e, const FrameContext& c) {
    using C = FrameCatalogue::Cond;
    // Demands equality both ways: a level row needs a level, and an ordinary row is tried without
    // one, so it isn't shadowed by a level row of the same name. Which level it is gets decided by
    // `holds`: GhostForest passes here for a MountainPass row but fails there.
    bool levelRow = e.cond == C::PhantomLevel || e.cond == C::MountainPass || e.cond == C::DemoniaMagi;
    bool levelSet = !c.levelId.isNull() && !c.levelId.empty();
    if (levelSet != levelRow) return false;
    return bool(c.heroFlags) == (e.cond == C::Servant);
}

const Entry* findRow(int style, FrameCatalogue::Branch b, int kind, const char* name) {
    for (const auto& e : FrameCatalogue::entries())
        if (e.style == style && e.branch == b && e.kind == kind && e.name && name && std::string(e.name) == name) return &e;
    return nullptr;
}

// Turns a thrown rt::Error into its message, with an empty string meaning that nothing was thrown.
// Other exception types pass through.
std::string what(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return std::string();
}

}  // namespace
}  // namespace frame_coverage

std::vector<FrameCoverage::Case> FrameCoverage::cases(const FrameContext& base, bool all) {
    using namespace frame_coverage;
    std::vector<Case> out;
    auto ctxs = contexts(base);
    if (all) {
        // Every candidate of every row of a style, in every state, looked up once.
        for (int style = 0; style <= 4; style++) {
            std::vector<K> kinds;
            // Several rows of a style can propose the same kind, so the printed form serves as the
            // key that keeps one of each.
            std::set<std::string> seen;
            for (const auto& e : FrameCatalogue::entries())
                if (e.style == style && e.rule != FrameCatalogue::Rule::Todo)
                    for (auto& k : candidates(e))
                        if (seen.insert(k.toString().utf8()).second) kinds.push_back(k);
            for (const auto& ctx : ctxs) {
                // The levels matter only to a few rows of the first two periods; no period reads as past.
                bool level = !ctx.levelId.isNull() && !ctx.levelId.empty();
                // With a base without a level, 12 of the 25 states remain: five periods without
                // level, periods 0 and 1 with three levels each, and the hero flags state.
                if (!ctx.currentTime || (level && *ctx.currentTime > 1)) continue;
                for (const auto& k : kinds) {
                    const Entry* last = nullptr;
                    // The message is dropped on purpose here: a lookup that throws leaves last
                    // null, and the pair makes no case.
                    what([&] {
                        auto ch = FrameCatalogue::choose(k, style, ctx);
                        last = ch.trail.empty() ? nullptr : ch.trail.back();
                    });
                    if (!last) continue;
                    Case r;
                    r.entry = last;
                    r.kind = k;
                    r.style = style;
                    r.ctx = ctx;
                    r.label = "row";
                    out.push_back(r);
                }
            }
        }
    }
    for (const auto& e : FrameCatalogue::entries()) {
        // The full sweep above replaces the case per row, but the loop guard and drop cases below
        // are added in both modes.
        if (all) break;
        Case c;
        c.entry = &e;
        c.style = e.style;
        // ENull is the placeholder for a row that no candidate reaches; `check` recognises it
        // together with the label.
        c.kind = K::plain(K::ENull);
        c.ctx = base;
        c.ctx.currentTime = 1;
        if (e.rule == FrameCatalogue::Rule::Todo) {
            c.kind = K::mob(rt::String("Unlisted"));
            c.expectError = "TODO Unlisted";
            c.label = "unknown brawler monster";
            out.push_back(c);
            continue;
        }
        bool found = false;
        auto kinds = candidates(e);
        for (size_t ci = 0; ci < ctxs.size() && !found; ci++) {
            const auto& ctx = ctxs[ci];
            // The cheap tests come first, so `choose` runs just for states in which the row could
            // serve.
            if (!branchFits(e, ctx) || !FrameCatalogue::holds(e.cond, ctx) || !stateFits(e, ctx)) continue;
            for (const auto& k : kinds) {
                bool through = false;
                what([&] {
                    auto ch = FrameCatalogue::choose(k, e.style, ctx);
                    // The row may sit anywhere in the trail, since a restyling row hands the
                    // lookup on and is then not the last.
                    through = std::find(ch.trail.begin(), ch.trail.end(), &e) != ch.trail.end();
                });
                if (!through) continue;
                c.kind = k;
                c.ctx = ctx;
                found = true;
                break;
            }
        }
        c.label = found ? "row" : "row no candidate reaches";
        out.push_back(c);
    }
    // The two lookups that would go round for ever end on the other era's platform row.
    {
        Case g;
        g.kind = K::mob(rt::String("PTroll"));
        g.style = 0;
        g.ctx = base;
        g.ctx.currentTime = 1;
        g.endsOn = findRow(1, FrameCatalogue::Branch::Second, K::EMob, "PTroll");
        g.label = "loop guard";
        out.push_back(g);
        // The second case reuses g, so style 0 and the label carry over while kind, period and end
        // row are replaced.
        g.kind = K::npc(rt::String("Cherry"));
        g.ctx.currentTime = 0;
        g.endsOn = findRow(1, FrameCatalogue::Branch::First, K::ENpc, "Cherry");
        out.push_back(g);
    }
    for (auto d : {ent::DropKind::Life, ent::DropKind::Gold, ent::DropKind::XP})
        for (int period : {0, 1, 3}) {
            Case c;
            c.kind = K::of(ent::DropKind{d, 0});
            c.ctx = base;
            c.ctx.currentTime = period;
            c.label = "drop";
            out.push_back(c);
        }
    return out;
}

std::string FrameCoverage::check(const Case& c) {
    using namespace frame_coverage;
    // The label matters because ENull is also a real candidate of ANY_KIND rows, and a found row
    // is labelled "row".
    if (c.entry && c.kind.tag == K::ENull && c.label != "row") return "no kind and state reach the row";
    if (!c.expectError.empty()) {
        std::string err = what([&] { FrameCatalogue::load(c.kind, c.style, c.ctx); });
        return err == c.expectError ? std::string() : "expected \"" + c.expectError + "\", got \"" + err + "\"";
    }
    FrameCatalogue::Choice ch;
    FrameSet set;
    std::string err = what([&] {
        ch = FrameCatalogue::choose(c.kind, c.style, c.ctx);
        set = FrameCatalogue::load(c.kind, c.style, c.ctx);
    });
    if (!err.empty()) return err;
    if (c.entry && std::find(ch.trail.begin(), ch.trail.end(), c.entry) == ch.trail.end())
        return "the lookup does not go through the row";
    if (c.endsOn && (ch.trail.empty() || ch.trail.back() != c.endsOn)) return "the lookup ends on another row";
    // Frames that the lookup made itself have no list to compare with.
    if (ch.done) return std::string();
    if (ch.whole) return set.has(rt::String("move")) ? std::string() : "no whole-image frame";
    std::string missing;
    static const rt::String sep("_");
    for (const FrameInfo& f : ch.settings.list) {
        // Just F entries are checked. One with a zero width or height is passed over, while an
        // unset size doesn't equal 0 and is still checked.
        if (f.kind != FrameInfo::F || f.w == 0 || f.h == 0) continue;
        rt::String key = f.name;
        if (f.dir) {
            int d = *f.dir;
            // Rebuilds the stored key: "move" with the direction named "left" gives "move_left". A
            // direction out of range adds an empty name, giving "move_".
            key = key + sep + (d >= 0 && d < int(hxd::Direction::VALUES.size()) ? hxd::Direction::VALUES[size_t(d)] : rt::String());
        }
        const FrameAnim* a = set.find(key);
        // Null frames are legal in an animation, so one real tile is enough; a key holding nothing
        // but null frames counts as missing.
        bool framed = a && a->t && std::any_of(a->t->begin(), a->t->end(), [](const auto& t) { return bool(t); });
        if (!framed) missing += (missing.empty() ? "" : ", ") + key.utf8();
    }
    return missing.empty() ? std::string() : "no frames for " + missing + " on " + ch.settings.sheet.utf8();
}

std::string FrameCoverage::describe(const Case& c) {
    std::ostringstream o;
    o << c.kind.toString().utf8() << " in style " << c.style << ", period "
      << (c.ctx.currentTime ? std::to_string(*c.ctx.currentTime) : std::string("none"));
    if (!c.ctx.levelId.isNull() && !c.ctx.levelId.empty()) o << ", level " << c.ctx.levelId.utf8();
    if (c.ctx.heroFlags) o << ", hero flags " << *c.ctx.heroFlags;
    if (c.entry) {
        const auto& e = *c.entry;
        // The style is an int8_t, which a stream would print as a character without the cast. A
        // platform row of the second branch reads "1/2/PTroll".
        o << " (row " << int(e.style) << "/" << int(e.branch) << "/" << (e.name ? e.name : "-");
        if (e.sheet) o << " " << e.sheet;
        if (*FrameCatalogue::condText(e.cond)) o << ", " << FrameCatalogue::condText(e.cond);
        o << ")";
    } else {
        o << " (" << c.label << ")";
    }
    return o.str();
}
