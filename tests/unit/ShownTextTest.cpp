/*
 * Checks that text survives the trip from file bytes to an edit widget and back. DecodeTextFile
 * picks an encoding and yields UTF-8 text, ShownText reduces its line ends to what the widget
 * shows, and MergeShownEdit carries an edit back into the text with its original line ends.
 * EncodeText then turns that text into bytes, or gives no value when the encoding lacks a
 * character.
 */
#include "core/ShownText.h"
#include "core/TextCodec.h"

#include <gtest/gtest.h>

namespace quavero {
namespace {

using namespace std::string_literals;

// The text before, what the widget shows after one edit, and the text that results.
struct Edit {
    const char* what;
    std::string before, shown, after;
};

TEST(ShownTextTest, AnEditKeepsEverythingOutsideIt) {
    const Edit edits[] = {
            {"typed in the middle", "ab\r\ncd\r\n", "ab\nXcd\n", "ab\r\nXcd\r\n"},
            {"lone CR and LF kept where untouched", "a\rb\nc", "a\nbX\nc", "a\rbX\nc"},
            {"a paragraph separator kept", "a\u2029b\r\n"s, "a\nbb\n", "a\u2029bb\r\n"s},
            {"Enter makes CR LF", "ab", "a\nb", "a\r\nb"},
            {"Shift+Enter makes CR LF", "ab", "a\u2028b"s, "a\r\nb"},
            {"a line separator in the file stays", "a\u2028b"s, "a\u2028Xb"s, "a\u2028Xb"s},
            {"no-break space stays", "a\u00a0b"s, "Xa\u00a0b"s, "Xa\u00a0b"s},
            {"deleting a line end", "a\r\nb", "ab", "ab"},
            {"deleting everything", "a\r\nb\r\n", "", ""},
            {"typing into nothing", "", "x\ny", "x\r\ny"},
            {"the same character again", "aa\r\n", "aaa\n", "aaa\r\n"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // Only the changed stretch is taken from the widget. In the first row "ab\r\ncd\r\n" shows
        // as "ab\ncd\n", so the edit is just the X, and both CR LF pairs stay. Line breaks inside
        // the changed stretch become CR LF.
        EXPECT_EQ(MergeShownEdit(e.before, e.shown), e.after);
    }
    // U+2029 passes through here, yet the merge above must also accept a widget that shows it as a
    // plain line feed.
    EXPECT_EQ(ShownText("a\r\nb\rc\nd\u2029e"s), "a\nb\nc\nd\u2029e"s);
}

TEST(ShownTextTest, FilesComeBackByteForByte) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    // Byte 0x80 straight after 0x7F is not valid UTF-8, so the decoder must fall back to
    // Windows-1252. The bytes that code page leaves undefined must survive as well.
    const DecodedText cp = DecodeTextFile(every);
    EXPECT_EQ(cp.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(EncodeText(cp.text, TextEncoding::Windows1252), every);
    EXPECT_EQ(DecodeTextFile("\x80\x9f\xa0").text, "\u20ac\u0178\u00a0"s);

    const std::string utf8 = "caf\u00e9 \u2028\u00a0\U0001F3B5"s;
    EXPECT_EQ(DecodeTextFile(utf8).encoding, TextEncoding::Utf8);
    EXPECT_EQ(DecodeTextFile(utf8).text, utf8);
    // No Windows-1252 code for these.
    EXPECT_FALSE(EncodeText("\u044f"s, TextEncoding::Windows1252).has_value());
    EXPECT_FALSE(EncodeText("\u2028"s, TextEncoding::Windows1252).has_value());
}

}  // namespace
}  // namespace quavero
