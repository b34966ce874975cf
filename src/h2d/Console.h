// The debug console: a one-line command prompt at the bottom of a 2D scene with a log above it.
// It keeps named commands with typed arguments, splits a typed line into words (quotes keep
// blanks), checks the words against the command's arguments, runs it and writes results and
// errors into the log, which fades out a few seconds after its last line while the prompt is
// closed. The slash character typed anywhere opens it; Escape, an empty line or losing the focus
// closes it; Up and Down browse the lines entered before.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "h2d/Sprite.h"
#include "rt/Function.h"
#include "rt/Value.h"

namespace hxd {
class Event;
class Stage;
}  // namespace hxd

namespace h2d {

class Bitmap;
class Font;
class HtmlText;
class TextInput;

// The type of a command argument; AEnum carries its allowed words.
struct ConsoleArg {
    enum Kind { AInt, AFloat, AString, ABool, AEnum };
    Kind kind = AString;
    std::vector<rt::String> values;

    static ConsoleArg Enum(std::vector<rt::String> allowed) { return ConsoleArg{AEnum, std::move(allowed)}; }
};

class Console : public Sprite {
    QV_CLASS(Console, Sprite)
public:
    struct Arg {
        rt::String name;
        ConsoleArg t;
        bool opt = false;
    };
    struct Command {
        rt::String help;
        std::vector<Arg> args;
        rt::Ref<rt::Function> callb;  // called with one value per argument
    };

    static constexpr double HIDE_LOG_TIMEOUT = 3.0;
    static constexpr int kErrorColor = 0xC00000;
    // Wall-clock seconds of the log's fading (tests replace it).
    static double (*clock)();

    int width = 0;
    int height = 0;  // of the input line
    rt::Ref<Bitmap> bg;  // visible while the console is open
    rt::Ref<TextInput> tf;
    rt::Ref<HtmlText> logTxt;
    double lastLogTime = 0;
    std::map<rt::String, Command> commands;  // by name, in code-unit order
    std::vector<std::pair<rt::String, rt::String>> aliases;  // alias to command, in the order added
    double logDY = 0;
    std::vector<rt::String> logs;  // the lines entered, oldest first
    int logIndex = 0;              // -1: not browsing
    rt::String curCmd;             // the line typed when browsing began, or null
    int shortKeyChar = 0;

    Console();
    ~Console() override;
    void construct(rt::Ref<Font> font, const rt::Ref<Sprite>& parent = nullptr);

    void addCommand(const rt::String& name, const rt::String& help, std::vector<Arg> args, rt::Ref<rt::Function> callb);
    void addAlias(const rt::String& alias, const rt::String& command);
    // Appends a line in colour 0xRRGGBB, or in the input line's colour.
    void log(const rt::String& text, std::optional<int> color = std::nullopt);
    void show();
    void hide();
    bool isActive() const;
    // Logs one line per command (all, or the one named); an unknown name raises its message.
    void showHelp(const rt::String& command);
    void handleCommand(const rt::String& line);
    void handleKey(hxd::Event& e);
    void onEvent(hxd::Event& e);

    void onAdd() override;
    void onRemove() override;
    void sync(RenderContext& ctx) override;

    // The words of a command line; none when a quote is not closed.
    static std::optional<std::vector<rt::String>> splitWords(std::u16string_view line);

private:
    rt::String resolveAlias(const rt::String& name) const;
    rt::Callback<void(rt::Ref<hxd::Event>)> stageListener_;
    hxd::Stage* listenedStage_ = nullptr;
};

}  // namespace h2d
