/*
 * Copies the digester's finished bytes into a 16-byte array and writes a digest as lower-case hex;
 * Md5Hex runs Update, Finish and ToHex on one string.
 */
#include "writer/Md5.h"

#include <algorithm>

namespace pdfparavel {

std::array<uint8_t, 16> Md5::Finish()
{
    const std::string bytes = digester_.Finish();
    std::array<uint8_t, 16> digest{};
    // A shorter result leaves the trailing bytes zero; a longer one is cut at 16.
    std::copy_n(bytes.begin(), std::min(bytes.size(), digest.size()), digest.begin());
    return digest;
}

std::string ToHex(const std::array<uint8_t, 16>& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        // High nibble first: byte 0xA5 gives "a" then "5".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string Md5Hex(std::string_view text)
{
    Md5 md5;
    md5.Update(text);
    return ToHex(md5.Finish());
}

}  // namespace pdfparavel
