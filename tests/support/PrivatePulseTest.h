// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture with a private sound server running for each test (see
// PrivatePulse), of the kind SOUNDLAB_SOUND_SERVER names. A test is skipped
// only when the server's programs are not installed; a server that will not
// start fails it.
//
// CTest runs each test binary that uses this fixture a second time with
// SOUNDLAB_SOUND_SERVER=pipewire and SOUNDLAB_SERVER_TESTS_ONLY=1: in that
// mode only the suites of fixtures derived from this one run, the others are
// skipped. A derived fixture that has its own SetUpTestSuite must call this
// one's first, or it is taken for a suite that needs no server.
#pragma once

#include "tests/support/PrivatePulse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class PrivatePulseTest : public ::testing::Test {
  public:
    static constexpr const char* kServerTestsOnlyVariable = "SOUNDLAB_SERVER_TESTS_ONLY";

    static void SetUpTestSuite();

    // Runs pactl against the private server; its first line of output (a
    // module's index for load-module), or nothing when it failed.
    static std::optional<std::string> Pactl(const std::string& args);

  protected:
    void SetUp() override;
    void TearDown() override;

    PrivatePulse m_pulse;
};
