/*
 * Keeps the names in one vector behind a mutex, so entries from several threads line up; Releases
 * returns a copy that later notes cannot change.
 */
#include "tests/fakes/release_log.h"

#include <mutex>
#include <utility>

namespace fake {
namespace {

std::mutex mutex;
std::vector<std::string> releases;

}  // namespace

void NoteRelease(std::string what) {
    std::lock_guard<std::mutex> guard(mutex);
    releases.push_back(std::move(what));
}

std::vector<std::string> Releases() {
    std::lock_guard<std::mutex> guard(mutex);
    return releases;
}

void ResetReleases() {
    std::lock_guard<std::mutex> guard(mutex);
    releases.clear();
}

}  // namespace fake
