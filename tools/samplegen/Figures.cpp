#include "Figures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <pugixml.hpp>

#include "Rasteriser.h"
#include "Source.h"
#include "Svg.h"

namespace samplegen {

namespace fs = std::filesystem;

// A template: the SVG document, its unit box and origin, and the groups that change per frame.
struct Figures::Template {
    std::string name;
    pugi::xml_document doc;
    double vbX = 0, vbY = 0, vbW = 16, vbH = 16, originX = 8, originY = 16;
    std::map<std::string, std::string> palette;  // colour name -> the template's own "#rrggbb"
    struct Part {
        pugi::xml_node node;
        std::set<std::string> views, show, hide;
        std::string move;
        double pivotX = 0, pivotY = 0;
        int stage = 0;      // drawn only from this frame of the row on (an object's damage stages)
        bool shown = true;  // in the frame being drawn
    };
    std::vector<Part> parts;
    std::map<const void*, Part*> partOf;  // by node
    std::set<const void*> holders;        // the nodes that hold parts
    mutable std::unordered_map<const void*, std::string> fixedText;  // printed subtrees without parts
};

// A line of figures.list: the paths it serves, its template, features and colours.
struct Figures::Figure {
    std::string pattern, family;
    std::set<std::string> features;
    std::vector<std::pair<std::string, std::string>> colours;  // template's colour -> figure's
    const Template* tpl = nullptr;
    double size = 0;  // "size=PX": the figure's longer side at most PX pixels, however large its cells
    bool hardEdges = false;  // "edges=hard": each pixel wholly the figure's or wholly clear
};

namespace figures_detail {
namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

bool isColour(const std::string& c) {
    return c.size() == 7 && c[0] == '#' && c.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
}

// What an animation does, by its name.
enum class Act { Stand, Move, Attack, Hurt, Active, Sink, Punch, Kick };

Act actOf(const std::string& anim) {
    std::string a = lower(anim);
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (a.find(w) != std::string::npos) return true;
        return false;
    };
    // Sinking into the ground and back (the forest's mushrooms): the frames go from whole to flat.
    if (a == "hide" || a == "show") return Act::Sink;
    if (has({"hurt", "dead", "die", "death", "fall", "stun", "damage", "ko"})) return Act::Hurt;
    // Blows without a weapon (the brawler's): the fist thrust out, the foot kicked up in front.
    auto starts = [&](const char* w) { return a.rfind(w, 0) == 0; };
    if (starts("punch") || starts("airpunch")) return Act::Punch;
    if ((starts("kick") && !has({"jump"})) || starts("airkick")) return Act::Kick;
    if (has({"attack", "hit", "shoot", "throw", "slash", "swing", "strike", "fire", "cast", "punch", "kick",
             "bite", "charge", "spell", "special", "smash", "summon"}))
        return Act::Attack;
    if (has({"active", "open", "on", "use", "break"})) return Act::Active;
    if (has({"move", "walk", "run", "fly", "jump", "swim", "roll", "dash", "push", "carry", "go"})) return Act::Move;
    return Act::Stand;
}

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return b;
}

