// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ResponsePicture.h"

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/PixelSurface.h"
#include "views/ResponseView.h"

#include <cmath>
#include <ctime>

namespace {

// Pixels between the strip's edge and its text.
constexpr int kPad = 4;
// The read-out parts its figures with this (an ideographic space): a line
// too wide for the picture breaks there.
const char kBreak[] = "　";

std::string TimeText(std::chrono::system_clock::time_point t, const char* pszFormat)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char text[64];
    // strftime returns 0 when the text does not fit, and the buffer's contents are then undefined,
    // so an empty string is returned instead.
    return std::strftime(text, sizeof text, pszFormat, &local) > 0 ? std::string(text) : std::string();
}

// An overloaded measurement still has its latency and SNR written; for the other two states Texts
// leaves the latency out.
bool HasFigures(const ResponseResult& r)
{
    return r.status == ResponseResult::Status::Ok || r.status == ResponseResult::Status::Overload;
}

const char* StatusName(ResponseResult::Status s)
{
    // No default case, so a compiler can warn when a new status lacks its word. These words are
    // stored in the PNG, where other programs may read them.
    switch (s) {
    case ResponseResult::Status::Ok:
        return "ok";
    case ResponseResult::Status::Overload:
        return "overload";
    case ResponseResult::Status::TooWeak:
        return "too weak";
    case ResponseResult::Status::Truncated:
        return "truncated";
    }
    return "";
}

std::string Number(const char* pszFormat, double d)
{
    CString text;
    text.Format(pszFormat, d + 0.0); // + 0.0: no "-0.000"
    return text.Str();
}

// The lines as they fit in nWidth pixels of dc's font: a line too wide is
// broken after the last part that fits (a part wider than all stays whole).
std::vector<CString> Wrapped(CDC& dc, const std::vector<CString>& lines, int nWidth)
{
    // If parts A and B fit together but A, B and C do not, the result is the lines "A B" and "C";
    // the separator at the break is dropped.
    std::vector<CString> out;
    for (const CString& line : lines) {
        std::string rest = line.Str(), now;
        while (!rest.empty()) {
            const size_t at = rest.find(kBreak);
            const std::string part = rest.substr(0, at);
            // sizeof counts the terminating zero, hence the - 1: just the separator's own bytes
            // are skipped.
            rest = at == std::string::npos ? std::string() : rest.substr(at + sizeof kBreak - 1);
            const std::string joined = now.empty() ? part : now + kBreak + part;
            // The first part of a line is taken without measuring, so no empty line is put out
            // before a part that is too wide.
            if (!now.empty() && dc.GetTextExtent(CString(joined)).cx > nWidth) {
                out.emplace_back(now);
                now = part;
            } else
                now = joined;
        }
        out.emplace_back(now);
    }
    return out;
}

} // namespace

std::vector<CString> CResponsePicture::CaptionLines(const Facts& facts)
{
    std::vector<CString> lines;
    const std::string& readout = facts.readout.Str();
    // Empty lines are skipped: "a", a blank line and "b" give two lines. At the end find returns
    // npos, which min turns into the size; from then becomes size + 1 and the loop ends, also for
    // an empty read-out.
    for (size_t from = 0; from <= readout.size();) {
        const size_t to = std::min(readout.find('\n', from), readout.size());
        if (to > from)
            lines.emplace_back(readout.substr(from, to - from));
        from = to + 1;
    }
    CString last;
    // The ideographic space between level and time is where Wrapped may break this line.
    last.Format("扫频电平 %g dBFS　测量时间 %s", facts.levelDbfs + 0.0,
                TimeText(facts.measured, "%Y-%m-%d %H:%M:%S").c_str());
    lines.push_back(last);
    return lines;
}

