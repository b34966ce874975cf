// Three small windows that show one message and go: `ui.Announce` (a centred box the player
// dismisses), `ui.Achieve` (a strip that rises from the bottom edge, stays 8 s and sinks) and
// `ui.AllyJoin` (a box near the bottom with an ally's small portrait).
#pragma once

#include "ui/Window.h"

namespace h2d {
class Interactive;
class Tile;
}  // namespace h2d

namespace ui {

class Announce : public Window {
    QV_CLASS(Announce, Window)
public:
    bool canSkip = false;
    rt::String text;  // as shown
    rt::Ref<h2d::Interactive> announceTouch;
    bool touched = false;

    Announce();
    ~Announce() override;
    void construct(const rt::String& text, rt::Callback<void()> onEnd = nullptr);
    void update(double dt) override;
    void onResize() override;
    // The skip request closes the box as confirm does (not one that confirm may not close).
    void scrollNext() override;

private:
    void close();
};

class Achieve : public Window {
    QV_CLASS(Achieve, Window)
public:
    double popY = 0;
    double speed = 0;

    void construct(rt::Ref<h2d::Tile> icon, const rt::String& title, const rt::String& text);
    void update(double dt) override;
    void skip() { speed = -2; }
};

class AllyJoin : public Window {
    QV_CLASS(AllyJoin, Window)
public:
    rt::String text;  // as shown
    void construct(const rt::String& ally, const rt::String& text, rt::Callback<void()> onEnd = nullptr);
    void update(double dt) override;
    void onResize() override;
};

}  // namespace ui
