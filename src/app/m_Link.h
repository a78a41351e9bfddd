#pragma once

// Windows shell shortcuts (".lnk" files, the shell-link binary format).

#include "platform/FileSystem.h"

#include <string>
#include <string_view>

namespace pdfparavel {

// True when the last path component ends in ".lnk", in any letter case.
bool IsShortcutName(std::string_view path);

// The target path of a shortcut's bytes (native UTF-8); empty when the bytes do
// not hold a readable local target.
std::string ShortcutTargetOfBytes(std::string_view bytes);
// The target of a shortcut file; empty when it cannot be read.
std::string ReadShortcutTarget(const std::string& path);
// Path itself when it does not name a shortcut, else ReadShortcutTarget.
std::string ResolveShortcut(const std::string& path);

}  // namespace pdfparavel
