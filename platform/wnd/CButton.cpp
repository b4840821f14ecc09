// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CButton.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <type_traits>

namespace {

bool IsRadio(DWORD dwStyle)
{
    const DWORD type = dwStyle & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Breaks a text into lines that fit the width, between words where there are
// spaces and between any two characters of Chinese text.
QString WrapText(const QString& text, const QFontMetrics& fm, int width)
{
    if (width <= 0)
        return text;
    QString out;
    QString line;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += line + c;
            line.clear();
            continue;
        }
        if (!line.isEmpty() && fm.horizontalAdvance(line + c) > width) {
            const int space = line.lastIndexOf(QLatin1Char(' '));
            if (c != QLatin1Char(' ') && space > 0) {
                out += line.left(space) + QLatin1Char('\n');
                line = line.mid(space + 1);
            } else {
                out += line + QLatin1Char('\n');
                line.clear();
                if (c == QLatin1Char(' '))
                    continue;
            }
        }
        line += c;
    }
    return out + line;
}

// A check box or radio button drawn as the original platform draws one: the
// mark centred from top to bottom at the left of the box (at the right with
// BS_LEFTTEXT), the text in the rest of the box, broken into lines that fit
// there with BS_MULTILINE. So a narrow, tall box shows its whole text. All of
// the box takes the click.
template <class Base> class CMarkButton : public Base {
  public:
    CMarkButton(QWidget* parent, DWORD dwStyle)
        : Base(parent), m_bLeftText((dwStyle & BS_LEFTTEXT) != 0), m_bMultiLine((dwStyle & BS_MULTILINE) != 0)
    {
    }

    // A click (mouse or keyboard) is under way: its change of state comes
    // with the clicked signal that follows.
    bool IsClicking() const { return m_bClicking; }

  protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

    void nextCheckState() override
    {
        m_bClicking = true;
        Base::nextCheckState();
        m_bClicking = false;
    }

    void paintEvent(QPaintEvent* /*e*/) override
    {
        constexpr bool radio = std::is_same_v<Base, QRadioButton>;
        QStylePainter p(this);
        QStyleOptionButton opt;
        this->initStyleOption(&opt);
        const QStyle* st = this->style();
        const int iw =
            st->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, this);
        const int ih =
            st->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, &opt, this);
        const int gap =
            st->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, this);
        const QRect r = this->rect();
        QStyleOptionButton mark = opt;
        mark.rect = QRect(m_bLeftText ? r.right() + 1 - iw : r.left(), r.top() + (r.height() - ih) / 2, iw, ih);
        p.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, mark);

        const int textWidth = std::max(0, r.width() - iw - gap);
        const QRect textRect(m_bLeftText ? r.left() : r.left() + iw + gap, r.top(), textWidth, r.height());
        const QString text = m_bMultiLine ? WrapText(this->text(), this->fontMetrics(), textWidth) : this->text();
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        p.drawItemText(textRect, flags, opt.palette, this->isEnabled(), text, QPalette::WindowText);
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = st->itemTextRect(this->fontMetrics(), textRect, flags, this->isEnabled(), text)
                             .adjusted(-1, -1, 1, 1)
                             .intersected(r);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }

  private:
    bool m_bLeftText;
    bool m_bMultiLine;
    bool m_bClicking = false;
};

} // namespace

void CButton::OnMarkClicked(HWND hWnd)
{
    auto* self = dynamic_cast<CButton*>(FromHandle(hWnd));
    if (self == nullptr)
        return;
    const DWORD type = self->GetStyle() & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON) {
        // A click always checks an automatic radio button and clears
        // the others of its group.
        self->SetCheck(BST_CHECKED);
        CWnd* pParent = self->GetParent();
        std::vector<CWnd*> group;
        bool mine = false;
        for (CWnd* w = pParent != nullptr ? pParent->GetWindow(GW_CHILD) : nullptr; w != nullptr;
             w = w->GetWindow(GW_HWNDNEXT)) {
            if ((w->GetStyle() & WS_GROUP) && w != self) {
                if (mine)
                    break;
                group.clear();
            }
            if (w == self)
                mine = true;
            else
                group.push_back(w);
        }
        for (CWnd* w : group)
            if (auto* b = dynamic_cast<CButton*>(w); b != nullptr && IsRadio(b->GetStyle()))
                b->SetCheck(BST_UNCHECKED);
    } else if (type == BS_RADIOBUTTON || type == BS_CHECKBOX) {
        // Not automatic: the owner sets the check mark.
        QAbstractButton* b = static_cast<QAbstractButton*>(self->GetControlWidget());
        const QSignalBlocker block(b);
        b->setChecked(!b->isChecked());
    }
    self->NotifyCommand(BN_CLICKED);
}

// Connects a check box or radio button to OnMarkClicked: on its click, and
// on a change of state that comes without one (a screen reader's toggle
// action). SetCheck changes the state with the signals blocked.
BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("Button", lpszCaption, dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CButton::CreateWidget(QWidget* pHost)
{
    const DWORD style = GetStyle();
    const HWND hWnd = m_hWnd;
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        auto* box = new QGroupBox(pHost);
        box->setFocusPolicy(Qt::NoFocus);
        // A frame around other controls, usually made after them: clicks go
        // through it to whatever lies beneath.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: {
        // On its click, and on a change of state that comes without one (a
        // screen reader's toggle action); SetCheck changes the state with the
        // signals blocked.
        const auto connect = [this, hWnd](auto* b) {
            QObject::connect(b, &QAbstractButton::clicked, Context(), [hWnd] { OnMarkClicked(hWnd); });
            QObject::connect(b, &QAbstractButton::toggled, Context(), [b, hWnd] {
                if (!b->IsClicking())
                    OnMarkClicked(hWnd);
            });
            return static_cast<QAbstractButton*>(b);
        };
        QAbstractButton* button = IsRadio(style) ? connect(new CMarkButton<QRadioButton>(pHost, style))
                                                 : connect(new CMarkButton<QCheckBox>(pHost, style));
        // Radio groups are the template's (WS_GROUP), not the widget
        // parent's: every control of a window shares one host widget.
        button->setAutoExclusive(false);
        return button;
    }
    default: {
        auto* button = new QPushButton(pHost);
        button->setAutoDefault(false);
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QAbstractButton::clicked, Context(), [hWnd] {
            if (auto* self = dynamic_cast<CButton*>(FromHandle(hWnd)))
                self->NotifyCommand(BN_CLICKED);
        });
        return button;
    }
    }
}

void CButton::ShowText(const CString& str)
{
    QWidget* w = GetControlWidget();
    const QString text = QString::fromUtf8(str.GetString());
    if (auto* box = qobject_cast<QGroupBox*>(w))
        box->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text); // broken into lines where it is drawn
}

int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(GetControlWidget());
    if (b == nullptr || qobject_cast<QPushButton*>(b) != nullptr)
        return BST_UNCHECKED;
    return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck)
{
    auto* b = qobject_cast<QAbstractButton*>(GetControlWidget());
    if (b == nullptr || qobject_cast<QPushButton*>(b) != nullptr)
        return;
    const QSignalBlocker block(b);
    b->setCheckable(true);
    b->setChecked(nCheck == BST_CHECKED);
}
