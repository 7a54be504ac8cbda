/*
 * Reads a file's tags and pictures with GstDiscoverer on a worker thread and posts the result
 * back. read() fills a single waiting slot and wakes work(), which empties the slot, reads the
 * file and posts done with the details. A later request replaces only one still in the slot: if A
 * is being read and B waits, C displaces B, and the done of A is still posted. Destruction waits
 * for a read in progress to finish.
 */
#include "engine/gst/DiscovererDetails.h"

#include "media/CoverArt.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/tag/tag.h>

#include <memory>
#include <string_view>
#include <vector>

namespace quavero::gst {

namespace {

constexpr GstClockTime kDiscoverTimeout = 5 * GST_SECOND;

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
using TagsPtr = std::unique_ptr<GstTagList, Freer<GstTagList, gst_tag_list_unref>>;

// Every stream's tags and the container's, each tag once (the first stream that has it).
TagsPtr AllTags(GstDiscovererInfo* info) {
    TagsPtr all(gst_tag_list_new_empty());
    // GST_TAG_MERGE_KEEP lets the list built so far win: if one stream gives track 3 and a later
    // one track 5, 3 stays. The merge makes a new list, and reset releases the old one.
    auto take = [&all](const GstTagList* tags) {
        if (!tags) return;
        if (GstTagList* merged = gst_tag_list_merge(all.get(), tags, GST_TAG_MERGE_KEEP))
            all.reset(merged);
    };
    GList* streams = gst_discoverer_info_get_stream_list(info);
    for (GList* s = streams; s; s = s->next) {
        auto* stream = static_cast<GstDiscovererStreamInfo*>(s->data);
        take(gst_discoverer_stream_info_get_tags(stream));
        if (GST_IS_DISCOVERER_CONTAINER_INFO(stream))
            take(gst_discoverer_container_info_get_tags(GST_DISCOVERER_CONTAINER_INFO(stream)));
    }
    // The lists passed to take belong to the stream infos, so these are freed only after merging.
    gst_discoverer_stream_info_list_free(streams);
    return all;
}

std::string Text(const GstTagList* tags, const char* tag, guint index = 0) {
    const gchar* text = nullptr;
    return gst_tag_list_peek_string_index(tags, tag, index, &text) && text ? text : "";
}

int Number(const GstTagList* tags, const char* tag) {
    guint n = 0;
    // A number too large for int becomes 0, the value for "not stated", instead of turning
    // negative: 2147483648 gives 0.
    return gst_tag_list_get_uint(tags, tag, &n) && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
}

// A sample without an image type counts as no front cover, but EmbeddedPicture still tries it
// after the front covers.
bool IsFrontCover(GstSample* sample) {
    const GstStructure* info = gst_sample_get_info(sample);
    const GValue* type = info ? gst_structure_get_value(info, "image-type") : nullptr;
    return type && G_VALUE_HOLDS_ENUM(type) &&
           g_value_get_enum(type) == GST_TAG_IMAGE_TYPE_FRONT_COVER;
}

// The picture's bytes kept in the cache folder, when they are a whole picture within the
// limit; empty otherwise.
std::string Keep(GstSample* sample, const std::string& cacheFolder) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // The size is checked before mapping, as mapping a buffer of several memory blocks may copy
    // them into one.
    if (!buffer || gst_buffer_get_size(buffer) > kEmbeddedPictureLimit) return {};
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(map.data), map.size);
    std::string path;
    if (const char* extension = WholePictureExtension(bytes)) {
        // Hashing the content gives the same picture the same hash in whichever track it is
        // embedded.
        gchar* hash = g_compute_checksum_for_data(G_CHECKSUM_SHA256, map.data, map.size);
        path = KeepPicture(cacheFolder, hash, extension, bytes);
        g_free(hash);
    }
    // bytes views the mapped memory, so the unmap has to follow KeepPicture.
    gst_buffer_unmap(buffer, &map);
    return path;
}

