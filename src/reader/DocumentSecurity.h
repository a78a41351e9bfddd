#pragma once

// Encryption as the reader and the writer meet it: the strings of an object's text turned
// from ciphertext to plain bytes on the way in, and back for each new object on the way out.

#include "reader/SecurityHandler.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

// The bytes of a string as written, "(...)" with its escapes or "<...>"; none for other text.
std::optional<std::string> StringTokenBytes(std::string_view written);
// The bytes as a hexadecimal string, which needs no escapes whatever the bytes are.
std::string HexStringToken(std::string_view bytes);

using StringTransform = std::function<std::string(const std::string& bytes)>;
// The text of an object (or of a bare value) with every string before any stream data
// replaced by the transform of its bytes, written as a hexadecimal string. Stream data and
// everything after it stay as they are.
std::string TransformStrings(std::string_view objectText, const StringTransform& transform);

// The text of a new object, numbered `number` `generation`, with its plain strings encrypted
// for it; the text unchanged when the handler is none.
std::string EncryptObjectStrings(const SecurityHandler* security, std::string_view objectText, int32_t number,
                                 int32_t generation);

// The text of an object stored in the file, numbered `number` `generation`, with its strings
// decrypted; the text unchanged when the handler is none.
std::string DecryptObjectStrings(const SecurityHandler* security, std::string_view objectText, int32_t number,
                                 int32_t generation);

}  // namespace pdfparavel
