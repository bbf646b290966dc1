/*
 * Keeps a short history of touches and keys and draws it with a clock into an image. `touch` and
 * `key` only change the state and mark it; `paint` then decides whether the image is out of date
 * and has `paintAll` redraw the whole of it. Everything is laid out in units of 1/1080 of the
 * image's short side. The clock and keys are turned to stand upright for the viewer, while the
 * touch stays in the coordinates of the image as streamed.
 */
#include "home_screen.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include <map>

namespace {

constexpr qsizetype kMaxStrokePoints = 256;
constexpr qsizetype kMaxTextLength = 200;
constexpr qsizetype kMaxRecentKeys = 12;

constexpr double kShortSide = 1080; // the layout's unit, whatever the resolution
constexpr double kMargin = 72;
constexpr double kCardPadding = 48;
constexpr double kKeyHeight = 72;

constexpr QRgb kSkyTop = 0x1b2a5c;
constexpr QRgb kSkyBottom = 0x2a8c9e;
constexpr QRgb kAccent = 0xffb347;

enum KeyCode {
    Digit0 = 7,
    Digit9 = 16,
    A = 29,
    Z = 54,
    LeftShift = 59,
    RightShift = 60,
    Space = 62,
    Enter = 66,
    Backspace = 67
};

// Codes 7 to 16 give "0" to "9" and 29 to 54 give "A" to "Z", so 30 is "B"; a code without a name,
// such as 200, gives "#200". `key` types any name of a single character, so the length of a name
// decides whether its key adds text.
QString keyName(int code)
{
    static const std::map<int, const char*> names = {
        {0, "Back"},   {1, "Home"}, {2, "Recent"}, {19, "Up"},      {20, "Down"},      {21, "Left"},
        {22, "Right"}, {55, ","},   {56, "."},     {57, "Alt"},     {58, "Alt"},       {59, "Shift"},
        {60, "Shift"}, {61, "Tab"}, {62, "Space"}, {66, "Enter"},   {67, "Backspace"}, {68, "`"},
        {69, "-"},     {70, "="},   {71, "["},     {72, "]"},       {73, "\\"},        {74, ";"},
        {75, "'"},     {76, "/"},   {111, "Esc"},  {112, "Delete"}, {113, "Ctrl"},     {114, "Ctrl"},
    };
    if (code >= Digit0 && code <= Digit9)
        return QChar('0' + code - Digit0);
    if (code >= A && code <= Z)
        return QChar('A' + code - A);
    const auto named = names.find(code);
    return named != names.end() ? named->second : QString("#%1").arg(code);
}

QColor white(int alpha)
{
    return {255, 255, 255, alpha};
}

// Sets the pen as well as the font. `fillRounded` takes the pen away, so text drawn after it needs
// a pen again.
void setText(QPainter& painter, int pixels, QColor color, QFont::Weight weight = QFont::Normal)
{
    QFont font("Noto Sans CJK SC", -1, weight);
    font.setPixelSize(pixels);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    painter.setFont(font);
    painter.setPen(color);
}

void fillRounded(QPainter& painter, const QRectF& area, double radius, QColor color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(area, radius, radius);
}

} // namespace

void HomeScreen::touch(QPointF position, bool beginsStroke, bool down)
{
    m_changed = true;
    if (beginsStroke)
        m_stroke.clear();
    // Makes room before appending, so a long stroke loses its oldest points and never exceeds 256.
    if (m_stroke.size() == kMaxStrokePoints)
        m_stroke.removeFirst();
    m_stroke.append(position);
    m_touching = down;
}

void HomeScreen::key(int code, bool down)
{
    m_changed = true;
    if (!down) {
        m_heldKeys.remove(code);
        return;
    }
    // Inserted before the text is worked out, though only a Shift already held matters there. A
    // repeated press leaves this set as it is but adds another entry to the recent keys.
    m_heldKeys.insert(code);
    const QString name = keyName(code);
    m_recentKeys.append(name);
    if (m_recentKeys.size() > kMaxRecentKeys)
        m_recentKeys.removeFirst();

    // Space, Enter and Backspace have longer names and are handled by code first. Shift only
    // chooses between "A" and "a"; digits and signs come out the same either way.
    if (code == Backspace)
        m_text.chop(1);
    else if (code == Enter)
        m_text.clear();
    else if (code == Space)
        m_text += ' ';
    else if (name.size() == 1)
        m_text += m_heldKeys.intersects({LeftShift, RightShift}) ? name : name.toLower();
    m_text = m_text.right(kMaxTextLength);
}

bool HomeScreen::paint(QImage& image, int rotation)
{
    // The clock shows whole seconds, so at video rates most pictures are the last one again.
    const QDateTime now = QDateTime::currentDateTime();
    // The clock includes the date because the picture shows the day too. The same `now` goes to
    // `paintAll`, so the key and the picture agree even if a second passes in between.
    Painted wanted{image.cacheKey(), rotation, now.toString("yyyy-MM-dd HH:mm:ss")};
    if (!m_changed && wanted == m_painted)
        return false;

    paintAll(image, rotation, now);
    // Painting moves the cache key, so it is read again here. With the earlier value, the next
    // comparison would fail and every call would repaint.
    wanted.image = image.cacheKey();
    m_painted = wanted;
    m_changed = false;
    return true;
}