// Front covers are tried first, then the rest in tag order: a back cover, a front cover and a
// preview are tried as front, back, preview. A picture that Keep turns down gives way to the next.
std::string EmbeddedPicture(const GstTagList* tags, const std::string& cacheFolder) {
    std::vector<GstSample*> front, other;
    for (const char* tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE})
        for (guint i = 0, n = gst_tag_list_get_tag_size(tags, tag); i < n; ++i) {
            GstSample* sample = nullptr;
            if (!gst_tag_list_get_sample_index(tags, tag, i, &sample)) continue;
            (IsFrontCover(sample) ? front : other).push_back(sample);
        }
    std::string path;
    front.insert(front.end(), other.begin(), other.end());
    // The loop runs on after a path is found because each sample holds a reference that must be
    // released.
    for (GstSample* sample : front) {
        if (path.empty()) path = Keep(sample, cacheFolder);
        gst_sample_unref(sample);
    }
    return path;
}

}  // namespace

TrackDetails ReadTrackDetails(const std::string& path, const std::string& cacheFolder) {
    TrackDetails details;
    GstDiscovererInfo* info = nullptr;
    if (gst_init_check(nullptr, nullptr, nullptr)) {
        GstDiscoverer* discoverer = gst_discoverer_new(kDiscoverTimeout, nullptr);
        gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
        // A file it cannot play still has what its tags said before the failure.
        if (discoverer && uri) info = gst_discoverer_discover_uri(discoverer, uri, nullptr);
        g_free(uri);
        if (discoverer) g_object_unref(discoverer);
    }
    if (info) {
        const TagsPtr tags = AllTags(info);
        gst_discoverer_info_unref(info);
        details.trackNumber = Number(tags.get(), GST_TAG_TRACK_NUMBER);
        details.discNumber = Number(tags.get(), GST_TAG_ALBUM_VOLUME_NUMBER);
        details.albumArtist = Text(tags.get(), GST_TAG_ALBUM_ARTIST);
        for (guint i = 0, n = gst_tag_list_get_tag_size(tags.get(), GST_TAG_GENRE); i < n; ++i)
            if (std::string genre = Text(tags.get(), GST_TAG_GENRE, i); !genre.empty())
                details.genres.push_back(std::move(genre));
        details.picturePath = EmbeddedPicture(tags.get(), cacheFolder);
    }
    // Also reached when GStreamer does not start or the discoverer returns no info, so a cover
    // beside the file can still be found.
    if (details.picturePath.empty()) details.picturePath = PictureBeside(path);
    return details;
}

DiscovererDetails::DiscovererDetails(PostToUiThread post, std::string cacheFolder) :
    post_(std::move(post)), cacheFolder_(std::move(cacheFolder)), worker_([this] { work(); }) {}

DiscovererDetails::~DiscovererDetails() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that the worker cannot miss it between testing the condition and
        // going to sleep.
        ending_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    worker_.join();
}

void DiscovererDetails::read(const std::string& path, Done done) {
    {
        std::lock_guard lock(mutex_);
        waiting_.emplace(path, std::move(done));
    }
    wake_.notify_one();
}

void DiscovererDetails::work() {
    for (;;) {
        std::pair<std::string, Done> request;
        {
            std::unique_lock lock(mutex_);
            // The condition also covers a request or an ending signalled before the worker began
            // to wait.
            wake_.wait(lock, [this] { return ending_ || waiting_; });
            if (ending_) return;
            request = std::move(*waiting_);
            waiting_.reset();
        }
        // The lock is released by now, so read() never waits for a file to be read.
        TrackDetails details = ReadTrackDetails(request.first, cacheFolder_);
        // The posted function owns done and the details and does not refer to the reader, which
        // may be gone when it runs.
        post_([done = std::move(request.second), details = std::move(details)]() mutable {
            done(std::move(details));
        });
    }
}

}  // namespace quavero::gst
