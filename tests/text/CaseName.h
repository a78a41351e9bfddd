#pragma once

#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace pdfparavel::testing {

// A parameterised case's readable name as a test name: letters and digits, the rest "_".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param)
{
    return TestName(param.param.name);
}

}  // namespace pdfparavel::testing
