#pragma once

// The rewrite itself, through libqpdf, in a unit of its own: the library's headers are compiled
// as C++17 (under C++20 some compilers refuse its JSON header), and nothing of ours comes in.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pdfparavel {

// Raised with the library's reason when it refuses the file or would have to repair it.
struct QpdfRefusal {
    std::string Reason;
};

using QpdfSink = std::function<void(const unsigned char* data, size_t length)>;

// The whole file `source`, opened with `password`, written anew into `sink`: only what the
// trailer references, streams as they are, encryption and object streams kept, not linearized.
void QpdfRewrite(const std::string& source, const std::optional<std::string>& password, const QpdfSink& sink);

}  // namespace pdfparavel
