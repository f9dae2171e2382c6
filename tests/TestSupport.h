// Shared fixture: a fresh World, an in-memory settings store and a quiet log for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "platform/World.h"

namespace qd::test {

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetQuiet(true);
        World::Get().Reset();
        Settings::Clear();
        Input::ResetAll();
        Input::Virtual().mousePresent = true;
        Random::Seed(1234);
    }
    void TearDown() override {
        World::Get().Reset();
        Settings::Clear();
        Log::StopCapture();
    }
    World& world() { return World::Get(); }
    /// Steps `n` frames of `dt` seconds.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            World::Get().Step(dt);
    }
    /// Steps until game time reaches `t` (frames of `dt`).
    void RunUntil(double t, float dt = 1.0f / 60.0f) {
        while (World::Get().TimeExact() < t - 1e-9)
            World::Get().Step(dt);
    }
};

/// A fresh, empty folder under the system's temporary folder, removed at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

/// The whole file as bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
/// Creates or replaces a file with `text`, byte for byte.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace qd::test
