#include "tests/support/PrivatePulseTest.h"

void PrivatePulseTest::SetUp()
{
    if (PrivatePulse::FindBinary().empty())
        GTEST_SKIP() << "pulseaudio is not installed, so there is no sound server to test against";
    const std::string error = m_pulse.Start();
    ASSERT_TRUE(error.empty()) << "private PulseAudio daemon did not start: " << error;
}

void PrivatePulseTest::TearDown()
{
    m_pulse.Stop();
}
