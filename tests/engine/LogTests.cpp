// The log's lines on standard error, as the desktop shows them, and its capture from two threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/core/Log.h"

namespace qd {
namespace {

/// Standard error, sent to a file for the life of the object.
class StderrToFile {
  public:
    // Flushes first, so that text already buffered goes to the old target and not into the file.
    explicit StderrToFile(const std::string& path) {
        std::fflush(stderr);
        // Keeps a second descriptor for the original target; the destructor needs it to put
        // standard error back.
        saved_ = dup(2);
        std::FILE* f = std::fopen(path.c_str(), "w");
        dup2(fileno(f), 2);
        // Descriptor 2 now refers to the file by itself, so closing the stream does not end the
        // redirection.
        std::fclose(f);
    }
    ~StderrToFile() {
        // Must come before the switch back, or text still buffered would miss the file.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

  private:
    int saved_ = -1;
};

class LogTest : public ::testing::Test {
  protected:
    // Quiet is state shared by all tests in the process, so it is set again after each one.
    void TearDown() override { Log::SetQuiet(true); }
    test::TempDir dir_;
};

TEST_F(LogTest, LinesReachStandardErrorExactlyAsWritten) {
    const std::string path = dir_.File("stderr.txt");
    {
        // The block ends the redirection before the file is read.
        StderrToFile redirect(path);
        Log::SetQuiet(false);
        Log::Info("Sound off: no audio device");
        Log::Warning("settings line 3 dropped: 'x'");
        Log::Info(std::string(6000, 'a'));  // longer than SDL's own message buffer
        // The length of 8 carries the zero byte and "here" into the call; the expected line ends
        // at "cut".
        Log::Warning(std::string_view("cut\0here", 8));
        Log::SetQuiet(true);
        Log::Info("quiet: not shown");
    }
    EXPECT_EQ(test::ReadFile(path), "Sound off: no audio device\nwarning: settings line 3 dropped: 'x'\n" +
                                        std::string(6000, 'a') + "\nwarning: cut\n");
}

TEST_F(LogTest, TwoThreadsLoggingAtOnceKeepEveryLineWhole) {
    const std::string path = dir_.File("stderr.txt");
    constexpr int kLines = 2000;
    {
        StderrToFile redirect(path);
        Log::SetQuiet(false);
        Log::StartCapture();
        std::thread writer([] {
            for (int i = 0; i < kLines; ++i)
                Log::Warning("from the writer thread");
        });
        for (int i = 0; i < kLines; ++i)
            Log::Info("from the main thread");
        // Joined before quiet is set, so none of the writer's lines are silenced.
        writer.join();
        Log::SetQuiet(true);
    }
    // The capture holds both threads' lines, 4000 in all.
    EXPECT_EQ(Log::Captured().size(), 2u * kLines);
    Log::StopCapture();
    std::istringstream lines(test::ReadFile(path));
    int main = 0, writer = 0;
    // The order of the two threads' lines is free. Only a line mixed from both, or a wrong count,
    // fails.
    for (std::string line; std::getline(lines, line);) {
        if (line == "from the main thread")
            ++main;
        else if (line == "warning: from the writer thread")
            ++writer;
        else
            ADD_FAILURE() << "a broken line: " << line;
    }
    EXPECT_EQ(main, kLines);
    EXPECT_EQ(writer, kLines);
}

}  // namespace
}  // namespace qd
