#include "media/MpegFrames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quavero {

namespace {

// kbit/s by [MPEG-1 or not][layer - 1][index].
constexpr int kBitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
constexpr int kRates[3] = {44100, 48000, 32000};

// Small, for a table of every header (see ParseHeader).
struct Frame {
    std::uint16_t length = 0;
    std::uint16_t samples = 0;
    std::uint16_t rate = 0;
    std::uint8_t signature = 0;  // version, layer and sample rate: the same in every frame
};

// The frame that header bytes 1 and 2 describe (byte 0 being the sync byte); length 0 when
// they describe none (free-format bitrates are not counted: their frames carry no length).
Frame DescribeFrame(unsigned char b1, unsigned char b2) {
    Frame f;
    if ((b1 & 0xE0) != 0xE0) return f;
    const int version = (b1 >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (b1 >> 1) & 3;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return f;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const std::uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
    const std::uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const std::uint32_t padding = (b2 >> 1) & 1;
    std::uint32_t length = 0;
    if (layer == 1) {
        f.samples = 384;
        length = (12 * bitrate / rate + padding) * 4;
    } else if (layer == 3 && !mpeg1) {
        f.samples = 576;
        length = 72 * bitrate / rate + padding;
    } else {
        f.samples = 1152;
        length = 144 * bitrate / rate + padding;
    }
    f.length = static_cast<std::uint16_t>(length);  // 2881 bytes at most
    f.rate = static_cast<std::uint16_t>(rate);
    f.signature = static_cast<std::uint8_t>((b1 & 0x1E) << 2 | rateIndex);
    return f;
}

// Every frame a header can describe, looked up by its bytes 1 and 2: a frame's header is
// read millions of times in a large file.
Frame ParseHeader(const unsigned char* h) {
    static const std::vector<Frame> kFrames = [] {
        std::vector<Frame> table(1 << 16);
        for (unsigned i = 0; i < table.size(); ++i)
            table[i] = DescribeFrame(static_cast<unsigned char>(i >> 8),
                                     static_cast<unsigned char>(i & 0xFF));
        return table;
    }();
    if (h[0] != 0xFF) return {};
    return kFrames[h[1] << 8 | h[2]];
}

// A layer III frame that holds a Xing, Info or VBRI header instead of sound.
bool IsLengthHeader(const unsigned char* frame, std::uint32_t length) {
    if (((frame[1] >> 1) & 3) != 1) return false;
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = (frame[3] >> 6) == 3;
    const std::uint32_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    auto holds = [&](std::uint32_t at, const char* tag) {
        return at + 4 <= length && std::memcmp(frame + at, tag, 4) == 0;
    };
    return holds(xing, "Xing") || holds(xing, "Info") || holds(4 + 32, "VBRI");
}

std::uint32_t LittleEndian32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// The bytes of [0, size) through a buffer of one block, moving forwards only.
class Window {
public:
    Window(std::uint64_t size, const ReadAt& read) :
        size_(size),
        read_(read),
        buffer_(std::size_t(std::min<std::uint64_t>(kMpegBlockSize, size))) {}

    // n bytes (at most a block) from pos, or nullptr past the end or after a failed read.
    const unsigned char* at(std::uint64_t pos, std::size_t n) {
        if (pos >= start_ && pos + n <= start_ + filled_) return buffer_.data() + (pos - start_);
        if (failed_ || pos + n > size_) return nullptr;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kMpegBlockSize, size_ - pos));
        const std::int64_t got = read_(pos, buffer_.data(), want);
        if (got < std::int64_t(n)) {
            failed_ = true;
            return nullptr;
        }
        start_ = pos;
        filled_ = std::size_t(got);
        return buffer_.data();
    }
    bool failed() const { return failed_; }

private:
    std::uint64_t size_;
    const ReadAt& read_;
    std::vector<unsigned char> buffer_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
    bool failed_ = false;
};

// Where the audio ends: before an ID3v1 tag and an APE tag, in either order.
std::optional<std::uint64_t> AudioEnd(std::uint64_t size, const ReadAt& read) {
    std::uint64_t end = size;
    unsigned char tail[128];
    for (int tags = 0; tags < 2; ++tags) {
        if (end >= 128) {
            if (read(end - 128, tail, 128) != 128) return std::nullopt;
            if (std::memcmp(tail, "TAG", 3) == 0) {
                end -= 128;
                continue;
            }
        }
        if (end >= 32) {
            if (read(end - 32, tail, 32) != 32) return std::nullopt;
            if (std::memcmp(tail, "APETAGEX", 8) == 0) {
                const std::uint64_t total = std::uint64_t(LittleEndian32(tail + 12)) +
                                            (LittleEndian32(tail + 20) & 0x80000000u ? 32 : 0);
                if (total >= 32 && total <= end) {
                    end -= total;
                    continue;
                }
            }
        }
        break;
    }
    return end;
}