// The transform of a moving part for one frame. phase runs over [0, 1) through the row (a loop),
// t from 0 to 1 (a one-off: a swing, a lid).
std::string poseOf(const std::string& part, Act act, const std::string& view, double phase, double t, double px, double py) {
    const double pi = 3.14159265358979;
    // A quarter turn ahead, so that a two-frame loop shows both extremes of the step.
    double s = std::sin(2 * pi * (phase + 0.25));
    bool side = view == "side";
    auto rot = [&](double a) { return "rotate(" + num(a) + " " + num(px) + " " + num(py) + ")"; };
    auto move = [&](double x, double y) { return "translate(" + num(x) + " " + num(y) + ")"; };
    auto scale = [&](double x, double y) {
        return "translate(" + num(px) + " " + num(py) + ") scale(" + num(x) + " " + num(y) + ") translate(" + num(-px) + " " + num(-py) + ")";
    };
    double sign = part.back() == 'R' || part.back() == 'B' ? -1 : 1;
    if (act == Act::Punch || act == Act::Kick) {
        // Seen from the side: the near arm (armR) or leg (legR) straight out in front from the
        // first frame, the other limbs set for the blow; otherwise as any attack.
        double k = std::min(1.0, 0.8 + 0.4 * t);
        bool punch = act == Act::Punch;
        if (side && part == "armR") return rot(punch ? -90 * k : -30 * k);
        if (side && part == "armL") return rot(punch ? -35 * k : 25 * k);
        if (side && part == "legR") return rot(punch ? -12 * k : -85 * k);
        if (side && part == "legL") return rot(punch ? 14 * k : 10 * k);
        if (side && part == "body") return move(punch ? 0.8 * k : -0.5 * k, 0);
        act = Act::Attack;
    }
    if (part == "legL" || part == "legR") {
        if (act == Act::Move) return side ? rot(sign * 30 * s) : move(0, -1.6 * std::max(0.0, sign * s));
        if (act == Act::Attack) return side ? rot(sign * 18 * t) : move(sign * 0.6 * t, 0);
        if (act == Act::Hurt) return rot(sign * 12);
        return "";
    }
    if (part == "legA" || part == "legB") {  // legs of many-legged creatures, in two alternating sets
        if (act == Act::Move || act == Act::Attack) return rot(sign * 16 * s);
        return rot(sign * 4 * std::sin(2 * pi * phase * 0.5));
    }
    if (part == "armL" || part == "armR") {
        if (act == Act::Attack && part == "armR") return side ? rot(-150 + 200 * t) : rot(-140 + 170 * t);
        if (act == Act::Attack) return rot(side ? 20 : 15);
        if (act == Act::Move) return side ? rot(-sign * 28 * s) : rot(sign * 10 * s);
        if (act == Act::Hurt) return rot(sign * 35);
        return side ? "" : rot(sign * 12);  // standing, the arms a little apart from the body
    }
    if (part == "body") {
        if (act == Act::Move) return move(0, -0.9 * std::fabs(s));
        if (act == Act::Attack) return move(side ? 1.2 * t : 0, side ? 0 : 0.8 * t);
        if (act == Act::Hurt) return move(side ? -1 : 0, 0.5) + " " + rot(side ? -14 : 8);
        return move(0, 0.5 * ((int(std::lround(phase * 8)) / 2) % 2));
    }
    if (part == "squash") {  // a soft body: wider and lower, then taller
        // Sinking: down into the ground, a little wider, until the top of it shows (a template cuts
        // it at its ground line).
        if (act == Act::Sink) return move(0, 9 * t) + " " + scale(1 + 0.15 * t, 1 - 0.1 * t);
        double k = act == Act::Attack ? 0.25 * std::sin(pi * t) : act == Act::Hurt ? 0.2 : act == Act::Move ? 0.14 * s : 0.05 * s;
        return scale(1 + k, 1 - k);
    }
    if (part == "wingL" || part == "wingR") {
        double a = act == Act::Stand ? 20 * s : 45 * s;
        return rot(sign * a);
    }
    if (part == "tail") return rot((act == Act::Move ? 18 : 8) * s);
    if (part == "head") {
        if (act == Act::Attack) return move(side ? 1 * t : 0, side ? 0 : 0.8 * t);
        if (act == Act::Hurt) return rot(side ? -10 : 10);
        return "";
    }
    if (part == "jaw") return act == Act::Attack ? rot(25 * std::sin(pi * t)) : "";
    if (part == "float") return move(0, -1.2 * s);
    if (part == "spin") return rot(360 * phase);
    if (part == "pulse") return scale(1 + 0.12 * s, 1 + 0.12 * s);
    if (part == "lid") return act == Act::Active || act == Act::Attack ? scale(1, 1 - 1.9 * t) : "";
    if (part == "leaf") return act == Act::Active || act == Act::Attack ? scale(1 - 0.85 * t, 1) : "";
    if (part == "handle") return act == Act::Active || act == Act::Attack ? rot(-40 + 80 * t) : rot(-40);
    if (part == "press") return act == Act::Active || act == Act::Attack ? move(0, 1.2 * t) : "";
    if (part == "glow") return act == Act::Active || act == Act::Attack ? scale(1 + 0.4 * t, 1 + 0.4 * t) : scale(1 + 0.1 * s, 1 + 0.1 * s);
    throw std::runtime_error("unknown moving part \"" + part + "\"");
}

