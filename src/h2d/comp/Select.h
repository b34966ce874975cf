// A drop-down select of the styled widgets, with the pop-up item list it opens: options with a
// label and an optional value, one selected, picked from a list placed under the select.
#pragma once

#include <optional>
#include <vector>

#include "h2d/comp/Box.h"
#include "h2d/comp/Interactive.h"

namespace h2d {
class Text;
}
namespace hxd {
class Event;
}

namespace h2d::comp {

// A vertical list of items (its child components) with hover and selection highlights, one
// pointer area per item, scrolled by the wheel.
class ItemList : public Box {
    QV_CLASS(ItemList, Box)
public:
    ItemList();
    ~ItemList() override;
    int selected = -1;
    std::vector<rt::Ref<h2d::Interactive>> inputs;
    rt::Callback<void(int)> onItemOver;
    rt::Callback<void(int)> onChange;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    int set_selected(int i);
    void onWheel(hxd::Event& e);
    void resizeRec(Context& ctx) override;
};

class Select : public Interactive {
    QV_CLASS(Select, Interactive)
public:
    Select();
    ~Select() override;
    struct Option {
        rt::String label;
        rt::String value;  // null: the label stands for it
    };
    rt::Ref<h2d::Text> tf;
    std::vector<Option> options;
    rt::Ref<ItemList> list;
    rt::String value;
    int selectedIndex = 0;
    rt::Callback<void(rt::String)> onChange;
    rt::Callback<void(rt::String)> onItemOver;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    void addOption(const rt::String& label, const rt::String& value = rt::String());
    int set_selectedIndex(int i);
    rt::String setValue(const rt::String& v);
    void popup();
    void close();
    void updateListPos();
    void resize(Context& ctx) override;
    void onRemove() override;
};

}  // namespace h2d::comp
