// Message digests (MD5, SHA-1) of byte strings, as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace rt {

std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);

}  // namespace rt
