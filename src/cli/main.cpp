// pdfparavel-cli: the document properties of a PDF file from the command line.

#include "Files.h"
#include "Password.h"
#include "Revisions.h"
#include "Set.h"
#include "Show.h"

#include <unistd.h>
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

const std::string kUsage = std::string("使い方:\n") + pdfparavel::cli::ShowUsage + pdfparavel::cli::SetUsage +
                           pdfparavel::cli::RevisionsUsage + pdfparavel::cli::PasswordUsage +
                           "  pdfparavel-cli --help\n"
                           "      この説明を表示します。\n"
                           "終了コード: 0 成功、1 失敗 (失敗ごとに 1 つのメッセージ)、2 使い方の誤り。\n"
                           "--json のときは失敗も JSON で出力します ({\"file\", \"error\", \"exitReason\"})。\n";

int Usage(const std::string& problem)
{
    if (!problem.empty())
        std::clog << "pdfparavel-cli: " << problem << "\n";
    std::clog << kUsage;
    return 2;
}

int RunShow(const std::vector<std::string>& args, bool terminal)
{
    pdfparavel::cli::ShowOptions options;
    options.Terminal = terminal;
    bool recursive = false;
    std::vector<std::string> paths;
    pdfparavel::cli::PasswordOptions password;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        try {
            if (pdfparavel::cli::TakePasswordOption(args, at, password))
                continue;
        } catch (const std::invalid_argument& error) {
            return Usage(error.what());
        }
        if (arg == "--json")
            options.Json = true;
        else if (arg == "--history")
            options.History = true;
        else if (arg == "-r")
            recursive = true;
        else if (!arg.empty() && arg[0] != '-')
            paths.push_back(arg);
        else
            return Usage("不明な引数です: " + arg);
    }
    if (paths.empty())
        return Usage("ファイルを指定してください。");
    options.Password = pdfparavel::cli::ResolvePassword(password);
    try {
        std::string skipped;
        paths = pdfparavel::cli::ExpandFiles(paths, recursive, &skipped);
        if (!skipped.empty())
            std::clog << "pdfparavel-cli: " << skipped << "\n";
    } catch (const pdfparavel::cli::UsageError& error) {
        return Usage(error.what());
    }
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
        return Usage("");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::ios::sync_with_stdio(false);
    const auto asksHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    if (asksHelp(command) || std::any_of(rest.begin(), rest.end(), asksHelp)) {
        std::cout << kUsage;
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
        return Usage("不明なコマンドです: " + command);
    } catch (const std::exception& error) {
        std::clog << "pdfparavel-cli: " << error.what() << "\n";
        return 1;
    }
}
