// Shared fixture: a fresh World, an in-memory settings store and a quiet log for every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

namespace qd::test {

/// Puts every part of the program that keeps state between frames back as it was when the process
/// started, so each test starts alike whether it runs alone or after others. Every subsystem with
/// state of its own (a singleton, a variable at namespace scope, a function's static) has a Reset
/// and an AtStart, and a NEW ONE MUST BE ADDED HERE and in StateLeftBehind (and dirtied in the
/// table of ResetTests.cpp, which checks that this list reaches it).
void ResetAllState();
/// Every test of a program that links the test support runs after it (fixture or none); WorldTest
/// runs it again in SetUp and TearDown.
/// The subsystems that are not at their start-of-process state, by name, separated by spaces; ""
/// when every one is. The fixtures check it after ResetAllState.
std::string StateLeftBehind();

/// Every test starts from ResetAllState and a quiet log, a mouse present and the random generator
/// seeded with 1234.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllState();
        ASSERT_EQ(StateLeftBehind(), "") << "ResetAllState left these as an earlier test set them";
        Log::SetQuiet(true);
        Input::Virtual().mousePresent = true;
        Random::Seed(1234);
    }
    void TearDown() override { ResetAllState(); }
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
    /// A template whose clones are bare objects of that name: stands in for effects and prefabs
    /// whose own behaviour a test does not need.
    Template* Marker(const std::string& name) {
        return World::Get().AddTemplate(name, [name] { return World::Get().Create(name); });
    }
};

/// Stops capturing the log and checks what it caught: no warning when `expected` is null, otherwise
/// exactly one, whose text contains `expected`.
inline void ExpectOneWarningOrNone(const char* expected) {
    int warnings = 0;
    for (const Log::Entry& e : Log::Captured()) {
        if (e.level != Log::Level::Warning) continue;
        ++warnings;
        if (expected) {
            EXPECT_NE(e.text.find(expected), std::string::npos) << e.text;
        }
    }
    Log::StopCapture();
    EXPECT_EQ(warnings, expected ? 1 : 0);
}

/// Each coordinate within `tolerance`.
inline void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

/// The angle in radians of the turn from one rotation to the other.
inline float Angle(Quat a, Quat b) {
    const float d = std::fabs(glm::dot(a, b));
    return 2.0f * std::acos(std::min(d, 1.0f));
}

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
