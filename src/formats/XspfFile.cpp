/*
 * Reads the playlist in one forward pass over the bytes and builds no tree. read() hands each "<"
 * to markup() and the characters up to the next one to text(), and both move the shared position
 * p_ past what they took. startTag() and endTag() keep a stack of open names, which decides
 * whether text may stand here and whether a location belongs to a track. startTag() resets the
 * collecting state, text() and the CDATA branch fill it, and endTag() turns it into an entry.
 * Malformed input ends in fail(), which throws, so no partial list is returned.
 */
#include "formats/XspfFile.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quavero {

namespace {

bool XmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NameStart(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass undecoded, so names in UTF-8 are taken whole. The test needs the
    // unsigned copy, since a signed char would be negative there.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || b >= 0x80;
}

bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The caller must pass a valid code point, as character() does; no range is checked here. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class XspfReader {
public:
    explicit XspfReader(std::string_view bytes) : s_(bytes) {}

    // Can run only once per reader: the position is not reset and the result is moved out.
    ListEntries read() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
        while (p_ < s_.size()) {
            if (s_[p_] == '<') markup();
            else text();
        }
        if (!open_.empty()) fail(s_.size(), "the document ends inside <" + open_.back() + ">");
        if (!rootSeen_) fail(s_.size(), "there is no <playlist> element");
        return std::move(out_);
    }

private:
    // Callers rely on this not returning: the code after a failed check uses the position or the
    // search result without testing it again.
    [[noreturn]] void fail(std::size_t at, const std::string& what) {
        throw ListSyntaxError(lineAt(at), what);
    }

    // Positions are asked for in increasing order, so the lines are counted once.
    std::size_t lineAt(std::size_t at) {
        at = std::min(at, s_.size());
        // A position before the last one counted starts again from the top, so the answer is right
        // in any order, only slower.
        if (at < countedTo_) countedTo_ = 0, line_ = 1;
        line_ += static_cast<std::size_t>(
                std::count(s_.begin() + static_cast<std::ptrdiff_t>(countedTo_),
                           s_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        countedTo_ = at;
        return line_;
    }

    // Needs p_ to be no greater than the size, or substr throws. Near the end substr is cut short
    // and simply compares unequal.
    bool at(std::string_view word) const { return s_.substr(p_, word.size()) == word; }

    // Skips to the end of `close`, or fails naming what was left open.
    void skipPast(std::string_view close, const char* what) {
        const std::size_t end = s_.find(close, p_);
        if (end == std::string_view::npos) fail(p_, std::string(what) + " is not closed");
        p_ = end + close.size();
    }

    void markup() {
        const std::size_t start = p_;
        if (at("<?")) return skipPast("?>", "a processing instruction");
        if (at("<!--")) return skipPast("-->", "a comment");
        // Comments and CDATA must be tested before the bare "<!" below, which is a prefix of both
        // and would refuse them.
        if (at("<![CDATA[")) {
            if (open_.empty()) fail(start, "text outside the <playlist> element");
            p_ += 9;
            const std::size_t end = s_.find("]]>", p_);
            if (end == std::string_view::npos) fail(start, "a CDATA section is not closed");
            // CDATA is appended undecoded, so "&amp;" in it stays five characters. Clearing raw_
            // makes endTag() use the collected text, because lastRun_ does not hold this part.
            if (inLocation_) {
                location_.append(s_.substr(p_, end - p_));
                raw_ = false;
            }
            p_ = end + 3;
            return;
        }
        if (at("<!")) fail(start, "a document type declaration is not taken in a playlist");
        if (at("</")) return endTag();
        startTag();
    }

    std::string_view name() {
        const std::size_t start = p_;
        if (p_ >= s_.size() || !NameStart(s_[p_])) fail(p_, "a tag without a valid name");
        while (p_ < s_.size() && NameChar(s_[p_])) ++p_;
        return s_.substr(start, p_ - start);
    }

    void spaces() {
        while (p_ < s_.size() && XmlSpace(s_[p_])) ++p_;
    }

    void startTag() {
        const std::size_t start = p_++;
        const std::string_view tag = name();
        const std::string_view local = LocalName(tag);
        // With no child elements allowed, one flag is enough to track a location: the next end tag
        // that matches must be its own.
        if (inLocation_) fail(start, "a <location> holds only text");
        if (open_.empty()) {
            if (rootSeen_) fail(start, "a second root element after </playlist>");
            if (local != "playlist") fail(start, "the root element is not <playlist>");
            rootSeen_ = true;
        }
        for (;;) {
            // Noted before the spaces are skipped, so that a="1"b="2" is refused while white space
            // before ">" stays optional.
            const bool spaced = p_ < s_.size() && XmlSpace(s_[p_]);
            spaces();
            if (p_ >= s_.size()) fail(start, "the tag <" + std::string(tag) + "> is not closed");
            if (s_[p_] == '>' || at("/>")) break;
            if (!spaced) fail(p_, "attributes are set apart by white space");
            name();
            spaces();
            if (p_ >= s_.size() || s_[p_] != '=') fail(p_, "an attribute without \"=\"");
            ++p_;
            spaces();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\''))
                fail(p_, "an attribute's value is not quoted");
            const char quote = s_[p_++];
            const std::size_t end = s_.find(quote, p_);
            if (end == std::string_view::npos) fail(p_, "an attribute's value is not closed");
            const std::string_view value = s_.substr(p_, end - p_);
            if (value.find('<') != std::string_view::npos)
                fail(p_, "\"<\" in an attribute's value");
            // Attribute values are not used; decoding them only checks their references, and p_ is
            // passed so that an error names the right line.
            std::string ignored;
            decode(value, p_, ignored);
            p_ = end + 1;
        }
        const bool empty = s_[p_] == '/';
        p_ += empty ? 2 : 1;
        // Worked out before the push below, while the top of the stack is still the parent. A
        // <location> directly under <playlist> is therefore checked but not collected.
        const bool isLocation =
                local == "location" && !open_.empty() && LocalName(open_.back()) == "track";
        // An empty element never goes on the stack, so <location/> gives no entry, and <playlist/>
        // alone is a valid empty list.
        if (empty) return;
        open_.emplace_back(tag);
        if (isLocation) {
            inLocation_ = true;
            location_.clear();
            runs_ = 0;
            raw_ = true;
            locationLine_ = lineAt(start);
        }
    }

