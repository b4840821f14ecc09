// SPDX-License-Identifier: GPL-3.0-or-later
// The amplifier bench's windows and the command line read the same circuit
// alike: on the loopback card with a nonlinear circuit between output and
// input, the "失真扫描" window and `--measure-thd-sweep` give each step's
// harmonics, and the "互调" window and `--measure-imd` the intermodulation,
// within 0.2 dB of each other. Each pair runs one engine, fed by the window's
// own stream and the tab's input, or by the command line's loop.
#include "tests/app/MeasureFixture.h"

#include "app/cli/ImdRun.h"
#include "app/cli/ThdSweepRun.h"
#include "app/instruments/ImdWnd.h"
#include "app/instruments/ThdSweepWnd.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

// Measures one simulated circuit twice per test, first through a window and then through the
// command line's run object, and compares the two readings. The window's figures are copied out
// and the window destroyed before CommandLineFile stops the program's capture, waits for the card
// to be free and runs the measurement into a CSV file. Rows splits that text into fields for the
// tests to look up. The circuit set in SetUp stays in place throughout, so both readings pass
// through the same nonlinearity.
class BenchAgreementTest : public MeasureTest {
  protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        LoopbackCircuit circuit;
        circuit.a2 = 0.1;
        circuit.a3 = 0.3;
        LoopbackCard::SetCircuit(circuit);
        OpenPage();
    }
    // The program's own capture stopped, the card has one cable: the command
    // line's run on it, and the file it wrote.
    template <typename Run> std::string CommandLineFile(CommandLine cl, const char* name)
    {
        EXPECT_EQ(g_pAudioManager->SetState(AUDIO_STOP_RECORD), 1);
        // Both counts must reach zero first, or a stream still closing would share the card with
        // the run.
        EXPECT_TRUE(WaitFor([] { return LoopbackCard::OpenInputs() == 0 && LoopbackCard::OpenOutputs() == 0; },
                            std::chrono::seconds(5)));
        cl.csvPath = m_config + "/" + name;
        const int code = Run(cl, "soundlab").Run();
        // Capture restarts before the exit code is checked, and these checks don't return early,
        // so even a failed run leaves input for the next window.
        EXPECT_EQ(g_pAudioManager->SetState(AUDIO_RECORD), 1);
        EXPECT_EQ(code, kExitOk);
        std::ifstream in(cl.csvPath);
        // A file that can't be opened gives an empty string, hence no rows, and the callers'
        // checks on the rows fail.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Splits at every comma without regard to quotes; an empty line gives a row without fields,
    // and an empty last field is dropped ("a,b," gives two).
    static std::vector<std::vector<std::string>> Rows(const std::string& csv)
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(csv);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string field; std::getline(in, field, ',');)
                fields.push_back(field);
            rows.push_back(fields);
        }
        return rows;
    }
};

TEST_F(BenchAgreementTest, TheSweepWindowAndTheCommandLineReadTheSameHarmonics)
{
    auto pWnd = std::make_unique<CThdSweepWnd>(&Page(), &Page().Input());
    ASSERT_TRUE(pWnd->Open());
    pWnd->m_cbMode.SetCurSel(0);
    pWnd->SetDlgItemText(IDC_T_FROM, "200");
    pWnd->SetDlgItemText(IDC_T_TO, "3200");
    pWnd->SetDlgItemText(IDC_T_LEVEL, "-10");
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_T_START)));
    // Idle alone may also hold before the sweep has begun, so the wait asks for points as well.
    ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CThdSweepWnd::State::Idle && !pWnd->Result().points.empty(); },
                        std::chrono::seconds(40)));
    const std::vector<ThdSweepPoint> window = pWnd->Result().points;
    pWnd.reset();

    CommandLine cl;
    cl.action = CommandLine::Action::MeasureThdSweep;
    cl.fromHz = 200;
    cl.toHz = 3200;
    // From 200 to 3200 Hz is a factor of 16, four octaves, so this makes 12 steps; the checks on
    // row count and frequency below show whether the window stepped alike.
    cl.stepsPerOctave = 3;
    cl.levelDbfs = -10;
    const auto rows = Rows(CommandLineFile<ThdSweepRun>(cl, "thd.csv"));
    // One row more than the points, for the header line.
    ASSERT_EQ(rows.size(), window.size() + 1);
    // Pins the column order: field 4 is the second harmonic, which the window holds at index 0,
    // and field 5 is compared with index 1.
    ASSERT_EQ(rows[0][4], "h2_db");
    for (size_t i = 0; i < window.size(); ++i) {
        SCOPED_TRACE(window[i].frequencyHz);
        ASSERT_GE(rows[i + 1].size(), 6u);
        EXPECT_NEAR(std::stod(rows[i + 1][0]), window[i].frequencyHz, 0.01);
        EXPECT_NEAR(std::stod(rows[i + 1][4]), window[i].HarmonicDb(0), 0.2);
        EXPECT_NEAR(std::stod(rows[i + 1][5]), window[i].HarmonicDb(1), 0.2);
    }
}

TEST_F(BenchAgreementTest, TheImdWindowAndTheCommandLineReadTheSameProducts)
{
    for (ImdStandard standard : {ImdStandard::Smpte, ImdStandard::Ccif}) {
        SCOPED_TRACE(ImdStandardName(standard));
        const ImdSettings settings = ImdSettings::For(standard);
        auto pWnd = std::make_unique<CImdWnd>(m_pDlg.get(), &Page().Input());
        ASSERT_TRUE(pWnd->Open());
        pWnd->m_cbStandard.SetCurSel(standard == ImdStandard::Ccif ? 1 : 0);
        pWnd->SetDlgItemText(IDC_IMD_F1, std::to_string(settings.f1Hz).c_str());
        pWnd->SetDlgItemText(IDC_IMD_F2, std::to_string(settings.f2Hz).c_str());
        pWnd->SetDlgItemText(IDC_IMD_RATIO, std::to_string(settings.ratio).c_str());
        pWnd->SetDlgItemText(IDC_IMD_LEVEL, "-6");
        ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_IMD_START)));
        ASSERT_TRUE(WaitFor([&] { return pWnd->Meter().Windows() >= 2; }, std::chrono::seconds(20)))
            << pWnd->StatusText().GetString();
        const ImdReport window = pWnd->Meter().Report();
        ASSERT_EQ(window.status, ImdStatus::Ok);
        ASSERT_EQ(pWnd->Meter().Settings().standard, standard);
        pWnd.reset();

        CommandLine cl;
        cl.action = CommandLine::Action::MeasureImd;
        cl.levelDbfs = -6;
        cl.imd = settings;
        std::map<std::string, std::string> values;
        // Only name and value pairs are kept; a name that comes twice keeps its last value.
        for (const auto& row : Rows(CommandLineFile<ImdRun>(cl, "imd.csv")))
            if (row.size() == 2)
                values[row[0]] = row[1];
        ASSERT_EQ(values["status"], "ok");
        EXPECT_NEAR(std::stod(values["imd_db"]), window.imdDb, 0.2);
        for (const ImdProduct& p : window.products) {
            // With a floor of -110 dB, for example, products below -90 dB are skipped.
            if (p.db < window.floorDb + 20)
                continue; // the noise's, not the circuit's
            // Checked first because operator[] would insert an empty string, on which std::stod
            // throws.
            ASSERT_TRUE(values.count(p.label + "_db")) << p.label;
            EXPECT_NEAR(std::stod(values[p.label + "_db"]), p.db, 0.2) << p.label;
        }
    }
}

} // namespace
