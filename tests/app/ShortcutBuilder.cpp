/*
 * Assembles shell-link bytes for tests from a ShortcutParts. The output is a fixed header, then an
 * optional item list of a volume item and file entry items, then an optional LinkInfo with byte
 * and UTF-16 paths. Every size and offset is computed from the bytes already built.
 */
#include "ShortcutBuilder.h"

#include "platform/Cp932.h"

namespace pdfparavel::testing {

namespace {

void PutU16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

std::string Utf16Le(std::string_view utf8)
{
    std::string out;
    for (char16_t unit : Utf8ToUtf16(utf8))
        PutU16(out, unit);
    PutU16(out, 0);
    return out;
}

std::string FileEntryItem(const std::string& name, uint16_t extensionVersion)
{
    std::string body;
    body += '\x32';  // file entry
    body += '\0';
    PutU32(body, 0);  // size
    PutU32(body, 0);  // modification time
    PutU16(body, 0);  // attributes
    body += "SHORT~1.PDF";
    body += '\0';
    if (body.size() % 2 != 0)
        body += '\0';
    if (extensionVersion != 0) {
        // The item's 2-byte size comes before the body, so the block's offset from the item start
        // is the body size plus 2; an unpadded body is 24 bytes, which gives 26.
        const size_t blockOffset = body.size() + 2;
        std::string block;
        PutU16(block, 0);  // size, patched below
        PutU16(block, extensionVersion);
        PutU32(block, 0xBEEF0004);
        PutU32(block, 0);
        PutU32(block, 0);
        PutU16(block, 0x2E);
        // Each later version adds fields, so the block grows by 18 bytes from version 7 and by 4
        // more at each of versions 8 and 9.
        if (extensionVersion >= 7)
            block += std::string(18, '\0');
        PutU16(block, 0);  // long string size
        if (extensionVersion >= 8)
            PutU32(block, 0);
        if (extensionVersion >= 9)
            PutU32(block, 0);
        block += Utf16Le(name);
        PutU16(block, static_cast<uint32_t>(blockOffset));
        // The block size is patched in once it is known; at version 9 with the name b.pdf it is 46
        // fixed bytes, 12 bytes of UTF-16 and the 2-byte offset, 60 in all.
        block[0] = static_cast<char>(block.size() & 0xFF);
        block[1] = static_cast<char>(block.size() >> 8);
        body += block;
    }
    std::string item;
    PutU16(item, static_cast<uint32_t>(body.size() + 2));
    return item + body;
}

std::string LinkInfo(const ShortcutParts& parts)
{
    const bool unicode = !parts.LocalBasePathUnicode.empty();
    // The header is 0x1C bytes, or 0x24 when two more offsets for the Unicode paths follow.
    const uint32_t headerSize = unicode ? 0x24 : 0x1C;
    std::string volume;
    // The volume part is 0x11 bytes: four 32-bit fields and one zero byte, which is an empty label
    // reached through the 0x10 offset.
    PutU32(volume, 0x11);
    PutU32(volume, 3);  // fixed drive
    PutU32(volume, 0);
    PutU32(volume, 0x10);
    volume += '\0';
    std::string tail = volume;
    const uint32_t volumeOffset = headerSize;
    // Every offset counts from the start of the LinkInfo, so each is the header size plus what the
    // tail holds so far; for /a.pdf without Unicode, the base path lands at 45 and the suffix at
    // 52.
    const uint32_t baseOffset = headerSize + static_cast<uint32_t>(tail.size());
    tail += parts.LocalBasePath + '\0';
    const uint32_t suffixOffset = headerSize + static_cast<uint32_t>(tail.size());
    tail += parts.CommonPathSuffix + '\0';
    uint32_t baseUnicodeOffset = 0;
    uint32_t suffixUnicodeOffset = 0;
    if (unicode) {
        baseUnicodeOffset = headerSize + static_cast<uint32_t>(tail.size());
        tail += Utf16Le(parts.LocalBasePathUnicode);
        suffixUnicodeOffset = headerSize + static_cast<uint32_t>(tail.size());
        tail += Utf16Le("");
    }
    std::string header;
    PutU32(header, headerSize + static_cast<uint32_t>(tail.size()));
    PutU32(header, headerSize);
    PutU32(header, 1);  // VolumeIDAndLocalBasePath
    PutU32(header, volumeOffset);
    PutU32(header, baseOffset);
    PutU32(header, 0);
    PutU32(header, suffixOffset);
    if (unicode) {
        PutU32(header, baseUnicodeOffset);
        PutU32(header, suffixUnicodeOffset);
    }
    return header + tail;
}

}  // namespace

std::string BuildShortcut(const ShortcutParts& parts)
{
    const bool hasIdList = !parts.Volume.empty();
    const bool hasLinkInfo = !parts.LocalBasePath.empty() || !parts.LocalBasePathUnicode.empty();
    std::string out;
    PutU32(out, 0x4C);
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    // Bit 0x01 announces the item list and bit 0x02 the LinkInfo, matching what is written below;
    // 0x80 is set in every shortcut built.
    PutU32(out, (hasIdList ? 0x01u : 0u) | (hasLinkInfo ? 0x02u : 0u) | 0x80u);
    // Zero-fills the header up to 0x4C bytes, the length written as its first field.
    out += std::string(0x4C - out.size(), '\0');
    if (hasIdList) {
        std::string items;
        std::string volume;
        volume += '\x2F';
        volume += parts.Volume;
        volume += std::string(20, '\0');
        // Each item's size counts its own 2-byte size field, while the list size written below
        // excludes its own field; a zero size ends the list.
        PutU16(items, static_cast<uint32_t>(volume.size() + 2));
        items += volume;
        for (const std::string& name : parts.Names)
            items += FileEntryItem(name, parts.ExtensionVersion);
        PutU16(items, 0);
        PutU16(out, static_cast<uint32_t>(items.size()));
        out += items;
    }
    if (hasLinkInfo)
        out += LinkInfo(parts);
    return out;
}

}  // namespace pdfparavel::testing
