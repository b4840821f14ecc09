// SPDX-License-Identifier: GPL-3.0-or-later
// The names screen readers get for a dialog's controls that have no text of
// their own (edits, combo boxes, scroll bars, trackbars): the static text
// that labels the control on screen, the nearest one to its left on its row
// or above it in its column; failing that, the nearest static text before it
// in the template. CDialog asks for one as it makes each control of its
// template.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/Resources.h"

class CDialogLabels {
  public:
    // The template must outlive this object.
    explicit CDialogLabels(const DialogTemplate& dlg) : m_dlg(dlg) {}

    // Notes a control made from the template, in template order: a static
    // text labels the controls after it that have no better label.
    void ControlMade(const DialogItemTemplate& item);
    // The label for a control without a text of its own; empty when no
    // static text can serve.
    CString LabelFor(const DialogItemTemplate& item) const;

  private:
    const DialogTemplate& m_dlg;
    CString m_lastLabel; // of the latest static text made
};
