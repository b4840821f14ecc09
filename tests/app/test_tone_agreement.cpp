// SPDX-License-Identifier: GPL-3.0-or-later
// The "测量" tab and `soundlab --measure-distortion` read the same loop alike:
// on the loopback card with nothing between output and input, what each
// reads as THD+N is the test tone's own floor (its dither and rounding), so
// the two readings agree only when both play the same tone.
#include "tests/app/MeasureFixture.h"

#include "app/cli/DistortionRun.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

class ToneAgreementTest : public MeasureTest {
  protected:
    // The tab's THD+N in dB, read off its read-out; NaN when there is none.
    double TabThdnDb()
    {
        CString s;
        Page().GetDlgItem(IDC_M_THDN)->GetWindowText(s);
        const std::string text(s);
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("（(-?[0-9]+\\.[0-9]+) dB）")))
            return std::nan("");
        return std::stod(m[1]);
    }

    // What the command line writes as thdn_db for the same tone, on the same
    // card, with the program's own capture stopped (the card has one cable).
    double CommandLineThdnDb(double frequencyHz, double levelDbfs)
    {
        const std::filesystem::path csv = std::filesystem::path(m_config) / "distortion.csv";
        CommandLine cl;
        cl.action = CommandLine::Action::MeasureDistortion;
        cl.csvPath = csv.string();
        cl.frequencyHz = frequencyHz;
        cl.levelDbfs = levelDbfs;
        cl.seconds = 1.5;
        if (DistortionRun(cl, "soundlab").Run() != kExitOk)
            return std::nan("");
        std::ifstream in(csv);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("thdn_db,", 0) == 0)
                return std::stod(line.substr(8));
        return std::nan("");
    }
};

TEST_F(ToneAgreementTest, TheTabAndTheCommandLineReadTheSameLoopWithinHalfADecibel)
{
    struct Case {
        const char* level;
        double dbfs;
    };
    const Case cases[] = {{"-20", -20}, {"-6", -6}};
    OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        StartTone("1000", c.level);
        // A whole window (1.37 s) of tone in updates of a quarter second.
        const int nFirst = Page().UpdateCount();
        ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() >= nFirst + 8; }, std::chrono::seconds(20)));
        const double tab = TabThdnDb();
        ASSERT_TRUE(UiDriver::Click(Page().GetDlgItem(IDC_M_TONE)));
        ASSERT_FALSE(Page().m_testTone.IsPlaying());

        ASSERT_EQ(g_pAudioManager->SetState(AUDIO_STOP_RECORD), 1);
        ASSERT_TRUE(WaitFor([] { return LoopbackCard::OpenInputs() == 0 && LoopbackCard::OpenOutputs() == 0; },
                            std::chrono::seconds(5)));
        const double cli = CommandLineThdnDb(1000, c.dbfs);
        ASSERT_EQ(g_pAudioManager->SetState(AUDIO_RECORD), 1);

        // Triangular dither of one step and the rounding leave 0.5 steps RMS,
        // -93.3 dBFS (AES17), on a loop that changes nothing.
        EXPECT_NEAR(cli, -93.3 - c.dbfs, 0.5);
        EXPECT_NEAR(tab, cli, 0.5);
    }
}

} // namespace
