#pragma once

// The data of the streams the program itself must decode: cross-reference streams, object
// streams and metadata. /FlateDecode (with its predictors), /ASCIIHexDecode and /ASCII85Decode,
// alone or in a chain.

#include "platform/Stream.h"
#include "reader/Limits.h"
#include "reader/PdfObject.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pdfparavel {

// Inflates zlib data, refusing output beyond `limit` bytes and data that ends early.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed, size_t limit, int32_t objectNumber);

// Undoes a PNG (10..15) or TIFF (2) predictor in place.
std::vector<uint8_t> Unpredict(std::vector<uint8_t> data, const PdfObject& parameters, int32_t objectNumber);

// Decrypts a stream's raw bytes in place before they are decoded.
using RawDecryption = std::function<void(std::vector<uint8_t>& data)>;

// The decoded data of a stream object parsed from `source`: its filters undone in order (each
// Flate with the predictor of its /DecodeParms); decrypted first when `decrypt` is given.
// Raises the unsupported-format error for any other filter.
std::vector<uint8_t> DecodeStream(ByteStream& source, const PdfObject& stream, int32_t objectNumber, size_t limit,
                                  const RawDecryption& decrypt = {});

}  // namespace pdfparavel
