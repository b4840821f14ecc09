// SPDX-License-Identifier: GPL-3.0-or-later
// What the measurement page's resizable windows (the spectrum, the
// oscilloscope, the frequency response) share: one window however often it
// is asked for, Enter that does not close it, Escape and the close box that
// do, and the size it had last time, kept in the window's section of the
// user's settings. Each is a buffer sink: it joins its buffer source (the
// "测量" tab's measured input) when it opens and leaves it when it closes, so
// that it gets the buffers of what the tab measures exactly while it is open. They come through a
// watch (CSourceWatch), which a timer checks while the window is open, so
// that each window says in its own status line that the sound server is
// gone or that the input stalled, and stops saying it when buffers come
// again. It opens within the desktop's work area, and its frame cannot be
// dragged smaller than what keeps every control in sight. Each derived
// window destroys itself in its own destructor, while its handlers still
// exist.
#pragma once

#include "app/instruments/SourceWatch.h"
#include "platform/core/UiTimer.h"
#include "platform/wnd/CDialog.h"
#include "views/BufferSink.h"

class CToolWindow : public CDialog, public CBufferSink {
  public:
    // pSource: where the buffers come from (not owned; it outlives the
    // window), or null for none.
    CToolWindow(UINT nIDTemplate, const char* pszSection, CWnd* pOwner, CBufferSource* pSource);

    // Creates and shows the window, or brings it to the front when it is
    // open. FALSE when it cannot be made.
    BOOL Open();
    bool IsOpen() const { return m_hWnd != nullptr; }

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void OnOK() override {}
    void OnCancel() override;
    // For the end of OnInitDialog, with the controls where the template puts
    // them: takes the smallest size that shows them all, then the size it
    // had last time (within that and the work area), and moves the window
    // into the work area.
    void RestoreSize();
    // Leaves the buffers' source and keeps the size for next time: for the
    // WM_DESTROY handler.
    void Closing();
    // The choice kept under pszEntry in the window's section when it is one
    // of the nCount a list offers, else nDefault.
    int SavedChoice(const char* pszEntry, int nDefault, int nCount) const;
    // A check box's state kept under pszEntry (BST_CHECKED or
    // BST_UNCHECKED), bDefault when none is.
    int SavedCheck(const char* pszEntry, bool bDefault) const;
    // Shows notice in the window's status line in place of what it says
    // there, or, empty, puts back what it says: the input is lost (the sound
    // server gone, the chosen device pulled out), or it stalled.
    virtual void ShowSourceNotice(const CString& notice) = 0;
    CSourceWatch::State SourceState() const { return m_sourceWatch.GetState(); }

    const char* const m_pszSection;

  private:
    LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
    // The smallest window that shows the row(s) of controls along the top
    // and the read-outs along the bottom whole, with a plot between them.
    SIZE SmallestSize();
    // Within the work area as far as it fits, the top left corner first.
    void KeepOnScreen();

    const UINT m_nTemplate;
    SIZE m_sizeMin{0, 0}; // pixels of the whole window; 0 until RestoreSize
    CBufferSource* const m_pSource;
    CSourceWatch m_sourceWatch;
    CUiTimer m_stallTimer; // runs while the window is open

    // How often the timer looks for a stall, in ms.
    static constexpr int kStallCheckMs = 250;
};
