#include "platform/gdi/CBitmap.h"

#include "platform/gdi/GdiRecord.h"

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*pDC*/, int nWidth, int nHeight)
{
    // Every surface has the same pixel format, so the context only matters
    // on the original platform.
    if (m_hObject != nullptr || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    return Attach(CGdiRecord::NewBitmap(nWidth, nHeight));
}

SIZE CBitmap::GetBitmapDimension() const
{
    if (m_hObject == nullptr || !m_hObject->m_pSurface)
        return SIZE{0, 0};
    return SIZE{m_hObject->m_pSurface->Width(), m_hObject->m_pSurface->Height()};
}
