#pragma once

// Small pieces shared by the writer's units.

#include "platform/ScopeGuard.h"
#include "platform/Stream.h"
#include "writer/WriterMessages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pdfparavel {

inline std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

// "%010d": the offsets of cross-reference entries.
std::string TenDigits(int64_t value);

}  // namespace pdfparavel
