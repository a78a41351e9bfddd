#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pdfparavel {

// What every error of the program carries: the user-facing text (UTF-8, Japanese),
// and the object number and byte offset where known, for the CLI and bug reports.
class EParavelError : public std::runtime_error {
public:
    explicit EParavelError(const std::string& message, int32_t objectNumber = -1, int64_t offset = -1)
        : std::runtime_error(message), objectNumber_(objectNumber), offset_(offset)
    {
    }

    int32_t ObjectNumber() const { return objectNumber_; }
    int64_t Offset() const { return offset_; }
    // Message plus the location, for a detailed report.
    std::string Detail() const;

private:
    int32_t objectNumber_;
    int64_t offset_;
};

// An error about the input or the program's state: a damaged or unsupported file, a
// file that cannot be opened, a refused request. Never an output that failed.
class EPdfError : public EParavelError {
public:
    using EParavelError::EParavelError;
};

// The output could not be written (disk full, I/O error, a failed sync or close).
// Apart from EPdfError so that no catch meant for a damaged input can swallow it.
class EWriteError : public EParavelError {
public:
    using EParavelError::EParavelError;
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
    EFileCreateError(const std::string& message, int systemError) : EPdfError(message), systemError_(systemError) {}
    // The errno of the failed call, 0 when the refusal was the program's own.
    int SystemError() const { return systemError_; }

private:
    int systemError_ = 0;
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
