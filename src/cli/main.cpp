// pdfparavel-cli: the document properties of a PDF file from the command line.

#include "Set.h"
#include "Show.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

const std::string kUsage = std::string("使い方:\n"
                                        "  pdfparavel-cli show [--json] FILE\n"
                                        "      ファイルの構造と文書のプロパティを表示します。\n") +
                            pdfparavel::cli::SetUsage;

int Usage(const std::string& problem)
{
    if (!problem.empty())
        std::cerr << "pdfparavel-cli: " << problem << "\n";
    std::cerr << kUsage;
    return 2;
}

int RunShow(const std::vector<std::string>& args)
{
    bool json = false;
    std::string path;
    for (const std::string& arg : args) {
        if (arg == "--json")
            json = true;
        else if (path.empty() && (arg.empty() || arg[0] != '-'))
            path = arg;
        else
            return Usage("不明な引数です: " + arg);
    }
    if (path.empty())
        return Usage("ファイルを指定してください。");
    return pdfparavel::cli::Show(path, json, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "show")
            return RunShow(rest);
        if (command == "set")
            return pdfparavel::cli::Set(rest, std::cout, std::cerr);
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        return Usage("不明なコマンドです: " + command);
    } catch (const std::exception& error) {
        std::cerr << "pdfparavel-cli: " << error.what() << "\n";
        return 1;
    }
}
