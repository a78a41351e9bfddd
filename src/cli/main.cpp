// pdfparavel-cli: the document properties of a PDF file from the command line.

#include "Files.h"
#include "Password.h"
#include "Revisions.h"
#include "Set.h"
#include "Show.h"
#include "Usage.h"

#include "app/About.h"

#include <unistd.h>
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage(const std::string& problem)
{
    std::clog << pdfparavel::cli::UsageLine(problem);
    return 2;
}

int RunShow(const std::vector<std::string>& args, bool terminal)
{
    pdfparavel::cli::ShowOptions options;
    options.Terminal = terminal;
    bool recursive = false;
    pdfparavel::cli::FileArguments files;
    pdfparavel::cli::PasswordOptions password;
    try {
        for (size_t at = 0; at < args.size(); ++at) {
            const std::string& arg = args[at];
            if (files.Take(args, at) || pdfparavel::cli::TakePasswordOption(args, at, password))
                continue;
            if (arg == "--json")
                options.Json = true;
            else if (arg == "--history")
                options.History = true;
            else if (arg == "-r")
                recursive = true;
            else
                return Usage("不明な引数です: " + arg);
        }
    } catch (const std::invalid_argument& error) {
        return Usage(error.what());
    } catch (const pdfparavel::cli::UsageError& error) {
        return Usage(error.what());
    }
    if (files.Empty())
        return Usage("ファイルを指定してください。");
    if (files.ReadsStandardInput() && password.Descriptor == 0)
        return Usage("標準入力からはファイル名とパスワードの両方は読めません。");
    std::vector<std::string> paths;
    try {
        std::string skipped;
        paths = pdfparavel::cli::ExpandFiles(files.Resolve(std::cin), recursive, &skipped);
        if (!skipped.empty())
            std::clog << "pdfparavel-cli: " << skipped << "\n";
    } catch (const pdfparavel::cli::UsageError& error) {
        return Usage(error.what());
    }
    options.Password = pdfparavel::cli::ResolvePassword(password);
    return pdfparavel::cli::ShowFiles(paths, options, std::cout, std::clog);
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's messages go to std::clog, made to behave as std::cerr does: std::cerr is left
    // to the XMP toolkit, which writes its English error lines there.
    std::clog.setf(std::ios::unitbuf);
    std::clog.tie(&std::cout);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("コマンドを指定してください (show、set、revisions、revert)。");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::ios::sync_with_stdio(false);
    // After "--" every argument is a file name, "--help" too.
    const auto optionsEnd = std::find(rest.begin(), rest.end(), "--");
    const auto asksHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    if (asksHelp(command) || std::any_of(rest.begin(), optionsEnd, asksHelp)) {
        std::cout << pdfparavel::cli::CliUsage();
        return 0;
    }
    if (command == "--version") {
        std::cout << pdfparavel::VersionText("pdfparavel-cli", pdfparavel::LibraryVersions());
        return 0;
    }
    try {
        if (command == "show")
            return RunShow(rest, terminal);
        if (command == "set")
            return pdfparavel::cli::Set(rest, std::cout, std::clog, nullptr, terminal);
        if (command == "revisions")
            return pdfparavel::cli::RunRevisions(rest, std::cout, std::clog);
        if (command == "revert")
            return pdfparavel::cli::RunRevert(rest, std::cout, std::clog);
        return Usage((command.starts_with("-") ? "不明なオプションです: " : "不明なコマンドです: ") + command);
    } catch (const std::exception& error) {
        std::clog << "pdfparavel-cli: " << error.what() << "\n";
        return 1;
    }
}
