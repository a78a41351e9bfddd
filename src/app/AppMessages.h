#pragma once

// The messages the window and the command line show for the form's flows.

#include "writer/WriterMessages.h"

#include <string_view>

namespace pdfparavel::message {
inline constexpr std::string_view kDamaged = "このファイルは破損しているか対応できない形式です。";
inline constexpr std::string_view kReadFailed = "情報の読み取りに失敗しました。";
// Followed by the field's name. A PDF text string written from such a value would end at the NUL.
inline constexpr std::string_view kValueHoldsNul = "値に NUL 文字 (U+0000) があるため保存できません: ";
// "%s" the file's page count.
inline constexpr std::string_view kPageNumber = "ページ番号が不正です。1 から %s までの範囲にしてください。";
inline constexpr std::string_view kInfoNotWhole =
    "文書情報を最後まで読み込めませんでした。このまま保存すると読めなかった値が失われるため、"
    "文書情報を空から作り直して保存します。続けますか?";
inline constexpr std::string_view kCertifiedNoChanges =
    "この文書の証明署名は変更を一切許可していません。保存すると証明署名は無効になります。\n\n保存を続けますか?";
// A save changed information values but left the XMP packet as it was: the packet could not be
// read as XMP, so it could not be edited.
inline constexpr std::string_view kMetadataLeftAsItWas =
    "XMP メタデータを読み取れなかったため、XMP メタデータは変更していません (文書情報とは異なります)。";
// A save replaced the XMP packet but could not blank the earlier one (TMainFormLogic::LastMetadataBlankResult).
inline constexpr std::string_view kOldMetadataKept =
    "以前の版の XMP メタデータは圧縮されているか別の形で格納されているため消去できず、古い値が読める形で"
    "ファイルに残っています。";
inline constexpr std::string_view kOldMetadataKeptSigned =
    "署名されたファイルのため、以前の版の XMP メタデータはそのまま残しました (古い値が読める形で残っています)。";
// The window's words after those two: how the old values go.
inline constexpr std::string_view kOldValuesRemedy =
    "「履歴を残さずに保存」にチェックを付けて保存し直すと、古い値はファイルから消えます。";
inline constexpr std::string_view kOldValuesRemedySigned =
    "「履歴を残さずに保存」にチェックを付けて保存し直すと古い値は消えますが、署名はすべて無効になります。";
// The status line's short form of them, after the saved note.
inline constexpr std::string_view kOldValuesLeftStatus = "以前の版に古い値が残っています。";
inline constexpr std::string_view kRewriteSignedQuestion =
    "署名されたファイルです。履歴を残さずに保存するとファイル全体を書き直すため、すべての署名が無効になります。"
    "\n\n保存を続けますか?";
inline constexpr std::string_view kRewriteSigned =
    "署名されたファイルです。履歴を残さずに書き直すとすべての署名が無効になるため、書き直しませんでした。";
inline constexpr std::string_view kModifyDenied =
    "この文書は作成者の設定により変更が禁止されています。保存するには所有者パスワードが必要です。";
// A dropped file that does not open ("%s" its name): not ".pdf", gone, or an unreadable shortcut.
inline constexpr std::string_view kNotOpenable =
    "「%s」は開けません。PDF ファイル (.pdf) かそのショートカットを指定してください。";
// The question before unsaved edits would be lost.
inline constexpr std::string_view kSaveChanges = "変更を保存しますか?";
// The status line: after a save ("%s" the file's name), and after an open that has something to say.
inline constexpr std::string_view kSavedStatus = "「%s」に保存しました。";
inline constexpr std::string_view kRewrittenStatus = "「%s」に履歴を残さずに保存しました。";
// While the removal of every metadata value is ticked.
inline constexpr std::string_view kRemoveMetadataStatus = "保存するとメタデータをすべて削除します。";
inline constexpr std::string_view kRemoveMetadataDetail =
    "文書情報の値をすべて消し、XMP メタデータをカタログから外して保存します。以前の版に残る古い値は、"
    "消去できるものを消去します。チェックを外すと値が戻ります。";
inline constexpr std::string_view kRepairedStatus = "壊れた箇所を修復して読み込みました。";
inline constexpr std::string_view kRepairedDetail =
    "ファイルの相互参照情報が壊れていたため、修復して読み込みました。保存すると修復した内容で書き込みます。";
// The tool tip of the zoom list while it shows a value of the file that the list lacks.
inline constexpr std::string_view kZoomOfFile =
    "ファイルの値です (一覧にない値のため、変更しなければそのまま残ります)。";
inline constexpr std::string_view kChangesDeniedStatus = "作成者が変更を禁止しています。";
// The カスタム page: a name another entry has ("%s" the name), and a value missing.
inline constexpr std::string_view kCustomNameTaken = "「%s」はすでにあります。";
inline constexpr std::string_view kCustomValueMissing = "値を入力してください。項目を消すには「削除」を使います。";
}  // namespace pdfparavel::message
