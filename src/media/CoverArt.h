#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quavero {

// The pictures of a track that the desktop's media controls show: one embedded in the file,
// kept as a file of its own in the user's cache folder, or a cover picture beside the file.

// The largest embedded picture taken; a larger one is skipped. Front covers are kilobytes
// to a few megabytes, and the program's own pictures have the same limit.
inline constexpr std::size_t kEmbeddedPictureLimit = std::size_t{16} << 20;
// The cache folder keeps the most recently given pictures, at most this many and this many
// bytes together (the one just given always stays).
inline constexpr std::size_t kKeptPictureCount = 16;
inline constexpr std::size_t kKeptPictureBytes = std::size_t{32} << 20;

// The file name extension of a whole JPEG, PNG, GIF or BMP picture, from its own bytes (its
// segments up to the JPEG's end marker, PNG's chunks up to IEND, …); null for anything else,
// a cut-off or damaged picture among it.
const char* WholePictureExtension(std::string_view bytes);

// The cache folder's file holding these picture bytes, named by their hash (hex digits) and
// extension: written once (beside, flushed and renamed, readable by the user alone), and
// marked as used again when it is there already. The folder and the missing ones above it
// are made private to the user; a folder that is a symbolic link or someone else's is not
// used. Older pictures are then removed to keep within the bounds above. Empty when the
// picture cannot be kept.
std::string KeepPicture(const std::string& folder, const std::string& hash, const char* extension,
                        std::string_view bytes);

// A picture beside the media file at this absolute path, named cover, folder or front (in
// that order of choice) with the extension jpg, jpeg or png, in any case; empty when there is
// none.
std::string PictureBeside(const std::string& mediaPath);

}  // namespace quavero
