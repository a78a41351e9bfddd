#pragma once

// The writer's messages that more than one of its units, or its callers, use.

#include "reader/ReaderMessages.h"

#include <string_view>

namespace pdfparavel::message {
inline constexpr std::string_view kFileInUse = "このファイルは使用中です。別名で保存してください。";
inline constexpr std::string_view kEncrypted = "暗号化されているファイルには対応していません。";
inline constexpr std::string_view kBadCatalog = "カタログの形式が不正なため保存できません。";
// A save in place found another file under the name than the one it read.
inline constexpr std::string_view kReplacedWhileSaving =
    "読み込んだ後にファイルが別のプログラムによって変更されたため、その変更を失わないよう保存を取りやめました。";
inline constexpr std::string_view kTooLarge = "ファイルが大きすぎるため保存できません。";
}  // namespace pdfparavel::message
