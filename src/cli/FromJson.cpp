#include "FromJson.h"

#include "Properties.h"

#include "app/MainFormLogic.h"
#include "app/PropertyTable.h"
#include "model/PDFView.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

namespace pdfparavel::cli {

namespace {

[[noreturn]] void RaiseBadValue(const std::string& key)
{
    throw EPdfError("JSON の値が不正です: " + key);
}

// A text value; one holding NUL is refused: a PDF text string written from it would end there
// and the rest would be lost without a word.
const std::string& Text(const Json& object, const std::string& key)
{
    const Json& value = object.at(key);
    if (!value.is_string())
        RaiseBadValue(key);
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find('\0') != std::string::npos)
        throw EPdfError(std::string(message::kValueHoldsNul) + key);
    return text;
}

int Integer(const Json& object, const std::string& key, int low, int high)
{
    const Json& value = object.at(key);
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        RaiseBadValue(key);
    return value.get<int>();
}

// The date text of show ("20010203040506+09'00'") as the date box shows it; the zone
// part is dropped, as a save from the window drops it.
std::string DateBox(const std::string& key, const std::string& date)
{
    if (date.empty())
        return {};
    const std::string digits = DigitsOnly(date).substr(0, 14);
    if (digits.size() != 14)
        RaiseBadValue(key);
    std::string display;
    FormatPdfDate(digits, display);
    return display;
}

// A key of `object` that nothing reads is refused, not passed over: a misspelt key would leave
// the property as it was without a word. `known` are the keys beside the property rows of `place`.
void RefuseUnknownKeys(const Json& object, const std::string& group, std::optional<TPropertyPlace> place,
                       std::initializer_list<std::string_view> known)
{
    for (const auto& [key, value] : object.items()) {
        const bool listed = (place && PropertyOfJsonKey(*place, key) != nullptr) ||
                            std::find(known.begin(), known.end(), key) != known.end();
        if (!listed)
            throw EPdfError("JSON に不明な項目があります: " + group + "." + key);
    }
}

// An entry row's value: its text, a number or true/false as show gives them; null or an empty
// text removes the entry.
void ApplyEntry(TMainFormState& state, const TProperty& property, const Json& object)
{
    const std::string key(property.JsonKey);
    const Json& value = object.at(key);
    std::string text;
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_number_integer())
        text = std::to_string(value.get<int64_t>());
    else if (value.is_boolean())
        text = value.get<bool>() ? "true" : "false";
    else if (!value.is_null())
        RaiseBadValue(key);
    std::string problem;
    EntryValue(property, text, INT32_MAX, problem);
    if (!problem.empty())
        throw EPdfError(problem);
    state.*property.Text = text;
}

void ApplyEntries(TMainFormState& state, TPropertyPlace place, const Json& object)
{
    for (const TProperty& property : Properties)
        if (property.Place == place && IsEntryKind(property.Kind) && object.contains(std::string(property.JsonKey)))
            ApplyEntry(state, property, object);
}

// The custom entries: each key given is set (an empty text or null removes it); keys not given stay.
void ApplyCustom(TMainFormState& state, const Json& custom)
{
    if (!custom.is_object())
        RaiseBadValue("custom");
    for (const auto& [name, value] : custom.items()) {
        if (const std::string problem = CustomKeyProblem(name); !problem.empty())
            throw EPdfError(problem);
        if (!value.is_null() && !value.is_string())
            RaiseBadValue("custom." + name);
        const std::string text = value.is_null() ? std::string() : value.get<std::string>();
        if (text.find('\0') != std::string::npos)
            throw EPdfError(std::string(message::kValueHoldsNul) + name);
        // A structured binding is captured by an init-capture: clang refuses it captured as such.
        std::erase_if(state.CustomInfo, [&key = name](const auto& entry) { return entry.first == key; });
        if (!text.empty())
            state.CustomInfo.emplace_back(name, text);
    }
}

