// apo-host and spectrum-view on pseudo-terminals of given sizes, their output played on a small
// model of a terminal that counts what would garble a real one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

namespace {

// A screen with deferred wrap, as xterm and its kin: a character that would go past the last
// column is an overrun, a line feed on the last row scrolls a line into the scrollback.
class ScreenModel {
public:
    ScreenModel(int columns, int rows) : columns_(columns), screen_(size_t(rows)) {}

    int overruns = 0;
    int scrolls = 0;
    std::vector<std::string> scrollback;

    void Feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
                Control(bytes.substr(i + 2, end - i - 2), end < bytes.size() ? bytes[end] : 0);
                i = end;
            } else if (c == '\r') {
                column_ = 0, pendingWrap_ = false;
            } else if (c == '\n') {
                LineFeed();
            } else if (c >= 0x20 && (c & 0xC0) != 0x80) {
                size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                Put(bytes.substr(i, length));
                i += length - 1;
            }
        }
    }

    // The terminal shrinks as xterm does: rows above the cursor go to the scrollback.
    void Resize(int columns, int rows) {
        while (row_ >= rows) {
            scrollback.push_back(Text(0));
            screen_.erase(screen_.begin());
            row_ -= 1;
        }
        screen_.resize(size_t(rows));
        for (auto& line : screen_)
            if (line.size() > size_t(columns)) line.resize(size_t(columns));
        columns_ = columns;
        column_ = std::min(column_, columns - 1);
        pendingWrap_ = false;
    }

    std::string Text(size_t row) const {
        std::string text;
        for (const std::string& cell : screen_[row]) text += cell.empty() ? " " : cell;
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (size_t row = 0; row < screen_.size(); ++row) rows.push_back(Text(row));
        return rows;
    }
    // Lines of the scrollback and the screen that hold `text`.
    int Copies(const std::string& text) const {
        int copies = 0;
        for (const std::string& line : scrollback) copies += line.find(text) != std::string::npos;
        for (const std::string& line : Rows()) copies += line.find(text) != std::string::npos;
        return copies;
    }

private:
    void Put(const std::string& character) {
        if (pendingWrap_) {
            overruns += 1;
            column_ = 0;
            LineFeed();
        }
        auto& line = screen_[size_t(row_)];
        if (line.size() <= size_t(column_)) line.resize(size_t(column_) + 1);
        line[size_t(column_)] = character;
        if (column_ == columns_ - 1)
            pendingWrap_ = true;
        else
            column_ += 1;
    }
    void LineFeed() {
        pendingWrap_ = false;
        if (row_ + 1 < int(screen_.size())) {
            row_ += 1;
            return;
        }
        scrolls += 1;
        scrollback.push_back(Text(0));
        screen_.erase(screen_.begin());
        screen_.emplace_back();
    }
    void Control(const std::string& parameters, char final) {
        int n = parameters.empty() ? 0 : std::atoi(parameters.c_str());
        pendingWrap_ = false;
        switch (final) {
        case 'A':
            row_ = std::max(0, row_ - std::max(n, 1));
            break;
        case 'F':
            row_ = std::max(0, row_ - std::max(n, 1)), column_ = 0;
            break;
        case 'H':
            row_ = 0, column_ = 0;
            break;
        case 'J':
            if (n == 0) {
                ClearLineFrom(size_t(row_), column_);
                for (size_t row = size_t(row_) + 1; row < screen_.size(); ++row) screen_[row].clear();
            } else {
                for (auto& line : screen_) line.clear();
            }
            break;
        case 'K':
            ClearLineFrom(size_t(row_), n == 2 ? 0 : column_);
            break;
        default:
            break;
        }
    }
    void ClearLineFrom(size_t row, int column) {
        if (screen_[row].size() > size_t(column)) screen_[row].resize(size_t(column));
    }

    int columns_;
    std::vector<std::vector<std::string>> screen_;  // one UTF-8 character per cell
    int row_ = 0;
    int column_ = 0;
    bool pendingWrap_ = false;
};

