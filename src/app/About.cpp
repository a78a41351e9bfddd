/*
 * Supplies what the programs report about themselves: the window program's usage text, the build's
 * version string, and name and version pairs for the libraries. zlib and OpenSSL report the
 * versions loaded at run time through their own calls, while Exempi, libqpdf and libdeflate report
 * build-time macros. VersionText joins the program line and the library pairs into the --version
 * text.
 */
#include "app/About.h"

#include <openssl/crypto.h>
#include <zlib.h>

namespace pdfparavel {

const char* const WindowUsage =
    "使い方:\n"
    "  pdfparavel [FILE...]\n"
    "      PDF ファイルの文書のプロパティを編集するウインドウを開きます。FILE があれば開きます\n"
    "      (いくつか指定したときは最初のファイル)。\n"
    "      --                         これより後の引数はすべてファイル名 (- で始まる名前のため)\n"
    "  pdfparavel --version\n"
    "      プログラムと使っているライブラリ (zlib、Exempi、OpenSSL、libqpdf、libdeflate、Qt) の版を表示します。\n"
    "  pdfparavel --help\n"
    "      この説明を表示します。\n";

std::string_view ProgramVersion()
{
    return PARAVEL_VERSION;
}

std::vector<LibraryVersion> LibraryVersions()
{
    return {{"zlib", zlibVersion()},
            {"Exempi", PARAVEL_EXEMPI_VERSION},
            {"OpenSSL", OpenSSL_version(OPENSSL_VERSION_STRING)},
            {"libqpdf", PARAVEL_QPDF_VERSION},
            {"libdeflate", PARAVEL_LIBDEFLATE_VERSION}};
}

std::string VersionText(std::string_view program, const std::vector<LibraryVersion>& libraries)
{
    std::string text = std::string(program) + " " + std::string(ProgramVersion()) + "\n";
    // One "name version" line per pair, in list order; an empty list leaves only the program line,
    // such as "pdfparavel 1.0\n".
    for (const auto& [name, version] : libraries)
        text += name + " " + version + "\n";
    return text;
}

}  // namespace pdfparavel
