/*
 * Reads the password options from the command line and settles which password to open with:
 * --password first, then --password-fd, then the environment variable. TakePasswordOption only
 * records what the arguments say. ResolvePassword is where a descriptor is actually read, and it
 * reads one only when no --password was given.
 */
#include "Password.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace pdfparavel::cli {

const char* const PasswordUsage =
    "  show、set、revisions と revert の暗号化されたファイルのためのオプション:\n"
    "      --password PW              パスワード (ユーザーまたは所有者)\n"
    "      --password-fd N            パスワードをファイル記述子 N の最初の行から読みます\n"
    "                                 (どちらもなければ環境変数 PDFPARAVEL_PASSWORD)\n";

namespace {

// A password is a line; more than this is no password but a wrong descriptor.
constexpr size_t kMaxPasswordLine = 4096;

std::string ReadFirstLine(int descriptor)
{
    std::string line;
    char byte = 0;
    // One byte per read, so nothing past the end of the line is taken from the descriptor.
    for (;;) {
        const ssize_t got = ::read(descriptor, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("パスワードをファイル記述子 " + std::to_string(descriptor) + " から読めません。");
        // End of input also ends the line, so a last line with no newline still counts.
        if (got == 0 || byte == '\n')
            break;
        // At most 4096 bytes are kept; the 4097th byte raises.
        if (line.size() >= kMaxPasswordLine)
            throw std::runtime_error("ファイル記述子 " + std::to_string(descriptor) + " の行が長すぎます。");
        line += byte;
    }
    // A CRLF line end leaves its \r behind, which is dropped here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

bool TakePasswordOption(const std::vector<std::string>& args, size_t& at, PasswordOptions& options)
{
    const std::string& option = args[at];
    if (option != "--password" && option != "--password-fd")
        return false;
    if (at + 1 >= args.size())
        throw std::invalid_argument(option + " の値がありません。");
    // at now points at the value, so the caller's next step goes past it.
    const std::string& value = args[++at];
    if (option == "--password") {
        options.Password = value;
        return true;
    }
    char* end = nullptr;
    const long descriptor = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number from 0 to 65535: 3 passes, while 3x, an empty value and -1
    // fail.
    if (value.empty() || *end != '\0' || descriptor < 0 || descriptor > 65535)
        throw std::invalid_argument("--password-fd の値が不正です: " + value);
    options.Descriptor = static_cast<int>(descriptor);
    return true;
}

std::optional<std::string> ResolvePassword(const PasswordOptions& options)
{
    // A later option of the same kind has already replaced an earlier one, and --password wins
    // over a descriptor given as well.
    if (options.Password)
        return options.Password;
    if (options.Descriptor)
        return ReadFirstLine(*options.Descriptor);
    if (const char* value = std::getenv(kPasswordVariable))
        return std::string(value);
    return std::nullopt;
}

}  // namespace pdfparavel::cli