const char* const PARTS[] = {"legL", "legR", "legA", "legB", "armL", "armR", "body", "squash", "wingL", "wingR", "tail",
                             "head", "jaw", "float", "spin", "pulse", "lid", "leaf", "handle", "press", "glow"};

std::unique_ptr<Figures::Template> readTemplate(const fs::path& file) {
    auto t = std::make_unique<Figures::Template>();
    t->name = file.stem().string();
    std::string where = file.filename().string();
    auto r = t->doc.load_file(file.c_str());
    if (!r) throw std::runtime_error(where + ": " + r.description());
    pugi::xml_node root = t->doc.child("svg");
    if (!root) throw std::runtime_error(where + ": no <svg> root");
    double v[4];
    if (std::sscanf(root.attribute("viewBox").as_string(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4 || v[2] <= 0 || v[3] <= 0)
        throw std::runtime_error(where + ": the root needs a viewBox");
    t->vbX = v[0], t->vbY = v[1], t->vbW = v[2], t->vbH = v[3];
    if (std::sscanf(root.attribute("data-origin").as_string(), "%lf %lf", &t->originX, &t->originY) != 2)
        throw std::runtime_error(where + ": the root needs data-origin=\"X Y\" (where the figure stands)");
    for (auto& entry : wordsOf(root.attribute("data-palette").as_string())) {
        auto colon = entry.find(':');
        std::string c = colon == std::string::npos ? "" : lower(entry.substr(colon + 1));
        if (!isColour(c)) throw std::runtime_error(where + ": data-palette wants NAME:#rrggbb, not \"" + entry + "\"");
        t->palette[entry.substr(0, colon)] = c;
    }
    for (pugi::xpath_node xn : root.select_nodes("//*[@data-view or @data-show or @data-hide or @data-move or @data-stage]")) {
        Figures::Template::Part p;
        p.node = xn.node();
        p.views = wordsOf(p.node.attribute("data-view").as_string());
        p.show = wordsOf(p.node.attribute("data-show").as_string());
        p.hide = wordsOf(p.node.attribute("data-hide").as_string());
        p.move = p.node.attribute("data-move").as_string();
        p.stage = p.node.attribute("data-stage").as_int(0);
        if (!p.move.empty()) {
            if (std::find(std::begin(PARTS), std::end(PARTS), p.move) == std::end(PARTS))
                throw std::runtime_error(where + ": unknown data-move \"" + p.move + "\"");
            if (std::sscanf(p.node.attribute("data-pivot").as_string("0 0"), "%lf %lf", &p.pivotX, &p.pivotY) != 2)
                throw std::runtime_error(where + ": data-pivot wants \"X Y\"");
            if (p.node.attribute("transform")) throw std::runtime_error(where + ": a moving part has no transform of its own");
        }
        t->parts.push_back(p);
    }
    for (auto& p : t->parts) {
        t->partOf[p.node.internal_object()] = &p;
        for (pugi::xml_node n = p.node.parent(); n; n = n.parent()) t->holders.insert(n.internal_object());
    }
    return t;
}

// The SVG text of a node as the frame shows it: hidden parts left out, no comments, no data-*
// attributes; what holds no part is printed as it is.
void emit(const Figures::Template& t, pugi::xml_node n, std::string& out) {
    if (n.type() != pugi::node_element) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            std::ostringstream s;
            n.print(s, "", pugi::format_raw);
            out += s.str();
        }
        return;
    }
    auto part = t.partOf.find(n.internal_object());
    if (part != t.partOf.end() && !part->second->shown) return;
    if (part == t.partOf.end() && !t.holders.count(n.internal_object())) {
        // What never changes is printed once.
        auto& text = t.fixedText[n.internal_object()];
        if (text.empty()) {
            std::ostringstream s;
            n.print(s, "", pugi::format_raw);
            text = s.str();
        }
        out += text;
        return;
    }
    out += "<";
    out += n.name();
    for (pugi::xml_attribute a : n.attributes()) {
        if (std::string_view(a.name()).substr(0, 5) == "data-") continue;
        out += " ";
        out += a.name();
        out += "=\"";
        for (const char* c = a.value(); *c; c++) {
            if (*c == '&') out += "&amp;";
            else if (*c == '<') out += "&lt;";
            else if (*c == '"') out += "&quot;";
            else out += *c;
        }
        out += "\"";
    }
    out += ">";
    for (pugi::xml_node c : n.children()) emit(t, c, out);
    out += "</";
    out += n.name();
    out += ">";
}

