#pragma once

// MD5 (RFC 1321), used only to derive the changing half of a file identifier.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdfparavel {

class Md5 {
public:
    Md5();
    void Update(const void* data, size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    std::array<uint8_t, 16> Finish();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> buffer_{};
    uint64_t length_ = 0;
};

// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);
std::string ToHex(const std::array<uint8_t, 16>& digest);

}  // namespace pdfparavel
