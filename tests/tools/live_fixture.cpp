/*
 * Points ALSA at plain files and FIFOs, so that live capture and playback run on known samples.
 * SetUp writes a private .asoundrc and moves HOME to its folder, which tools started afterwards
 * inherit; TearDown puts the old HOME back. In between, a test can switch to the README's recipe,
 * write raw input, read back what was rendered, and wait until a thread of the tool sleeps in a
 * given kernel function.
 */
#include "tests/tools/live_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

void LiveRun::SetUp() {
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    std::ofstream(home_ / ".asoundrc")
        << "pcm.!default { type asym playback.pcm \"fileout\" capture.pcm \"filecap\" }\n"
        << "pcm.filecap { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << InFile()
        << "\" format \"raw\" }\n"
        << "pcm.fifocap { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << out_ / "in.fifo"
        << "\" format \"raw\" }\n"
        << "pcm.fileout { type file slave.pcm \"null\" file \"" << RenderedFile() << "\" format \"raw\" }\n"
        << "pcm.fifoout { type file slave.pcm \"null\" file \"" << out_ / "out.fifo"
        << "\" format \"raw\" }\n"
        << "pcm.intnull { type linear slave { pcm \"null\" format S16_LE } }\n"
        << "pcm.intcap { type file slave.pcm \"intnull\" file \"/dev/null\" infile \"" << InFile()
        << "\" format \"raw\" }\n"
        << "pcm.playonly { type asym playback.pcm \"fileout\" }\n";
    setenv("HOME", home_.path().c_str(), 1);
}

// Replaces the configuration from SetUp, so the README's own lines are what gets tested.
void LiveRun::UseReadmeRecipe() {
    std::istringstream readme(ReadFile(README));
    std::ofstream asoundrc(home_ / ".asoundrc");
    for (std::string line; std::getline(readme, line);) {
        // Takes only lines indented by four spaces that start with "pcm."; an entry has to fit on
        // one line.
        if (line.rfind("    pcm.", 0) != 0) continue;
        for (auto [path, file] : {std::pair{"/path/in.raw", InFile()}, std::pair{"/path/out.raw", RenderedFile()}})
            if (size_t at = line.find(path); at != std::string::npos) line.replace(at, std::strlen(path), file);
        asoundrc << line << "\n";
    }
}

void LiveRun::TearDown() { setenv("HOME", savedHome_.c_str(), 1); }

template <typename T>
void WriteRaw(const std::string& path, const std::vector<T>& samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(T)));
}

template <typename T>
std::vector<T> ReadRaw(const std::string& path) {
    std::string bytes = ReadFile(path);
    // Division rounds down, so an incomplete sample at the end is dropped.
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}

// The templates are defined in this source file, so each sample type that other files use needs
// its line here to link.
template void WriteRaw(const std::string&, const std::vector<float>&);
template void WriteRaw(const std::string&, const std::vector<int32_t>&);
template std::vector<float> ReadRaw(const std::string&);

std::vector<float> TestSignal(size_t samples) {
    std::mt19937 random(19);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> signal(samples);
    for (float& s : signal) s = sample(random);
    // Writes two samples unconditionally: the signal must have at least two.
    signal[0] = 1e-42f;
    signal[1] = -0.0f;
    return signal;
}

bool AwaitBlockedIn(pid_t pid, const std::string& wait) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Gives up after about 20 seconds, or at once when the process is gone.
    for (int tries = 0; tries < 20000; ++tries) {
        DIR* folder = opendir(tasks.c_str());
        if (!folder) return false;
        bool found = false;
        while (dirent* task = readdir(folder))
            if (task->d_name[0] != '.' && ReadFile(tasks + "/" + task->d_name + "/wchan") == wait) found = true;
        closedir(folder);
        if (found) return true;
        usleep(1000);
    }
    return false;
}
