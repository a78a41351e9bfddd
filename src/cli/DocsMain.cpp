// paravel_docs OUTDIR: writes the manual pages and the bash completion from the programs'
// --help texts (see Docs.h).

#include "Docs.h"
#include "Password.h"
#include "Usage.h"

#include "app/About.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// Binary and trunc write the text byte for byte and replace any earlier file.
bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, so a failure while flushing on close also shows in the stream's
    // state.
    out.close();
    if (!out) {
        std::cerr << "paravel_docs: " << path << " を書けません。\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status 2 for a wrong command line, 1 when a file cannot be written.
    if (argc != 2) {
        std::cerr << "使い方: paravel_docs OUTDIR\n";
        return 2;
    }
    using pdfparavel::cli::ManPage;
    const std::string folder = argv[1];
    // Kept as a named string because ManPage holds string_views; the views in cli must stay valid
    // while the pages are rendered.
    const std::string cliUsage = pdfparavel::cli::CliUsage();
    // The first line is the variable's name, and the next is its explanation. RenderManPage writes
    // each line as it stands.
    const std::string environment = std::string(pdfparavel::cli::kPasswordVariable) +
                                    "\n暗号化されたファイルのパスワード (--password も --password-fd もないとき)。";
    const ManPage cli{
        "pdfparavel-cli",
        "PDF ファイルの文書のプロパティを表示・変更する",
        "pdfparavel-cli は、PDF ファイルのページには手を触れずに、文書情報 (タイトル、作成者、日時など)、"
        "その XMP メタデータと表示オプション (開いたときの表示) を読み、書き換えて保存します。"
        "保存は増分更新です: 元のファイルのバイトはそのまま残り、その後ろに新しい版が追加されます。\n"
        "\n"
        "ウインドウの pdfparavel と同じ方法で読み、同じ方法で保存します。",
        cliUsage,
        environment,
        "pdfparavel",
    };
    // An empty Environment gives no 環境変数 section.
    const ManPage window{
        "pdfparavel",
        "PDF ファイルの文書のプロパティを編集するウインドウ",
        "pdfparavel は、PDF ファイルの文書情報と表示オプションを編集し、増分更新として別名で保存する"
        "ウインドウのプログラムです。ページには手を触れません。\n"
        "\n"
        "ウインドウの使い方は /usr/share/doc/pdfparavel/readme.txt にあります。"
        "Qt の標準のオプション (-platform など) も受け付けます。",
        pdfparavel::WindowUsage,
        "",
        "pdfparavel-cli",
    };
    const std::string version(pdfparavel::ProgramVersion());
    // && stops at the first failed write, so later files are not attempted. The completion is made
    // from the same cliUsage as the CLI page.
    const bool written = Write(folder + "/pdfparavel-cli.1", RenderManPage(cli, version)) &&
                         Write(folder + "/pdfparavel.1", RenderManPage(window, version)) &&
                         Write(folder + "/pdfparavel-cli.bash", pdfparavel::cli::RenderBashCompletion(cliUsage));
    return written ? 0 : 1;
}
