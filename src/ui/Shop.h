// The merchant window (`ui.Shop`): a chain of choice lists (buy, sell, exit), a description box
// under the buy list and yes/no questions. Buying costs the item's price; selling pays a fifth of
// it, rounded up. The window ends, and the script goes on, when the exit line is taken.
#pragma once

#include <vector>

#include "ui/Window.h"

namespace h2d {
class ScaleGrid;
}

namespace ui {

class SelectMenu;

class Shop : public Window {
    QV_CLASS(Shop, Window)
public:
    Shop();
    ~Shop() override;

    std::vector<rt::String> items;
    rt::Ref<SelectMenu> list;        // the list on show, for tests
    rt::Ref<h2d::ScaleGrid> descBox;  // the buy list's description box
    rt::Ref<h2d::Sprite> descLine;

    void construct(std::vector<rt::String> items, rt::Callback<void()> onEnd);
    void remove() override;
    void choice();
    void buy();
    void sell();
    void doBuy(const rt::String& id);
    void doSell(const rt::String& id);
    // Bought at most once: worn items and the radar.
    static bool isUnique(const rt::String& id);
    // What a sale pays: a fifth of the price, rounded up (0 without a price).
    static int32_t sellPrice(const rt::Value& row);
    // Whether the buy list offers the item (priced, affordable, not a unique item already held).
    bool canBuy(const rt::String& id) const;
    // Whether the sell list lets the item go (not a last-dungeon piece, not the radar, not worn).
    bool canSell(const rt::String& id) const;

private:
    void refreshDesc();
};

}  // namespace ui