void ApplyInfo(TMainFormState& state, const Json& info)
{
    // "Trapped" is show's true/false of old, read by nothing: TrappedValue sets the entry.
    RefuseUnknownKeys(info, "info", TPropertyPlace::Info, {"Trapped", "custom"});
    for (const TProperty& property : Properties) {
        const std::string key(property.JsonKey);
        if (property.Place != TPropertyPlace::Info || !info.contains(key))
            continue;
        if (property.Kind == TPropertyKind::Date)
            state.*property.Text = DateBox(key, Text(info, key));
        else if (property.Kind == TPropertyKind::Text)
            state.*property.Text = Text(info, key);
    }
    ApplyEntries(state, TPropertyPlace::Info, info);
    if (info.contains("custom"))
        ApplyCustom(state, info["custom"]);
}

// The viewer preferences of the rows: a flag as 0 or 1, a choice as its index.
void ApplyPreferences(TMainFormState& state, const Json& preferences)
{
    RefuseUnknownKeys(preferences, "view.ViewerPreferences", TPropertyPlace::ViewerPreferences,
                      {"NonFullScreenPageMode"});
    ApplyEntries(state, TPropertyPlace::ViewerPreferences, preferences);
    for (const TProperty& property : Properties) {
        const std::string key(property.JsonKey);
        if (property.Place != TPropertyPlace::ViewerPreferences || !preferences.contains(key))
            continue;
        if (property.Kind == TPropertyKind::Flag)
            state.*property.Check = Integer(preferences, key, 0, 1) != 0;
        else if (property.Kind == TPropertyKind::Choice)
            state.*property.Index = Integer(preferences, key, 0, static_cast<int>(property.Choices.size()) - 1);
    }
}

void ApplyOpenAction(TMainFormState& state, const Json& action)
{
    if (action.contains("Kind")) {
        TPDFOpenAction open;
        open.Kind = static_cast<uint8_t>(Integer(action, "Kind", 0, 255));
        // The view as show wrote it, a zoom or kind the window's list lacks included.
        for (const auto& [key, operand] :
             {std::pair{"Zoom", &TPDFOpenAction::Zoom}, std::pair{"Left", &TPDFOpenAction::Left},
              std::pair{"Top", &TPDFOpenAction::Top}, std::pair{"Right", &TPDFOpenAction::Right},
              std::pair{"Bottom", &TPDFOpenAction::Bottom}})
            if (action.contains(key) && action[key].is_number())
                open.*operand = action[key].get<double>();
        ShowZoom(open, state);
    }
    if (action.contains("PageNumber") && !action["PageNumber"].is_null())
        state.Edit1 = std::to_string(Integer(action, "PageNumber", 1, INT32_MAX));
}

// A layout or mode without a code, as show writes it: a name is saved as it stands; null, or a
// value that is no name (a damaged file's string, an unresolved reference), stands for none.
void ApplyUnlistedName(std::string& name, const Json& view, const std::string& key)
{
    if (!view.contains(key))
        return;
    const Json& value = view[key];
    if (!value.is_null() && !value.is_string())
        RaiseBadValue(key);
    name = value.is_string() && IsPdfNameText(value.get<std::string>()) ? value.get<std::string>() : std::string();
}

void ApplyView(TMainFormState& state, const Json& view)
{
    RefuseUnknownKeys(
        view, "view", std::nullopt,
        {"PageLayout", "PageMode", "PageLayoutValue", "PageModeValue", "OpenAction", "ViewerPreferences"});
    if (view.contains("PageLayout"))
        state.ComboBox5 = LayoutIndexOfCode(static_cast<uint8_t>(Integer(view, "PageLayout", 0, 255)));
    ApplyUnlistedName(state.PageLayoutName, view, "PageLayoutValue");
    ApplyUnlistedName(state.PageModeName, view, "PageModeValue");
    const Json* preferences = view.contains("ViewerPreferences") ? &view["ViewerPreferences"] : nullptr;
    if (preferences && !preferences->is_object())
        RaiseBadValue("ViewerPreferences");
    if (view.contains("PageMode")) {
        const int mode = Integer(view, "PageMode", 0, 255);
        const int leaving = preferences && preferences->contains("NonFullScreenPageMode")
                                ? Integer(*preferences, "NonFullScreenPageMode", 0, 255)
                                : 0;
        state.PageModeRadio = RadioOfPageMode(static_cast<uint8_t>(mode), static_cast<uint8_t>(leaving));
        state.CheckBox10 = mode == 4;
    }
    if (view.contains("OpenAction")) {
        if (!view["OpenAction"].is_object())
            RaiseBadValue("OpenAction");
        ApplyOpenAction(state, view["OpenAction"]);
    }
    if (!preferences)
        return;
    ApplyPreferences(state, *preferences);
}

