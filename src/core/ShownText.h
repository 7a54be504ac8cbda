#pragma once

#include <string>
#include <string_view>

namespace quavero {

// A text box holds its text with the text's own line ends; its widget shows lines ended by
// LF and gives back what it shows. These two keep every character the user did not touch.

// The text as the widget shows it: CR LF, a lone CR and a lone LF each become one LF.
std::string ShownText(std::string_view text);

// The text after the user's edit, given the text before it and everything the widget now
// shows, with LF, CR LF or a paragraph separator (U+2029) between its lines. The text before and
// after the changed part is kept as it was, its own line ends and line and paragraph
// separators included; within the changed part each line break is CR LF, also a line
// separator (U+2028, which Shift+Enter types). Linear in the size.
std::string MergeShownEdit(std::string_view before, std::string_view shown);

}  // namespace quavero
