/*
 * Runs a command line along the bottom of a scene, with a log of coloured lines above it. Stage
 * events reach onEvent, which opens the bar or scrolls the log, while keys typed in the input line
 * reach handleKey, which submits text or walks the history. A submitted line goes through
 * handleCommand: it is split into words, its alias is resolved, its arguments are converted to the
 * declared kinds and the callback is called. Output and errors alike end in log(), whose timestamp
 * sync() uses to fade the text once the bar is closed.
 */
#include "h2d/Console.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TextInput.h"
#include "hxd/Event.h"
#include "hxd/Stage.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace h2d {

using hxd::EventKind;

namespace {
namespace console_detail {

// Seconds as a double, fractions included; log() and sync() use only the difference between two
// readings.
double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool isWhite(char16_t c) { return c == 32 || (c >= 9 && c <= 13); }
bool isBlank(char16_t c) { return c == ' ' || c == '\t'; }

std::u16string_view trim(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && isWhite(s[a])) a++;
    while (b > a && isWhite(s[b - 1])) b--;
    return s.substr(a, b - a);
}

// An optional sign and decimal digits read as far as they go, or 0x and nothing but hex digits.
std::optional<int> parseInt(std::u16string_view s) {
    // The hex form counts only if every character after 0x is a hex digit: "0x1F" gives 31, while
    // "0x1G" falls through to the decimal reading, which stops at the x and gives 0.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint32_t v = 0;
        bool all = true;
        for (size_t i = 2; i < s.size(); i++) {
            int d = rt::hexDigit(s[i]);
            if (d < 0) {
                all = false;
                break;
            }
            v = v * 16 + uint32_t(d);
        }
        // Unsigned arithmetic wraps at 32 bits, where signed overflow would be undefined:
        // "0xFFFFFFFF" gives -1.
        if (all) return int32_t(v);
    }
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    // At least one digit is required after the sign, but text behind the digits is ignored: "12px"
    // gives 12 and "-" gives no value.
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) v = v * 10 + uint32_t(s[i] - '0');
    return int32_t(neg ? 0u - v : v);
}

// A decimal number at the start of s (sign, digits, fraction, exponent); NaN without one.
double parseFloat(std::u16string_view s) {
    // The accepted characters are copied to a narrow buffer, so strtod sees nothing but a plain
    // decimal number; forms it would otherwise take, such as "inf" or hex floats, never reach it.
    std::string a;
    size_t i = 0;
    auto digits = [&] {
        size_t n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++, n++) a += char(s[i]);
        return n;
    };
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) a += char(s[i++]);
    size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        a += '.';
        i++;
        n += digits();
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    if (n == 0) return NAN;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t mark = a.size(), back = i;
        a += 'e';
        i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) a += char(s[i++]);
        // An exponent mark without digits is taken back out of the buffer, so "1.5e+" reads as
        // 1.5.
        if (digits() == 0) a.resize(mark), i = back;
    }
    return std::strtod(a.c_str(), nullptr);
}

rt::String join(const std::vector<rt::String>& v, const char* sep) { return rt::String::join(v, rt::String(sep)); }

}  // namespace console_detail
}  // namespace

// log() and sync() both read the time through this pointer. A replacement must count in seconds
// too, and swapping it while a log is showing mixes two time bases in the timeout test.
double (*Console::clock)() = &console_detail::wallClock;

Console::Console() = default;
Console::~Console() = default;

