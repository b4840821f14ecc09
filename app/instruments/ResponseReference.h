// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window's stored reference: a response measured
// once (a loopback cable, or the right input against the left) and divided
// out of every later result of the same sample rate and way of referencing
// until it is cleared. One is kept per rate and way in the profile section
// given, as "f m p;" triples in C notation whatever the locale. A loopback
// measured against the sweep holds the card's own response; one measured
// against the right input only the difference between the two inputs, so
// the two are kept apart. The window calls it on the user-interface thread.
#pragma once

#include "analysis/SweepResponse.h"

#include <string>
#include <vector>

class CResponseReference {
  public:
    explicit CResponseReference(const char* pszSection) : m_pszSection(pszSection) {}

    // What the profile holds for nRate Hz and that way of referencing; none
    // when it holds nothing readable.
    void Load(int nRate, SweepResponse::Reference reference);
    // Keeps points as the reference of nRate Hz and that way, here and in
    // the profile.
    void Store(int nRate, SweepResponse::Reference reference, const std::vector<ResponsePoint>& points);
    // Forgets the reference, here and in the profile for nRate Hz and that
    // way (nothing there when nRate is not a rate).
    void Clear(int nRate, SweepResponse::Reference reference);

    bool Active() const { return !m_points.empty(); }
    const std::vector<ResponsePoint>& Points() const { return m_points; }
    // Divides the reference out of rResult, its magnitude in dB subtracted
    // and its phase (wrapped to -180..180 degrees), when its points lie at
    // the result's frequencies; false, leaving rResult alone, when not.
    bool DivideOut(ResponseResult& rResult) const;

    // The profile's entry for a rate and a way of referencing.
    static std::string Entry(int nRate, SweepResponse::Reference reference);

  private:
    const char* const m_pszSection;
    std::vector<ResponsePoint> m_points; // empty: none
};
