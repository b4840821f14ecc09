// Shared fixture of the program's window tests: the loopback sandbox, and a
// check at the end that the windows took the audio manager with them.
#pragma once

#include "audio/AudioManager.h"
#include "tests/support/LoopbackSandbox.h"

#include <cstdint>
#include <filesystem>

class AppTest : public LoopbackSandbox {
  protected:
    void TearDown() override
    {
        LoopbackSandbox::TearDown();
        EXPECT_EQ(g_pAudioManager, nullptr);
    }

    std::uintmax_t ScratchSize() const
    {
        std::error_code ec;
        const auto n = std::filesystem::file_size(m_dir / "temp.wav", ec);
        return ec ? 0 : n;
    }
};
