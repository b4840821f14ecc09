// SPDX-License-Identifier: GPL-3.0-or-later
// The log window ("记录"): logs what the "测量" tab measures to a CSV file
// row by row (LogFile, SignalLog: the same rows as `soundlab --log`) at an
// interval from 0.25 to 60 s, with "开始"/"停止", a plot of the frequency
// (ppm of the first, and Hz) and the levels against time, and a status
// line with the rows written, the file, and any fault, said once. It plays
// nothing. Its size, interval and file are kept in the profile's "log"
// section. The measurement page (or a test) creates it and opens it
// (Open); the page's measured input hands it the buffers while it is open.
// Closing it ends the log with every row written.
#pragma once

#include "analysis/SignalLog.h"
#include "app/common/LogFile.h"
#include "app/instruments/CalibrationSource.h"
#include "app/instruments/LogTrace.h"
#include "app/instruments/LogView.h"
#include "app/instruments/ToolWindow.h"

class CLogWnd : public CToolWindow {
  public:
    // pSource: the buffers' source; pCalibration: where the input's volts
    // come from, or null for none. Neither is owned; both outlive the window.
    CLogWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration);
    ~CLogWnd() override;

    void OnInputBuffer(const InputBuffer& buffer) override;
    void OnInputLost(const CString& why) override;

    bool IsLogging() const { return m_bLogging; }
    // Rows written to the file of the present (or last) log.
    long Rows() const { return m_file.Rows(); }
    const LogTrace& Trace() const { return m_trace; }
    // What the status line says (the log's own words, without a notice).
    const CString& StatusText() const { return m_strStatus; }

    CLogView m_view;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnStartStop();
    void OnBrowse();

  private:
    // Starts a log with the interval and file typed; false once the status
    // line says why not.
    bool StartLog();
    // Ends the log, the file closed with every row in it; the status line
    // then says `why`.
    void StopLog(const CString& why);
    void OnRow(const LogRow& row);
    void ShowStatus(const CString& text);
    void ShowSourceNotice(const CString& notice) override;
    void LayOut(int cx, int cy);
    CString WrittenText() const; // "12 行已写入 /path"

    const CCalibrationSource* const m_pCalibration; // not owned
    LogFile m_file;
    SignalLog m_log;
    LogTrace m_trace;
    SignalLog::Settings m_settings;
    bool m_bLogging = false;
    // The signal logged: set by its first buffer (rate 0 until then); a
    // buffer of another rate, side or channel ends the log.
    int m_nRate = 0;
    int m_nSide = 0;
    int m_nChannel = 0;
    CString m_strStatus;
    CString m_strNotice;     // the source's, shown in place of the status while it holds
    int m_nRowHeight = 0;    // pixels above the view: the controls' row
    int m_nStatusHeight = 0; // pixels below it: the status line
};
