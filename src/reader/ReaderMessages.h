#pragma once

// The reader's messages that more than one of its units raise.

namespace pdfparavel::message {
inline constexpr char kEncryptUnreadable[] = "暗号化辞書（/Encrypt）を読み取れません。";
inline constexpr char kStreamInvalid[] = "ストリームが不正です。";
inline constexpr char kBadObjectId[] = "オブジェクトIDが不正です。";
inline constexpr char kGetObjectFailed[] = "オブジェクトの取得に失敗しました。";
inline constexpr char kUnsupported[] = "このファイルは未対応の形式です。";
inline constexpr char kObjectTooLarge[] = "オブジェクトが大きすぎます。";
inline constexpr char kXrefPosition[] = "相互参照テーブルの位置が不正です。";
inline constexpr char kXrefCount[] = "相互参照テーブルの項目数が不正です。";
inline constexpr char kCompressedDataBroken[] = "圧縮されたデータが壊れています。";
inline constexpr char kCompressedDataTooLarge[] = "圧縮されたデータが大きすぎます。";
inline constexpr char kObjectStreamInvalid[] = "オブジェクトストリームが不正です。";
// A file the reader could not make sense of, when no more precise reason is known.
inline constexpr char kDamagedPdf[] = "このPDFファイルは破損しているか対応できない形式です。";
}  // namespace pdfparavel::message
