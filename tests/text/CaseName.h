#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace pdfparavel::testing {

// A parameterised case's readable name as a test name: letters and digits, the rest "_".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param)
{
    std::string name;
    for (const char c : std::string(param.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace pdfparavel::testing
