/*
 * Implements the shared controls declared in the header. The folder edit opens Qt's directory
 * dialog and writes the choice back with native separators. The caption paints its text twice,
 * shadow first. The gauge either fills in proportion to its value or, when its range is 0..0,
 * animates a sweeping block on a timer that runs only while it is busy and visible. The buttons
 * are styled by style sheets, the bands are gradients with translucent waves, and two free helpers
 * handle Enter on a focused button and centring a window.
 */
#include "app/gui/Widgets.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimerEvent>

namespace gui {

FolderEdit::FolderEdit(const QString& dialogText, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)), dialogText_(dialogText) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit_);
    row->addWidget(button_);
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(dialogText);
    button_->setFocusPolicy(Qt::NoFocus);  // the edit is the tab stop, as in the old folder edit
    button_->setCursor(Qt::PointingHandCursor);
    // Focus given to the composite, for example through a label buddy or setFocus, lands in the
    // line edit.
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &FolderEdit::browse);
}

void FolderEdit::browse() {
    // Qt's own dialog rather than the desktop's: it speaks Turkish through Qt's translations whatever language
    // the desktop speaks.
    QFileDialog dialog(this, dialogText_, edit_->text());
    dialog.setObjectName(QStringLiteral("DizinSecimi"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // Cancelling, or accepting with nothing selected, leaves the typed text as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().constFirst();
    // Slashes become the platform's separator, so on Windows "C:/Data" is shown as "C:\Data".
    if (!chosen.isEmpty()) edit_->setText(QDir::toNativeSeparators(chosen));
}

void FolderEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button stays square, as tall as the row the layout gives the widget.
    button_->setFixedSize(height(), height());
}

ShadowLabel::ShadowLabel(const QString& text, int shadowOffset, QWidget* parent)
    : QWidget(parent), text_(text), offset_(shadowOffset) {}

void ShadowLabel::setColors(const QColor& text, const QColor& shadow) {
    textColor_ = text;
    shadowColor_ = shadow;
    update();
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    // The text area is shrunk by the offset on the right and bottom so the shifted shadow still
    // fits. With a 100x40 widget and offset 3, the text uses (0,0)-(97,37) and the shadow uses
    // (3,3)-(100,40).
    QRect r = rect().adjusted(0, 0, -offset_, -offset_);
    p.setPen(shadowColor_);
    p.drawText(r.translated(offset_, offset_), Qt::AlignLeft | Qt::AlignVCenter, text_);
    p.setPen(textColor_);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text_);
}

GaugeBar::GaugeBar(QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setPointSize(14);
    f.setBold(true);
    setFont(f);
}

void GaugeBar::setRange(int minimum, int maximum) {
    // An inverted range collapses onto its minimum, so setRange(5, 2) gives 5..5 and setRange(0,
    // -1) gives 0..0, which is busy.
    if (maximum < minimum) maximum = minimum;
    min_ = minimum;
    max_ = maximum;
    // setValue does not clamp, but a range change pulls the stored value back inside the new
    // bounds.
    value_ = std::clamp(value_, min_, max_);
    // Entering or leaving 0..0 is what starts or stops the sweep.
    updateBusyTimer();
    update();
}