// The view a facing shows: the back going up, the side (drawn facing right) left and right.
std::string viewOf(int direction) {
    switch (direction) {
    case 1: return "back";
    case 4:
    case 6: return "side";
    default: return "front";
    }
}

// The figure's colours in place of the template's, in one pass (a new colour may be another
// name's old one).
std::string recoloured(const std::string& body, const std::vector<std::pair<std::string, std::string>>& colours) {
    if (colours.empty()) return body;
    std::string out;
    out.reserve(body.size());
    size_t from = 0;
    for (size_t i = body.find('#'); i != std::string::npos && i + 7 <= body.size(); i = body.find('#', i + 1)) {
        auto it = std::find_if(colours.begin(), colours.end(), [&](const auto& e) { return body.compare(i, 7, e.first) == 0; });
        if (it == colours.end()) continue;
        out.append(body, from, i - from);
        out += it->second;
        from = i + 7;
        i += 6;
    }
    out.append(body, from, std::string::npos);
    return out;
}

bool anyOpaque(const Picture& p) {
    for (uint32_t v : p.pixels)
        if (v >> 24) return true;
    return false;
}

}  // namespace
}  // namespace figures_detail

using namespace figures_detail;

Figures::Figures(const fs::path& samplesDir) {
    fs::path dir = samplesDir / "content/figures";
    for (auto& file : sourcesIn(dir, ".svg")) templates_[file.stem().string()] = readTemplate(file);
    for (auto& file : sourcesIn(dir, ".list")) {
        for (auto& line : readSource(file)) {
            auto words = line.words();
            if (words.size() < 2) line.fail("expected: PATTERN TEMPLATE [with=FEATURES] [COLOUR=#rrggbb]...");
            Figure f;
            f.pattern = lower(words[0]);
            f.family = words[1];
            auto it = templates_.find(f.family);
            if (it == templates_.end()) line.fail("no template \"" + f.family + ".svg\"");
            f.tpl = it->second.get();
            for (size_t i = 2; i < words.size(); i++) {
                auto eq = words[i].find('=');
                if (eq == std::string::npos) line.fail("expected KEY=VALUE, not \"" + words[i] + "\"");
                std::string key = words[i].substr(0, eq), value = lower(words[i].substr(eq + 1));
                if (key == "with") {
                    for (auto& feature : split(value, ',')) f.features.insert(feature);
                    continue;
                }
                if (key == "edges") {
                    if (value != "hard") line.fail("expected edges=hard, not \"" + value + "\"");
                    f.hardEdges = true;
                    continue;
                }
                if (key == "size") {
                    f.size = line.toNumber(value);
                    if (f.size < 1) line.fail("expected a size of at least 1 pixel, not \"" + value + "\"");
                    continue;
                }
                auto colour = f.tpl->palette.find(key);
                if (colour == f.tpl->palette.end()) line.fail("template \"" + f.family + "\" has no colour \"" + key + "\"");
                if (!isColour(value)) line.fail("expected a colour #rrggbb, not \"" + value + "\"");
                f.colours.emplace_back(colour->second, value);
            }
            figures_.push_back(std::move(f));
        }
    }
    if (figures_.empty() && templates_.empty()) {
        // Sources without figures (a test's): one round figure serves every sheet.
        auto t = std::make_unique<Template>();
        t->name = "round";
        t->doc.load_string("<svg viewBox=\"0 0 16 16\" data-origin=\"8 15\"><circle cx=\"8\" cy=\"9\" r=\"6\" "
                           "fill=\"#8a60b0\" stroke=\"#1a1020\"/></svg>");
        Figure f;
        f.pattern = "*", f.family = t->name, f.tpl = t.get();
        t->vbW = t->vbH = 16, t->originX = 8, t->originY = 15;
        templates_[t->name] = std::move(t);
        figures_.push_back(std::move(f));
    }
    if (figures_.empty() || figures_.back().pattern != "*")
        throw std::runtime_error((dir / "figures.list").string() + ": the last line must be the fallback \"*\"");
}

