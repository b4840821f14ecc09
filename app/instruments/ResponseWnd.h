// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window ("频率响应…" on the measurement page): a
// resizable top-level window that plays a LogSweep on both output channels
// through a playback stream of its own (CSweepOutput), takes the captured
// frames the audio manager window hands it until the sweep and its tail are
// in, and has SweepResponse work out the left input's response on a thread
// of its own (CSweepWorker); the result comes back to the user-interface
// thread as a posted message and shows as a Bode plot (CResponseView) with
// the latency and the SNR. A stored reference (CResponseReference, in the
// profile's "response" section) is divided out of every result until it is
// cleared. Size and settings are kept in the same section. The page creates
// it, keeps it (so the last result is there when it is opened again) and
// closes it when it goes.
#pragma once

#include "analysis/SweepResponse.h"
#include "app/instruments/LatencyAnchor.h"
#include "app/instruments/ResponseReadout.h"
#include "app/instruments/ResponseReference.h"
#include "app/instruments/SweepOutput.h"
#include "app/instruments/SweepWorker.h"
#include "app/instruments/ToolWindow.h"
#include "audio/TestTone.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "views/ResponseView.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CResponseWnd : public CToolWindow {
  public:
    // pSource: the buffers' source (not owned; it outlives the window).
    CResponseWnd(CWnd* pOwner, CBufferSource* pSource);
    ~CResponseWnd() override;

    // Creates and shows the window and starts a measurement, or brings it
    // to the front when it is open. FALSE when it cannot be made.
    BOOL Open();

    // One buffer the views show, handed by the audio manager window while
    // the window is open.
    void OnInputBuffer(const InputBuffer& buffer) override;
    // The views' source stopped: a sweep under way is given up.
    void OnInputLost(const CString& why) override;

    // Starts a measurement (the "测量" button).
    void Measure();
    // The "测量" tab's test tone (not owned; it outlives the window), named
    // when a sweep is too weak while it plays.
    void SetTestTone(const CTestTone* pTone) { m_pTestTone = pTone; }
    // The output the sweep plays on (none: the default) and its resolution,
    // from the next measurement on.
    void SetOutput(const std::string& device, SampleFormat format)
    {
        m_strOutput = device;
        m_outputFormat = device.empty() ? SampleFormat::S16 : format;
    }
    // What the status line says: a notice of the sound server first, then
    // the measurement's own text.
    CString StatusText() const;

    enum class State {
        Idle,
        Waiting,   // for the first buffer, to learn the side and the rate
        Sweeping,  // the sweep plays and its recording comes in
        Analysing, // on the worker thread
    };
    State GetState() const { return m_state; }
    // Results shown so far (each measurement and each new analysis).
    int Results() const { return m_nResults; }
    // The result shown: the analysis with the stored reference divided out.
    const ResponseResult& Shown() const { return m_shown; }
    bool HasResult() const { return m_bHaveRecord; }
    bool ReferenceActive() const { return m_reference.Active(); }
    // Writes the shown result as CSV or the view's picture (bPng), captioned
    // with what was measured (CResponsePicture), to a path; FALSE after
    // saying why in a box.
    BOOL ExportTo(bool bPng, LPCSTR lpszPath);

    CResponseView m_view;
    CComboBox m_cbReference;
    CComboBox m_cbSmoothing;
    CButton m_chkPhase;
    CButton m_chkDistortion;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();

    void OnMeasure();
    void OnAnalysisChanged();
    void OnTracesChanged();
    void OnSetReference();
    void OnClearReference();
    void OnExportCsv();
    void OnExportPng();
    LRESULT OnJobDone(WPARAM wParam, LPARAM lParam);

  private:
    // Where a captured buffer lies among the frames of its start of capture.
    struct Place {
        bool placed = false; // known at all
        uint64_t index = 0;  // its number since that start
    };
    // Places a buffer and tells the anchor its start of capture and rate.
    Place PlaceBuffer(const short* pSamples, int nRate, bool bInput);
    // Waiting: lets the sound of a sweep broken off pass, then starts the
    // sweep at this buffer's rate.
    void OnWaitingBuffer(uint64_t nFrames, int nRate, bool bInput);
    // Makes the sweep and plays it; false after giving up.
    bool StartSweep(int nRate, double dLevel);
    // Sweeping: takes the buffer into the recording when it follows on.
    // The reference list names the other channel.
    void ShowReferenceNames();
    void OnSweepBuffer(const float* pFrames, uint64_t nFrames, int nRate, bool bInput, const Place& place);
    // The recording is in: to the worker.
    void Deliver();
    // Ends the sweep's stream and the worker; a result it has not posted
    // yet is dropped.
    void StopAll();
    // Ends the worker only; the stream plays on (silence between sweeps).
    void StopJob();
    void CloseStream();
    void GiveUp(const CString& why);
    void ShowResult();
    // The view's dB scale around the magnitude (and the harmonics when shown).
    void FitScale();
    void ShowStatus(const CString& text);
    void ShowSourceNotice(const CString& notice) override;
    // The tone played beside the sweep just now.
    CResponseReadout::OtherTone PlayingTone() const;
    void LayOut(int cx, int cy);
    void LoadReference();
    bool ReadLevel(double& rDbfs) const;
    SweepResponse::Reference ChosenReference() const;
    SweepResponse::Smoothing ChosenSmoothing() const;

    State m_state = State::Idle;
    // The sweep's stream stays open from one measurement to the next while
    // the window is open, playing silence between the sweeps, so that later
    // runs read their latency against the first (CLatencyAnchor).
    CSweepOutput m_output;
    CLatencyAnchor m_anchor;
    // The recording's first frame among its start's frames, its stretch
    // (0: unknown) and the number of the buffer it takes next.
    uint64_t m_nRecordFrom = 0;
    unsigned m_nRecordSpan = 0;
    uint64_t m_nRecordNext = 0;
    double m_dRecShift = 0; // added to the latency of every analysis of the recording held
    // Captured frames to let pass before the next sweep, after one was
    // broken off (-1: as many as the longest latency, from the next buffer).
    int64_t m_nSettleFrames = 0;
    // Measurements started again by themselves after a buffer was missed.
    static constexpr int kRetries = 2;
    int m_nRetries = 0;
    bool m_bRetrying = false;
    std::shared_ptr<const LogSweep> m_pSweep; // of the recording coming
    size_t m_nWanted = 0;                     // frames to record
    int m_nRate = 0;                          // of the recording coming
    std::vector<float> m_left, m_right;       // the recording coming in
    CSweepWorker m_worker;
    unsigned m_nJob = 0; // the number of the last job started

    // The last recording and its analysis, kept while the window is closed.
    bool m_bHaveRecord = false;
    std::shared_ptr<const LogSweep> m_pRecSweep;
    int m_nRecRate = 0;
    std::vector<float> m_recLeft, m_recRight;
    ResponseResult m_raw;                                                      // as analysed
    SweepResponse::Reference m_rawReference = SweepResponse::Reference::Sweep; // how m_raw was referenced
    ResponseResult m_shown;                                                    // the reference divided out
    CResponseReference m_reference;                                            // of m_nRecRate and m_rawReference
    CString m_strStatus;
    CString m_strSourceNotice; // the sound server gone or the input stalled; empty: live
    const CTestTone* m_pTestTone = nullptr;
    std::string m_strOutput; // the sweep's output; empty: the default
    int m_nChannel = 0;      // measured (0 left, 1 right); the other is the reference
    int m_nRecChannel = 0;   // of the recording held
    SampleFormat m_outputFormat = SampleFormat::S16;
    CResponseReadout::OtherTone m_toneDuringSweep = CResponseReadout::OtherTone::None; // of the recording coming
    CResponseReadout::OtherTone m_recTone = CResponseReadout::OtherTone::None;         // of the recording held
    std::chrono::system_clock::time_point m_timeDuringSweep;                           // of the recording coming
    std::chrono::system_clock::time_point m_recTime;                                   // of the recording held
    CString m_strReadout; // the read-out of the result shown, which its picture's caption repeats
    int m_nRowHeight = 0;
    int m_nStatusHeight = 0;
    int m_nResults = 0;
};
