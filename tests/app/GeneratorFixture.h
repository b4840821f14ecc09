// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture of the function generator window's tests: the window opened
// directly beside the "测量" page on the loopback card, having seen the
// input's rate, and what the page's input captures meanwhile, read back as
// fractions of full scale.
#pragma once

#include "tests/app/MeasureFixture.h"

#include "analysis/Fft.h"
#include "app/instruments/GeneratorWnd.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// What the page's input captured, both channels, fractions of full scale.
struct GeneratorCapture : CBufferSink {
    std::vector<float> left, right;
    int rate = 0;
    void OnInputBuffer(const InputBuffer& b) override
    {
        rate = b.nRate;
        for (int i = 0; i < b.nFrames; ++i) {
            left.push_back(b.pFrames[2 * i] / 32768.0f);
            right.push_back(b.pFrames[2 * i + 1] / 32768.0f);
        }
    }
    void OnInputLost(const CString&) override {}
};

inline double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

// The strongest bin's frequency of a Hann-windowed transform, to a bin.
inline double PeakHz(const std::vector<float>& x, int nRate)
{
    constexpr uint32_t n = 16384;
    std::vector<double> re(n), out(n), im(n);
    for (uint32_t i = 0; i < n; ++i)
        re[i] = x[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
    FftCompute(n, false, re.data(), nullptr, out.data(), im.data());
    uint32_t best = 1;
    for (uint32_t k = 1; k < n / 2; ++k)
        if (std::hypot(out[k], im[k]) > std::hypot(out[best], im[best]))
            best = k;
    return best * static_cast<double>(nRate) / n;
}

class GeneratorWndTest : public MeasureTest {
  protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        OpenPage();
        Page().Input().AddBufferSink(&m_rec);
        m_nOutputs = LoopbackCard::OpenOutputs();
        Reopen();
    }
    void TearDown() override
    {
        m_pWnd.reset();
        Page().Input().RemoveBufferSink(&m_rec);
        MeasureTest::TearDown();
    }
    // A window made afresh, as the next time it is asked for; it has seen
    // the input's rate.
    void Reopen()
    {
        m_pWnd.reset();
        m_pWnd = std::make_unique<CGeneratorWnd>(m_pDlg.get(), &Page().Input());
        ASSERT_TRUE(m_pWnd->Open());
        ASSERT_TRUE(Capture(1)) << "no input";
        ASSERT_EQ(m_pWnd->Rate(), m_rec.rate);
    }
    std::string Status() const { return m_pWnd->StatusText().GetString(); }
    std::string Readout() const { return m_pWnd->ReadoutText().GetString(); }
    std::string Text(UINT nID) const
    {
        CString s;
        m_pWnd->GetDlgItemText(static_cast<int>(nID), s);
        return s.GetString();
    }
    CWnd* Item(UINT nID) const { return m_pWnd->GetDlgItem(static_cast<int>(nID)); }
    // Types text into a field and ends the input as a user does.
    void Enter(UINT nID, const char* text)
    {
        ASSERT_TRUE(UiDriver::TypeText(Item(nID), text));
        ASSERT_TRUE(UiDriver::PressKey(Item(nID), VK_RETURN));
    }
    void Start()
    {
        ASSERT_TRUE(UiDriver::Click(Item(IDC_G_START)));
        ASSERT_TRUE(m_pWnd->IsPlaying()) << Status();
    }
    // Throws away what came so far and waits for nFrames captured from now
    // on, after what was queued before now has passed.
    bool Capture(size_t nFrames)
    {
        PumpMessagesFor(std::chrono::milliseconds(nFrames > 1 ? 400 : 0));
        m_rec.left.clear();
        m_rec.right.clear();
        return WaitFor([&] { return m_rec.left.size() >= nFrames; }, std::chrono::seconds(10));
    }
    double CapturedHz()
    {
        EXPECT_TRUE(Capture(16384));
        return PeakHz(m_rec.left, m_rec.rate);
    }

    GeneratorCapture m_rec;
    std::unique_ptr<CGeneratorWnd> m_pWnd;
    int m_nOutputs = 0; // streams open before the window played
};
