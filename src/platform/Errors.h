#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pdfparavel {

// The general error. The message is the user-facing text (UTF-8, Japanese);
// object number and byte offset, where known, help the CLI and bug reports.
class EPdfError : public std::runtime_error {
public:
    explicit EPdfError(const std::string& message, int32_t objectNumber = -1, int64_t offset = -1)
        : std::runtime_error(message), objectNumber_(objectNumber), offset_(offset) {}

    int32_t ObjectNumber() const { return objectNumber_; }
    int64_t Offset() const { return offset_; }
    // Message plus the location, for a detailed report.
    std::string Detail() const;

private:
    int32_t objectNumber_;
    int64_t offset_;
};

// A strict read found no byte left in the stream.
class EReadError : public EPdfError {
public:
    explicit EReadError(int64_t offset);
};

// The reader was asked for an object number outside its table.
class EIndexError : public EPdfError {
public:
    using EPdfError::EPdfError;
};

// A file could not be opened for reading.
class EFileOpenError : public EPdfError {
public:
    using EPdfError::EPdfError;
};

// A file could not be created or may not be overwritten.
class EFileCreateError : public EPdfError {
public:
    using EPdfError::EPdfError;
};

class EInvalidOperation : public EPdfError {
public:
    using EPdfError::EPdfError;
};

class EOutOfMemory : public EPdfError {
public:
    using EPdfError::EPdfError;
};

}  // namespace pdfparavel
