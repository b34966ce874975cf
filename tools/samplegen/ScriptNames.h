// The build-time check of a sample script's names: every name the script uses, after the game's
// continuation rewrite, is one it declares, one the script API binds, or one its level gives it
// (trigger names, object ids), or one a line "// binds: NAME ..." says its loader binds (a
// library the tests load); anything else would fail in play with "Unknown variable".
#pragma once

#include <set>
#include <string>

namespace samplegen {

// Fails with "file:line: ..." at the first unknown name. `levelNames`: the names the levels may
// bind (every text of their variants).
void checkScriptNames(const std::string& file, const std::string& text, const std::set<std::string>& levelNames);

}  // namespace samplegen
