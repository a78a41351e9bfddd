#pragma once

// Helpers shared by the tests of every layer that reads documents held in memory.

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "reader/PDFAnalyst.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pdfparavel::testing {

// Analyses bytes held in memory.
inline void OpenBytes(TPDFAnalyst& analyst, std::string_view bytes)
{
    analyst.OpenStream(std::make_unique<MemoryStream>(bytes), "test.pdf");
}

// The program's error a call raised (input or output), with its place; none when it
// returned normally. Any other exception escapes and fails the test.
template <typename Call>
std::optional<EParavelError> ErrorOf(Call&& call)
{
    try {
        call();
    } catch (const EParavelError& error) {
        return error;
    }
    return std::nullopt;
}

// What a call raised: the message of a program error, "" when it returned normally.
template <typename Call>
std::string ErrorMessageOf(Call&& call)
{
    const std::optional<EParavelError> error = ErrorOf(std::forward<Call>(call));
    return error ? error->what() : std::string();
}

}  // namespace pdfparavel::testing
