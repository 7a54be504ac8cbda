// Any playlist file of another player (the first byte picks M3U, PLS or XSPF): its entries, or
// a syntax error on a line the file has; and the same file handed over from outside gives
// absolute paths the system takes, none of them a playlist file, or one report.

#include "fuzz/FuzzSupport.h"

#include "app/ListFileRequests.h"
#include "core/AppError.h"
#include "core/PathName.h"
#include "formats/ListFiles.h"

#include <algorithm>
#include <cstdint>

using namespace quavero;

// Parses the same bytes twice, first straight through ParseListFile and then from a scratch file
// through ExpandListFiles, and holds the second outcome against the first by way of the parsed
// flag.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no format to pick, and size - 1 below would wrap round.
    if (size == 0) return 0;
    static const char* const kNames[] = {"list.m3u", "list.pls", "list.xspf"};
    const ListFormat formats[] = {ListFormat::M3u, ListFormat::Pls, ListFormat::Xspf};
    const std::size_t which = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // An upper bound, since CR LF counts twice: "a\r\nb" gives 2, so line numbers up to 3 pass.
    const std::size_t lines =
            static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                     std::count(bytes.begin(), bytes.end(), '\r'));

    // The ListEntries inside the try hides this flag; only the catch clears it.
    bool parsed = true;
    try {
        const ListEntries parsed = ParseListFile(formats[which], bytes);
        const std::vector<ListEntry>& entries = parsed.entries;
        std::size_t previous = 0;
        for (const ListEntry& e : entries) {
            FUZZ_CHECK(!e.location.empty());
            FUZZ_CHECK(e.line >= 1 && e.line <= lines + 1, e.location);
            // XSPF is XML, where a location can be written with escapes, so it need not stand in
            // the bytes as given.
            if (formats[which] != ListFormat::Xspf) {
                FUZZ_CHECK(!fuzz::HasLineBreak(e.location), e.location);
                FUZZ_CHECK(bytes.find(e.location) != std::string::npos, e.location);
            }
            // PLS entries carry their own numbers, so their lines may come in any order.
            if (formats[which] != ListFormat::Pls) FUZZ_CHECK(e.line >= previous, e.location);
            previous = e.line;
        }
    } catch (const ListSyntaxError& e) {
        FUZZ_CHECK(formats[which] != ListFormat::M3u, e.what());
        FUZZ_CHECK(e.line() >= 1 && e.line() <= lines + 1, e.what());
        parsed = false;
    }

    // The name's extension has to match the format parsed above, as ExpandListFiles is handed only
    // the path.
    const std::string list = fuzz::ScratchFolder() + "/" + kNames[which];
    fuzz::WriteRaw(list, bytes);
    try {
        const std::vector<std::string> request = {list};
        const ExpandedFiles files = ExpandListFiles(request, 0, [](const std::string&) {});
        for (const std::string_view path : files.paths) {
            // A list that failed to parse must yield no path at all.
            FUZZ_CHECK(parsed, path);
            FUZZ_CHECK(!path.empty() && path.front() == '/', path);
            FUZZ_CHECK(!ListFormatOf(path), path);
            CheckPathName(path);
        }
    } catch (const AppError& e) {
        // After a syntax error any error number will do; after a good parse only this one.
        FUZZ_CHECK(!parsed || e.number() == runtime_error_number::kBadFileNameOrNumber,
                   e.description());
        FUZZ_CHECK(e.description().find(list) != std::string::npos, e.description());
    }
    return 0;
}