Figures::~Figures() = default;

const Figures::Figure& Figures::figureOf(const std::string& path) const {
    std::string p = lower(path);
    for (const auto& f : figures_)
        if (f.pattern == "*" || p.find(f.pattern) != std::string::npos) return f;
    return figures_.back();
}

std::string Figures::familyOf(const std::string& path) const { return figureOf(path).family; }

Figures::Drawn Figures::render(const Figure& f, const FigureFrame& fr, double scale) {
    Template& t = const_cast<Template&>(*f.tpl);
    Act act = actOf(fr.anim);
    std::string view = viewOf(fr.direction);
    double phase = fr.count > 0 ? double(fr.index % fr.count) / fr.count : 0;
    double progress = fr.count > 1 ? double(fr.index) / (fr.count - 1) : 1;

    // Where the figure stands in the cell: at the sprite's origin when it lies where a figure of
    // this kind can stand, else at the cell's foot (ground figures) or centre (floating ones).
    double w = fr.w, h = fr.h;
    bool ground = (t.originY - t.vbY) / t.vbH > 0.7;
    double fx = fr.pivotX, fy = fr.pivotY;
    if (ground) {
        if (fx < 0.15 * w || fx > 0.85 * w) fx = w / 2;
        if (fy < 0.55 * h || fy > h + 2) fy = h - (t.vbY + t.vbH - t.originY) * scale;
    } else {
        if (fx < 0.2 * w || fx > 0.8 * w) fx = w / 2;
        if (fy < 0.2 * h || fy > 0.8 * h) fy = h / 2;
    }
    double sx = fr.direction == 4 ? -scale : scale;
    // Only the figure's box is drawn, widened for what swings out of it (a weapon, a wing), and
    // cut to the cell: the same pose in cells of other sizes is then the same picture.
    double left = fx + std::min((t.vbX - t.originX) * sx, (t.vbX + t.vbW - t.originX) * sx) - 0.5 * t.vbW * scale;
    double right = fx + std::max((t.vbX - t.originX) * sx, (t.vbX + t.vbW - t.originX) * sx) + 0.5 * t.vbW * scale;
    double top = fy + (t.vbY - t.originY) * scale - 0.3 * t.vbH * scale;
    double bottom = fy + (t.vbY + t.vbH - t.originY) * scale + 0.2 * t.vbH * scale;
    int bx = std::max(0, int(std::floor(left))), by = std::max(0, int(std::floor(top)));
    int bw = std::min(fr.w, int(std::ceil(right))) - bx, bh = std::min(fr.h, int(std::ceil(bottom))) - by;
    Drawn out;
    if (bw > 0 && bh > 0) {
        // The picture is a function of the figure, its pose and its place in the box: the key.
        char key[256];
        std::snprintf(key, sizeof key, "%zu %d %s %.4f %.4f %.4f %.3f %.3f %d %d", size_t(&f - figures_.data()), int(act),
                      view.c_str(), phase, progress, sx, fx - bx, fy - by, bw, bh);
        auto found = cache_.find(key);
        if (found == cache_.end()) {
            // "drawn": the weapon shows only while the figure strikes (a hero whose sword is not
            // his from the start).
            bool sheathed = f.features.count("drawn") && act != Act::Attack;
            for (auto& part : t.parts) {
                bool weapon = std::find(part.show.begin(), part.show.end(), "sword") != part.show.end();
                part.shown = fr.index >= part.stage && (part.views.empty() || part.views.count(view)) && !(weapon && sheathed) &&
                             std::all_of(part.show.begin(), part.show.end(), [&](const std::string& s) { return f.features.count(s) != 0; }) &&
                             std::none_of(part.hide.begin(), part.hide.end(), [&](const std::string& s) { return f.features.count(s) != 0; });
                if (part.shown && !part.move.empty()) {
                    part.node.remove_attribute("transform");
                    std::string tr = poseOf(part.move, act, view, phase, progress, part.pivotX, part.pivotY);
                    if (!tr.empty()) part.node.append_attribute("transform") = tr.c_str();
                }
            }
            std::string body;
            for (pugi::xml_node child : t.doc.child("svg").children()) emit(t, child, body);
            std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(bw) + "\" height=\"" +
                              std::to_string(bh) + "\" viewBox=\"0 0 " + std::to_string(bw) + " " + std::to_string(bh) +
                              "\"><g transform=\"translate(" + num(fx - bx) + " " + num(fy - by) + ") scale(" + num(sx) + " " +
                              num(scale) + ") translate(" + num(-t.originX) + " " + num(-t.originY) + ")\">" +
                              recoloured(body, f.colours) + "</g></svg>";
            found = cache_.emplace(key, rasterise(svg, bw, bh, t.name + ".svg")).first;
            // Hard edges: a pixel the outline half covers or more becomes wholly the figure's, any
            // other clear, so that magnified by whole steps it shows no soft fringe.
            if (f.hardEdges) {
                Picture& pic = found->second;
                for (int y = 0; y < pic.height; y++)
                    for (int x = 0; x < pic.width; x++) {
                        uint32_t c = pic.get(x, y);
                        pic.set(x, y, (c >> 24) >= 128 ? (c | 0xFF000000u) : 0u);
                    }
            }
        }
        out.picture = &found->second;
        out.x = bx, out.y = by;
        if (anyOpaque(found->second)) return out;
    }
    // Too small or placed off the cell: a dot in the middle keeps the frame in the walk.
    static const Picture dot = [] {
        Picture d(2, 2);
        d.fill(0, 0, 2, 2, 0xFF303030u);
        return d;
    }();
    out.picture = &dot;
    out.x = std::max(0, fr.w / 2 - 1), out.y = std::max(0, fr.h / 2 - 1);
    return out;
}

