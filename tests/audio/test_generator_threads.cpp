// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator between threads: the settings' lock-free handover
// under a racing writer, and settings applied while another thread fills.
#include "audio/FunctionGenerator.h"
#include "audio/SettingsHandover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

// Settings applied on one thread while another fills buffers, as the window
// and the stream do: periodic noises of ever new seeds, whose periods are
// made and freed on the applying thread while the filling one plays them.
// Run under the address and thread sanitizers in CI; here the last settings
// must be the ones heard.
TEST(FunctionGeneratorThreads, ApplyWhileFilling)
{
    FunctionGenerator g(48000);
    std::atomic<bool> stop{false};
    std::atomic<int> buffers{0};
    std::thread audio([&] {
        std::vector<float> frames(2 * 512);
        while (!stop.load()) {
            g.Fill(frames.data(), 512);
            buffers.fetch_add(1);
        }
    });
    GeneratorSettings s;
    s.left.levelDbfs = s.right.levelDbfs = -12;
    int applied = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Until the audio thread has filled many buffers while settings changed
    // under it (bounded in time).
    while ((buffers.load() < 2000 || applied < 200) && std::chrono::steady_clock::now() < deadline) {
        s.left.shape = applied % 2 ? GeneratorShape::PeriodicPinkNoise : GeneratorShape::PeriodicWhiteNoise;
        s.right.shape = applied % 3 ? GeneratorShape::Square : GeneratorShape::PeriodicWhiteNoise;
        s.noiseSeed = static_cast<uint64_t>(applied);
        s.periodLength = 1024 << (applied % 3);
        ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
        ++applied;
    }
    s = GeneratorSettings{};
    s.left.levelDbfs = s.right.levelDbfs = -6;
    ASSERT_EQ(g.Apply(s).problem, GeneratorProblem::None);
    const int seen = buffers.load();
    while (buffers.load() < seen + 50 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_GE(buffers.load(), 2000);
    EXPECT_GE(applied, 200);
    std::vector<float> frames(2 * 4800);
    g.Fill(frames.data(), 4800);
    double peak = 0;
    for (size_t i = 0; i < frames.size(); i += 2)
        peak = std::max(peak, static_cast<double>(std::abs(frames[i])));
    EXPECT_NEAR(peak, std::pow(10.0, -6 / 20.0), 1e-3);
}

// A writer publishing as fast as it can and a reader taking as fast as it
// can: every value taken is one that was published, whole, and none older
// than one taken before.
TEST(SettingsHandover, ReaderSeesWholeValuesOnlyWhileTheWriterRaces)
{
    struct Value {
        uint64_t a = 0, b = 0, c = 0;
        double pad[512] = {}; // long enough that copying it takes a while
    };
    SettingsHandover<Value> handover;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> published{0};
    std::thread writer([&] {
        for (uint64_t i = 1; !stop.load(std::memory_order_relaxed); ++i) {
            Value v;
            v.a = i;
            v.b = i * 3;
            v.c = i * 7;
            for (double& p : v.pad)
                p = static_cast<double>(i);
            handover.Publish(v);
            published.store(i, std::memory_order_relaxed);
        }
    });
    uint64_t last = 0, takes = 0, torn = 0, backwards = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Until the reader has taken many values while the writer was still
    // writing (or the bound on the wait runs out).
    while (takes < 20000 && std::chrono::steady_clock::now() < deadline) {
        Value v;
        if (!handover.Take(v))
            continue;
        ++takes;
        if (v.b != v.a * 3 || v.c != v.a * 7 || v.pad[511] != static_cast<double>(v.a) ||
            v.pad[0] != static_cast<double>(v.a))
            ++torn;
        if (v.a <= last)
            ++backwards;
        last = v.a;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_GE(takes, 20000u) << "the reader took too few values to race";
    EXPECT_GT(published.load(), takes);
}
