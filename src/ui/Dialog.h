// The speech box (`ui.Dialog`): a 250 x 54 box at the bottom (or top) of the HUD in which a
// speaker's text is typed page by page, with the speaker's portrait and name tag (or the name in
// front of the text) and voice; confirm or a touch shows the rest of a page, then turns it, and
// the last page closes the box. `getNpcInfos` tells the name, portrait and voice of a speaker.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ent/Entity.h"
#include "ui/Window.h"

class WaitEvent;
namespace h2d {
class Bitmap;
class HtmlText;
class Interactive;
}  // namespace h2d
namespace hxd::res {
class Image;
class Sound;
}  // namespace hxd::res

namespace ui {

struct DialogOptions {
    std::optional<double> autoEnd;  // seconds after a page is typed before it turns by itself
    std::optional<bool> isBox, left, lock, noBG, noFollow;
    std::optional<double> speed;  // typing speed factor, 1 when absent

    // From a script's record ({autoEnd: 2, isBox: true, ...}); null gives an empty one.
    static DialogOptions fromValue(const rt::Value& v);
};

// What a speaking entity shows and sounds like.
struct Speaker {
    rt::String name;  // null: hidden or unknown
    rt::String kind;  // the character id; null for a monster without a character row
    rt::Ref<hxd::res::Image> portrait;
    rt::Ref<hxd::res::Sound> sfx;  // never null
};

class Dialog : public Window {
    QV_CLASS(Dialog, Window)
public:
    static constexpr int WIDTH = 250, HEIGHT = 54;
    static constexpr double TYPING_RATE = 0.4;  // characters per sixtieth of a second

    bool left = false;
    bool top = false;
    bool padHidden = false;  // the box took the touch pad's joystick off the screen (it gives it back)
    rt::String text;  // as given, before the name prefix and the page breaking
    DialogOptions options;
    rt::Ref<ent::Entity> who;
    double speakDelay = 0;
    rt::Ref<WaitEvent> event;
    bool fullscreenTouchActive = false;
    rt::Ref<h2d::Interactive> fullscreenTouch;
    bool touched = false;
    bool backPressed = false;
    rt::Ref<h2d::Interactive> skipDialogInt;
    bool skipTouched = false;
    rt::Ref<h2d::Bitmap> skipImg;
    // The text object, the box and what the pages are made of.
    rt::Ref<h2d::HtmlText> tf;
    rt::Ref<h2d::Sprite> bg;
    Speaker speaker;
    std::vector<rt::String> lines;  // lines not shown yet
    rt::String pageText;
    double pos = 0;  // typing position; -1 once the page is typed
    double lineWidth = 0;
    rt::Ref<h2d::Bitmap> arrow;
    double arrowClock = 0;
    // Talking: the speaker's animations while a page types, and the one it stood in before.
    bool talks = false;
    std::vector<rt::String> talkAnims;
    rt::String lastTalk;
    rt::String restoreAnim;

    Dialog();
    ~Dialog() override;
    void construct(const rt::String& text, rt::Callback<void()> onEnd = nullptr, rt::Ref<ent::Entity> who = nullptr,
                   std::optional<DialogOptions> options = std::nullopt);
    bool set_top(bool b);
    void onResize() override;
    void update(double dt) override;
    void remove() override;
    // The skip request: the whole conversation closes, as with the skip button (a box with `lock`
    // is closed by whoever opened it).
    void scrollNext() override;
    void textAppear(rt::Ref<h2d::HtmlText> t, const rt::String& text, const Speaker& sp, int start = 0);
    static Speaker getNpcInfos(ent::Entity* e, bool keepHidden = true);
    // The box's own word wrap: lines of at most `width` as `measure` tells, breaking at spaces.
    static std::vector<rt::String> wrap(const rt::String& prepared, double width,
                                        const std::function<double(const rt::String&)>& measure);
    // The text as the pages take it: trimmed, "#" as four line breaks, no line starting at " ?"/" !".
    static rt::String prepare(const rt::String& text);
    static int linesPerPage();
    // The talking animations a sprite has: "talk", or "talk01", "talk02" and on.
    static std::vector<rt::String> talkAnimsOf(Sprite& s);

private:
    // The 3D levels' approach: the camera moves to the speaker while the box hides, the box shows
    // once it is close, and the camera returns to the hero when nothing holds the hero any more.
    void approach(const rt::String& text);
    void mouth(const char* shape);
    bool futur() const;
    void layout();
    void pageStep(int start);
    bool typingStep(double dt);
    // What the typed page turns to: the next page, or the end of the box.
    bool moreLines = false;
};

}  // namespace ui
