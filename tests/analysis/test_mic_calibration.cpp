// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone calibration files as they come (separators, decimal commas,
// comments, line ends), the bad ones refused with the line named, the
// interpolation on a log axis and the corrections it makes.
#include "analysis/MicCalibration.h"
#include "analysis/MicCalibrationFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A curve with points one decade apart, so values between them are easy to work out by hand: 2 dB
// up over the first decade, 6 dB down over the second. RefusesBadFilesNamingTheLine also counts on
// its three points and on 2 dB in the middle one.
MicCalibration Known()
{
    return MicCalibration({{100, 0, 0}, {1000, 2, -10}, {10000, -4, -40}}, true, std::nullopt);
}

// Owns a fresh directory for one test and removes it with its contents when the test leaves scope,
// also after a failed ASSERT.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/mic_calibration_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // Binary mode leaves the line ends as given. The stream is a temporary, so it is closed at
        // the end of this statement and the text can be read once the path is returned.
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

} // namespace

TEST(MicCalibrationFile, ReadsTheFormsFilesComeIn)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<MicPoint> points;
        bool phase;
        double sensitivity; // NaN: none stated
    };
    // NaN compares unequal to everything, itself included, so the check below asks isnan instead
    // of comparing with this value.
    const double none = NAN;
    const Case cases[] = {
        {"header, quoted sensitivity, three columns",
         "\"Sens Factor =-1.2dB, SERNO: 1234\"\nFreq(Hz) SPL(dB) Phase(deg)\n20 -0.5 12.5\n1000 0 0\n20000 +1.75 -30\n",
         {{20, -0.5, 12.5}, {1000, 0, 0}, {20000, 1.75, -30}},
         true,
         -1.2},
        {"CRLF, tabs, star comments",
         "* microphone 7\r\n*\r\n10\t-3.1\r\n\r\n100\t0.25\r\n",
         {{10, -3.1, 0}, {100, 0.25, 0}},
         false,
         none},
        {"semicolons with decimal commas",
         "# Sens Factor: -0,8 dB\n20;-0,5;1,5\n2000,5;0,25;-2\n",
         {{20, -0.5, 1.5}, {2000.5, 0.25, -2}},
         true,
         -0.8},
        {"commas between fields",
         "20,-0.5\n1000,0\n1e4,2.5\n",
         {{20, -0.5, 0}, {1000, 0, 0}, {10000, 2.5, 0}},
         false,
         none},
        {"spaces with decimal commas, comma after a field",
         "20,5 -1,25\n100, 0.5\n",
         {{20.5, -1.25, 0}, {100, 0.5, 0}},
         false,
         none},
        {"byte order mark, CR line ends, blanks, unquoted header",
         "\xEF\xBB\xBFSens Factor = 0.4dB\r\r  50   1 \r# note\r500 2\r",
         {{50, 1, 0}, {500, 2, 0}},
         false,
         0.4},
        {"a single point", "1000 0.3", {{1000, 0.3, 0}}, false, none},
    };
    for (const Case& c : cases) {
        MicCalibration mic;
        std::string error;
        // An ASSERT, as is the size check after it, because the loop below indexes the parsed
        // points.
        ASSERT_TRUE(MicCalibrationFile::Parse(c.text, mic, error)) << c.what << ": " << error;
        ASSERT_EQ(mic.Points().size(), c.points.size()) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i) {
            // Exact comparison on purpose: "2000,5" has to give the very double the literal 2000.5
            // gives, with no error left by the handling of the comma.
            EXPECT_EQ(mic.Points()[i].frequencyHz, c.points[i].frequencyHz) << c.what << " " << i;
            EXPECT_EQ(mic.Points()[i].db, c.points[i].db) << c.what << " " << i;
            EXPECT_EQ(mic.Points()[i].phaseDeg, c.points[i].phaseDeg) << c.what << " " << i;
        }
        EXPECT_EQ(mic.HasPhase(), c.phase) << c.what;
        EXPECT_EQ(mic.SensitivityDb().has_value(), !std::isnan(c.sensitivity)) << c.what;
        if (mic.SensitivityDb()) {
            EXPECT_DOUBLE_EQ(*mic.SensitivityDb(), c.sensitivity) << c.what;
        }
    }
}

