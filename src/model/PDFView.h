#pragma once

// The catalog's initial-view entries: page layout, page mode, open action and
// viewer preferences, with the value codes shared by reader, window and writer.

#include "model/PDFDictionary.h"
#include "model/Persistent.h"
#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

class TPDFAnalyst;

// PageLayout codes: 0 absent or unknown, 1 /SinglePage, 2 /OneColumn, 3 /TwoColumnLeft, 4 /TwoColumnRight.
// PageMode codes: 0 absent or unknown, 1 /UseNone, 2 /UseOutlines, 3 /UseThumbs, 4 /FullScreen.
// Destination kinds: 0 none, 1 /XYZ, 2 /Fit, 3 /FitH, 4 /FitV, 5 /FitR, 6 /FitB, 7 /FitBH, 8 /FitBV.
// NonFullScreenPageMode: 0 not given, 1 /UseNone, 2 /UseOutlines, 3 /UseThumbs. Direction: 0 L2R, 1 R2L.

// The PDF names of the codes, indexed by code; code 0 (absent or unknown) has no name.
inline constexpr std::array<std::string_view, 5> PageLayoutNames = {"", "/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                                                    "/TwoColumnRight"};
inline constexpr std::array<std::string_view, 5> PageModeNames = {"", "/UseNone", "/UseOutlines", "/UseThumbs",
                                                                  "/FullScreen"};
inline constexpr std::array<std::string_view, 4> NonFullScreenPageModeNames = {"", "/UseNone", "/UseOutlines",
                                                                               "/UseThumbs"};
inline constexpr std::array<std::string_view, 9> DestinationKindNames = {"",      "/XYZ",  "/Fit",   "/FitH", "/FitV",
                                                                         "/FitR", "/FitB", "/FitBH", "/FitBV"};

// The codes by name, for the places that test or set one of them.
struct PageModeCode {
    static constexpr uint8_t Absent = 0, UseNone = 1, UseOutlines = 2, UseThumbs = 3, FullScreen = 4;
};
struct PageLayoutCode {
    static constexpr uint8_t Absent = 0, SinglePage = 1, OneColumn = 2, TwoColumnLeft = 3, TwoColumnRight = 4;
};
struct DestinationKindCode {
    static constexpr uint8_t None = 0, XYZ = 1, Fit = 2, FitH = 3, FitV = 4, FitR = 5, FitB = 6, FitBH = 7, FitBV = 8;
};
struct DirectionCode {
    static constexpr uint8_t L2R = 0, R2L = 1;
};

// The real value of an operand that was the PDF null object.
inline constexpr double PdfNull = -32768;

class TPDFOpenAction : public TPersistent {
public:
    TPDFOpenAction() = default;
    ~TPDFOpenAction() override = default;
    void Assign(const TPersistent& source) override;

    double Left = -1;
    double Top = -1;
    double Right = -1;
    double Bottom = -1;
    double Zoom = -1;
    int32_t PageId = -1;
    int32_t Generation = -1;
    uint8_t Kind = 0;
    // The name of a named destination as the file gives it (the bytes of the name or string),
    // whose target the other fields hold; empty for a destination given as it is.
    std::string DestinationName;
};

class TPDFViewerPreferences : public TPersistent {
public:
    TPDFViewerPreferences() = default;
    ~TPDFViewerPreferences() override = default;
    void Assign(const TPersistent& source) override;

    uint8_t HideToolbar = 0;
    uint8_t HideMenubar = 0;
    uint8_t HideWindowUI = 0;
    uint8_t FitWindow = 0;
    uint8_t CenterWindow = 0;
    uint8_t Direction = 0;
    uint8_t DisplayDocTitle = 0;
    uint8_t NonFullScreenPageMode = 0;
};

// The viewer preferences the window shows as on/off flags: the key as written and its field.
struct TPreferenceFlag {
    std::string_view Key;
    uint8_t TPDFViewerPreferences::*Field;
};
inline constexpr std::array<TPreferenceFlag, 6> PreferenceFlags = {{
    {"/HideToolbar", &TPDFViewerPreferences::HideToolbar},
    {"/HideMenubar", &TPDFViewerPreferences::HideMenubar},
    {"/HideWindowUI", &TPDFViewerPreferences::HideWindowUI},
    {"/FitWindow", &TPDFViewerPreferences::FitWindow},
    {"/CenterWindow", &TPDFViewerPreferences::CenterWindow},
    {"/DisplayDocTitle", &TPDFViewerPreferences::DisplayDocTitle},
}};

class TPDFDocView : public TPersistent {
public:
    TPDFDocView() = default;
    ~TPDFDocView() override = default;
    void Assign(const TPersistent& source) override;

    // Reads the four entries at the top level of the catalog; an absent entry keeps its value.
    void LoadFromAnalyst(TPDFAnalyst* analyst);
    // With the stream just inside "<<".
    void ReadViewerPreferences(ByteStream& stream);
    void ReadViewerPreferencesObject(TPDFAnalyst& analyst, int32_t id);
    // With the stream after the first "<" of "<<" (or just inside it).
    void ReadOpenActionDictionary(ByteStream& stream);
    void ReadOpenActionObject(TPDFAnalyst& analyst, int32_t id);
    // With the stream just after "["; reads no further than the array's closing "]".
    void ReadDestination(ByteStream& stream);
    // The open action's value (a destination, an action, a destination's name or a reference
    // to one of them), parsed: a named destination is looked up in the catalog's /Dests and in
    // the /Names /Dests tree.
    void ReadOpenActionValue(TPDFAnalyst& analyst, std::string_view value);

    uint8_t PageLayout = 0;
    uint8_t PageMode = 0;
    // A layout or mode the lists have no code for, as written ("/TwoPageRight", "/UseAttachments"),
    // while its code is none; empty otherwise. Written back as it stands, so that copying a
    // document's view never turns such a value into none.
    std::string PageLayoutName;
    std::string PageModeName;
    TPDFOpenAction OpenAction;
    TPDFViewerPreferences ViewerPreferences;

    // The four view entries of the catalog as they stood in the file (key and exact
    // value bytes, file order), filled by LoadFromAnalyst and copied by Assign.
    std::vector<TPDFRawEntry> RawEntries;
    // The catalog's /Lang and the viewer preferences' entries (the print settings among them),
    // as written, a /Lang given by reference followed one step; filled by LoadFromAnalyst and
    // copied by Assign.
    std::vector<TPDFRawEntry> CatalogEntries;
    std::vector<TPDFRawEntry> PreferenceEntries;
};

// A PDF name as written, "/" and regular bytes: what may stand as a layout or mode name.
bool IsPdfNameText(std::string_view text);

// "null" gives PdfNull; a text that is not a PDF number gives defaultValue.
double ParsePdfNumber(std::string_view text, double defaultValue);
bool ParsePdfBoolean(std::string_view text);

}  // namespace pdfparavel
