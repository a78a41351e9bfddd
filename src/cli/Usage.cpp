/*
 * Builds the program's help text by joining the usage block each command module exports with the
 * general lines, and formats the one-line message for a usage error.
 */
#include "Usage.h"

#include "Files.h"
#include "Password.h"
#include "Revisions.h"
#include "Set.h"
#include "Show.h"

namespace pdfparavel::cli {

std::string CliUsage()
{
    return std::string("使い方:\n") + ShowUsage + SetUsage() + RevisionsUsage + PasswordUsage + FileListUsage +
           "  pdfparavel-cli --version\n"
           "      プログラムと使っているライブラリ (zlib、Exempi、OpenSSL、libqpdf、libdeflate) の版を表示します。\n"
           "  pdfparavel-cli --help\n"
           "      この説明を表示します。\n"
           "  どのコマンドでも -- より後の引数はすべてファイル名です (- で始まる名前のため)。\n"
           "終了コード: 0 成功、1 失敗 (失敗ごとに 1 つのメッセージ)、2 使い方の誤り。\n"
           "--json のときは失敗も JSON で出力します ({\"file\", \"error\", \"exitReason\"})。\n";
}

std::string UsageLine(std::string_view problem)
{
    // The program name leads the message and the pointer to --help plus the newline close it, so
    // callers print the result unchanged.
    return "pdfparavel-cli: " + std::string(problem) + " (詳しくは pdfparavel-cli --help)\n";
}

}  // namespace pdfparavel::cli
