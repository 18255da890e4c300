/*
 * Refuses each call with a HostError, whatever the arguments, and returns no picture.
 */
#include "tools/apo-host/spectrogram_picture.h"

#include "tools/apo-host/host_error.h"

std::vector<uint8_t> DrawSpectrogram(const SpectrogramColumns&, const PictureHeading&, PictureFormat) {
    throw HostError("the picture is drawn only by the Linux build");
}
