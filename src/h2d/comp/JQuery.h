// Selections of styled widgets by selector: a query over a component tree (always searched from its
// topmost component) that reads and writes widget values and texts, styles, classes and display,
// and attaches click handlers to a whole selection.
#pragma once

#include <optional>
#include <vector>

#include "h2d/comp/Component.h"
#include "rt/Function.h"
#include "rt/Value.h"

namespace h2d::css {
class CssClass;
}

namespace h2d::comp {

class JQuery : public rt::Object {
    QV_CLASS(JQuery, rt::Object)
public:
    rt::Ref<Component> root;
    std::vector<rt::Ref<Component>> select;

    // A query is null, a component, an array of components or a selector text.
    void construct(const rt::Ref<Component>& c, const rt::Value& query);

    std::vector<rt::Ref<Component>> getSet(const rt::Value& query);
    static std::vector<rt::Ref<Component>> lookup(Component* c, const rt::String& selector);
    static std::vector<rt::Ref<h2d::css::CssClass>> parseQuery(const rt::String& selector);
    static bool matchQuery(const std::vector<rt::Ref<h2d::css::CssClass>>& rules, const Component& c);

    rt::Ref<JQuery> find(const rt::Value& query);
    rt::Ref<JQuery> filter(const rt::Value& query);
    rt::Ref<JQuery> notQuery(const rt::Value& query);
    rt::Ref<JQuery> click(rt::Callback<void(rt::Ref<JQuery>)> f);
    rt::Ref<JQuery> show();
    rt::Ref<JQuery> hide();
    rt::Ref<JQuery> toggle();
    rt::Ref<JQuery> toggleClass(const rt::String& cl, std::optional<bool> flag = std::nullopt);
    rt::Ref<JQuery> _set_style(const rt::String& declarations);
    rt::Value _get_val();
    rt::Ref<JQuery> _set_val(const rt::Value& v);
    rt::String _get_text();
    rt::Ref<JQuery> _set_text(const rt::String& t);
    // One query per selected component.
    std::vector<rt::Ref<JQuery>> iterator();
    const std::vector<rt::Ref<Component>>& getComponents() const { return select; }

private:
    rt::Ref<JQuery> with(std::vector<rt::Ref<Component>> sel);
    [[noreturn]] static void invalid(const rt::Value& query);
};

}  // namespace h2d::comp
