// The hidden input of the title screen: its marks and the three codes (the one table, read by the
// title and by its tests). A code matches when the recorded marks since the last emptying are
// exactly its marks, compared in the text form "[a,b,...]".
#pragma once

#include <array>
#include <string>

namespace ui::title_codes {

inline constexpr const char* TOP = "top";
inline constexpr const char* LEFT = "left";
inline constexpr const char* RIGHT = "right";
inline constexpr const char* ATTACK = "attack";
inline constexpr const char* MENU = "menu";

// Shows the debug button: eight marks of the three touch zones.
inline constexpr std::array<const char*, 8> DEBUG_TOUCH = {TOP, TOP, LEFT, RIGHT, LEFT, RIGHT, TOP, LEFT};
// Shows the debug button: eight presses of attack and menu.
inline constexpr std::array<const char*, 8> DEBUG_PAD = {ATTACK, ATTACK, MENU, MENU, ATTACK, MENU, ATTACK, MENU};
// Shows the repair button while it is the recorded input: nine marks of the touch zones.
inline constexpr std::array<const char*, 9> REPAIR = {LEFT, RIGHT, LEFT, RIGHT, TOP, TOP, LEFT, LEFT, RIGHT};

template <size_t N>
std::string textOf(const std::array<const char*, N>& code) {
    std::string s = "[";
    for (size_t i = 0; i < N; i++) s += (i ? "," : "") + std::string(code[i]);
    return s + "]";
}

}  // namespace ui::title_codes