void Console::construct(rt::Ref<Font> font, const rt::Ref<Sprite>& parent) {
    shortKeyChar = 47;
    logDY = 0;
    Super::construct(parent);
    // The font must not be null. The two extra units leave one above and one below the input line,
    // which is placed at y = 1.
    height = font->lineHeight + 2;
    logTxt = rt::create<HtmlText>(font, rt::Ref<Sprite>(this));
    logTxt->set_x(2);
    logTxt->dropShadow = Text::DropShadow{0, 1, 0, 0.5};
    logTxt->visible = false;
    logs.clear();
    logIndex = -1;
    curCmd = nullptr;
    lastLogTime = 0;
    // The background starts as a 1 by 1 half-transparent tile, and sync() stretches it to the
    // scene's width.
    bg = rt::create<Bitmap>(Tile::fromColor(0, 1, 1, 0.5), rt::Ref<Sprite>(this));
    bg->visible = false;
    tf = rt::create<TextInput>(font, rt::Ref<Sprite>(bg));
    Console* self = this;  // the console owns its input line
    // Both handlers hold a plain pointer: a counted reference back to the console would form a
    // cycle with the input line it owns and keep both alive.
    tf->onKeyDown = [self](rt::Ref<hxd::Event> e) { self->handleKey(*e); };
    tf->onFocusLost = [self](rt::Ref<hxd::Event>) { self->hide(); };
    tf->setPos(2, 1);
    tf->set_textColor(int(0xFFFFFFFFu));
    commands.clear();
    aliases.clear();
    // The argument is optional, so a bare "help" passes a null value, which becomes a null string
    // and makes showHelp list all the commands.
    addCommand("help", "Show help", {Arg{"command", ConsoleArg{ConsoleArg::AString, {}}, true}},
               rt::varargs([self](std::span<const rt::Value> a) {
                   self->showHelp(a.empty() || a[0].isNull() ? rt::String() : a[0].asString());
                   return rt::Value();
               }));
    addCommand("cls", "Clear console", {}, rt::varargs([self](std::span<const rt::Value>) {
                   // This empties the recall history as well as the shown text. handleCommand has
                   // already set logIndex to -1, so the index does not point into the emptied
                   // list.
                   self->logs.clear();
                   self->logTxt->set_text(rt::String(""));
                   return rt::Value();
               }));
    addAlias("?", "help");
}

void Console::addCommand(const rt::String& name, const rt::String& help, std::vector<Arg> args,
                         rt::Ref<rt::Function> callb) {
    // Registering a name again replaces the earlier command. A null help text is stored as an
    // empty one, for which showHelp leaves out the " : " part.
    commands[name] = Command{help.isNull() ? rt::String("") : help, std::move(args), std::move(callb)};
}

void Console::addAlias(const rt::String& alias, const rt::String& command) {
    // An alias that exists is redirected in place, so each alias occurs once in the list and keeps
    // its position in the help output.
    for (auto& a : aliases)
        if (a.first == alias) {
            a.second = command;
            return;
        }
    aliases.emplace_back(alias, command);
}

rt::String Console::resolveAlias(const rt::String& name) const {
    // One step only: an alias that points to another alias is not followed further, so addAlias
    // needs the real command name.
    for (auto& a : aliases)
        if (a.first == name) return a.second;
    return name;
}

void Console::log(const rt::String& text, std::optional<int> color) {
    // The mask drops the alpha byte, so that the tag gets exactly six hex digits: -1 becomes
    // #FFFFFF.
    const int c = (color ? *color : tf->textColor) & 0xFFFFFF;
    // The height must be taken before the text grows, as the scroll correction below needs the
    // difference.
    const int oldHeight = logTxt->get_textHeight();
    char tag[40];
    std::snprintf(tag, sizeof tag, "<font color=\"#%06X\">", unsigned(c));
    // The text goes into an HTML field, so markup characters are escaped; otherwise a typed "<"
    // would be read as the start of a tag.
    std::u16string esc;
    for (char16_t ch : text.view()) {
        if (ch == '&') esc += u"&amp;";
        else if (ch == '<') esc += u"&lt;";
        else if (ch == '>') esc += u"&gt;";
        else esc += ch;
    }
    logTxt->set_text(logTxt->text + rt::String(tag) + rt::String(esc) + rt::String("</font><br/>"));
    if (logDY != 0) logDY += logTxt->get_textHeight() - oldHeight;
    // sync() may have faded the log partly or fully, so each new line makes it opaque again and
    // restarts the timeout.
    logTxt->alpha = 1;
    logTxt->visible = true;
    lastLogTime = clock();
}