void Figures::draw(Picture& p, const std::string& path, const std::vector<FigureFrame>& frames) {
    const Figure& f = figureOf(path);
    const Template& t = *f.tpl;
    // One scale for the whole sheet, so that the figure keeps its size from one animation to the
    // next: the one that fits its smallest standing or walking frame (any frame when it has none).
    double scale = 0;
    for (int pass = 0; pass < 2 && scale == 0; pass++)
        for (const auto& fr : frames) {
            if (pass == 0 && fr.anim != "stand" && fr.anim != "move" && fr.anim != "walk") continue;
            double s = std::min(fr.w / t.vbW, fr.h / t.vbH);
            scale = scale == 0 ? s : std::min(scale, s);
        }
    if (scale == 0) scale = 1;
    if (f.size > 0) scale = std::min(scale, f.size / std::max(t.vbW, t.vbH));
    scale = std::clamp(scale, 0.2, 8.0);
    for (const auto& fr : frames) {
        if (fr.w <= 0 || fr.h <= 0) continue;
        // A frame smaller than the figure shows all of it, smaller.
        Drawn d = render(f, fr, std::min(scale, std::min(fr.w / t.vbW, fr.h / t.vbH)));
        if (d.picture->width <= fr.w - d.x && d.picture->height <= fr.h - d.y) {
            blit(p, *d.picture, fr.x + d.x, fr.y + d.y);
            continue;
        }
        // Cut to the cell (the dot of a cell narrower than two pixels).
        Picture cut(std::min(d.picture->width, fr.w - d.x), std::min(d.picture->height, fr.h - d.y));
        for (int y = 0; y < cut.height; y++)
            for (int x = 0; x < cut.width; x++) cut.set(x, y, d.picture->get(x, y));
        blit(p, cut, fr.x + d.x, fr.y + d.y);
    }
}

void Figures::drawWhole(Picture& p, const std::string& path) {
    const Figure& f = figureOf(path);
    FigureFrame fr;
    fr.w = p.width, fr.h = p.height, fr.anim = "stand";
    fr.pivotX = p.width / 2, fr.pivotY = p.height;
    Drawn d = render(f, fr, std::min(p.width / f.tpl->vbW, p.height / f.tpl->vbH));
    blit(p, *d.picture, d.x, d.y);
}

}  // namespace samplegen
