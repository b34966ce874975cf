// The intro and ending slideshows (`ui.Intro`): a window that draws full screen in a 2D scene of
// its own, put in the game's pass list in place of the world scene. Scenes change on timers of the
// game's queue and, in the intro, on the position of the intro music; captions type themselves in
// the letterbox bars. Every callback it registers ends with it, and disposing it puts the pass
// list back as it was.
#pragma once

#include <functional>
#include <vector>

#include "hxd/InterfaceRef.h"
#include "rt/Value.h"
#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Scene;
class Sprite;
class Text;
class Tile;
}  // namespace h2d
namespace hxd {
class AppScene;
}
namespace hxd::snd {
class Channel;
}

namespace ui {

class Intro : public Window {
    QV_CLASS(Intro, Window)
public:
    struct IntroParticle {
        rt::Ref<h2d::Bitmap> p;
        double a = 0, sp = 0, sc = 0;
    };
    struct EndStar {
        rt::Ref<h2d::Bitmap> p;
        double a = 0, sp = 0, acc = 0, lt = 0;
    };
    struct IntroLayer {
        rt::Ref<h2d::Bitmap> b;
        double s = 0;
    };
    // The fitting of the 1920 x 1080 frame to a window: scale, size in scene units, bar heights
    // and where the bottom bar and the caption go.
    struct Fit {
        double scale;
        int w, h, barHeight, upHeight, downHeight, downY;
        bool captionInTop;
    };
    static Fit fitFor(int winW, int winH);
    // Caption scale for a device ratio (long side over short side).
    static double captionScale(double ratio) { return ratio >= 1.6 ? 1.3 : 1.0; }
    // The ending's texts from the script's arguments: the first array, then the second when given;
    // the one-character ellipsis written as three full stops, each trimmed.
    static std::vector<rt::String> endTextsOf(const rt::Value& args);

    rt::Ref<h2d::Scene> s2d;
    int32_t step = 0;
    rt::Ref<h2d::Sprite> root;
    rt::Ref<h2d::Bitmap> up, down;
    rt::Ref<h2d::Text> curText;
    rt::String fullText;
    int32_t barHeight = 0;
    int32_t initStep = 0;
    bool ending = false;
    std::vector<rt::String> endTexts;
    int32_t introTxtStep = 0;
    int32_t w = 0, h = 0;
    std::vector<IntroParticle> lucioles, parts;
    std::vector<EndStar> stars;
    std::vector<IntroParticle> tears;
    // Seconds the slideshow has run (the intro's scene cues count it when no music plays).
    double elapsed = 0;
    bool disposed = false;
    // Flashes of the ending's finale so far.
    int32_t flashes = 0;

    Intro();
    ~Intro() override;
    // `args`: null for the intro, the script's extra arguments for the ending.
    void construct(const rt::Value& args, rt::Callback<void()> onEnd);
    void init();
    void initIntro();
    void initEnd();
    void makeText(const rt::String& text);
    void hideText();
    // Ends the caption at once: no line, no typing.
    void clearText();
    void fadeNext();
    double getPosition();
    void setPosition(double t);
    void waitMusic(double t);
    void center(bool bottom = false);
    void onResize() override;
    void dispose();
    void endText();
    void setLucioleFx(int n);
    void setDustFx(int n);
    void setStarsFx(int type);
    void setTears();

    // The game's queue, with callbacks that end once the slideshow is gone.
    void at(double seconds, std::function<void()> f);
    void everyFrame(std::function<bool(double)> f);
    // One star emission of the type (two stars for type 0) and one update of every star.
    void emitStar(int type, const rt::Ref<h2d::Sprite>& container);
    void updateStars(double dt);

private:
    std::vector<hxd::IRef<hxd::AppScene>> passesBefore_;
    rt::Ref<hxd::snd::Channel> voice_;
    double positionOffset_ = 0;
    // Counts the captions started and cleared: a typing line ends once it is not the last one.
    int32_t caption_ = 0;
    rt::Ref<h2d::Tile> starTiles_[2];
    rt::Ref<h2d::Bitmap> bitmap(const char* path);
    // A white bitmap that covers the whole window in the slideshow's scaled scene.
    rt::Ref<h2d::Bitmap> whiteScreen();
    void clearRoot();
    int winW() const;
    int winH() const;
};

}  // namespace ui
