// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ImpedanceRun.h"

#include "analysis/ImpedanceCurve.h"
#include "analysis/LogSweep.h"
#include "analysis/MeasureExport.h"
#include "analysis/ThieleSmall.h"
#include "app/cli/PlayCaptureLoop.h"
#include "app/common/ImpedanceStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Takes the impedance of a connected device from one sweep: the right input's response is worked
// out against the left's, scaled by the reference resistor and corrected by stored calibrations.
// Run opens the result file, Measure plays the sweep and fills the points, and then either
// Calibrate or Write consumes them. Both go through ImpedanceStore, which is keyed by sample rate,
// so a calibration serves later runs at the same rate. The order between runs matters: joined
// inputs first, then the shorted device, then the device itself.
bool EndsWith(const std::string& text, const std::string& end)
{
    // std::equal reads as many characters from text as end holds, so a shorter text would be read
    // past its beginning.
    if (text.size() < end.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The phrases complete the line that PrintParameters begins with "no loudspeaker parameters: ".
const char* ProblemText(ThieleSmall::Problem problem)
{
    switch (problem) {
    case ThieleSmall::Problem::TooFewPoints:
        return "the curve has too few points";
    case ThieleSmall::Problem::NoResonance:
        return "the curve has no resonance below 1 kHz (is a loudspeaker connected, or a resistor?)";
    case ThieleSmall::Problem::TooFewInPeak:
        return "the resonance is too narrow for the curve's points";
    default:
        return "the curve gives none";
    }
}

} // namespace

ImpedanceRun::ImpedanceRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-impedance")
{
}

int ImpedanceRun::Run()
{
    if (!OpenFile())
        return kExitFile;
    std::vector<ResponsePoint> points;
    if (const int code = Measure(points); code != kExitOk)
        return code;
    // A calibration run ends here and fits no loudspeaker parameters.
    if (m_options.impedanceCalibration != CommandLine::ImpedanceCalibration::None)
        return Calibrate(points);
    return Write(points);
}

int ImpedanceRun::Measure(std::vector<ResponsePoint>& points)
{
    LogSweep::Settings settings;
    settings.sampleRate = m_options.rate;
    settings.fromHz = kFromHz;
    // The lower of the two limits wins, so a low sample rate shortens the sweep instead of asking
    // for tones it cannot carry.
    settings.toHz = std::min(kToHz, CommandLine::MaxFrequencyHz(m_options.rate));
    settings.levelDbfs = m_options.levelDbfs;
    const LogSweep sweep(settings);
    SweepResponse analysis(sweep);
    // The sweep comes back later than it was played, by the latency of the devices. The extra
    // samples keep the recording going long enough for its end to arrive.
    const size_t wanted = sweep.Samples().size() + analysis.ExtraSamples(SweepResponse::kMaxLatencySeconds);
    std::vector<float> source, device;
    source.reserve(wanted);
    device.reserve(wanted);
    // Frames are interleaved, left then right, in 16-bit steps; the factor brings them to full
    // scale 1, so 16384 becomes 0.5. Whatever a buffer holds beyond the wanted count is dropped,
    // and returning false then ends the loop.
    auto onFrames = [&](const float* pFrames, size_t nFrames) {
        for (size_t i = 0; i < nFrames && source.size() < wanted; ++i) {
            source.push_back(pFrames[2 * i] * (1.0f / 32768.0f));
            device.push_back(pFrames[2 * i + 1] * (1.0f / 32768.0f));
        }
        return source.size() < wanted;
    };
    PlayCaptureLoop loop(PlayCaptureLoop::Once(sweep.Samples()), Setup());
    if (const int code = Play(loop, onFrames); code != kExitOk)
        return code;
    // The device's voltage against the source's: the right input measured,
    // the left as its reference.
    const ResponseResult result = analysis.Analyze(device, source, SweepResponse::Reference::Right);
    switch (result.status) {
    case ResponseResult::Status::Ok:
        points = result.points;
        return kExitOk;
    case ResponseResult::Status::Overload:
        Fail("an input overloaded (samples at full scale): lower --level");
        return kExitNoSignal;
    case ResponseResult::Status::Truncated:
        Fail("the sweep came back too late to be recorded whole");
        return kExitNoSignal;
    // Leaves the switch so that the code below can tell which input was at fault.
    case ResponseResult::Status::TooWeak:
        break;
    }
    // With enough signal over noise the weak side is taken to be the left input, the reference;
    // otherwise the right one is blamed.
    if (result.snrDb >= SweepResponse::kMinSnrDb)
        Fail("no sweep came back on the left input (is it wired to the output's side of the reference resistor?)");
    else
        Fail("no sweep came back on the right input, or too weak (is it wired across the device, and the device "
             "to the reference resistor and the output's ground?)");
    return kExitNoSignal;
}

int ImpedanceRun::Calibrate(const std::vector<ResponsePoint>& points)
{
    const unsigned rate = m_options.rate;
    const bool joined = m_options.impedanceCalibration == CommandLine::ImpedanceCalibration::Joined;
    std::vector<ThieleSmall::Point> leads;
    // The shorted-device curve is corrected by the joined calibration already kept for this rate.
    // The stored leads are passed as empty, so an earlier short calibration does not get taken off
    // the new one.
    if (!joined)
        leads = ImpedanceCurve::FromResponse(points, m_options.referenceOhms, {ImpedanceStore::Read(rate).joined, {}});
    ResponseResult ratio;
    ratio.status = ResponseResult::Status::Ok;
    ratio.points = points;
    // Written before the store is touched, so a failed write leaves the kept calibration as it
    // was.
    if (!WriteFile(joined ? ResponseCsv(ratio) : ImpedanceCurve::Csv(leads)))
        return kExitFile;
    if (!(joined ? ImpedanceStore::WriteJoined(rate, points) : ImpedanceStore::WriteLeads(rate, leads))) {
        Fail("the calibration could not be kept in the settings");
        return kExitFile;
    }
    // A path of "-" sends this line to stderr and keeps it out of stdout.
    std::FILE* out = m_options.csvPath == "-" ? stderr : stdout;
    std::fprintf(out, "%s calibration kept for %u Hz\n", joined ? "joined-inputs" : "shorted-device", rate);
    return kExitOk;
}

int ImpedanceRun::Write(const std::vector<ResponsePoint>& points)
{
    const ImpedanceCurve::Corrections corrections = ImpedanceStore::Read(m_options.rate);
    // Fail just prints, so this note and the next do not stop the run or change its exit code.
    if (corrections.joined.empty())
        Fail("note: no joined-inputs calibration at " + std::to_string(m_options.rate) +
             " Hz (--calibrate joined): the inputs' own difference is in the curve");
    std::vector<bool> ill;
    const std::vector<ThieleSmall::Point> curve =
        ImpedanceCurve::FromResponse(points, m_options.referenceOhms, corrections, &ill);
    if (const auto n = std::count(ill.begin(), ill.end(), true); n > 0)
        Fail("note: at " + std::to_string(n) + " of " + std::to_string(ill.size()) +
             " frequencies the device is far smaller or larger than the reference: those points are mostly noise");
    // A path of "-" is shorter than ".zma", so it gets CSV.
    if (!WriteFile(EndsWith(m_options.csvPath, ".zma") ? ImpedanceCurve::Zma(curve) : ImpedanceCurve::Csv(curve)))
        return kExitFile;
    // A curve without usable parameters still ends in kExitOk, since the file is already written.
    PrintParameters(curve);
    return kExitOk;
}

void ImpedanceRun::PrintParameters(const std::vector<ThieleSmall::Point>& curve) const
{
    const ThieleSmall::Electrical e = ThieleSmall::Fit(curve);
    if (!e.valid) {
        Fail(std::string("no loudspeaker parameters: ") + ProblemText(e.problem));
        return;
    }
    std::FILE* out = m_options.csvPath == "-" ? stderr : stdout;
    // The inductance is scaled by 1000 for millihenries: 0.0005 prints as 0.5.
    std::fprintf(out, "Re %.3g ohm\nfs %.3g Hz\nQms %.3g\nQes %.3g\nQts %.3g\nLe %.3g mH\n", e.re, e.fs, e.qms, e.qes,
                 e.qts, e.le1k * 1000);
}
