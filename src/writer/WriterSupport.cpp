#include "writer/WriterSupport.h"

#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"

#include <algorithm>
#include <cstdio>

namespace pdfparavel {

std::string TenDigits(int64_t value)
{
    // A cross-reference entry has room for ten digits and no more.
    if (value < 0 || value > kMaxFileOffset)
        throw EPdfError(std::string(message::kTooLarge), -1, value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld", static_cast<long long>(value));
    return buffer;
}

}  // namespace pdfparavel
