#pragma once

#include <cstddef>

namespace quavero {

// The most the program reads of each of its files. A file over its limit is refused before
// any of it is read, so a link to a huge file or a device can never fill the memory.
// options.dat holds 15 bytes; 64 KiB leaves room for any hand edit.
inline constexpr std::size_t kOptionsFileLimit = 64 * 1024;
// A 100,000-entry playlist.dat is about 7 MB; 256 MiB holds about 3.8 million such entries.
// The file is read in pieces into the list's front-coded rows, so the memory it costs stays
// under its own size; the program never writes a longer one (an addition past it is refused).
inline constexpr std::size_t kPlaylistFileLimit = 256 * 1024 * 1024;
// A playlist file of another player, read whole from outside: its entries join playlist.dat,
// so it may be as long as playlist.dat may be.
inline constexpr std::size_t kListFileLimit = kPlaylistFileLimit;
// Real lyrics are a few kilobytes; 64 MiB still shows at once in the text box (the timings
// are in the README) while the text, its decoded copy and the widget's copy stay well under
// a gigabyte.
inline constexpr std::size_t kLyricsFileLimit = 64 * 1024 * 1024;
// The program's pictures are a few kilobytes (the largest, a preview, about 190 KB).
inline constexpr std::size_t kPictureFileLimit = 16 * 1024 * 1024;

}  // namespace quavero