// A tool on a pseudo-terminal; the terminal is read all along so that the tool never blocks.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& argv, int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~OnTerminal() {
        if (master_ >= 0) close(master_);
    }

    // What the tool writes for `ms` milliseconds, or until it ends.
    std::string Read(int ms) {
        std::string text;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!ended_) {
            int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                        .count());
            if (left <= 0) break;
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, left) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(master_, buffer, sizeof(buffer));
            if (n <= 0) {
                ended_ = true;  // EIO once the tool and its terminal are gone
                break;
            }
            text.append(buffer, size_t(n));
        }
        return text;
    }
    void Resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // The rest of the output and the exit status.
    std::string Finish(int& exitCode) {
        std::string text = Read(60000);
        int status = 0;
        waitpid(pid_, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return text;
    }
    pid_t pid() const { return pid_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Ends a view with SIGTERM: status 0, and nothing it wrote overran a line or scrolled the terminal.
void EndWithSigterm(OnTerminal& view, ScreenModel& screen) {
    kill(view.pid(), SIGTERM);
    int exitCode = -1;
    screen.Feed(view.Finish(exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(screen.overruns, 0);
    EXPECT_EQ(screen.scrolls, 0);
}

const std::string kTitle = "apo-host  sweep 20 Hz to 20 kHz";

TEST(LiveViewOnATerminal, TheHostsViewStaysInsideTheTerminal) {
    struct Case {
        int columns, rows;
        bool bars;
    };
    for (Case c : {Case{80, 24, true}, Case{40, 10, false}, Case{79, 12, true}}) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        OnTerminal host({APO_HOST, "--store-folder", "", "--pace", "realtime", "--seconds", "1"}, c.columns, c.rows);
        int exitCode = -1;
        std::string output = host.Finish(exitCode);
        ASSERT_EQ(exitCode, 0) << output;
        size_t summary = output.find("input       sweep");
        ASSERT_NE(summary, std::string::npos) << output;

        // The view's last frame, before it erased itself: the end of the run.
        const std::string erase = "\x1b[J";
        size_t erased = output.rfind(erase, summary);
        ASSERT_NE(erased, std::string::npos) << output;
        ScreenModel screen(c.columns, c.rows);
        screen.Feed(output.substr(0, output.rfind('\r', erased)));
        EXPECT_EQ(screen.overruns, 0);
        EXPECT_EQ(screen.scrolls, 0);  // a fresh terminal: the view never went below its last row
        std::vector<std::string> rows = screen.Rows();
        if (c.bars) {
            EXPECT_EQ(screen.Copies(kTitle), 1);
            EXPECT_NE(screen.Copies("] 1.0 s / 1.0 s   load"), 0) << output;
        } else {
            EXPECT_EQ(rows[0].rfind("apo-host  1.0 s / 1.0 s", 0), 0u) << rows[0];
            for (size_t row = 1; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << row;
        }
        // The summary takes the view's place: no emptied chart above it, no copy in the scrollback.
        screen.Feed(output.substr(output.rfind('\r', erased)));
        EXPECT_EQ(screen.Copies(kTitle), 0);
        EXPECT_EQ(screen.Copies("│"), 0);
        std::vector<std::string> all = screen.scrollback;
        for (const std::string& row : screen.Rows()) all.push_back(row);
        auto first = std::find_if(all.begin(), all.end(), [](const std::string& row) { return !row.empty(); });
        ASSERT_NE(first, all.end());
        EXPECT_EQ(first->rfind("input       sweep", 0), 0u) << *first;
    }
}

TEST(LiveViewOnATerminal, SpectrumViewFollowsTheTerminalWhenItIsResized) {
    TempFolder stores;
    OnTerminal view(
        {SPECTRUM_VIEW, "--store-folder", stores.path(), "--rate", "44100", "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}"},
        80, 24);
    ScreenModel screen(80, 24);
    screen.Feed(view.Read(400));
    EXPECT_EQ(screen.Rows()[0], "spectrum-view  endpoint {6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}");
    EXPECT_EQ(screen.Rows()[1], "no record yet");
    EXPECT_EQ(screen.Rows()[3], "74 band levels");
    EXPECT_EQ(
        screen.Rows()[11], "    └" + [] {
            std::string s;
            for (int i = 0; i < 74; ++i) s += "─";
            return s;
        }());
    // The labels at --rate 44100: 10 kHz is band 50's bin 464, under column 5 + 50.
    EXPECT_EQ(screen.Rows()[12].substr(53, 5), " 10k ") << screen.Rows()[12];
    EXPECT_EQ(screen.Rows()[13], "34 bin levels");
    EXPECT_EQ(screen.Rows()[22].rfind("  Hz 0 ", 0), 0u) << screen.Rows()[22];

    struct Step {
        int columns, rows;
        size_t lines;  // of the frame; 1 for the status alone
    };
    for (Step step : {Step{40, 10, 1}, Step{80, 15, 15}, Step{100, 40, 39}, Step{130, 30, 22}}) {
        SCOPED_TRACE(std::to_string(step.columns) + "x" + std::to_string(step.rows));
        view.Resize(step.columns, step.rows);
        screen.Resize(step.columns, step.rows);
        screen.Feed(view.Read(400));
        std::vector<std::string> rows = screen.Rows();
        size_t drawn = 0;
        for (const std::string& row : rows) drawn += !row.empty();
        EXPECT_EQ(drawn, step.lines);
        if (step.lines == 1) {
            EXPECT_EQ(rows[0], "spectrum-view  no record yet");
        } else {
            EXPECT_EQ(rows[0].rfind("spectrum-view  endpoint", 0), 0u) << rows[0];
            EXPECT_EQ(rows[step.lines - 2].rfind("    └─", 0), 0u) << rows[step.lines - 2];
            EXPECT_EQ(rows[step.lines - 1].rfind("  Hz ", 0), 0u) << rows[step.lines - 1];
        }
    }
    EndWithSigterm(view, screen);
    // The terminal itself pushed the taller frame into the scrollback when it shrank; the view
    // put nothing there, and erased its frame when it ended.
    for (const std::string& row : screen.Rows()) EXPECT_EQ(row, "");
}

// Without --listen, once no record came for a few seconds, the line under the state says where
// records come from, the bars below it; with --listen the title says the view listens. ALSA's
// default there is the null device, which captures silence.
TEST(LiveViewOnATerminal, SpectrumViewSaysWhereRecordsComeFromOrThatItListens) {
    TempFolder stores, home;
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\n";
    const char* savedHome = std::getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    setenv("HOME", home.path().c_str(), 1);
    const std::string endpoint = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
    const std::string hint = "records come only while something captures from the endpoint: try --listen";
    const std::string title = "spectrum-view  endpoint " + endpoint, engine = "engine value 1: 0   engine value 2: 0";
    struct Case {
        bool listen;
        std::vector<std::string> top;  // the first rows, down to the first panel's title
    };
    for (const Case& c : {Case{false, {title, "no record yet", hint, engine, "74 band levels"}},
                          Case{true, {title + ", listening", "no record yet", engine, "74 band levels"}}}) {
        SCOPED_TRACE(c.listen);
        std::vector<std::string> argv{SPECTRUM_VIEW, "--store-folder", stores.path(), endpoint};
        if (c.listen) argv.push_back("--listen");
        OnTerminal view(argv, 80, 24);
        ScreenModel screen(80, 24);
        auto top = [&] {
            std::vector<std::string> rows = screen.Rows();
            return std::vector<std::string>(rows.begin(), rows.begin() + long(c.top.size()));
        };
        for (int reads = 0; reads < 200 && top() != c.top; ++reads) screen.Feed(view.Read(100));
        EXPECT_EQ(top(), c.top);
        EndWithSigterm(view, screen);
    }
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
