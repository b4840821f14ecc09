// SPDX-License-Identifier: GPL-3.0-or-later
// What a drawing context needs of a window that it draws on: the window's
// pixels, where its client area lies in them, and a word when pixels changed
// so that they reach the screen. The window code (CWnd) implements it; the
// drawing code knows windows only through this interface.
#pragma once

#include "platform/gdi/GdiTypes.h"

class CDC;
class CPixelSurface;

class CDrawTarget {
  public:
    // False once the window is gone (no handle): nothing may attach then.
    virtual bool HasWindow() const = 0;
    // The window's own pixels, window coordinates (0, 0 = outer top-left).
    virtual CPixelSurface* WindowSurface() const = 0;
    // The client area in window coordinates.
    virtual RECT ClientAreaInWindow() const = 0;
    // Pixels of the window surface changed (window coordinates).
    virtual void SurfaceDrawn(const RECT& rcWindow) = 0;
    // Contexts attached to the window, so that it can detach them when it
    // goes away.
    virtual void RegisterDC(CDC* pDC) = 0;
    virtual void UnregisterDC(CDC* pDC) = 0;

  protected:
    ~CDrawTarget() = default;
};
