// SPDX-License-Identifier: GPL-3.0-or-later
// CScopeWnd, third part: the record shown, exported as CSV, WAV or PNG.
#include "app/instruments/ScopeWnd.h"

#include "analysis/MeasureExport.h"
#include "app/common/wnd/WindowExport.h"
#include "audio/AudioTypes.h"
#include "platform/core/NumberText.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Turns the sweep on screen into a file the user names: CSV text, a WAV file, or a picture of the
// view. The three menu handlers each ask for a path and pass it to ExportTo, which picks the
// writer. CSV goes through RecordCsv and WAV through WavFileBytes, both reading the interleaved
// stereo in m_shownFrames, while the picture is taken from the view itself.
std::string CScopeWnd::RecordCsv() const
{
    const char* unit = VoltsPerFs() > 0 ? "v" : "fs";
    std::string out = std::string("time_s,left_") + unit + ",right_" + unit + "\n";
    // The frames are held in 16-bit steps, so 32768 is full scale. With 2 V at full scale a sample
    // of 16384 is written as 1.000000; uncalibrated it is 0.500000.
    const double scale = (VoltsPerFs() > 0 ? VoltsPerFs() : 1.0) / 32768.0;
    const size_t n = m_shownFrames.size() / 2;
    for (size_t k = 0; k < n; ++k) {
        // Time counts from the sweep's first frame, not from the trigger: frame 48 at 48000 Hz is
        // 0.0010000. The floor of 1 avoids dividing by a zero rate.
        AppendFixed(out, static_cast<double>(k) / std::max(1, m_nRate), 7);
        out += ',';
        AppendFixed(out, m_shownFrames[2 * k] * scale, 6);
        out += ',';
        AppendFixed(out, m_shownFrames[2 * k + 1] * scale, 6);
        out += '\n';
    }
    return out;
}

BOOL CScopeWnd::ExportTo(Export kind, LPCSTR lpszPath)
{
    // A picture needs no frames, so only the two sample formats are refused while the record is
    // empty.
    if (kind != Export::Png && m_shownFrames.empty()) {
        AfxMessageBox("还没有可导出的波形：没有收到声音。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (kind == Export::Png)
        return WindowExport::SavePicture({&m_view}, lpszPath);
    if (kind == Export::Csv)
        return WindowExport::Save(lpszPath, RecordCsv());
    const std::vector<uint8_t> wav =
        WavFileBytes(m_shownFrames.data(), m_shownFrames.size() / 2, m_nRate, SampleBits(m_format));
    return WindowExport::Save(lpszPath, std::string(wav.begin(), wav.end()));
}

void CScopeWnd::OnExportCsv()
{
    CFileDialog dlg(FALSE, "csv", "scope.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(Export::Csv, dlg.GetPathName());
}

void CScopeWnd::OnExportWav()
{
    CFileDialog dlg(FALSE, "wav", "scope.wav", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "WAV 文件 (*.wav)|*.wav|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(Export::Wav, dlg.GetPathName());
}

void CScopeWnd::OnExportPng()
{
    CFileDialog dlg(FALSE, "png", "scope.png", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(Export::Png, dlg.GetPathName());
}
