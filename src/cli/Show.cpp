#include "Show.h"

#include "Json.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFDate.h"
#include "writer/PDFParavel.h"

#include <array>
#include <ostream>
#include <sstream>
#include <string_view>

namespace pdfparavel::cli {

namespace {

// The PDF name of a code; "なし" for the code of an absent or unknown value.
template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, unsigned code)
{
    return code < N && !names[code].empty() ? names[code] : std::string_view("なし");
}

struct Document {
    TPDFAnalyst Analyst;
    StringList Pages;
    TPDFDocInfo Info;
    TPDFDocView View;
};

std::string Join(const StringList& items, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + items[i];
    return out;
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

void WriteInfoJson(const TPDFDocInfo& info, std::ostream& out)
{
    out << "  \"info\": {\n"
        << "    \"Title\": " << JsonString(info.Title) << ",\n"
        << "    \"Subject\": " << JsonString(info.Subject) << ",\n"
        << "    \"Author\": " << JsonString(info.Author) << ",\n"
        << "    \"Keywords\": " << JsonString(info.Keywords) << ",\n"
        << "    \"Creator\": " << JsonString(info.Creator) << ",\n"
        << "    \"Producer\": " << JsonString(info.Producer) << ",\n"
        << "    \"CreationDate\": " << JsonString(info.CreationDate()) << ",\n"
        << "    \"ModDate\": " << JsonString(info.ModDate()) << ",\n"
        << "    \"Trapped\": " << Bool(info.Trapped) << "\n"
        << "  },\n";
}

void WriteViewJson(const Document& document, std::ostream& out)
{
    const TPDFDocView& view = document.View;
    const TPDFOpenAction& action = view.OpenAction;
    const TPDFViewerPreferences& preferences = view.ViewerPreferences;
    const int32_t pageNumber = PageNumberOfObject(action.PageId, document.Pages);
    out << "  \"view\": {\n"
        << "    \"PageLayout\": " << int(view.PageLayout) << ",\n"
        << "    \"PageMode\": " << int(view.PageMode) << ",\n"
        << "    \"OpenAction\": {\"Kind\": " << int(action.Kind) << ", \"PageId\": " << action.PageId
        << ", \"Generation\": " << action.Generation << ", \"Left\": " << JsonNumber(action.Left)
        << ", \"Top\": " << JsonNumber(action.Top) << ", \"Right\": " << JsonNumber(action.Right)
        << ", \"Bottom\": " << JsonNumber(action.Bottom) << ", \"Zoom\": " << JsonNumber(action.Zoom)
        << ", \"PageNumber\": " << (pageNumber < 0 ? std::string("null") : std::to_string(pageNumber)) << "},\n"
        << "    \"ViewerPreferences\": {\"HideToolbar\": " << int(preferences.HideToolbar)
        << ", \"HideMenubar\": " << int(preferences.HideMenubar) << ", \"HideWindowUI\": " << int(preferences.HideWindowUI)
        << ", \"FitWindow\": " << int(preferences.FitWindow) << ", \"CenterWindow\": " << int(preferences.CenterWindow)
        << ", \"Direction\": " << int(preferences.Direction) << ", \"DisplayDocTitle\": " << int(preferences.DisplayDocTitle)
        << ", \"NonFullScreenPageMode\": " << int(preferences.NonFullScreenPageMode) << "}\n"
        << "  }\n";
}

void WriteJson(const Document& document, std::ostream& out)
{
    const TPDFAnalyst& analyst = document.Analyst;
    const PdfRect box = analyst.MediaBox();
    out << "{\n"
        << "  \"file\": " << JsonString(analyst.FileName()) << ",\n"
        << "  \"version\": " << JsonString(analyst.Version()) << ",\n"
        << "  \"objectCount\": " << analyst.ObjectCount() << ",\n"
        << "  \"rootId\": " << analyst.RootId() << ",\n"
        << "  \"infoId\": " << analyst.InfoId() << ",\n"
        << "  \"pagesId\": " << analyst.PagesId() << ",\n"
        << "  \"firstPageId\": " << analyst.FirstPageId() << ",\n"
        << "  \"outlinesId\": " << analyst.OutlinesId() << ",\n"
        << "  \"metadataId\": " << analyst.MetadataId() << ",\n"
        << "  \"hasStructTree\": " << Bool(analyst.HasStructTree()) << ",\n"
        << "  \"encrypted\": " << Bool(analyst.Encrypted()) << ",\n"
        << "  \"pageCount\": " << analyst.PageCount() << ",\n"
        << "  \"pages\": [" << Join(document.Pages, ", ") << "],\n"
        << "  \"mediaBox\": [" << box.Left << ", " << box.Bottom << ", " << box.Right << ", " << box.Top << "],\n"
        << "  \"xrefOffsets\": [" << Join(analyst.XrefOffsets(), ", ") << "],\n";
    WriteInfoJson(document.Info, out);
    WriteViewJson(document, out);
    out << "}\n";
}

std::string DisplayDate(const std::string& date)
{
    std::string display;
    FormatPdfDate(date, display);
    return display;
}

void WriteReadable(const Document& document, std::ostream& out)
{
    const TPDFAnalyst& analyst = document.Analyst;
    const TPDFDocInfo& info = document.Info;
    const TPDFDocView& view = document.View;
    const TPDFOpenAction& action = view.OpenAction;
    const TPDFViewerPreferences& preferences = view.ViewerPreferences;
    const PdfRect box = analyst.MediaBox();
    const int32_t pageNumber = PageNumberOfObject(action.PageId, document.Pages);
    out << "ファイル : " << analyst.FileName() << "\n"
        << "PDFのバージョン : " << analyst.Version() << "\n"
        << "総ページ数 : " << analyst.PageCount() << "\n"
        << "ページのオブジェクト番号 : " << Join(document.Pages, " ") << "\n"
        << "用紙サイズ : [" << box.Left << " " << box.Bottom << " " << box.Right << " " << box.Top << "]\n"
        << "オブジェクト数 : " << analyst.ObjectCount() << "  カタログ : " << analyst.RootId()
        << "  文書情報 : " << analyst.InfoId() << "\n"
        << "相互参照テーブル : " << Join(analyst.XrefOffsets(), " ") << "\n"
        << "\n[文書情報]\n"
        << "タイトル : " << info.Title << "\n"
        << "サブタイトル : " << info.Subject << "\n"
        << "作成者  : " << info.Author << "\n"
        << "キーワード  : " << info.Keywords << "\n"
        << "作成  : " << info.Creator << "\n"
        << "PDF変換  : " << info.Producer << "\n"
        << "作成日時 : " << DisplayDate(info.CreationDate()) << "\n"
        << "更新日時 : " << DisplayDate(info.ModDate()) << "\n"
        << "綴じ方 : " << (preferences.Direction ? "右" : "左") << "\n"
        << "\n[表示オプション]\n"
        << "ページモード : " << NameOf(PageModeNames, view.PageMode) << "\n"
        << "ページレイアウト : " << NameOf(PageLayoutNames, view.PageLayout) << "\n"
        << "オープンアクション : " << NameOf(DestinationKindNames, action.Kind);
    if (action.Kind == 1)
        out << " 倍率 " << JsonNumber(action.Zoom);
    out << "  ページ番号 : " << (pageNumber < 0 ? std::string("-") : std::to_string(pageNumber)) << "\n"
        << "ページにウインドウサイズを合わせる : " << int(preferences.FitWindow) << "\n"
        << "ウインドウを画面中央に配置 : " << int(preferences.CenterWindow) << "\n"
        << "文書タイトルを表示 : " << int(preferences.DisplayDocTitle) << "\n"
        << "メニューバーを非表示 : " << int(preferences.HideMenubar) << "\n"
        << "ツールバーを非表示 : " << int(preferences.HideToolbar) << "\n"
        << "ウインドウコントロールを非表示 : " << int(preferences.HideWindowUI) << "\n"
        << "全画面表示を終了したときのページモード : " << NameOf(NonFullScreenPageModeNames, preferences.NonFullScreenPageMode)
        << "\n";
}

}  // namespace

int Show(const std::string& path, bool json, std::ostream& out, std::ostream& err)
{
    Document document;
    try {
        document.Analyst.Open(path);
        if (document.Analyst.Encrypted()) {
            err << path << ": 暗号化されているファイルには対応していません。\n";
            return 1;
        }
        document.Analyst.ListPages(&document.Pages);
        document.Info.LoadFromAnalyst(&document.Analyst, true);
        document.View.LoadFromAnalyst(&document.Analyst);
    } catch (const EPdfError& error) {
        err << path << ": " << error.Detail() << "\n";
        return 1;
    }
    std::ostringstream text;
    if (json)
        WriteJson(document, text);
    else
        WriteReadable(document, text);
    out << text.str();
    return 0;
}

}  // namespace pdfparavel::cli
