#pragma once

// The settings file: a Windows profile (INI) text file. Section and key names
// compare ignoring letter case; writing one value keeps every other line.

#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

std::optional<std::string> ProfileValue(std::string_view text, std::string_view section, std::string_view key);
// The text with key set to value in section, both added when missing.
std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

// A decimal integer under key, or defaultValue when the file, section or key is
// missing or the value is not a number.
int ReadProfileInteger(const std::string& fileName, std::string_view section, std::string_view key, int defaultValue);
// False when the file could not be written.
bool WriteProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value);

// The program's path with ".ini" in place of its extension, where the program's
// folder can be written; otherwise the same file name in configFolder.
std::string SettingsFileName(const std::string& programPath, const std::string& configFolder);

}  // namespace pdfparavel
