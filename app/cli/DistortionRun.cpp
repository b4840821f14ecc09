// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DistortionRun.h"

#include "analysis/Calibration.h"
#include "analysis/MeasureExport.h"
#include "analysis/ResidualBursts.h"
#include "app/cli/PlayCaptureLoop.h"
#include "app/cli/SettledStretch.h"
#include "app/common/CalibrationStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Measures a circuit's distortion from a tone played to it and captured back. Run opens the output
// file, captures a settled stretch and hands it to Measure, which analyses the windows that lie
// clear of bursts; Check then decides whether the combined report is a result, and Write saves it.
// A stretch with no clear window is still analysed whole, so that Check can tell a missing tone
// from a broken one, and the tone is captured again up to kMaxCaptures times in all. The helpers
// turn dB into power ratios and back, because Combine averages windows as powers.
template <typename Power> double PowerMean(const std::vector<ToneReport>& reports, Power power)
{
    double sum = 0;
    for (const ToneReport& r : reports)
        sum += power(r);
    return sum / static_cast<double>(reports.size());
}

// The divisor is 10 because these are power ratios, not amplitudes: -20 dB gives 0.01. ToDb is the
// inverse.
double FromDb(double db)
{
    return std::pow(10.0, db / 10.0);
}

double ToDb(double power)
{
    return 10.0 * std::log10(power);
}

std::string Hz(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f Hz", value);
    return text;
}

std::string Seconds(size_t samples, double sampleRate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(samples) / sampleRate);
    return text;
}

} // namespace

DistortionRun::DistortionRun(const CommandLine& options, std::string program)
    : MeasureRun(options, std::move(program), "--measure-distortion")
{
}

// The count is the span divided by half a window, rounded up, plus one. With 90 samples and
// windows of 40 the span is 50, the count 4 and the starts 0, 16, 33 and 50. The window must be at
// least 2, since half of it is a divisor.
std::vector<size_t> DistortionRun::WindowStarts(size_t nSamples, size_t window)
{
    // A stretch shorter than the window also gets the start 0, so a caller that reads whole
    // windows has to make sure beforehand that one fits.
    if (nSamples <= window)
        return {0};
    const size_t span = nSamples - window;
    const size_t count = (span + window / 2 - 1) / (window / 2) + 1;
    std::vector<size_t> starts;
    // The span is at least 1 here, so the count is at least 2 and the division is never by zero.
    // The last start equals the span, which makes the last window end exactly at nSamples.
    for (size_t k = 0; k < count; ++k)
        starts.push_back(span * k / (count - 1));
    return starts;
}

ToneReport DistortionRun::Combine(const std::vector<ToneReport>& reports)
{
    // Without reports there is nothing to divide by and no front() to read, so a default report
    // goes back.
    if (reports.empty())
        return {};
    ToneReport c;
    c.status = ToneStatus::Ok;
    c.tone = true;
    // The order of the reports does not matter: an overload replaces whatever was there, while a
    // missing signal replaces only Ok. NoSignal, Overload, Ok ends as Overload.
    for (const ToneReport& r : reports) {
        c.tone = c.tone && r.tone;
        if (r.status == ToneStatus::Overload)
            c.status = ToneStatus::Overload;
        else if (r.status == ToneStatus::NoSignal && c.status == ToneStatus::Ok)
            c.status = ToneStatus::NoSignal;
    }
    double frequency = 0;
    for (const ToneReport& r : reports)
        frequency += r.frequencyHz;
    c.frequencyHz = frequency / static_cast<double>(reports.size());
    c.fundamentalRms =
        std::sqrt(PowerMean(reports, [](const ToneReport& r) { return r.fundamentalRms * r.fundamentalRms; }));
    // The square root of 2 turns the RMS into the sine's peak, so a tone of RMS 0.7071 reads 0
    // dBFS.
    c.fundamentalDbfs = 20.0 * std::log10(c.fundamentalRms * std::sqrt(2.0));
    // Percentages are amplitude ratios and are squared before averaging: 3 % and 4 % give the root
    // of 12.5, which is 3.54 %.
    const double thd = PowerMean(reports, [](const ToneReport& r) { return r.thdPercent * r.thdPercent; });
    c.thdPercent = std::sqrt(thd);
    c.thdDb = 20.0 * std::log10(c.thdPercent / 100.0);
    const double thdn = PowerMean(reports, [](const ToneReport& r) { return r.thdnPercent * r.thdnPercent; });
    c.thdnPercent = std::sqrt(thdn);
    c.thdnDb = 20.0 * std::log10(c.thdnPercent / 100.0);
    c.sinadDb = -c.thdnDb;
    // The sign is turned so that noise relative to the tone is averaged, which lets the noisier
    // window weigh more: 20 dB and 40 dB become 0.01 and 0.0001, their mean 0.00505, and the
    // result 23.0 dB instead of 30.
    c.snrDb = -ToDb(PowerMean(reports, [](const ToneReport& r) { return FromDb(-r.snrDb); }));
    c.floorDbfs = ToDb(PowerMean(reports, [](const ToneReport& r) { return FromDb(r.floorDbfs); }));
    // The band's noise under each weighting, powers averaged as the SNR's.
    c.noiseBandLowHz = reports.front().noiseBandLowHz;
    // The band is taken from the first report, which holds as long as the reports come from
    // windows of one rate, as Analyse makes them.
    c.noiseBandHighHz = reports.front().noiseBandHighHz;
    for (size_t w = 0; w < c.weighted.size(); ++w) {
        c.weighted[w].noiseDbfs =
            ToDb(PowerMean(reports, [w](const ToneReport& r) { return FromDb(r.weighted[w].noiseDbfs); }));
        c.weighted[w].snrDb =
            -ToDb(PowerMean(reports, [w](const ToneReport& r) { return FromDb(-r.weighted[w].snrDb); }));
    }
    // Starts at the size of the array and falls to the smallest count in the reports, so a
    // harmonic counts as in band only if it does in each window.
    c.harmonicsInBand = static_cast<int>(c.harmonicDb.size());
    for (const ToneReport& r : reports)
        c.harmonicsInBand = std::min(c.harmonicsInBand, r.harmonicsInBand);
    c.harmonicFloorDb = ToDb(PowerMean(reports, [](const ToneReport& r) { return FromDb(r.harmonicFloorDb); }));
    for (size_t h = 0; h < c.harmonicDb.size(); ++h) {
        double sum = 0;
        for (const ToneReport& r : reports)
            sum += FromDb(r.harmonicDb[h]); // NaN (beyond half the rate) stays NaN
        c.harmonicDb[h] = ToDb(sum / static_cast<double>(reports.size()));
    }
    return c;
}

