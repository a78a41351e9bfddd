#pragma once

// Where the command line takes a password from. A password typed as an argument can be seen
// by other users of the machine, so scripts give it through a descriptor or the environment.

#include <optional>
#include <string>
#include <vector>

namespace pdfparavel::cli {

inline constexpr char kPasswordVariable[] = "PDFPARAVEL_PASSWORD";
extern const char* const PasswordUsage;
// Follows the message of a missing or wrong password.
inline constexpr char PasswordHint[] = " (--password、--password-fd または環境変数 PDFPARAVEL_PASSWORD で指定できます)";

struct PasswordOptions {
    std::optional<std::string> Password;  // --password PW
    std::optional<int> Descriptor;        // --password-fd N
};

// Takes the password option at args[at] with its value (advancing at past it); false when
// args[at] is no password option. Raises std::invalid_argument with the message for a bad value.
bool TakePasswordOption(const std::vector<std::string>& args, size_t& at, PasswordOptions& options);

// The password to open with: the option's, the first line read from the descriptor, or the
// environment variable's; none when none is given. Raises std::runtime_error when the
// descriptor cannot be read. Standard input is read only when its descriptor, 0, is named.
std::optional<std::string> ResolvePassword(const PasswordOptions& options);

}  // namespace pdfparavel::cli
