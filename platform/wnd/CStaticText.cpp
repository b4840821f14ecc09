// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CStaticText.h"

#include "platform/gdi/Icon.h"
#include "platform/wnd/Resources.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>

// Puts a static control's text or icon on a QLabel. CreateWidget picks wrapping and alignment from
// the style's type bits, and ShowText then fills the label, either with a picture found by its
// resource number or with text stripped of mnemonic marks.
BOOL CStaticText::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("Static", lpszText, dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CStaticText::CreateWidget(QWidget* pHost)
{
    auto* label = new QLabel(pHost);
    label->setFocusPolicy(Qt::NoFocus);
    // The text types SS_LEFT, SS_CENTER and SS_RIGHT are 0 to 2, so they wrap; SS_ICON is 3 and
    // does not.
    label->setWordWrap((GetStyle() & SS_TYPEMASK) <= SS_RIGHT);
    label->setTextFormat(Qt::PlainText);
    switch (GetStyle() & SS_TYPEMASK) {
    case SS_CENTER:
    case SS_ICON:
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        break;
    case SS_RIGHT:
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        break;
    default:
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        break;
    }
    return label;
}

void CStaticText::ShowText(const CString& str)
{
    auto* label = qobject_cast<QLabel*>(GetControlWidget());
    if (label == nullptr)
        return;
    if ((GetStyle() & SS_TYPEMASK) == SS_ICON) {
        // "#128" names icon resource 128; shown at its own size. A picture
        // has no name to read out.
        label->setAccessibleName(QString());
        const BYTE* pData = nullptr;
        size_t nBytes = 0;
        const char* psz = str.GetString();
        // An unknown id or undecodable data leaves the label's picture unchanged.
        if (psz[0] == '#' && FindIconImage(static_cast<UINT>(std::atoi(psz + 1)), &pData, &nBytes)) {
            QImage image;
            if (image.loadFromData(pData, static_cast<int>(nBytes)))
                label->setPixmap(QPixmap::fromImage(image));
        }
        return;
    }
    // '&' marks a mnemonic in a static text; "&&" is an ampersand.
    QString text = QString::fromUtf8(str.GetString());
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // Skips the mark and copies what follows: "&Open" gives "Open" and "A&&B" gives "A&B". A
        // lone '&' at the end is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    if (GetStyle() & SS_NOPREFIX)
        shown = text;
    label->setText(shown);
}
