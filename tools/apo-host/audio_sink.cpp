/*
 * Encodes float samples into a sound file through libsndfile, in a container chosen by the file
 * name's extension. The constructor settles the format and opens libsndfile on the descriptor of
 * file_, Write appends frames, and Finish closes the encoder before it commits file_. Finish comes
 * last and once, as it gives up the handle that Write needs. Without it, the destructor closes the
 * encoder but commits nothing.
 */
#include "tools/apo-host/audio_sink.h"

#include <sndfile.h>
#include <strings.h>

#include <filesystem>
#include <utility>

#include "tools/apo-host/host_error.h"

namespace {

// Extensions people use that libsndfile lists under another name.
const char* ListedExtension(const std::string& extension) {
    if (strcasecmp(extension.c_str(), "ogg") == 0) return "oga";
    if (strcasecmp(extension.c_str(), "aif") == 0) return "aiff";
    // The result may point into `extension`, which must outlive it.
    return extension.c_str();
}

// The first container whose extension matches, with the most faithful encoding it takes:
// float keeps every sample exact.
int FormatForExtension(const std::string& path, UINT32 rate, UINT32 channels) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const char* wanted = ListedExtension(extension);
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO major{};
        major.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof(major));
        if (strcasecmp(major.extension, wanted) != 0) continue;
        // Tried in order of preference: FLAC takes no float and gets 24-bit PCM, while Ogg falls
        // through to Vorbis. If none suits this rate and channel count, the search goes on to the
        // next container with the same extension.
        for (int subtype : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS,
                            SF_FORMAT_MPEG_LAYER_III}) {
            SF_INFO info{};
            info.samplerate = int(rate);
            info.channels = int(channels);
            info.format = major.format | subtype;
            if (sf_format_check(&info)) return info.format;
        }
    }
    throw HostError("cannot write " + path + ": libsndfile has no format for the extension \"" + extension +
                    "\" that takes " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
}

}  // namespace

AudioSink::AudioSink(const std::string& path, UINT32 rate, UINT32 channels) : file_(path) {
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(channels);
    info.format = FormatForExtension(path, rate, channels);
    // SF_FALSE leaves the descriptor with file_, so that sf_close does not close it before the
    // commit.
    sound_ = sf_open_fd(file_.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!sound_) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
    // Integer encodings clip instead of wrapping around.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioSink::~AudioSink() {
    if (sound_) sf_close(sound_);
}

void AudioSink::Write(const float* samples, size_t frames) {
    // Counts are in frames, one sample per channel: 512 stereo frames read 1024 floats. A short
    // count means failure.
    if (sf_writef_float(sound_, samples, sf_count_t(frames)) != sf_count_t(frames))
        throw HostError("cannot write " + file_.Target() + ": " + sf_strerror(sound_));
}

void AudioSink::Finish() {
    // The member is cleared first, so the destructor does not close the handle again if this
    // throws. Closing can still write data and the final header, so its result is checked before
    // the commit.
    int result = sf_close(std::exchange(sound_, nullptr));
    if (result != 0) throw HostError("cannot write " + file_.Target() + ": " + sf_error_number(result));
    file_.Commit();
}
