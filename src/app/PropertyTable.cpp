#include "app/PropertyTable.h"

namespace pdfparavel {

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

}  // namespace

const TProperty* PropertyOfJsonKey(TPropertyPlace place, std::string_view key)
{
    for (const TProperty& property : Properties)
        if (property.Place == place && property.JsonKey == key)
            return &property;
    return nullptr;
}

int ChoiceIndexOf(const TProperty& property, std::string_view given)
{
    if (given.starts_with('/'))
        given.remove_prefix(1);
    for (size_t index = 0; index < property.Choices.size(); ++index)
        if (given == std::to_string(index) || SameIgnoringCase(given, property.Choices[index]))
            return static_cast<int>(index);
    return -1;
}

}  // namespace pdfparavel
