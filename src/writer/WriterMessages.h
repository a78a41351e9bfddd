#pragma once

// The writer's messages that more than one of its units, or its callers, use.

#include "reader/ReaderMessages.h"

#include <string_view>

namespace pdfparavel::message {
inline constexpr std::string_view kFileInUse = "このファイルは使用中です。別名で保存してください。";
inline constexpr std::string_view kEncrypted = "暗号化されているファイルには対応していません。";
inline constexpr std::string_view kBadCatalog = "カタログの形式が不正なため保存できません。";
inline constexpr std::string_view kTooLarge = "ファイルが大きすぎるため保存できません。";
}  // namespace pdfparavel::message
