/*
 * Paints a sunken panel whose caption lies over a fill, anchored at the left, covering a share of
 * its width. Each setter stores its value and asks for a repaint; paintEvent reads all four values
 * on the next paint.
 */
#include "dialogs/ElasticPanel.h"

#include <QPainter>

ElasticPanel::ElasticPanel(QWidget *parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Sunken); }

void ElasticPanel::setCaption(const QString &text)
{
    captionText = text;
    update();
}

void ElasticPanel::setFloodPercent(int value)
{
    // Out-of-range values are clamped, so 150 floods the whole panel and -5 floods none.
    percent = qBound(0, value, 100);
    update();
}

void ElasticPanel::setFloodColor(const QColor &color)
{
    flood = color;
    update();
}

void ElasticPanel::setCaptionAlignment(Qt::Alignment value)
{
    alignment = value;
    update();
}

void ElasticPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    QRect filled = inside;
    // Integer arithmetic truncates: a 200-pixel interior at 37 percent floods 74 pixels.
    filled.setWidth(inside.width() * percent / 100);
    if (percent > 0)
        painter.fillRect(filled, flood);
    // The caption reads white over the flood and in the text colour elsewhere.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inside.adjusted(4, 0, -4, 0), static_cast<int>(alignment | Qt::TextSingleLine), captionText);
    if (percent > 0) {
        // Clipping to the flood lets a caption straddling its edge change colour mid-word.
        painter.setClipRect(filled);
        painter.setPen(Qt::white);
        painter.drawText(inside.adjusted(4, 0, -4, 0), static_cast<int>(alignment | Qt::TextSingleLine), captionText);
    }
}
