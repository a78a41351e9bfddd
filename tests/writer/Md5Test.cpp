/*
 * Checks the MD5 code two ways. Md5Hex must give the listed hex digest for each of seven known
 * strings, from the empty string to eighty digits. Feeding text to Md5::Update in pieces, then
 * passing Finish through ToHex, must match hashing the same text whole.
 */
#include "writer/Md5.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(Md5Test, TestSuiteOfTheRfc)
{
    struct Row {
        std::string_view Text;
        std::string_view Digest;
    };
    constexpr Row kRows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(Md5Hex(row.Text), row.Digest);
    }
}

TEST(Md5Test, PiecesGiveTheSameDigestAsTheWhole)
{
    const std::string text(1000, 'x');
    Md5 pieces;
    // 27 pieces of 37 bytes cover 999 bytes, so the last call takes the single byte left, and most
    // pieces cross a 64-byte block edge.
    for (size_t at = 0; at < text.size(); at += 37)
        pieces.Update(std::string_view(text).substr(at, 37));
    EXPECT_EQ(ToHex(pieces.Finish()), Md5Hex(text));
}

}  // namespace
}  // namespace pdfparavel