int DistortionRun::Run()
{
    // Opened before the first capture, so that a file that cannot be opened ends the run before
    // the tone is played.
    if (!OpenFile())
        return kExitFile;
    // The loop has no end condition of its own: each pass returns, except a broken stretch before
    // the last permitted capture, which continues.
    for (int capture = 1;; ++capture) {
        std::vector<float> stretch;
        if (const int code = Capture(stretch); code != kExitOk)
            return code;
        const double rate = m_options.rate;
        const auto seconds = [rate](size_t samples) { return Seconds(samples, rate); };
        const Measured measured = Measure(stretch, m_options.frequencyHz, rate);
        if (measured.used == 0) {
            // Nothing clear to measure: first whether a tone came back at all.
            if (const int code = Check(Analyse(stretch, WindowStarts(stretch.size(), Window(rate)), rate));
                code != kExitOk)
                return code;
            const std::string broken = "the tone came back broken (a gap, lost samples or a click) " +
                                       std::to_string(measured.bursts) + " times within " + seconds(stretch.size()) +
                                       ", leaving no " + seconds(Window(rate)) + " clear to measure";
            if (capture < kMaxCaptures) {
                Fail(broken + "; measuring again");
                continue;
            }
            Fail(broken + ", in " + std::to_string(kMaxCaptures) +
                 " captures (is the system too busy, or the circuit or a connection crackling?)");
            return kExitNoSignal;
        }
        if (const int code = Check(measured.report); code != kExitOk)
            return code;
        // This is a notice and not an end: the clear windows passed Check, so the figures are
        // still written and the exit code is Write's.
        if (measured.bursts > 0)
            Fail("the tone came back broken (a gap, lost samples or a click) " + std::to_string(measured.bursts) +
                 " times: measured between, over " + seconds(measured.used) + " of " + seconds(stretch.size()));
        return Write(measured.report);
    }
}

// Windows are laid out inside each clean span separately, so none reaches across a burst. At 48000
// Hz, where a window is 65536 samples, clean spans of 100000 and 30000 samples give three windows
// in the first (at 0, 17232 and 34464 from its begin) and none in the second, and used is 100000.
DistortionRun::Measured DistortionRun::Measure(const std::vector<float>& stretch, double frequencyHz, double sampleRate)
{
    Measured measured;
    const std::vector<ResidualBursts::Span> spans =
        ResidualBursts::CleanSpans(std::span<const float>(stretch), frequencyHz, sampleRate, &measured.bursts);
    std::vector<size_t> starts;
    for (const ResidualBursts::Span& span : spans) {
        if (span.end - span.begin < Window(sampleRate))
            continue;
        // WindowStarts counts from the beginning of the span, so its begin is added to get
        // positions in the stretch.
        for (size_t start : WindowStarts(span.end - span.begin, Window(sampleRate)))
            starts.push_back(span.begin + start);
        // The whole span is added once, since its windows overlap but cover it from end to end.
        measured.used += span.end - span.begin;
    }
    // With no window the report stays at its defaults and used stays 0, which Run tests before it
    // looks at the report.
    if (!starts.empty())
        measured.report = Analyse(stretch, starts, sampleRate);
    return measured;
}