// Properties for a batch of many thousand files take a few megabytes; a file beyond this is
// refused before it is read whole, and what is read, once parsed, stays a few times its size.
constexpr size_t kMaxJsonFile = 16 * 1024 * 1024;
// The properties nest three levels deep; far deeper nesting is refused before it is parsed,
// since the parser keeps every open level in memory.
constexpr int kMaxJsonNesting = 64;

// The file's bytes, read in blocks up to kMaxJsonFile (a pipe says its size only by ending).
std::string ReadJsonFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFileOpenError(path + "\nファイルを開けませんでした。");
    std::string text;
    char block[64 * 1024];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxJsonFile)
            throw EPdfError(path + ": JSON ファイルが大きすぎます。読めるのは " +
                            std::to_string(kMaxJsonFile / (1024 * 1024)) + " MB までです。");
    }
    return text;
}

// True when arrays and objects nest no deeper than kMaxJsonNesting; brackets inside strings
// do not count.
bool NestsWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

PropertySource PropertySource::FromJsonFile(const std::string& path)
{
    const std::string text = ReadJsonFile(path);
    if (!NestsWithinLimit(text))
        throw EPdfError(path + ": JSON の入れ子が深すぎます。読めるのは " + std::to_string(kMaxJsonNesting) +
                        " 段までです。");
    PropertySource source;
    try {
        if (Json whole = Json::parse(text, nullptr, false); !whole.is_discarded()) {
            source.objects_.push_back(std::move(whole));
        } else {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                if (line.find_first_not_of(" \t\r") != std::string::npos)
                    source.objects_.push_back(Json::parse(line));
        }
    } catch (const Json::exception& error) {
        throw EPdfError(path + ": JSON として読めません。(" + error.what() + ")");
    }
    for (const Json& object : source.objects_)
        if (!object.is_object())
            throw EPdfError(path + ": JSON のオブジェクトではありません。");
    return source;
}

PropertySource PropertySource::FromPdf(const std::string& path)
{
    Document document;
    LoadDocument(document, path);
    // The reader shows a value with a NUL inside cut there: copied, it would be saved cut.
    ForEachProperty(TPropertyPlace::Info, TPropertyKind::Text, [&](const TProperty& property) {
        for (const TPDFRawEntry& entry : document.Info.RawEntries)
            if (entry.Key == property.PdfKey)
                if (const auto bytes = PdfStringBytes(entry.Value); bytes && HoldsNulInside(*bytes))
                    throw EPdfError(std::string(message::kValueHoldsNul) + std::string(property.JsonKey));
    });
    PropertySource source;
    source.objects_.push_back(PropertiesJson(document));
    return source;
}

const Json* PropertySource::For(const std::string& target) const
{
    if (objects_.size() == 1)
        return &objects_.front();
    for (const Json& object : objects_)
        if (object.contains("file") && object["file"] == target)
            return &object;
    return nullptr;
}

void ApplyProperties(TMainFormLogic& form, const Json& properties)
{
    TMainFormState& state = form.State();
    try {
        if (properties.contains("info")) {
            if (!properties["info"].is_object())
                RaiseBadValue("info");
            ApplyInfo(state, properties["info"]);
        }
        if (properties.contains("view")) {
            if (!properties["view"].is_object())
                RaiseBadValue("view");
            ApplyView(state, properties["view"]);
        }
        if (properties.contains("catalog")) {
            if (!properties["catalog"].is_object())
                RaiseBadValue("catalog");
            RefuseUnknownKeys(properties["catalog"], "catalog", TPropertyPlace::Catalog, {});
            ApplyEntries(state, TPropertyPlace::Catalog, properties["catalog"]);
        }
    } catch (const Json::exception& error) {
        throw EPdfError(std::string("JSON の値が不正です。(") + error.what() + ")");
    }
}

}  // namespace pdfparavel::cli
