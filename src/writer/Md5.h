#pragma once

// MD5 (RFC 1321), used only to derive the changing half of a file identifier.

#include "platform/Crypto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdfparavel {

class Md5 {
public:
    Md5() : digester_(DigestKind::Md5) {}
    void Update(const void* data, size_t size) { digester_.Update(data, size); }
    void Update(std::string_view text) { digester_.Update(text); }
    std::array<uint8_t, 16> Finish();

private:
    Digester digester_;
};

// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);
std::string ToHex(const std::array<uint8_t, 16>& digest);

}  // namespace pdfparavel
