/*
 * Checks the reading of playlist files on plain strings, without the application around it.
 * ParseListFile turns the bytes of an M3U, PLS or XSPF list into locations with the line each was
 * found on, or throws ListSyntaxError with the line that broke the format. Locations come out
 * undecoded as far as addresses go; LocalPathOfFileUri, HasUriScheme and PercentDecodedPath,
 * tested further down, deal with those. The tests are mostly tables of cases run through one loop,
 * and one test compares the extensions the parser takes with a table kept in the source tree.
 */
#include "formats/ListFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quavero::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::size_t>>;

// Flattens the parser's entries into pairs of location and line, which compare with == against the
// tables below. A ListSyntaxError is not caught here, so a well-formed case that is refused fails
// its test.
Entries Parsed(ListFormat format, std::string_view bytes) {
    Entries out;
    const ListEntries parsed = ParseListFile(format, bytes);
    for (const ListEntry& e : parsed.entries) out.emplace_back(e.location, e.line);
    return out;
}

// The bytes are a std::string and need not be valid UTF-8. Lines in the expected entries count
// from 1, comments and blank lines included.
struct ParseCase {
    const char* what;
    ListFormat format;
    std::string bytes;
    Entries entries;
};

TEST(ListFiles, EachFormatGivesItsEntriesInOrderWithTheirLines) {
    const std::string xspf =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- made by hand -->\n"
            "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
            "  <title>Mix &amp; match</title>\n"
            "  <location>http://example.com/the-list.xspf</location>\n"
            "  <trackList>\n"
            "    <track><location>file:///m/Caf%C3%A9%20del%20mar.mp3</location>\n"
            "      <title>Caf&#xE9;</title></track>\n"
            "    <track>\n"
            "      <location>\n  rock &amp; roll/&#233;t&#xe9;.ogg\n  </location>\n"
            "    </track>\n"
            "    <track><location><![CDATA[a&b <1>.wav]]></location></track>\n"
            "    <x:track xmlns:x=\"http://xspf.org/ns/0/\"><x:location>c.mp3</x:location>"
            "</x:track>\n"
            "    <track><title>no location</title></track>\n"
            "  </trackList>\n"
            "</playlist>\n";
    // Line counting takes CR LF as one break and a lone CR as one too: in the second case the
    // blank line is 3 and "#x" is 4, which puts end.wav on 5. PLS numbers are compared as numbers,
    // so File10 follows File2, gaps are allowed, and "file1 = " is accepted in lower case with
    // spaces. The parser keeps an http address as an entry; leaving it out is up to the caller. A
    // byte-order mark must be skipped, or the "#EXTM3U" after it would no longer start its line.
    const ParseCase cases[] = {
            {"extended M3U, # lines, blank lines and spaces at the ends",
             ListFormat::M3u,
             "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/m/a.mp3\r\n\r\n  rel/b.wav  \r\n"
             "#EXTINF:-1,Radio\nhttp://radio.example/stream\nlast.ogg",
             {{"/m/a.mp3", 3},
              {"rel/b.wav", 5},
              {"http://radio.example/stream", 7},
              {"last.ogg", 8}}},
            {"plain M3U, its bytes as they are, lone CRs",
             ListFormat::M3u,
             "caf\xE9.mp3\r\xFF\xFE.wav\r\r#x\rend.wav",
             {{"caf\xE9.mp3", 1}, {"\xFF\xFE.wav", 2}, {"end.wav", 5}}},
            {"M3U8 in UTF-8 with a byte-order mark",
             ListFormat::M3u,
             "\xEF\xBB\xBF#EXTM3U\n/m/caf\xC3\xA9.mp3\n",
             {{"/m/caf\xC3\xA9.mp3", 2}}},
            {"an empty M3U", ListFormat::M3u, "", {}},
            {"PLS in the order of its numbers, not of its lines",
             ListFormat::Pls,
             "[playlist]\r\nNumberOfEntries=3\r\nFile10=ten.mp3\r\nTitle10=Ten\r\n"
             "File2=two.mp3\r\n; a comment\r\nfile1 = /m/one é.mp3 \r\nLength1=-1\r\n"
             "Version=2\r\n",
             {{"/m/one é.mp3", 7}, {"two.mp3", 5}, {"ten.mp3", 3}}},
            {"PLS: another section's keys are not entries",
             ListFormat::Pls,
             "[Playlist]\nFile1=a.mp3\n[other]\nFile2=b.mp3\n",
             {{"a.mp3", 2}}},
            {"XSPF: the locations of the tracks, decoded",
             ListFormat::Xspf,
             xspf,
             {{"file:///m/Caf%C3%A9%20del%20mar.mp3", 7},
              {"rock & roll/\xC3\xA9t\xC3\xA9.ogg", 10},
              {"a&b <1>.wav", 14},
              {"c.mp3", 15}}},
            {"XSPF with no tracks",
             ListFormat::Xspf,
             "\xEF\xBB\xBF<playlist><trackList/></playlist>",
             {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parsed(c.format, c.bytes), c.entries);
    }
}

// The words are a part of the message to be found in what(), not the whole of it, so the rest of
// the wording may change without touching the table.
struct ErrorCase {
    ListFormat format;
    std::string bytes;
    std::size_t line;
    const char* words;
};

TEST(ListFiles, AFileThatBreaksItsFormatIsRefusedWithTheLine) {
    const ErrorCase cases[] = {
            {ListFormat::Pls, "File1=a.mp3\n", 1, "starts with the section [playlist]"},
            {ListFormat::Pls, "\n[other]\nFile1=a.mp3\n", 2, "starts with the section"},
            {ListFormat::Pls, "[playlist]\nFile1=a.mp3\njust words\n", 3, "a key, \"=\""},
            {ListFormat::Pls, "[playlist]\nFile1=a.mp3\nFile1=b.mp3\n", 3, "File1 is given twice"},
            {ListFormat::Pls, "[playlist]\nFile1=\n", 2, "File1 names no file"},
            {ListFormat::Pls, "[playlist\nFile1=a\n", 1, "ends with ]"},
            {ListFormat::Xspf, "<playlist><trackList>\n<track>\n</trackList></playlist>", 3,
             "</trackList> where <track> is open"},
            {ListFormat::Xspf,
             "<playlist><trackList><track>\n<location>a&nbsp;b</location>"
             "</track></trackList></playlist>",
             2, "&nbsp; is not one of XML's own"},
            {ListFormat::Xspf,
             "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [<!ENTITY e \"x\">]>\n<playlist/>", 2,
             "document type declaration"},
            {ListFormat::Xspf, "<playlist/>\ntrailing", 2, "text outside"},
            {ListFormat::Xspf, "<playlist><trackList>\n<track>", 2, "ends inside <track>"},
            {ListFormat::Xspf, "<html><body/></html>", 1, "root element is not <playlist>"},
            {ListFormat::Xspf, "<playlist version=1/>", 1, "not quoted"},
            {ListFormat::Xspf, "<playlist>\n<title>a & b</title></playlist>", 2, "\"&\""},
            {ListFormat::Xspf, "<playlist>\n<title>&#0;</title></playlist>", 2, "no character"},
            {ListFormat::Xspf, "<playlist/><playlist/>", 1, "second root"},
            {ListFormat::Xspf,
             "<playlist><trackList><track><location>a<b/></location></track></trackList>"
             "</playlist>",
             1, "holds only text"},
            {ListFormat::Xspf, "", 1, "no <playlist>"},
            {ListFormat::Xspf, "<playlist>\n<!-- open", 2, "comment is not closed"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        // ADD_FAILURE is reached only when nothing was thrown. An exception of another type passes
        // the catch below and fails the test as well.
        try {
            ParseListFile(c.format, c.bytes);
            ADD_FAILURE() << "taken";
        } catch (const ListSyntaxError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

TEST(ListFiles, TheFormatIsTheExtensionsInAnyCase) {
    EXPECT_EQ(ListFormatOf("/m/a.m3u"), ListFormat::M3u);
    EXPECT_EQ(ListFormatOf("/m/a.M3U8"), ListFormat::M3u);
    EXPECT_EQ(ListFormatOf("/m/a.Pls"), ListFormat::Pls);
    EXPECT_EQ(ListFormatOf("a.xspf"), ListFormat::Xspf);
    // Only the end of the last path component counts: a folder called m.m3u, a name that is "m3u"
    // without a dot, and an inner ".m3u" before ".wav" all give no format.
    for (const char* other : {"/m/a.mp3", "/m.m3u/a", "/m/m3u", "/m/a.m3u.wav", "/m/.xspf.txt"})
        EXPECT_EQ(ListFormatOf(other), std::nullopt) << other;
}

// The extensions the desktop is told of are the ones the program reads.
TEST(ListFiles, TheTableOfTheDesktopsTypesNamesTheExtensionsTaken) {
    // If the table cannot be opened, no line is read and the list of extensions stays empty, so
    // the comparison with the four names fails instead of passing unnoticed.
    std::ifstream table(std::string(QUAVERO_ASSET_DIR) + "/../src/context/PlaylistFormats.table");
    std::string line;
    std::vector<std::string> extensions;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The extensions stand before the first "|", separated by white space. A line without "|"
        // is taken whole, because substr accepts npos as its length.
        std::istringstream words(line.substr(0, line.find('|')));
        for (std::string ext; words >> ext;) extensions.push_back(ext);
    }
    EXPECT_EQ(extensions, (std::vector<std::string>{"m3u", "m3u8", "pls", "xspf"}));
    for (const std::string& ext : extensions)
        EXPECT_NE(ListFormatOf("/m/a." + ext), std::nullopt) << ext;
}

TEST(ListFiles, AFileAddressIsTheBytesItsEscapesStandFor) {
    // An escape needs two hex digits, so "%2." stays as written. A query or fragment is cut off,
    // and a host other than localhost means the file is not local. "%00" becomes a real NUL, so
    // the expected string is given its length of 8: three bytes, the NUL and ".mp3". Anything that
    // is not a file address with a path gives nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
            {"file:///m/a%20b.mp3", "/m/a b.mp3"},
            {"file:///m/%FF%fe.wav", "/m/\xFF\xFE.wav"},
            {"file://localhost/m/x.mp3", "/m/x.mp3"},
            {"FILE:///m/A.mp3", "/m/A.mp3"},
            {"file:/m/short.mp3", "/m/short.mp3"},
            {"file:///m/a%2.mp3", "/m/a%2.mp3"},
            {"file:///m/a.mp3?query#part", "/m/a.mp3"},
            {"file:///m/%00.mp3", std::string("/m/\0.mp3", 8)},
            {"file://other.host/m/x.mp3", std::nullopt},
            {"file://", std::nullopt},
            {"http://example.com/a.mp3", std::nullopt},
            {"/m/a.mp3", std::nullopt},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(LocalPathOfFileUri(uri), path) << uri;
    // A scheme needs no slashes after its colon, but a slash or a space before the colon rules it
    // out, so a path such as "/m/a:b" is not mistaken for an address.
    EXPECT_TRUE(HasUriScheme("http://x"));
    EXPECT_TRUE(HasUriScheme("svn+ssh:x"));
    EXPECT_FALSE(HasUriScheme("/m/a:b"));
    EXPECT_FALSE(HasUriScheme("a b:c"));
    EXPECT_FALSE(HasUriScheme("plain.mp3"));
    EXPECT_EQ(PercentDecodedPath("rock%20%26%20roll/x.mp3"), "rock & roll/x.mp3");
}

}  // namespace
}  // namespace quavero::test