void Console::show() {
    bg->visible = true;
    tf->focus();
    tf->cursorIndex = tf->text.length();
    // Recall starts again from the newest line each time the bar opens.
    logIndex = -1;
}

void Console::hide() {
    // Only the bar closes here. The log stays visible until sync() has faded it out, so the output
    // of a last command can still be read.
    bg->visible = false;
    tf->set_text(rt::String(""));
    tf->cursorIndex = -1;
}

bool Console::isActive() const { return bg->visible; }

void Console::showHelp(const rt::String& command) {
    std::vector<rt::String> names;
    if (!command.isNull()) {
        rt::String name = resolveAlias(command);
        // The error carries a string, so when help is run from the command line handleCommand
        // catches it and logs it with "ERROR " in front.
        if (!commands.count(name)) rt::throwError(rt::Value(rt::String("Command not found \"") + command + "\""));
        names.push_back(name);
    } else {
        for (auto& [name, c] : commands)
            if (!(name == "help")) names.push_back(name);
        // "help" was skipped in the loop so that it can come last, right above the input line.
        if (commands.count(rt::String("help"))) names.push_back(rt::String("help"));
    }
    for (auto& name : names) {
        const Command& c = commands.at(name);
        // Builds name, aliases, arguments and help text in that order; the built-in help command
        // gives "/help|? [command] : Show help".
        rt::String line = rt::String("/") + name;
        for (auto& a : aliases)
            if (a.second == name) line += rt::String("|") + a.first;
        for (auto& a : c.args) {
            rt::String d = a.name;
            switch (a.t.kind) {
                case ConsoleArg::AInt: d += rt::String(":Int"); break;
                case ConsoleArg::AFloat: d += rt::String(":Float"); break;
                case ConsoleArg::AString: break;
                case ConsoleArg::ABool: d += rt::String("=0|1"); break;
                case ConsoleArg::AEnum: d += rt::String("=") + console_detail::join(a.t.values, "|"); break;
            }
            if (a.opt) d = rt::String("[") + d + rt::String("]");
            line += rt::String(" ") + d;
        }
        if (!c.help.empty()) line += rt::String(" : ") + c.help;
        log(line);
    }
}

// Cuts a line at blanks and keeps quoted text as one word: a "b c" d gives the three words a, b c
// and d. Either quote character may stand inside a pair of the other, and there are no escapes. An
// unclosed quote gives no result at all.
std::optional<std::vector<rt::String>> Console::splitWords(std::u16string_view line) {
    using console_detail::isBlank;
    std::vector<rt::String> words;
    std::u16string cur;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        char16_t c = line[i];
        if (isBlank(c)) {
            while (i < n && isBlank(line[i])) i++;
            words.emplace_back(cur);
            cur.clear();
        } else if (c == '"' || c == '\'') {
            // The text up to the same quote, as it stands; i ends after the closing quote.
            const char16_t end = c;
            std::u16string quoted;
            bool closed = false;
            while (i < n) {
                i++;
                char16_t q = i < n ? line[i] : 0;
                if (i < n && q == end) {
                    i++;
                    closed = true;
                    break;
                }
                if (i < n) quoted += q;
            }
            if (!closed) return std::nullopt;
            words.emplace_back(quoted);
            cur.clear();
            while (i < n && isBlank(line[i])) i++;
        } else {
            cur += c;
            i++;
        }
    }
    // The last word has no blank after it to push it. As this runs even when cur is empty, the
    // result holds at least one word, which handleCommand relies on when it reads words[0].
    words.emplace_back(cur);
    return words;
}