    void endTag() {
        const std::size_t start = p_;
        p_ += 2;
        const std::string_view tag = name();
        spaces();
        if (p_ >= s_.size() || s_[p_] != '>') fail(start, "an end tag is not closed by \">\"");
        ++p_;
        // The full names are compared, prefix included: <x:track> is not closed by </track>,
        // although both have the same local part.
        if (open_.empty() || open_.back() != tag)
            fail(start, "</" + std::string(tag) + "> where " +
                                (open_.empty() ? std::string("no element is open")
                                               : "<" + open_.back() + "> is open"));
        open_.pop_back();
        if (inLocation_) {
            // A comment can split the text: "a<!-- -->b" makes two runs, and lastRun_ would hold
            // only "b" where location_ holds "ab".
            inLocation_ = false;
            // Most locations are one run of text without references: a view of the bytes.
            const bool ofTheBytes = raw_ && runs_ == 1;
            std::string_view text = ofTheBytes ? lastRun_ : location_;
            while (!text.empty() && XmlSpace(text.front())) text.remove_prefix(1);
            while (!text.empty() && XmlSpace(text.back())) text.remove_suffix(1);
            if (text.empty()) return;
            // The collected text needs a copy of its own, since location_ is cleared for the next
            // track. The copy is made after trimming.
            if (!ofTheBytes) text = out_.decoded.emplace_back(text);
            out_.entries.push_back({text, locationLine_});
        }
    }

    void text() {
        const std::size_t start = p_;
        // Without another "<" find gives npos, and min turns that into the end of the input.
        const std::size_t end = std::min(s_.find('<', p_), s_.size());
        const std::string_view run = s_.substr(p_, end - p_);
        if (open_.empty()) {
            const auto stray = std::find_if_not(run.begin(), run.end(), XmlSpace);
            if (stray != run.end())
                fail(start + static_cast<std::size_t>(stray - run.begin()),
                     "text outside the <playlist> element");
        } else if (inLocation_) {
            // Collected even when the run may later be used straight from the bytes, since another
            // run or a CDATA section may still follow.
            decode(run, start, location_);
            lastRun_ = run;
            ++runs_;
            raw_ = raw_ && run.find('&') == std::string_view::npos;
        } else if (run.find('&') != std::string_view::npos) {
            std::string ignored;
            decode(run, start, ignored);
        }
        p_ = end;
    }

    // Appends the text with its references decoded: the five entities of XML and character
    // references, nothing else.
    void decode(std::string_view run, std::size_t from, std::string& out) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (run[i] != '&') {
                out += run[i];
                continue;
            }
            // At most 11 characters may stand between "&" and ";", which leaves room for
            // "#x10FFFF" with its 8. In "a&amp;b", i is 1 and semi is 5, so ref is "amp".
            const std::size_t semi = run.find(';', i);
            if (semi == std::string_view::npos || semi - i > 12)
                fail(from + i, "\"&\" that starts no entity or character reference");
            const std::string_view ref = run.substr(i + 1, semi - i - 1);
            if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "amp") out += '&';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') out += character(ref, from + i);
            else fail(from + i, "the entity &" + std::string(ref) + "; is not one of XML's own");
            // Stops on the semicolon; the loop's own step then moves past it.
            i = semi;
        }
    }

    // Needs a ref of at least two characters starting with "#", which decode() checks; "&#;" fails
    // there as an unknown entity. For "#x41" the digits give 4, then 4 * 16 + 1 = 65, the letter
    // A.
    std::string character(std::string_view ref, std::size_t where) {
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        bool valid = !digits.empty();
        for (const char c : digits) {
            int d = c >= '0' && c <= '9' ? c - '0' : -1;
            if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            // The size is tested before multiplying, so cp cannot overflow: at most 0x10FFFF * 16
            // + 15 fits in 32 bits. Once too large, it stays so and the number is refused.
            if (d < 0 || cp > 0x10FFFF) valid = false;
            else cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        // Surrogates are refused because they have no valid UTF-8 form.
        if (!valid || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail(where, "&" + std::string(ref) + "; is no character");
        std::string out;
        AppendUtf8(out, cp);
        return out;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    // line_ is the line on which the position countedTo_ lies; the two change only together, in
    // lineAt().
    std::size_t countedTo_ = 0;
    std::size_t line_ = 1;
    // Names of the open elements as written, with their prefixes, innermost last.
    std::vector<std::string> open_;
    bool rootSeen_ = false;
    bool inLocation_ = false;
    std::string location_;
    std::string_view lastRun_;
    std::size_t runs_ = 0;
    // True while the current location has had neither a reference nor a CDATA section, so its
    // bytes equal its text.
    bool raw_ = true;
    std::size_t locationLine_ = 0;
    ListEntries out_;
};

}  // namespace

// The reader only views the bytes, and a plain location's text still points into them when its
// entry is made.
ListEntries ParseXspf(std::string_view bytes) { return XspfReader(bytes).read(); }

}  // namespace quavero
