/*
 * Finds the target path stored in a Windows shell-link file. ShortcutTargetOfBytes first checks
 * the fixed header. It then walks the optional target ID list, whose volume and file items build
 * one path, and reads the optional LinkInfo, whose local path wins when it is not empty. Every
 * read goes through TBytes, which yields nothing past the end of the data, so short or damaged
 * bytes give an empty result.
 */
#include "app/m_Link.h"

#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "text/PDFCode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>

namespace pdfparavel {

namespace {

// A shortcut is a few hundred bytes; anything far larger is no shortcut.
constexpr size_t MaxShortcutSize = 1 << 20;

constexpr uint32_t HeaderSize = 0x4C;
constexpr std::array<uint8_t, 16> LinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HasLinkTargetIdList = 0x01;
constexpr uint32_t HasLinkInfo = 0x02;
constexpr uint32_t ForceNoLinkInfo = 0x100;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t LongNameExtension = 0xBEEF0004;

// Bounds-checked little-endian reads over the file's bytes.
class TBytes {
public:
    explicit TBytes(std::string_view bytes) : bytes_(bytes) {}

    size_t Size() const { return bytes_.size(); }
    std::optional<uint16_t> U16(size_t at) const
    {
        // Written as a size difference so that at + 2 cannot overflow; with 10 bytes, at 9 leaves
        // one byte and gives nullopt.
        if (at > bytes_.size() || bytes_.size() - at < 2)
            return std::nullopt;
        return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8);
    }
    std::optional<uint32_t> U32(size_t at) const
    {
        const auto low = U16(at);
        const auto high = U16(at + 2);
        if (!low || !high)
            return std::nullopt;
        return static_cast<uint32_t>(*low | static_cast<uint32_t>(*high) << 16);
    }
    // Bytes from `at` up to the first zero byte before `end`; none without one.
    std::optional<std::string> ZeroTerminated(size_t at, size_t end) const
    {
        end = std::min(end, bytes_.size());
        for (size_t i = at; i < end; ++i) {
            if (bytes_[i] == '\0')
                return std::string(bytes_.substr(at, i - at));
        }
        return std::nullopt;
    }
    // UTF-16LE units from `at` up to the first zero unit before `end`, as UTF-8.
    std::optional<std::string> ZeroTerminatedUtf16(size_t at, size_t end) const
    {
        end = std::min(end, bytes_.size());
        std::u16string units;
        // The test i + 1 < end keeps both bytes of a unit in range, so the U16 here always has a
        // value; an odd trailing byte is never read.
        for (size_t i = at; i + 1 < end; i += 2) {
            const auto unit = static_cast<char16_t>(*U16(i));
            if (unit == 0)
                return Utf16ToUtf8(units);
            units += unit;
        }
        return std::nullopt;
    }
    std::string_view Slice(size_t at, size_t count) const { return bytes_.substr(at, count); }

private:
    unsigned Byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    std::string_view bytes_;
};

// LinkInfo: the local base path (with the common path suffix), preferring the
// Unicode copies where the structure has them.
std::string LocalPathOfLinkInfo(const TBytes& bytes, size_t start)
{
    const auto size = bytes.U32(start);
    const auto headerSize = bytes.U32(start + 4);
    const auto flags = bytes.U32(start + 8);
    // The structure's size must fit in the rest of the data, and its header size within that size.
    if (!size || !headerSize || !flags || *size > bytes.Size() - start || *headerSize > *size)
        return {};
    if ((*flags & VolumeIdAndLocalBasePath) == 0)
        return {};
    const size_t end = start + *size;
    const auto baseOffset = bytes.U32(start + 16);
    const auto suffixOffset = bytes.U32(start + 24);
    if (!baseOffset || !suffixOffset || *baseOffset >= *size || *suffixOffset >= *size)
        return {};
    // Only a header of at least 0x24 bytes has the Unicode offsets at 28 and 32. A Unicode base
    // offset of 0 means there is no Unicode copy, while a Unicode suffix offset of 0 is taken as
    // an empty suffix.
    if (*headerSize >= 0x24) {
        const auto baseUnicode = bytes.U32(start + 28);
        const auto suffixUnicode = bytes.U32(start + 32);
        if (baseUnicode && suffixUnicode && *baseUnicode != 0 && *baseUnicode < *size && *suffixUnicode < *size) {
            const auto base = bytes.ZeroTerminatedUtf16(start + *baseUnicode, end);
            const auto suffix = *suffixUnicode == 0 ? std::optional<std::string>("")
                                                    : bytes.ZeroTerminatedUtf16(start + *suffixUnicode, end);
            if (base && suffix)
                return *base + *suffix;
        }
    }
    // The ANSI base and suffix are joined first and converted from CP932 as one string.
    const auto base = bytes.ZeroTerminated(start + *baseOffset, end);
    const auto suffix = bytes.ZeroTerminated(start + *suffixOffset, end);
    if (!base || !suffix)
        return {};
    return Cp932ToUtf8(*base + *suffix);
}

// The long name that a file entry's 0xBEEF0004 extension block carries.
std::optional<std::string> LongNameOfItem(const TBytes& bytes, size_t item, size_t itemSize)
{
    // The item's last two bytes give the block's offset from the item start. It must be at least
    // 14 and leave 8 bytes of block header inside the item.
    const auto blockOffset = bytes.U16(item + itemSize - 2);
    if (!blockOffset || *blockOffset < 14 || *blockOffset + 8u > itemSize)
        return std::nullopt;
    const size_t block = item + *blockOffset;
    const auto version = bytes.U16(block + 2);
    const auto signature = bytes.U32(block + 4);
    if (!version || !signature || *signature != LongNameExtension || *version < 3)
        return std::nullopt;
    // Name offset by version: 20 for 3 to 6, 38 for 7, 42 for 8, and 46 for 9 and later.
    size_t name = block + 20;
    if (*version >= 7)
        name = block + 38;
    if (*version >= 8)
        name += 4;
    if (*version >= 9)
        name += 4;
    return bytes.ZeroTerminatedUtf16(name, item + itemSize);
}

// The item list of the link target: a volume item ("C:\") and file entry items.
std::string PathOfIdList(const TBytes& bytes, size_t start, size_t size)
{
    std::string path;
    const size_t end = start + size;
    size_t item = start;
    while (true) {
        const auto itemSize = bytes.U16(item);
        // A zero size ends the list.
        if (!itemSize || *itemSize == 0)
            break;
        // An item under 3 bytes cannot hold its type byte, and a size past the list end rejects
        // the whole list.
        if (*itemSize < 3 || *itemSize > end - item)
            return {};
        const auto type = static_cast<uint8_t>(bytes.Slice(item + 2, 1)[0]);
        // Only the type's 0x70 bits choose the kind: 0x20 replaces the path with the drive, 0x30
        // appends a file entry, and other items are skipped.
        if ((type & 0x70) == 0x20) {
            const auto drive = bytes.ZeroTerminated(item + 3, item + *itemSize);
            if (!drive)
                return {};
            path = *drive;
        } else if ((type & 0x70) == 0x30) {
            std::optional<std::string> name = LongNameOfItem(bytes, item, *itemSize);
            // Without the extension block, the name at offset 14 is read as UTF-16 when type bit
            // 0x04 is set, and otherwise as CP932 bytes converted to UTF-8.
            if (!name) {
                name = (type & 0x04) != 0 ? bytes.ZeroTerminatedUtf16(item + 14, item + *itemSize)
                                          : bytes.ZeroTerminated(item + 14, item + *itemSize);
                if (!name)
                    return {};
                if ((type & 0x04) == 0)
                    name = Cp932ToUtf8(*name);
            }
            if (!path.empty() && path.back() != '\\')
                path += '\\';
            path += *name;
        }
        item += *itemSize;
        // The zero terminator must lie inside the list; running off its end rejects the path.
        if (item >= end)
            return {};
    }
    return path;
}

}  // namespace

