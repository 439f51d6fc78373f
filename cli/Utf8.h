#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace typonaut {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

void AppendUtf8(std::string &out, std::u32string_view text);

} // namespace typonaut