// Past any ID3v2 tags at pos.
std::uint64_t SkipId3v2(Window& w, std::uint64_t pos) {
    while (const unsigned char* h = w.at(pos, 10)) {
        if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF ||
            ((h[6] | h[7] | h[8] | h[9]) & 0x80))
            break;
        const std::uint64_t length = std::uint64_t(h[6]) << 21 | h[7] << 14 | h[8] << 7 | h[9];
        pos += 10 + length + (h[5] & 0x10 ? 10 : 0);
    }
    return pos;
}

// What a walk through the frames counted.
struct Walk {
    std::uint64_t frames = 0;
    std::uint64_t samples = 0;

    void count(const Frame& f) {
        frames += 1;
        samples += f.samples;
    }
};

// Follows the frames of one stream through [0, end).
class Walker {
public:
    Walker(std::uint64_t end, const ReadAt& read) : end_(end), window_(end, read) {}

    // Every frame from pos to the end. Where the walk does not stand on a frame of the stream
    // (its start, junk, a damaged frame) a frame counts only when the next one follows it or
    // the audio ends with it; from there on each frame is taken as it comes.
    Walk run(std::uint64_t pos) {
        Walk walk;
        bool locked = false;
        while (pos + 4 <= end_) {
            const unsigned char* h = window_.at(pos, 4);
            if (!h) break;
            const Frame f = ParseHeader(h);
            const bool ours = f.length >= 4 && (signature_ < 0 || f.signature == signature_);
            if (ours && locked) {
                if (pos + f.length > end_) break;  // a cut-off last frame is not heard whole
                walk.count(f);
                pos += f.length;
                continue;
            }
            if (!ours || !confirmed(pos, f)) {
                locked = false;
                ++pos;
                continue;
            }
            locked = true;
            walk.count(f);
            pos += f.length;
        }
        return walk;
    }

    // The first frame of the stream from pos, which fixes its version, layer and rate; the
    // result is where its sound starts (past a Xing, Info or VBRI frame).
    std::optional<std::uint64_t> findFirst(std::uint64_t pos) {
        for (; pos + 4 <= end_; ++pos) {
            const unsigned char* h = window_.at(pos, 4);
            if (!h) return std::nullopt;
            const Frame f = ParseHeader(h);
            if (f.length < 4 || !confirmed(pos, f)) continue;
            signature_ = f.signature;
            rate_ = f.rate;
            const unsigned char* frame = window_.at(pos, f.length);
            return frame && IsLengthHeader(frame, f.length) ? pos + f.length : pos;
        }
        return std::nullopt;
    }
    std::uint32_t rate() const { return rate_; }
    bool failed() const { return window_.failed(); }

private:
    bool confirmed(std::uint64_t pos, const Frame& f) {
        if (pos + f.length > end_) return false;
        const std::size_t span = std::size_t(std::min<std::uint64_t>(f.length + 4, end_ - pos));
        const unsigned char* p = window_.at(pos, span);
        if (!p) return false;
        if (span < f.length + 4u) return true;  // fewer bytes than a header after it
        const Frame next = ParseHeader(p + f.length);
        return next.length >= 4 && next.signature == f.signature;
    }

    std::uint64_t end_;
    Window window_;
    int signature_ = -1;
    std::uint32_t rate_ = 0;
};

}  // namespace

// One walk forwards from the stream's first frame: a copy from the page cache runs at a few
// GB/s, so a 1 GB file is counted in well under a tenth of a second.
std::optional<MpegAudioLength> CountMpegAudioFrames(std::uint64_t size, const ReadAt& read) {
    const std::optional<std::uint64_t> audioEnd = AudioEnd(size, read);
    if (!audioEnd) return std::nullopt;
    const std::uint64_t end = *audioEnd;
    std::uint64_t start = 0;
    {
        Window w(end, read);
        start = SkipId3v2(w, 0);
        if (w.failed()) return std::nullopt;
    }
    Walker walker(end, read);
    const std::optional<std::uint64_t> first = walker.findFirst(start);
    if (!first || walker.failed()) return std::nullopt;
    const Walk walk = walker.run(*first);
    if (walker.failed() || walk.frames == 0) return std::nullopt;
    MpegAudioLength result;
    result.frames = walk.frames;
    result.samples = walk.samples;
    result.sampleRate = walker.rate();
    return result;
}

std::optional<MpegAudioLength> CountMpegAudioFrames(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<MpegAudioLength> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        result = CountMpegAudioFrames(std::uint64_t(st.st_size), FileReader(fd));
    }
    ::close(fd);
    return result;
}

std::optional<MpegAudioLength> CountMpegAudioFrames(const unsigned char* data, std::size_t size) {
    return CountMpegAudioFrames(
            size, [data, size](std::uint64_t offset, unsigned char* buffer, std::size_t length) {
                if (offset >= size) return std::int64_t(0);
                const std::size_t n = std::min<std::size_t>(length, size - std::size_t(offset));
                std::memcpy(buffer, data + offset, n);
                return std::int64_t(n);
            });
}

ReadAt FileReader(int fd) {
    return [fd](std::uint64_t offset, unsigned char* buffer, std::size_t length) {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(fd, buffer + done, length - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::int64_t(-1);
            if (n == 0) break;
            done += std::size_t(n);
        }
        return std::int64_t(done);
    };
}

}  // namespace quavero