void Console::handleCommand(const rt::String& command) {
    // Trimming first means that the line cannot start with a blank, which splitWords would turn
    // into an empty first word. One leading slash is then dropped, so "/help" and "help" are the
    // same command.
    std::u16string_view v = console_detail::trim(command.view());
    if (!v.empty() && v[0] == '/') v.remove_prefix(1);
    if (v.empty()) {
        hide();
        return;
    }
    const rt::String line(v);
    // The line is stored before it is checked, so a mistyped command can be recalled and
    // corrected.
    logs.push_back(line);
    logIndex = -1;
    auto split = splitWords(v);
    if (!split) {
        log("Bad formated string", kErrorColor);
        return;
    }
    const std::vector<rt::String>& words = *split;
    const rt::String first = words[0];
    const rt::String name = resolveAlias(first);
    auto it = commands.find(name);
    if (it == commands.end()) {
        log(rt::String("Unknown command \"") + name + "\"", kErrorColor);
        return;
    }
    const Command cmd = it->second;  // the command may replace itself
    std::vector<rt::Value> vals;
    for (size_t k = 0; k < cmd.args.size(); k++) {
        const Arg& a = cmd.args[k];
        // words[0] is the command, so argument k is word k + 1. A missing optional argument is
        // passed as null, which keeps the callback's argument count equal to the declared one;
        // words beyond the declared arguments are not converted.
        if (k + 1 >= words.size()) {
            if (a.opt) {
                vals.emplace_back();
                continue;
            }
            log(rt::String("Missing argument ") + a.name, kErrorColor);
            return;
        }
        const rt::String& w = words[k + 1];
        switch (a.t.kind) {
            case ConsoleArg::AInt: {
                auto i = console_detail::parseInt(w.view());
                if (!i) {
                    // The first argument that fails ends the command: the callback never runs with
                    // a partly converted list.
                    log(w + " should be Int for argument " + a.name, kErrorColor);
                    return;
                }
                vals.emplace_back(*i);
                break;
            }
            case ConsoleArg::AFloat: {
                double f = console_detail::parseFloat(w.view());
                if (std::isnan(f)) {
                    log(w + " should be Float for argument " + a.name, kErrorColor);
                    return;
                }
                vals.emplace_back(f);
                break;
            }
            case ConsoleArg::AString:
                // The cut uses the length of the word as typed, not of the resolved name: "? cls"
                // drops one character and passes "cls".
                if (cmd.args.size() == 1) {
                    // The rest of the line, blanks and quotes included.
                    size_t from = std::min(size_t(first.length()), v.size());
                    vals.emplace_back(rt::String(console_detail::trim(v.substr(from))));
                } else {
                    vals.emplace_back(w);
                }
                break;
            case ConsoleArg::ABool:
                if (w == "true" || w == "1")
                    vals.emplace_back(true);
                else if (w == "false" || w == "0")
                    vals.emplace_back(false);
                else {
                    log(w + " should be Bool for argument " + a.name, kErrorColor);
                    return;
                }
                break;
            case ConsoleArg::AEnum: {
                bool ok = false;
                for (auto& s : a.t.values) ok = ok || s == w;
                if (!ok) {
                    log(w + " should be [" + console_detail::join(a.t.values, "|") + "] for argument " + a.name,
                        kErrorColor);
                    return;
                }
                vals.emplace_back(w);
                break;
            }
        }
    }
    try {
        if (cmd.callb) cmd.callb->call(std::span<const rt::Value>(vals));
    } catch (const rt::Error& e) {
        // Only errors that carry a string are shown as a log line; others go on to the caller.
        if (!e.value().isString()) throw;
        log(rt::String("ERROR ") + e.value().asString(), kErrorColor);
    }
}

