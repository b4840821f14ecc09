// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/CFont.h"

#include "platform/gdi/GdiRecord.h"

#include <cstring>

// Builds font records from a LOGFONT; CreatePointFont only fills one in and leaves the check for a
// held handle to CreateFontIndirect.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* /*pDC*/)
{
    LOGFONT lf{};
    // A negative height asks for character height, not cell height.
    lf.lfHeight = -CFontFace::PixelsFromTenthsOfPoint(nPointSize);
    lf.lfWeight = FW_NORMAL;
    // The zeroed struct keeps the last byte as terminator when a long name is cut.
    if (lpszFaceName != nullptr)
        std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    if (m_hObject != nullptr || lpLogFont == nullptr)
        return FALSE;
    return Attach(CGdiRecord::NewFont(*lpLogFont));
}

int CFont::GetLogFont(LOGFONT* pLogFont) const
{
    if (m_hObject == nullptr || pLogFont == nullptr)
        return 0;
    *pLogFont = m_hObject->m_logFont;
    return static_cast<int>(sizeof(LOGFONT));
}