void HomeScreen::paintAll(QImage& image, int rotation, const QDateTime& now) const
{
    // An image of 2560 by 1440 has a scale of 1.333 and a size of 1920 by 1080 units. At a
    // rotation of 90 or 270, `upright` is then 1080 by 1920.
    const double scale = std::min(image.width(), image.height()) / kShortSide;
    const QSizeF size = QSizeF(image.size()) / scale;
    const QRectF upright(QPointF(), rotation % 180 ? size.transposed() : size);

    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.save();
    // The painter applies these in reverse: the centre of `upright` moves to the origin, is turned
    // counterclockwise against the viewer's turn, and lands in the centre of the image.
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(-rotation);
    painter.translate(-upright.center());

    QLinearGradient sky(upright.topLeft(), upright.bottomLeft());
    sky.setStops({{0, QColor(kSkyTop)}, {1, QColor(kSkyBottom)}});
    painter.fillRect(upright, sky);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF content = upright.marginsRemoved({kMargin, kMargin / 2, kMargin, kMargin});
    setText(painter, 36, white(230), QFont::Bold);
    painter.drawText(content, Qt::AlignTop | Qt::AlignLeft, "Tarnix");
    setText(painter, 36, white(150));
    painter.drawText(content, Qt::AlignTop | Qt::AlignRight, "Simulated stick");
    painter.drawText(content, Qt::AlignBottom | Qt::AlignHCenter, "Click, drag or scroll anywhere");

    // Both blocks are centred on a fraction of the height. With 1080 units, the clock runs from
    // 134 to 514 and the keys from 584.4 to 884.4, so they stay apart in landscape as well.
    paintClock(painter, {content.left(), upright.height() * 0.3 - 190, content.width(), 380}, now);
    paintKeys(painter, {content.left(), upright.height() * 0.68 - 150, content.width(), 300});
    painter.restore();

    // `restore` has dropped the hint along with the rotation; the scale, set before `save`,
    // remains.
    painter.setRenderHint(QPainter::Antialiasing);
    paintTouch(painter, size);
}

void HomeScreen::paintClock(QPainter& painter, const QRectF& area, const QDateTime& now) const
{
    setText(painter, 200, Qt::white);
    painter.drawText(area, Qt::AlignTop | Qt::AlignHCenter, now.toString("HH:mm:ss"));
    setText(painter, 52, white(200));
    painter.drawText(area, Qt::AlignBottom | Qt::AlignHCenter, QLocale::c().toString(now, "dddd, d MMMM"));
}

void HomeScreen::paintKeys(QPainter& painter, const QRectF& card) const
{
    fillRounded(painter, card, 44, white(30));
    const QRectF inside = card.adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    // After Enter the text is empty but recent keys remain, so the prompt moves to the top to
    // leave the caps their room. Long text is cut on the left, which keeps the newest letters in
    // view.
    setText(painter, 60, m_text.isEmpty() ? white(130) : Qt::white);
    painter.drawText(inside, (m_recentKeys.isEmpty() ? Qt::AlignCenter : Qt::AlignTop),
                     m_text.isEmpty()
                         ? "Type something"
                         : painter.fontMetrics().elidedText(m_text, Qt::ElideLeft, int(inside.width())));

    // The newest key stands on the right, and older ones go as far left as there is room.
    QRectF cap(inside.right(), inside.bottom() - kKeyHeight, 0, kKeyHeight);
    for (auto name = m_recentKeys.crbegin(); name != m_recentKeys.crend(); ++name) {
        const bool pressed = name == m_recentKeys.crbegin() && !m_heldKeys.isEmpty();
        setText(painter, 34, Qt::white);
        // The font must be set before this measures the name. A name 20 units wide gets the
        // minimum cap of 72, one of 90 gets 134.
        cap.setLeft(cap.right()
                    - std::max(kKeyHeight, painter.fontMetrics().horizontalAdvance(*name) + 44.0));
        if (cap.left() < inside.left())
            break;
        fillRounded(painter, cap, 16, pressed ? QColor(kAccent) : white(45));
        painter.setPen(pressed ? QColor(kSkyTop) : Qt::white);
        painter.drawText(cap, Qt::AlignCenter, *name);
        cap.moveRight(cap.left() - 14);
    }
}

void HomeScreen::paintTouch(QPainter& painter, QSizeF size) const
{
    if (m_stroke.isEmpty())
        return;
    // Scales the stored fractions to layout units: (0.5, 0.25) on 1920 by 1080 becomes (960, 270).
    // The stroke stays after the finger lifts, with a smaller halo.
    const QPolygonF stroke = QTransform::fromScale(size.width(), size.height()).map(m_stroke);
    painter.setPen(QPen(QColor(kAccent), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(stroke);

    const double halo = m_touching ? 72 : 44;
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(60));
    painter.drawEllipse(stroke.last(), halo, halo);
    painter.setBrush(QColor(kAccent));
    painter.drawEllipse(stroke.last(), 26, 26);
}
