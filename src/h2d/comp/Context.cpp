/*
 * Holds the resources that the styled widgets share across the whole program: the text of the
 * default style sheet, the engine built from it, the font lookup and the icon tile cache. They are
 * static members, so a change to the font hook, to DEF or to the cache shows in each later call,
 * whichever layout pass makes it. Font requests go through callGetFont, which picks the hook or
 * the fallback. Icon requests go through makeTileIcon, which makes a tile once per pixel buffer
 * and then hands out the same one.
 */
#include "h2d/comp/Context.h"

#include "h2d/Font.h"
#include "h2d/Tile.h"
#include "h2d/css/Engine.h"
#include "hxd/Pixels.h"
#include "hxd/res/DefaultFont.h"

namespace h2d::comp {

// The two icons are 16 × 16 (a cross) and 15 × 15 (a drop-down arrow) PNG images, white on
// transparent, tinted by "icon-color".
const char* const Context::DEFAULT_CSS = R"(
* {
	font-family : "Arial";
	font-size : 12px;
	color : white;
	offset : 0 0;
	border : none;
	background-color : transparent;
	text-align : left;
	padding : 0;
	margin : 0;
}

div.modal {
	layout : dock;
	dock : full;
	background-color : rgba(0,0,0,0.8);
}

button, select {
	background-color : gradient(#434343, #4B4B4B, #383838, #3A3A3A);
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	padding : 2px 5px;
}

button:hover {
	background-color : gradient(#282828,#2A2A2A,#333333,#3B3B3B);
	border : 1px solid gradient(#606060,#606060,#707070,#606060);
	margin-top : 1px;
	padding-bottom : 1px;
}

:disabled {
	color : #888;
}

box {
	layout : inline;
	spacing : 5 5;
}

:inline { layout : inline; }
:horizontal { layout : horizontal; }
:vertical { layout : vertical; }
:absolute { layout : absolute; }
:dock { layout : dock; }

box.panel {
	background-color : gradient(#303030,#353535,#202020,#252525);
}

slider {
	width : 100px;
	height : 3px;
	margin : 7px 5px;
	background-color : #252525;
	border : 1px solid gradient(#434343, #4B4B4B, #383838, #3A3A3A);
}

slider button, slider button:hover {
	margin-top : -5px;
	padding : 0px 2px;
}

checkbox {
	width : 9px;
	height : 9px;
	color : #fff;
	margin-top : 3px;
	tick-spacing : 2px;
	tick-color : gradient(#C0C0C0,#B0B0B0,#888888,#707070);
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	background-color : gradient(#303030,#252525,#252525,#252525);
}

itemlist {
	padding : 5px;
	vertical-spacing : 3px;
	cursor-color : #333;
	selection-color : #000;
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	background-color : gradient(#303030,#252525,#252525,#252525);
	overflow : hidden;
}

input {
	width : 80px;
	height : 14px;
	padding : 2px 3px;
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	background-color : gradient(#303030,#252525,#252525,#252525);
	overflow : hidden;
}

input:focus {
	border : 1px solid white;
	cursor-color : white;
}

color {
	width : 16px;
	height : 14px;
	padding : 1px;
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
}

color:hover {
	border : 1px solid gradient(#C0C0C0,#B0B0B0,#888888,#707070);
}

colorpicker {
	width : 200px;
	height : 320px;
	layout : absolute;
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	background-color : gradient(#303030,#252525,#252525,#252525);
}

gradienteditor {
	width : 450px;
	height : 200px;
	layout : absolute;
	border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);
	background-color : gradient(#303030,#252525,#252525,#252525);
}

:close {
	icon : url("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAANUlEQVR42mNgGF7gPxSQKw9XgE0RPjmCConWjE0DyZpxGUJ2gFLFdrL9T5UYIMkQihPS0AQA9izPMfDY/0sAAAAASUVORK5CYII=");
	icon-color : #999;
}

button:close {
	width : 10px;
	height : 10px;
	padding : 2px;
	icon-left : -1px;
	icon-top : -1px;
}

select {
	padding-left : 20px;
	icon : url("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAA8AAAAPCAYAAAA71pVKAAAAI0lEQVR42mNgGKHgPxmAbAPIdgHZXiA7DMgORLJjgWEUoAAALXvDPUkwQIAAAAAASUVORK5CYII=");
	icon-left : 3px;
	icon-top : 3px;
	icon-color : #999;
}

select:hover {
	icon-color : #FFF;
}

itemlist.popup {
	position : absolute;
}

value input {
	width : 40px;
	text-align : center;
}

value input:focus {
	text-align : left;
}
)";

rt::Ref<h2d::css::Engine> Context::DEF;

// A DEF set by the program is returned as it stands, without the default rules being added to it.
// Without one, the whole sheet is parsed again on each call and the new engine is not stored in
// DEF, so two callers get separate engines and a rule added to one does not show in the other.
rt::Ref<h2d::css::Engine> Context::getDefaultCss() {
    if (DEF) return DEF;
    auto e = rt::create<h2d::css::Engine>();
    e->addRules(rt::String(DEFAULT_CSS));
    return e;
}

}  // namespace h2d::comp

namespace h2d::comp {

// Keyed by the buffer's address. The entry also holds a reference to the buffer, which keeps that
// address from being reused by another buffer while the entry exists. Nothing here erases entries,
// so cached pixels and tiles stay in memory.
std::unordered_map<const hxd::Pixels*, std::pair<rt::Ref<hxd::Pixels>, rt::Ref<h2d::Tile>>> Context::cachedIcons;

// Ignores both arguments: a request for "Arial" at 12 and one at 20 give the same font.
rt::Ref<h2d::Font> Context::defaultGetFont(const rt::String&, int) { return hxd::res::DefaultFont::get(); }

// The hook's result is passed on unchecked; a hook that returns null does not fall back to the
// default font.
rt::Ref<h2d::Font> Context::callGetFont(const rt::String& name, int size) {
    return getFont ? getFont(name, size) : defaultGetFont(name, size);
}

// The pixels must not be null, as they are read on a miss. A hit depends on the address alone, so
// pixels edited after the first call keep their old tile until it is disposed.
rt::Ref<h2d::Tile> Context::makeTileIcon(const rt::Ref<hxd::Pixels>& pixels) {
    auto it = cachedIcons.find(pixels.get());
    if (it != cachedIcons.end() && it->second.second && !it->second.second->isDisposed()) return it->second.second;
    auto t = h2d::Tile::fromPixels(*pixels);
    // Assigning through the key also replaces an entry whose tile was disposed.
    cachedIcons[pixels.get()] = {pixels, t};
    return t;
}

}  // namespace h2d::comp
