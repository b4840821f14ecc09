#include "platform/gdi/Icon.h"

HICON CreateIconFromImageData(const BYTE*, size_t)
{
    return nullptr;
}

BOOL DestroyIcon(HICON hIcon)
{
    delete hIcon;
    return hIcon != nullptr;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
