// The build-time generator of shader classes: reads a class's source file (and its base's), checks
// it, and gives the stored description and the C++ that follows from the declarations (parameter
// fields with their initial values, getParamValue, getParamFloatValue, updateConstants with the
// constant bit layout, the reflection of the fields). The tool tools/shadergen runs it from CMake.
#pragma once

#include <string>
#include <vector>

#include "hxsl/Parser.h"

namespace hxsl {

struct GeneratedShader {
    std::string className;  // "h3d.pass._Copy.CopyShader"
    std::string cppName;    // "h3d::pass::CopyShader"
    std::string macro;      // "QV_SHADER_h3d__pass__CopyShader", used in the class body
    rt::String src;         // the stored description
    std::string header;     // <Class>.shader.h: includes and the member declarations macro
    std::string body;       // <Class>.shader.inc: definitions, included by the class's .cpp
    std::vector<std::string> inputs;  // every source file read (as opened): the class's and its bases'
};

// A loaded, checked source with the text of every file it came from (for error positions).
struct LoadedSource {
    ShaderSource source;
    std::vector<std::pair<std::string, std::string>> files;  // (shown name, text), the class's own last
    std::vector<std::string> paths;  // every file read, as opened
};

class Generator {
public:
    static constexpr const char* EXTENSION = ".hxsl";

    // Loads `path`; a base class is found beside it by name (h3d.shader.ScreenShader is
    // <root>/h3d/shader/ScreenShader.hxsl, the root being where the file's own class name leads;
    // a module part such as `_Copy` has no folder). Positions name files relative to that root.
    // Errors (with position, or a plain text) are appended to `errors` as "file:line:column: message";
    // the result is valid only when none were added.
    static LoadedSource load(const std::string& path, std::vector<std::string>& errors);

    // Generates a class from its source; errors as for load.
    static GeneratedShader generate(const std::string& path, std::vector<std::string>& errors);
    static GeneratedShader generate(const LoadedSource& s, const std::string& relPath);

    // The C++ qualified name of a class name: its package as namespaces, module parts dropped.
    static std::string cppName(const std::string& className);
};

}  // namespace hxsl
