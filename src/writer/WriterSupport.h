#pragma once

// Small pieces shared by the writer's units.

#include "platform/ScopeGuard.h"
#include "platform/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pdfparavel {

inline constexpr std::string_view kInUseMessage = "このファイルは使用中です。別名で保存してください。";
inline constexpr std::string_view kDamagedMessage = "このPDFファイルは破損しているか対応できない形式です。";
inline constexpr std::string_view kEncryptedMessage = "暗号化されているファイルには対応していません。";
inline constexpr std::string_view kBadCatalogMessage = "カタログの形式が不正なため保存できません。";

inline std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

// "%010d": the offsets of cross-reference entries.
std::string TenDigits(int64_t value);

// Copies the bytes [from, to) of `stream` and leaves the stream at `to`.
std::string ReadRange(ByteStream& stream, int64_t from, int64_t to);

}  // namespace pdfparavel
