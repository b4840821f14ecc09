// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window's latency anchoring. While the sweep's
// playback stream and the capture run on unbroken, their frames keep one
// distance; the latency of every later run is that of the first good run on
// these streams plus how far that distance moved, so that where the streams
// started, which falls anywhere in the capture's buffers, no longer enters.
// A stretch of unbroken streams ends with a new start of capture, a new
// capture rate or a new playback stream. Distances are in frames: captured
// frame of the recording's start minus the played frame of the sweep's
// start. The window calls it on the user-interface thread.
#pragma once

class CLatencyAnchor {
  public:
    // A captured buffer of start of capture nStart (bPlaced: its start is
    // known) at nRate Hz; a new start or rate, or an unknown one, begins a
    // new stretch.
    void NoteCapture(bool bPlaced, unsigned nStart, int nRate);
    // A new playback stream begins a new stretch.
    void NewStream() { ++m_nSpan; }
    // The present stretch's number (never 0).
    unsigned Span() const { return m_nSpan; }

    // The latency shift, in frames, of a good result of stretch nSpan whose
    // recording lay dDistance frames from its sweep: 0 for the first of its
    // stretch, which then anchors the others. 0, anchoring nothing, for a
    // distance not known (NaN) or a result not good (bGood false).
    double Shift(double dDistance, unsigned nSpan, bool bGood);

  private:
    unsigned m_nCaptureStart = 0; // of the last captured buffer
    int m_nCountRate = 0;         // Hz of the last captured buffer
    unsigned m_nSpan = 1;
    bool m_bAnchored = false;
    unsigned m_nAnchorSpan = 0;
    double m_dAnchor = 0; // the first good distance of m_nAnchorSpan
};