int DistortionRun::Capture(std::vector<float>& stretch)
{
    const double rate = m_options.rate;
    SettledStretch::Settings settings;
    settings.frequencyHz = m_options.frequencyHz;
    settings.sampleRate = rate;
    // Raised to at least one window: 1 s at 48000 Hz would be 48000 samples and becomes 65536.
    settings.wanted = std::max<size_t>(static_cast<size_t>(std::lround(m_options.seconds * rate)), Window(rate));
    settings.minSettle = static_cast<size_t>(kMinSettleSeconds * rate);
    settings.maxSettle = static_cast<size_t>(kMaxSettleSeconds * rate);
    settings.afterOnset = static_cast<size_t>(kAfterOnsetSeconds * rate);
    // The threshold is in 16-bit steps, like the samples compared with it: -70 dBFS is 10.36
    // steps, rounded up to 11.
    settings.onsetPeak = std::ceil(32768.0 * std::pow(10.0, kOnsetPeakDbfs / 20.0));
    settings.maxGaps = kMaxGaps;
    settings.channel = m_options.channel;

    // The measured stretch is kept (one channel, floats: 11.5 MB a minute at
    // 48000 Hz)
    // and analysed once capture has ended, so that the analysis never holds
    // up the thread that keeps the output fed.
    SettledStretch settled(settings, [this] { Fail("the tone came back with a gap; measuring again"); });
    PlayCaptureLoop loop(PlayCaptureLoop::Tone(m_options.frequencyHz, m_options.levelDbfs, m_options.rate), Setup());
    if (const int code =
            Play(loop, [&](const float* pFrames, size_t nFrames) { return settled.Add(pFrames, nFrames); });
        code != kExitOk)
        return code;
    // Asked after Play has returned kExitOk, because giving up over gaps is known to the stretch
    // and not to the play loop. The samples are taken over only past this point.
    if (settled.TooManyGaps()) {
        Fail("the tone came back with a gap " + std::to_string(settled.Gaps()) +
             " times (is the system too busy, or a connection loose?)");
        return kExitNoDevice;
    }
    stretch = settled.Samples();
    return kExitOk;
}

// Each start must leave a whole window before the end of the stretch, as the copy below does not
// check. Measure and Run get their starts from WindowStarts.
ToneReport DistortionRun::Analyse(const std::vector<float>& stretch, const std::vector<size_t>& starts,
                                  double sampleRate)
{
    ToneAnalyzer analyzer;
    std::vector<ToneReport> reports;
    const size_t length = Window(sampleRate);
    std::vector<float> window(length);
    for (size_t start : starts) {
        // Brings samples in 16-bit steps to a full scale of 1, so 16384 becomes 0.5.
        for (size_t i = 0; i < length; ++i)
            window[i] = stretch[start + i] * (1.0f / 32768.0f);
        reports.push_back(analyzer.Analyze(window.data(), static_cast<int>(length), sampleRate));
    }
    return Combine(reports);
}

// The order counts: the status comes first, then the SNR, and the frequency last, because the
// frequency of a tone buried in noise would say nothing about the test tone.
int DistortionRun::Check(const ToneReport& report) const
{
    if (report.status == ToneStatus::NoSignal) {
        Fail(std::string("no tone came back on the input's ") + (m_options.channel == 1 ? "right" : "left") +
             " channel (is the circuit connected to the output and the input, and powered?)");
        return kExitNoSignal;
    }
    if (report.status == ToneStatus::Overload) {
        Fail("the input overloaded (samples at full scale): lower --level or the circuit's gain");
        return kExitNoSignal;
    }
    // The analysis finds a tone down to some 13 dB below the noise of the
    // whole band (its lobe is narrow); there the figures read the noise.
    if (!(report.snrDb >= kMinSnrDb)) {
        // The condition is a negated comparison, so an SNR that is NaN is turned down here too.
        char snr[32];
        std::snprintf(snr, sizeof snr, "%.1f dB", report.snrDb);
        Fail(std::string("the tone came back only ") + snr + " above the noise, and a result needs " +
             std::to_string(static_cast<int>(kMinSnrDb)) +
             " dB: the figures would be the noise's (raise --level, or check the circuit's gain)");
        return kExitNoSignal;
    }
    const double offBy = std::fabs(report.frequencyHz - m_options.frequencyHz);
    // The tolerance is 1 %, but no less than 1 Hz: 10 Hz at 1000 Hz, and 1 Hz at 50 Hz, where 1 %
    // would be 0.5 Hz.
    if (offBy > std::max(1.0, 0.01 * m_options.frequencyHz)) {
        Fail("the strongest tone on the input is at " + Hz(report.frequencyHz) + ", not the test tone's " +
             Hz(m_options.frequencyHz) + " (--frequency): the test tone did not come back");
        return kExitNoSignal;
    }
    // Only a note: the level and noise figures still stand, so the report passes.
    if (report.harmonicsInBand == 0)
        Fail("note: every harmonic of " + Hz(report.frequencyHz) + " lies above half the rate (" +
             Hz(m_options.rate / 2.0) + "): no THD is measured (no_harmonic_in_band)");
    return kExitOk;
}

int DistortionRun::Write(const ToneReport& report)
{
    const Calibration calibration = CalibrationStore::Read(m_options.rate, m_options.rate);
    if (!WriteFile(DistortionCsv(report, calibration)))
        return kExitFile;
    return kExitOk;
}
