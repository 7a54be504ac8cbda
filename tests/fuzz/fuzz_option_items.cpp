// The options.dat item readers over any line, and the line reader over any file.

#include "fuzz/FuzzSupport.h"

#include "core/AppError.h"
#include "core/TextFile.h"
#include "formats/OptionsFile.h"

#include <cstdint>
#include <string>

using namespace quavero;

// Cuts the input into lines and gives each to IntegerItem and TextItem, then writes the same bytes
// to a scratch options.dat and asks ReadOptionLines for one, two and three lines. SplitLines
// serves both halves: it supplies the lines, and its count decides which of the reads must
// succeed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (std::string_view line : SplitLines(bytes)) {
        FUZZ_CHECK(!fuzz::HasLineBreak(line));
        try {
            const std::int16_t v = IntegerItem(line);
            // What the program writes it reads back.
            FUZZ_CHECK(IntegerItem(" " + std::to_string(v) + " ") == v, line);
        } catch (const AppError& e) {
            FUZZ_CHECK(e.number() == runtime_error_number::kOverflow, line);
            FUZZ_CHECK(e.description() == "Overflow", line);
        }
        const std::string text = TextItem(line);
        FUZZ_CHECK(text.find(',') == std::string::npos, line);
        FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '), line);
        // The item must be one unbroken piece of the line; an empty item passes, since find
        // returns 0 for it.
        FUZZ_CHECK(line.find(text) != std::string_view::npos, line);
    }

    const std::string path = fuzz::ScratchFolder() + "/options.dat";
    fuzz::WriteRaw(path, bytes);
    const std::size_t lineCount = SplitLines(bytes).size();
    // For a file of two lines, counts 1 and 2 must return and count 3 must throw; the checks on
    // lineCount in both branches pin this from either side.
    for (std::size_t count : {1u, 2u, 3u}) {
        try {
            const auto lines = ReadOptionLines(path, count);
            FUZZ_CHECK(lines.size() == count);
            FUZZ_CHECK(lineCount >= count);
            for (const std::string& l : lines) FUZZ_CHECK(!fuzz::HasLineBreak(l));
        } catch (const AppError& e) {
            FUZZ_CHECK(lineCount < count);
            FUZZ_CHECK(e.number() == runtime_error_number::kInputPastEndOfFile);
        }
    }
    return 0;
}
