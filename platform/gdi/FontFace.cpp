// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/FontFace.h"

#include "platform/gdi/PixelSurface.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Glyphs and metrics need a running GUI application; without one (a command
// line tool) text is measured roughly and not drawn.
bool HaveGuiApplication()
{
    // A plain QCoreApplication fails the cast, and so does having no application at all, since
    // casting null gives null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Face names of the program's Chinese fonts: their stand-ins are the CJK
// faces that are usually installed, tried in order.
bool IsChineseFace(const std::string& face)
{
    static const char* const kNames[] = {"宋体",   "新宋体",  "黑体",   "楷体",  "仿宋",     "微软雅黑",
                                         "SimSun", "NSimSun", "SimHei", "KaiTi", "FangSong", "Microsoft YaHei"};
    // The match is exact, byte for byte, so a name in other letter case such as "simsun" gets no
    // CJK families.
    for (const char* n : kNames)
        if (face == n)
            return true;
    return false;
}

QFont MakeQFont(const LOGFONT& lf, int emPixels)
{
    // The length is bounded because a name that fills all 32 bytes has no terminator.
    const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    QStringList families;
    if (!face.empty())
        families << QString::fromUtf8(face.c_str());
    if (IsChineseFace(face))
        families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("WenQuanYi Micro Hei")
                 << QStringLiteral("Droid Sans Fallback");
    // The generic family comes last, so even an empty face name leaves one family to try.
    families << QStringLiteral("sans-serif");
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, emPixels));
    // Zero or less means no preference and becomes 400; other weights are held to 100..900, so
    // 1000 becomes 900.
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Whole-pixel grey antialiasing only, so that a surface looks the same on
    // every screen and in the tests.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

} // namespace

// Keeps the Qt types out of the header. The font is settled in the constructor and then left
// alone, which is why the cache can be keyed by the text alone; changing the font later would
// leave stale layouts and widths behind.
struct CFontFace::Impl {
    QFont font;
    bool gui = false;

    // Laid-out texts, most recent first: the views draw the same few texts
    // (a unit, a read-out) over and over.
    struct Laid {
        std::string text;
        QStaticText layout;
        int width = 0;
    };
    static constexpr size_t kCacheSize = 8;
    std::vector<Laid> cache;

    // Returns the layout of a text, moved or inserted at the front of the cache. The reference
    // holds only until the next call, which may reorder or replace the entries.
    const Laid& Lay(const char* psz, int n)
    {
        for (size_t i = 0; i < cache.size(); ++i) {
            if (cache[i].text.size() == static_cast<size_t>(n) && std::memcmp(cache[i].text.data(), psz, n) == 0) {
                // Rotating the first i + 1 entries moves the hit to the front and keeps the order
                // of the rest: with i = 2, A B C D becomes C A B D.
                if (i != 0)
                    std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                                cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return cache.front();
            }
        }
        Laid laid;
        laid.text.assign(psz, n);
        const QString text = QString::fromUtf8(psz, n);
        laid.layout.setText(text);
        // Without this, Qt may take text that looks like markup for rich text.
        laid.layout.setTextFormat(Qt::PlainText);
        laid.layout.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out with the same font that DrawGlyphs sets on its painter, so the work need not be
        // repeated when drawing.
        laid.layout.prepare(QTransform(), font);
        laid.width = QFontMetrics(font).horizontalAdvance(text);
        // The last entry is the one unused for longest, so it makes room for the new one.
        if (cache.size() == kCacheSize)
            cache.pop_back();
        cache.insert(cache.begin(), std::move(laid));
        return cache.front();
    }
};

// Goes through MakeQFont so that the list matches the one used for drawing; the size 12 has no
// effect on it. A null name yields just the generic family.
std::vector<std::string> CFontFace::FamiliesFor(const char* pszFaceName)
{
    LOGFONT lf{};
    if (pszFaceName != nullptr)
        std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    std::vector<std::string> names;
    for (const QString& f : MakeQFont(lf, 12).families())
        names.push_back(f.toStdString());
    return names;
}