bool IsShortcutName(std::string_view path)
{
    return HasExtension(path, ".lnk");
}

std::string ShortcutTargetOfBytes(std::string_view data)
{
    const TBytes bytes(data);
    const auto headerSize = bytes.U32(0);
    const auto flags = bytes.U32(20);
    // The header size must be exactly 0x4C and the data at least that long; the 16 bytes at offset
    // 4 must then match LinkClsid.
    if (!headerSize || *headerSize != HeaderSize || !flags || data.size() < HeaderSize)
        return {};
    if (data.substr(4, LinkClsid.size()) !=
        std::string_view(reinterpret_cast<const char*>(LinkClsid.data()), LinkClsid.size()))
        return {};
    size_t at = HeaderSize;
    std::string idListPath;
    if ((*flags & HasLinkTargetIdList) != 0) {
        const auto idListSize = bytes.U16(at);
        // The list starts with its own 2-byte size, which must fit in the remaining data; at then
        // moves past it, since LinkInfo follows.
        if (!idListSize || *idListSize > data.size() - at - 2)
            return {};
        idListPath = PathOfIdList(bytes, at + 2, *idListSize);
        at += 2 + *idListSize;
    }
    if ((*flags & HasLinkInfo) != 0 && (*flags & ForceNoLinkInfo) == 0) {
        std::string local = LocalPathOfLinkInfo(bytes, at);
        // An empty LinkInfo path falls back to the ID-list path, which may itself be empty.
        if (!local.empty())
            return local;
    }
    return idListPath;
}

std::string ReadShortcutTarget(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    // At most MaxShortcutSize bytes are read; a larger file is parsed from its first 1 MiB only.
    std::string bytes(MaxShortcutSize, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read sets eof and fail but not bad, so only bad() counts as an error; gcount then
    // trims the buffer to the bytes actually read.
    if (file.bad())
        return {};
    bytes.resize(static_cast<size_t>(file.gcount()));
    return ShortcutTargetOfBytes(bytes);
}

std::string ResolveShortcut(const std::string& path)
{
    return IsShortcutName(path) ? ReadShortcutTarget(path) : path;
}

}  // namespace pdfparavel