PngTexts CResponsePicture::Texts(const Facts& facts)
{
    const ResponseResult& r = facts.result;
    PngTexts texts;
    texts.emplace_back("Title", "频率响应");
    texts.emplace_back("Status", StatusName(r.status));
    // A latency of -0.0004 ms rounds to minus zero, which Number's + 0.0 then turns into 0.000.
    if (HasFigures(r)) {
        // Rounded as the read-out rounds them.
        texts.emplace_back("Latency ms", Number("%.3f", std::round(r.latencyMs * 1000.0) / 1000.0));
        texts.emplace_back("Latency samples", Number("%.2f", r.latencySamples));
    }
    // A result that is too weak has its SNR written too, though no latency. An SNR that is not
    // finite is written as the word "inf".
    if (HasFigures(r) || r.status == ResponseResult::Status::TooWeak)
        texts.emplace_back("SNR dB", std::isfinite(r.snrDb) ? Number("%.1f", r.snrDb) : std::string("inf"));
    texts.emplace_back("Sample rate Hz", std::to_string(facts.rate));
    texts.emplace_back("Sweep level dBFS", Number("%g", facts.levelDbfs));
    // %z adds the offset from UTC, so the stored time stays clear in another time zone; the
    // visible caption has local time without it.
    texts.emplace_back("Measured at", TimeText(facts.measured, "%Y-%m-%dT%H:%M:%S%z"));
    std::string caption;
    // The unwrapped lines are used, so this text does not depend on the picture's width.
    for (const CString& line : CaptionLines(facts))
        caption += (caption.empty() ? "" : "\n") + line.Str();
    texts.emplace_back("Description", caption);
    return texts;
}

bool CResponsePicture::Render(CResponseView& view, const Facts& facts, std::string* pPng)
{
    // Emptied first, so the early failures below leave no older picture in the caller's string.
    pPng->clear();
    RECT client{};
    view.GetClientRect(&client);
    const int nWidth = client.right, nPlotHeight = client.bottom;
    if (view.m_hWnd == nullptr || nWidth <= 0 || nPlotHeight <= 0)
        return false;
    CDC dc;
    CFont font;
    if (!dc.CreateCompatibleDC(nullptr) || !font.CreatePointFont(80, "Arial"))
        return false;
    // Selected before anything is measured: the line height and the wrapping both depend on the
    // font in the context.
    CFont* pOldFont = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int nLine = tm.tmHeight + tm.tmExternalLeading;
    const std::vector<CString> lines = Wrapped(dc, CaptionLines(facts), nWidth - 2 * kPad);
    // A plot 300 pixels high with three caption lines of 14 gives 300 + 8 + 42 = 350.
    const int nHeight = nPlotHeight + 2 * kPad + nLine * static_cast<int>(lines.size());

    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(&dc, nWidth, nHeight)) {
        // The font must leave the context on this path too, as it is destroyed before dc, which
        // was declared earlier.
        dc.SelectObject(pOldFont);
        return false;
    }
    CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
    // Copied from the view's layer and not from the screen, so windows lying over the view do not
    // get into the picture.
    dc.BitBlt(0, 0, nWidth, nPlotHeight, &view.m_dcLayer, 0, 0, SRCCOPY);
    dc.FillSolidRect(0, nPlotHeight, nWidth, nHeight - nPlotHeight, CResponseView::kBackColor);
    // A rule between the plot and its caption.
    dc.FillSolidRect(0, nPlotHeight, nWidth, 1, CResponseView::kGridColor);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CResponseView::kTextColor);
    for (size_t i = 0; i < lines.size(); ++i)
        dc.TextOut(kPad, nPlotHeight + kPad + nLine * static_cast<int>(i), lines[i]);

    // Read back pixel by pixel: a memory context's bitmap is the drawing
    // code's own, and the PNG writer takes a plain surface.
    CPixelSurface picture(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y) {
        uint32_t* pRow = picture.Row(y);
        for (int x = 0; x < nWidth; ++x)
            pRow[x] = CPixelSurface::FromColorRef(dc.GetPixel(x, y));
    }
    // By now the pixels are in picture, so the bitmap and font can be taken out of the context
    // before they are destroyed.
    dc.SelectObject(pOldBitmap);
    dc.SelectObject(pOldFont);
    return EncodeSurfacePng(picture, picture.Bounds(), pPng, Texts(facts));
}