int CFontFace::PixelsFromTenthsOfPoint(int nTenths)
{
    // tenths × 96 / 720, rounded half away from zero.
    const long long v = static_cast<long long>(nTenths) * 96;
    // Division cuts towards zero, so half the divisor is added first: 80 gives (7680 + 360) / 720
    // = 11, and -80 gives -11.
    return static_cast<int>(v >= 0 ? (v + 360) / 720 : (v - 360) / 720);
}

CFontFace::CFontFace(const LOGFONT& lf) : m_pImpl(std::make_unique<Impl>())
{
    int em = 12; // nine points at 96 pixels per inch
    // A negative height is the em itself, so -16 gives 16; zero keeps the default of 12.
    if (lf.lfHeight < 0)
        em = -lf.lfHeight;
    m_pImpl->gui = HaveGuiApplication();
    if (!m_pImpl->gui) {
        // Takes the em as four fifths of the cell: a height of 20 gives 16.
        if (lf.lfHeight > 0)
            em = std::max(1, lf.lfHeight * 4 / 5);
        // Ascent is 0.9 em and descent 0.3 em, both rounded. For an em of 12 that is 11 and 4, so
        // the cell is 15 high with an internal leading of 3.
        m_tm.tmAscent = (em * 9 + 5) / 10;
        m_tm.tmDescent = std::max(1, (em * 3 + 5) / 10);
        m_tm.tmHeight = m_tm.tmAscent + m_tm.tmDescent;
        m_tm.tmInternalLeading = m_tm.tmHeight - em;
        m_tm.tmAveCharWidth = std::max(1, em / 2);
        m_tm.tmMaxCharWidth = em;
        m_tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
        return;
    }
    m_pImpl->font = MakeQFont(lf, em);
    if (lf.lfHeight > 0) {
        // A positive height asks for the whole cell: scale the em to fit it.
        const int cell = QFontMetrics(m_pImpl->font).height();
        if (cell > lf.lfHeight)
            m_pImpl->font.setPixelSize(std::max(1, static_cast<int>(std::lround(1.0 * em * lf.lfHeight / cell))));
    }
    // Read after any change of size above, so that the metrics describe the font that is really
    // drawn.
    const QFontMetrics fm(m_pImpl->font);
    m_tm.tmAscent = fm.ascent();
    m_tm.tmDescent = fm.descent();
    m_tm.tmHeight = m_tm.tmAscent + m_tm.tmDescent;
    m_tm.tmInternalLeading = std::max(0, m_tm.tmHeight - m_pImpl->font.pixelSize());
    m_tm.tmExternalLeading = std::max(0, fm.leading());
    m_tm.tmAveCharWidth = fm.averageCharWidth();
    m_tm.tmMaxCharWidth = fm.maxWidth();
    m_tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
}

CFontFace::~CFontFace() = default;

int CFontFace::TextWidth(const char* pszUtf8, int nBytes) const
{
    if (nBytes <= 0)
        return 0;
    // Counts bytes, not characters: with an em of 12 the average width is 6, so one three-byte
    // Chinese character measures 18.
    if (!m_pImpl->gui)
        return nBytes * m_tm.tmAveCharWidth;
    // The layout stays cached, so drawing the same text right after measuring it costs no second
    // layout.
    return m_pImpl->Lay(pszUtf8, nBytes).width;
}

void CFontFace::DrawGlyphs(CPixelSurface& surface, int x, int y, const char* pszUtf8, int nBytes, COLORREF color,
                           const RECT& rcClip) const
{
    const RECT clip = IntersectRects(rcClip, surface.Bounds());
    if (nBytes <= 0 || !m_pImpl->gui || IsEmptyRect(clip))
        return;
    // Wraps the surface's own memory, so painting changes the surface directly. The line length is
    // width × 4 bytes because rows have no padding.
    QImage image(reinterpret_cast<uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                 static_cast<qsizetype>(surface.Width()) * 4, QImage::Format_RGB32);
    // Declared after the image, so it is destroyed first and finishes painting while the image
    // still exists.
    QPainter painter(&image);
    painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    painter.setFont(m_pImpl->font);
    painter.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    // For static text the position is the top-left corner, not the baseline, so no ascent is
    // added.
    painter.drawStaticText(QPointF(x, y), m_pImpl->Lay(pszUtf8, nBytes).layout);
}