void Console::handleKey(hxd::Event& e) {
    if (!bg->visible) return;
    auto showLine = [this](const rt::String& s) {
        tf->set_text(s);
        tf->cursorIndex = tf->text.length();
    };
    switch (e.keyCode) {
        case 13:
        case 108: {
            // The text is taken and the field emptied before the command runs, because the command
            // may itself change or hide the input line.
            rt::String cmd = tf->text;
            tf->set_text(rt::String(""));
            handleCommand(cmd);
            // If no log is showing after the command, there is nothing to read and the bar closes.
            // Otherwise it stays open, which also keeps sync() from fading the output.
            if (!logTxt->visible) bg->visible = false;
            e.cancel = true;
            break;
        }
        case 27: hide(); break;
        case 38:
            if (logs.empty() || logIndex == 0) break;
            // The first step back saves the unfinished line. With history a, b and "x" typed,
            // going up shows b, then a; going down shows b, then "x" again.
            if (logIndex == -1) {
                curCmd = tf->text;
                logIndex = int(logs.size());
            }
            logIndex--;
            showLine(logs[size_t(logIndex)]);
            break;
        case 40:
            if (!curCmd.isNull() && tf->text == curCmd) break;
            if (logIndex == int(logs.size()) - 1) {
                showLine(curCmd.isNull() ? rt::String("") : curCmd);
                logIndex = -1;
                break;
            }
            logIndex++;
            showLine(logs[size_t(logIndex)]);
            break;
        default: break;
    }
}

void Console::onEvent(hxd::Event& e) {
    switch (e.kind) {
        case EventKind::ETextInput:
            // Only a hidden bar reacts, so the shortcut character can still be typed into an open
            // one.
            if (e.charCode == shortKeyChar && !bg->visible) show();
            break;
        case EventKind::EWheel:
            if (logTxt->visible) {
                // Scrolls three lines per wheel unit: with a line height of 16, a delta of -1 adds
                // 48. The offset is held between 0, the newest line, and the full height of the
                // text.
                logDY = std::max(0.0, logDY + e.wheelDelta * tf->font->lineHeight * -3);
                logDY = std::min(logDY, double(logTxt->get_textHeight()));
                e.propagate = false;
            }
            break;
        default: break;
    }
}

void Console::onAdd() {
    Super::onAdd();
    Scene* s = getScene();
    hxd::Stage* stage = s && s->stage ? s->stage : hxd::Stage::getInstance();
    // The stage is remembered both to prevent a second registration and because onRemove must
    // unregister from this same stage.
    if (!stage || listenedStage_) return;
    Console* self = this;  // unregistered in onRemove
    stageListener_ = [self](rt::Ref<hxd::Event> e) { self->onEvent(*e); };
    stage->addEventTarget(stageListener_);
    listenedStage_ = stage;
}

void Console::onRemove() {
    if (listenedStage_) {
        // The listener holds a plain pointer to the console, so it has to leave the stage before
        // the console can be freed.
        listenedStage_->removeEventTarget(stageListener_);
        listenedStage_ = nullptr;
        stageListener_ = nullptr;
    }
    Super::onRemove();
}

void Console::sync(RenderContext& ctx) {
    if (Scene* s = ctx.scene) {
        // The layout is redone every frame, so the bar follows a resized scene.
        setPos(0, s->height - height);
        width = s->width;
        tf->set_maxWidth(double(width));
        bg->tile->scaleToSize(width, height);
    }
    if (logTxt->visible) {
        // The bottom of the log sits on the top edge of the bar, and a positive logDY pushes the
        // text down to bring older lines into view.
        logTxt->set_y(bg->y - logTxt->get_textHeight() + logDY);
        // An open bar holds the fade back however old the last line is. Once the fade starts,
        // alpha drops by 4 per second, so an opaque log is gone after a quarter of a second.
        if (clock() - lastLogTime > HIDE_LOG_TIMEOUT && !bg->visible) {
            logTxt->alpha -= ctx.elapsedTime * 4;
            if (logTxt->alpha <= 0) logTxt->visible = false;
        }
    }
    Super::sync(ctx);
}

}  // namespace h2d

QV_REFLECT(h2d::Console, "h2d.Console") {
    using C = h2d::Console;
    b.constructor<rt::Ref<h2d::Font>, rt::Ref<h2d::Sprite>>();
    b.method("show", &C::show);
    b.method("hide", &C::hide);
    b.method("isActive", &C::isActive);
    b.method("handleCommand", &C::handleCommand);
    b.method("addAlias", &C::addAlias);
}