TEST(MicCalibrationFile, RefusesBadFilesNamingTheLine)
{
    std::string manyPoints;
    for (size_t i = 1; i <= MicCalibrationFile::kMaxPoints + 1; ++i)
        manyPoints += std::to_string(i) + " 0\n";
    struct Case {
        std::string text;
        const char* line; // the "第 N 行" the message must name; "" for none
        const char* says; // a part of the message
    };
    const Case cases[] = {
        {"", "", "空"},
        {" \r\n\t\n", "", "空"},
        {"* comments only\n# nothing else\n", "", "没有"},
        {"Freq dB\n", "", "没有"},
        {"20 1\n10 2\n", "第 2 行", "升序"},
        {"20 1\n30 1\n\n30 2\n", "第 4 行", "与第 2 行重复"},
        {"20 nan\n", "第 1 行", "无效"},
        {"20 1\ninf 2\n", "第 2 行", "无效"},
        {"20 1 0\n30 2\n", "第 2 行", "列"},
        {"20\n", "第 1 行", "只有一个数"},
        {"20 1 2 3\n", "第 1 行", "太多"},
        {"20 1\n30 500\n", "第 2 行", "修正值"},
        {"0 1\n", "第 1 行", "频率"},
        {"-20 1\n", "第 1 行", "频率"},
        {"2e6 1\n", "第 1 行", "频率"},
        {"20 1 4000\n", "第 1 行", "相位"},
        {"20 1\nend of data\n", "第 2 行", "不是数字"},
        {"20 1x\n", "第 1 行", "“1x”不是数字"},
        {"\"Sens Factor =abc\"\n20 1\n", "第 1 行", "灵敏度"},
        {"20 1\n" + std::string(MicCalibrationFile::kMaxLineChars + 1, ' ') + "\n", "第 2 行", "太长"},
        {manyPoints, "第 20001 行", "超过"},
        {std::string(MicCalibrationFile::kMaxBytes + 1, '1'), "", "太大"},
    };
    for (const Case& c : cases) {
        // Parse gets a filled curve, so a refusal that had already cleared or partly overwritten
        // its output would show in the last two checks.
        MicCalibration mic = Known();
        std::string error;
        // Only the first 40 characters are printed, since some cases are as long as the size
        // limits.
        EXPECT_FALSE(MicCalibrationFile::Parse(c.text, mic, error)) << c.text.substr(0, 40);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (*c.line) {
            // rfind with position 0 can match only at the start, so the message has to begin with
            // the line's name, not merely contain it.
            EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        } else {
            // Faults of the whole file belong to no line, so the ending of the line prefix must
            // not turn up in their messages.
            EXPECT_EQ(error.find("行："), std::string::npos) << error;
        }
        // What was there stays.
        EXPECT_EQ(mic.Points().size(), 3u);
        EXPECT_EQ(mic.Points()[1].db, 2);
    }
}

TEST(MicCalibrationFile, LoadsOnlyWhatIsAFileOfSaneSize)
{
    TempDir dir;
    MicCalibration mic;
    std::string error;
    ASSERT_TRUE(MicCalibrationFile::Load(dir.Write("good.txt", "20 1\r\n200 -1\r\n"), mic, error)) << error;
    EXPECT_EQ(mic.Points().size(), 2u);
    EXPECT_EQ(mic.Points()[1].db, -1);

    const std::string huge = (dir.path / "huge.txt").string();
    // A valid first row, then resize_file stretches the file with zero bytes to 64 times the
    // limit. The refusal therefore has to come from the size, not from the first row.
    std::ofstream(huge) << "20 1\n";
    std::filesystem::resize_file(huge, MicCalibrationFile::kMaxBytes * 64);
    // A pipe nobody writes to must not hold the window.
    const std::string fifo = (dir.path / "pipe").string();
    // Mode 0600 lets the owner read the pipe, so permissions are not what refuses it. A plain
    // blocking open would wait for a writer, so a regression here shows as a hanging test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {(dir.path / "missing.txt").string(), "无法打开"},
        {dir.path.string(), "无法打开"},
        {fifo, "无法打开"},
        {huge, "太大"},
        {dir.Write("bad.txt", "20 1\n10 1\n"), "第 2 行"},
    };
    for (const Case& c : cases) {
        // Cleared so that a message left by the previous case cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(MicCalibrationFile::Load(c.path, mic, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The two points from good.txt have to outlive each refused load, so that load must stay
        // ahead of this loop.
        EXPECT_EQ(mic.Points().size(), 2u);
    }
}

