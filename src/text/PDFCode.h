#pragma once

// PDF string syntax: reading the string forms into program text (UTF-8) and writing
// program text as a literal string body.

#include "platform/Cp932.h"
#include "platform/Stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

// Never raises: the end of the stream or any failure gives the text read so far,
// or empty text when no string began. Only blanks may come before the string: any
// other value (a reference, a number, a name, a dictionary) gives empty text and is
// left in the stream, so that it never takes the string of a later key.
// Balanced parentheses inside a literal string belong to the string.
// allowMultiByte: plain bytes that form Shift-JIS with a double-byte character are
// read as code page 932; without it plain bytes are always PDFDocEncoding.
void ReadPdfString(ByteStream& stream, bool allowMultiByte, std::string& text);

// With the stream just after "(" or "<": the string's bytes, escapes resolved.
std::string ReadLiteralBytes(ByteStream& stream);
std::string ReadHexBytes(ByteStream& stream);
// The same, decoded (DecodePdfText).
void ReadLiteralString(ByteStream& stream, bool allowMultiByte, std::string& text);
void ReadHexString(ByteStream& stream, bool allowMultiByte, std::string& text);

// The bytes of a literal "(...)" or hexadecimal "<...>" value as it stands in a file;
// none for any other value and for a literal without its end.
std::optional<std::string> PdfStringBytes(std::string_view rawValue);
// True when the bytes of a text string hold a NUL character with other characters after it:
// DecodePdfText gives such a value cut at the NUL or without it, so a copy of the decoded text
// would lose what the value held. NULs only at the end (a C string's terminator) are no part of
// the value.
bool HoldsNulInside(std::string_view bytes);

// A text string's bytes as UTF-8: UTF-16BE after FE FF (surrogate pairs joined,
// language escapes dropped), UTF-16LE after FF FE, UTF-8 after EF BB BF, otherwise
// PDFDocEncoding, except Shift-JIS as described at ReadPdfString: only bytes whose
// double-byte characters all have a lead byte of Japanese text (81-9F, E0-EF) and
// map to no private-use character are Shift-JIS. A zero byte (a zero unit) ends plain text
// and is dropped from UTF-16 text; what cannot be decoded becomes U+FFFD.
std::string DecodePdfText(std::string_view bytes, bool allowMultiByte);
// Whether bytes are Shift-JIS with at least one double-byte character that code
// page 932 maps without loss.
bool IsShiftJisText(std::string_view bytes);
// One byte of PDFDocEncoding as a Unicode code point.
char32_t PdfDocEncodingCodePoint(uint8_t byte);

void CollectHexDigits(ByteStream& stream, std::string& digits);
int HexToBytes(std::string_view digits, std::string& bytes);
bool IsSjisChar(std::string_view text);
int OctalValue(std::string_view digits);
bool IsHexDigit(uint8_t byte);

// The body of a literal string, without the parentheses. Text of printable ASCII
// (with tab, line feed, carriage return) is written as it is; any other text as
// "\376\377" and UTF-16BE, surrogate pairs beyond U+FFFF, every byte outside
// printable ASCII escaped. The text ends at its first zero byte; empty text gives
// empty output.
void EncodePdfString(std::string_view text, std::string& out);
void ByteToOctal(uint8_t byte, std::string& out);

}  // namespace pdfparavel
