// HTML reduced to the text a reader sees: paragraphs and line breaks kept, scripts, styles and
// markup dropped, character references decoded.
#pragma once

#include <string>

// html is UTF-8; so is the answer.
std::string HtmlToText(const std::string& html);
