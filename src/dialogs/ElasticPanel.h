#pragma once

#include <QColor>
#include <QFrame>

// A panel with a caption and a flood fill: a share of the panel, from the
// left, painted in the flood colour (the status line flashes it).
class ElasticPanel : public QFrame {
    Q_OBJECT
public:
    explicit ElasticPanel(QWidget *parent = nullptr);
    QString caption() const { return captionText; }
    void setCaption(const QString &text);
    int floodPercent() const { return percent; }
    void setFloodPercent(int value);
    void setFloodColor(const QColor &color);
    void setCaptionAlignment(Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString captionText;
    int percent = 0;
    QColor flood = QColor(0, 0, 160);
    Qt::Alignment alignment = Qt::AlignCenter;
};
