#pragma once

// The manual pages and the bash completion, made at build time from the same text as
// --help, so that none of them can list options the programs do not have, or miss one.

#include <string>
#include <string_view>

namespace pdfparavel::cli {

// A manual page in section 1. Usage is a --help text: its first line ("使い方:") is dropped;
// lines indented by two spaces head a command, lines indented by six are its description
// or, starting with "-", an option and its explanation (continued at the explanation's
// column on the lines after); unindented lines are closing paragraphs.
struct ManPage {
    std::string_view Name;         // pdfparavel-cli
    std::string_view Summary;      // the line after the name in NAME
    std::string_view Description;  // paragraphs separated by empty lines
    std::string_view Usage;
    std::string_view Environment;  // empty for none
    std::string_view SeeAlso;      // another page's name, section 1
};
std::string RenderManPage(const ManPage& page, std::string_view version);

// A bash completion for pdfparavel-cli: commands, each command's options as its --help
// block lists them, file names after the options that take a file, PDF files and folders
// elsewhere (and only they after "--").
std::string RenderBashCompletion(std::string_view usage);

}  // namespace pdfparavel::cli
