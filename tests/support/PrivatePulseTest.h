// Test fixture with a private PulseAudio daemon running for each test (see
// PrivatePulse). A test is skipped only when pulseaudio is not installed; a
// daemon that will not start fails it.
#pragma once

#include "tests/support/PrivatePulse.h"

#include <gtest/gtest.h>

class PrivatePulseTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    PrivatePulse m_pulse;
};