void GaugeBar::setValue(int value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void GaugeBar::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void GaugeBar::updateBusyTimer() {
    // busyTimer_ is 0 when no timer runs. Show and hide events call this function too, so a hidden
    // busy gauge costs no ticks.
    const bool want = busy() && isVisible();
    // There are 80 ms ticks over 40 phases, so one sweep takes 3.2 seconds.
    if (want && !busyTimer_) busyTimer_ = startTimer(80);
    if (!want && busyTimer_) {
        killTimer(busyTimer_);
        busyTimer_ = 0;
    }
}

void GaugeBar::showEvent(QShowEvent*) { updateBusyTimer(); }
void GaugeBar::hideEvent(QHideEvent*) { updateBusyTimer(); }

void GaugeBar::timerEvent(QTimerEvent* event) {
    // Timers other than the sweep go to the base class.
    if (event->timerId() != busyTimer_) return QWidget::timerEvent(event);
    busyPhase_ = (busyPhase_ + 1) % 40;
    update();
}

void GaugeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The frame is one pixel smaller because a one-pixel pen rectangle covers one extra pixel on
    // the right and bottom.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(frame);

    QRect chunk;
    if (busy()) {
        // A block a quarter of the width sweeping left to right.
        const int w = inner.width() / 4;
        const int span = inner.width() + w;
        // Worked example: an inner width of 200 at left 2 gives w=50 and span=250. Phase 0 puts x
        // at -48, fully outside, so nothing is drawn. Phase 20 puts it at 77, and phase 39 at 195,
        // where only 195..201 stays after intersecting.
        const int x = inner.left() - w + span * busyPhase_ / 40;
        chunk = QRect(x, inner.top(), w, inner.height()).intersected(inner);
    } else if (max_ > min_) {
        // For a range of 0..200, value 50 and inner width 300, share is 0.25 and the bar is
        // int(75.5)=75 pixels wide. Clamping turns out-of-range values into an empty or a full
        // bar.
        const double share = double(std::clamp(value_, min_, max_) - min_) / double(max_ - min_);
        chunk = QRect(inner.left(), inner.top(), int(inner.width() * share + 0.5), inner.height());
    }
    const QColor blue(0, 0, 255);
    if (!chunk.isEmpty()) p.fillRect(chunk, blue);

    // The text is black over the white part and white over the bar.
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    p.save();
    // The text is drawn twice under opposite clips. Each glyph is black where it lies over white
    // and white where it lies over the bar.
    QRegion whitePart = QRegion(inner).subtracted(QRegion(chunk));
    p.setClipRegion(whitePart);
    p.setPen(Qt::black);
    p.drawText(inner, flags, text_);
    // Restoring drops the clip before the second pass sets its own clip.
    p.restore();
    if (!chunk.isEmpty()) {
        p.setClipRect(chunk);
        p.setPen(Qt::white);
        p.drawText(inner, flags, text_);
    }
}

FlatButton::FlatButton(const QString& text, const QColor& face, Hover hover, QWidget* parent)
    : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    const QString bg = face.name();
    if (hover == Hover::Text) {
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; border: none; }"
                                     "QPushButton:hover { color: yellow; }"
                                     "QPushButton:pressed { background-color: %2; }")
                          .arg(bg, face.darker(120).name()));
    } else {
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                     " border: 2px outset white; }"
                                     "QPushButton:hover { border-color: yellow; }"
                                     "QPushButton:pressed { border-style: inset; }")
                          .arg(bg));
    }
}

PictureBand::PictureBand(const QColor& from, const QColor& to, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), orientation_(orientation) {}

void PictureBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // A vertical band runs its gradient top to bottom, any other orientation left to right.
    QLinearGradient g(r.topLeft(), orientation_ == Qt::Vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    p.fillRect(r, g);
    // Soft waves across the band.
    for (int i = 0; i < 4; ++i) {
        QPainterPath wave;
        // k takes the values 0.18, 0.38, 0.58 and 0.78, so the four waves sit at those fractions
        // of the band.
        const double k = 0.18 + 0.2 * i;
        if (orientation_ == Qt::Vertical) {
            const double y = r.height() * k;
            wave.moveTo(0, y);
            wave.cubicTo(r.width() * 0.35, y - 40, r.width() * 0.65, y + 40, r.width(), y);
            wave.lineTo(r.width(), y + 18);
            // The second curve returns along an edge 18 pixels further on, with different control
            // points, so each wave is a closed ribbon of varying thickness.
            wave.cubicTo(r.width() * 0.65, y + 58, r.width() * 0.35, y - 22, 0, y + 18);
        } else {
            const double x = r.width() * k;
            wave.moveTo(x, 0);
            wave.cubicTo(x - 30, r.height() * 0.35, x + 30, r.height() * 0.65, x, r.height());
            wave.lineTo(x + 14, r.height());
            wave.cubicTo(x + 44, r.height() * 0.65, x - 16, r.height() * 0.35, x + 14, 0);
        }
        // An alpha of 28 out of 255 only slightly lightens the gradient under each wave.
        p.fillPath(wave, QColor(255, 255, 255, 28));
    }
}

bool pressFocusedButton(QWidget* window, QKeyEvent* event) {
    // Both Return and the keypad's Enter count.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    // A focus widget that is no push button, is disabled, hidden or in another window leaves the
    // key to the caller's own rule.
    if (!button || !button->isEnabled() || !button->isVisible() || button->window() != window) return false;
    // Accepting stops the key from propagating after the button has handled it.
    event->accept();
    button->click();
    return true;
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    // A window that has no screen yet is left where it is.
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    // The frame size includes the window decoration, so the whole frame is centred inside the
    // available area, excluding taskbars.
    window->move(avail.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

}  // namespace gui
