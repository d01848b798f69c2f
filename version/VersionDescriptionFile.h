// Reads the small text description from which the executable's version block
// is built (resources/version.txt).
#pragma once

#include "VersionBlockBuilder.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace verblock {

using StringSetting = std::pair<std::string, std::string>;

// Lines "Key = Value" become strings of one table filed under the first
// translation, in file order; "translation = 0411 03A4" lines (language and
// code page in hex) make the translations. '#' starts a comment line.
// Overrides replace a key's value or add the key, so the build can supply
// what it knows better (the project version). The fixed file and product
// versions are taken from the FileVersion and ProductVersion strings, which
// must therefore be present and numeric. On failure, error says why.
std::optional<VersionDescription> ParseVersionDescription(std::string_view text,
                                                          const std::vector<StringSetting>& overrides,
                                                          std::string& error);

}  // namespace verblock
