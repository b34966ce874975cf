// A one-line editable text drawn with a bitmap font: a blinking cursor, a pointer selection,
// keyboard editing with undo and redo (keystrokes less than a second apart form one step), and
// horizontal scrolling inside an optional fixed width. An inner interactive area (child 0) takes
// the pointer, the keyboard focus and the key and text events, and forwards them to the handler
// fields of the field.
#pragma once

#include <optional>
#include <vector>

#include "h2d/Interactive.h"
#include "h2d/Text.h"

namespace h2d {

class TextInput : public Text {
    QV_CLASS(TextInput, Text)
public:
    using Handler = Interactive::Handler;
    struct Selection {
        int start = 0;
        int length = 0;  // always positive
        bool operator==(const Selection&) const = default;
    };
    struct HistoryState {
        rt::String t;
        int c = 0;
        std::optional<Selection> sel;
    };

    int cursorIndex = 0;  // code unit of the cursor; -1: no focus
    rt::Ref<Tile> cursorTile;
    rt::Ref<Tile> selectionTile;
    double cursorBlinkTime = 0;
    std::optional<int> inputWidth;
    std::optional<Selection> selectionRange;
    bool canEdit = false;
    rt::Ref<Interactive> interactive;
    rt::String cursorText;
    int cursorXIndex = 0;
    int cursorX = 0;
    double cursorBlink = 0;
    int scrollX = 0;
    int selectionPos = 0, selectionSize = 0;  // selectionSize 0: measure both again
    std::vector<HistoryState> undo, redo;
    double lastChange = 0;
    double lastClick = 0;
    int maxHistorySize = 0;
    Handler onOut, onOver, onMove, onClick, onPush, onRelease, onKeyDown, onKeyUp, onTextInput, onFocus,
        onFocusLost;
    rt::Callback<void()> onChange;

    // Seconds on the clock that groups keystrokes and tells double clicks (tests replace it).
    static double (*now)();

    void construct(rt::Ref<Font> font, const rt::Ref<Sprite>& parent = nullptr);

    void set_font(rt::Ref<Font> f) override;
    void set_text(const rt::String& s) override;
    void initGlyphs(std::u16string_view text, bool rebuild = true, bool handleAlign = true,
                    std::vector<int>* lines = nullptr) override;
    // The index of the character under the local point x (y is not used).
    int textPos(double x, double y);
    void focus();
    bool hasFocus() const;

    void sync(RenderContext& ctx) override;
    void drawRec(RenderContext& ctx) override;
    void draw(RenderContext& ctx) override;
    // Advances the blink clock by a frame's elapsed seconds; whether the cursor shows then.
    bool blinkStep(double elapsed);

    void beforeChange();
    bool cutSelection();
    HistoryState curHistoryState() const;
    void setState(const HistoryState& h);
    void handleKey(hxd::Event& e);

private:
    void installHandlers();
    void onAreaPush(hxd::Event& e);
    void onAreaClick(hxd::Event& e);
};

}  // namespace h2d
