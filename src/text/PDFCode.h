#pragma once

// PDF string syntax: reading the five string forms into program text (CP932)
// and writing program text as a UTF-16BE literal string body.

#include "platform/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pdfparavel {

class Cp932Converter;

// Never raises: the end of the stream or any failure gives the text read so far,
// or empty text when no string began. Only blanks may come before the string: any
// other value (a reference, a number, a name, a dictionary) gives empty text and is
// left in the stream, so that it never takes the string of a later key.
// Balanced parentheses inside a literal string belong to the string.
void ReadPdfString(ByteStream& stream, bool allowMultiByte, std::string& text);

void ReadLiteralString(ByteStream& stream, bool allowMultiByte, std::string& text);
void ReadLiteralUtf16(ByteStream& stream, Cp932Converter& converter, std::string& text);
void ReadLiteralUtf16Escaped(ByteStream& stream, Cp932Converter& converter, std::string& text);
void ReadHexString(ByteStream& stream, bool allowMultiByte, std::string& text);
void ReadHexUtf16(ByteStream& stream, Cp932Converter& converter, std::string& text);
void CollectHexDigits(ByteStream& stream, std::string& digits);
int HexToBytes(std::string_view digits, std::string& bytes);
void Utf16HexToText(std::string_view digits, Cp932Converter& converter, std::string& text);
bool IsSjisChar(std::string_view text);
void AsciiOnly(std::string_view text, std::string& out);
int OctalValue(std::string_view digits);
bool IsHexDigit(uint8_t byte);
// Compares ASCII letters without regard to case (names such as /True, keywords such as TRUE).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The body of a literal string, without the parentheses: "\376\377" and the
// UTF-16BE bytes, escaped; empty text gives empty output.
void EncodePdfString(std::string_view text, std::string& out);
void ByteToOctal(uint8_t byte, std::string& out);

}  // namespace pdfparavel