TEST(MicCalibration, InterpolatesOnALogAxisAndHoldsBeyondTheEnds)
{
    const MicCalibration mic = Known();
    struct Case {
        double hz;
        double db;
        double phase;
    };
    // 200 Hz lies log10(2) = 0.301 of the way through the first decade, giving 0.602 dB and -3.01
    // degrees. The root of 1e7 is 3162 Hz, half way through the second: between 2 and -4 dB that
    // is -1, between -10 and -40 degrees -25. 0 Hz has no logarithm and takes the first point's
    // value.
    const Case cases[] = {
        {0, 0, 0},
        {20, 0, 0},
        {100, 0, 0},
        {std::sqrt(1e5), 1, -5}, // half way between 100 Hz and 1 kHz in log frequency
        {200, 2 * std::log10(2.0), -10 * std::log10(2.0)},
        {1000, 2, -10},
        {std::sqrt(1e7), -1, -25},
        {10000, -4, -40},
        {24000, -4, -40},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(mic.CorrectionDb(c.hz), c.db, 1e-12) << c.hz;
        EXPECT_NEAR(mic.CorrectionPhaseDeg(c.hz), c.phase, 1e-12) << c.hz;
    }
    const MicCalibration noPhase({{100, 1, 0}, {1000, 3, 0}}, false, std::nullopt);
    // Without phase data the phase correction is 0, and an empty curve corrects by 0 dB.
    EXPECT_EQ(noPhase.CorrectionPhaseDeg(300), 0);
    EXPECT_EQ(MicCalibration().CorrectionDb(300), 0);
}

TEST(MicCalibration, CorrectsAPowerSpectrumAndAResponse)
{
    const MicCalibration mic = Known();
    // A flat spectrum heard through the microphone: bins of 100 Hz, so the
    // points fall on bins 1, 10 and 100.
    std::vector<double> power(241, 1.0);
    mic.ApplyToPower(power, 100.0);
    const struct {
        size_t bin;
        double db;
    } bins[] = {{0, 0}, {1, 0}, {2, 2 * std::log10(2.0)}, {10, 2}, {100, -4}, {240, -4}};
    // The correction is subtracted, hence the minus: bin 10 is 1000 Hz, where the microphone reads
    // 2 dB high, so a flat 0 dB becomes -2 dB. Bins 0 and 240 lie outside the points and take the
    // end values.
    for (const auto& b : bins)
        EXPECT_NEAR(10 * std::log10(power[b.bin]), -b.db, 1e-9) << b.bin;
    // Every bin, through however many points, as CorrectionDb has it.
    const MicCalibration dense({{15, 1, 0}, {90, -2, 0}, {130, 0.5, 0}, {135, 3, 0}, {4000, -1, 0}}, false,
                               std::nullopt);
    // 2049 bins of 10 Hz run to 20480 Hz, past the last point. No bin falls strictly between the
    // points at 130 and 135 Hz, so going from bin 13 to bin 14 has to pass over that whole
    // segment.
    std::vector<double> flat(2049, 1.0);
    dense.ApplyToPower(flat, 10.0);
    for (size_t k = 0; k < flat.size(); ++k)
        ASSERT_NEAR(10 * std::log10(flat[k]), -dense.CorrectionDb(10.0 * static_cast<double>(k)), 1e-9) << k;

    std::vector<ResponsePoint> response(2);
    response[0] = {100, -6, 30, -40, -50};
    // NAN stands for a second harmonic without a value; it has to stay NaN after the correction.
    response[1] = {1000, 0, 0, NAN, -60};
    mic.ApplyToResponse(response);
    EXPECT_NEAR(response[0].magnitudeDb, -6, 1e-12);
    EXPECT_NEAR(response[0].phaseDeg, 30, 1e-12);
    // At 200 and 300 Hz the microphone reads 2 log10(2) and 2 log10(3) high.
    EXPECT_NEAR(response[0].h2Db, -40 - 2 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(response[0].h3Db, -50 - 2 * std::log10(3.0), 1e-12);
    EXPECT_NEAR(response[1].magnitudeDb, -2, 1e-12);
    // The microphone's phase at 1000 Hz is -10 degrees, and taking it off 0 gives +10.
    EXPECT_NEAR(response[1].phaseDeg, 10, 1e-12);
    EXPECT_TRUE(std::isnan(response[1].h2Db));
    // Harmonic levels are relative to the fundamental, so the correction at 3f is taken off and
    // the one at f added back. At 3000 Hz the curve reads 2 - 6 log10(3) = -0.86 dB, at 1000 Hz 2
    // dB, so -60 becomes about -57.14.
    EXPECT_NEAR(response[1].h3Db, -60 + 2 - (2 - 6 * std::log10(3.0)), 1e-12);
}
