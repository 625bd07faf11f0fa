#include "TreeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <cmath>

namespace {
constexpr int kSize = 16;

// A fixture seen from the front: a round lens in a dark housing.
void DrawFixture(QPainter& p, const QColor& lens) {
    p.setPen(QPen(QColor(40, 40, 48), 1));
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setBrush(lens);
    p.drawEllipse(QRectF(4, 4, 8, 8));
}

void DrawProgram(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 90, 160));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 7, 7));
    p.drawLine(QPointF(9.5, 9.5), QPointF(12.5, 12.5));
}

void DrawSettings(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 100));
    const QPointF c(8, 8);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.drawRect(QRectF(-1.5, -7.5, 3, 4));
        p.restore();
    }
    p.drawEllipse(c, 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 2, 2);
}

void DrawLog(QPainter& p) {
    p.setPen(QPen(QColor(100, 100, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(QColor(60, 90, 160), 1));
    for (int y = 4; y <= 12; y += 2)
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
}

// A five-pin DMX socket.
void DrawDMX(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(200, 170, 40));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    const QPointF pins[] = {{8, 4.5}, {4.5, 7}, {11.5, 7}, {5.5, 11}, {10.5, 11}};
    for (const QPointF& pin : pins)
        p.drawEllipse(pin, 1.2, 1.2);
}

void DrawFan(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 130, 190));
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(8, 8);
        p.rotate(i * 120.0);
        p.drawEllipse(QRectF(-2, -6.5, 4, 6));
        p.restore();
    }
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
}

// A chip with an arrow down onto it.
void DrawUpdate(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 60));
    QPainterPath arrow;
    arrow.moveTo(6, 1);
    arrow.lineTo(10, 1);
    arrow.lineTo(10, 5);
    arrow.lineTo(13, 5);
    arrow.lineTo(8, 9.5);
    arrow.lineTo(3, 5);
    arrow.lineTo(6, 5);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// A fixture whose lit segment turns one eighth per frame.
void DrawBusy(QPainter& p, int frame) {
    DrawFixture(p, QColor(120, 120, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 40));
    p.drawPie(QRectF(4, 4, 8, 8), (90 - frame * 45) * 16, -90 * 16);
}

QIcon Draw(int index) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case treeicon::kIdle:
            DrawFixture(p, QColor(250, 230, 140));
            break;
        case treeicon::kProgram:
            DrawProgram(p);
            break;
        case treeicon::kSettings:
            DrawSettings(p);
            break;
        case treeicon::kLog:
            DrawLog(p);
            break;
        case treeicon::kDMX:
            DrawDMX(p);
            break;
        case treeicon::kFan:
            DrawFan(p);
            break;
        case treeicon::kUpdate:
            DrawUpdate(p);
            break;
        default:
            DrawBusy(p, index - treeicon::kBusyFirst);
            break;
    }
    p.end();
    QIcon icon;
    // The selected image is the same as the normal one.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}
}  // namespace

const QIcon& treeicon::Icon(int index) {
    static const std::array<QIcon, kCount> icons = [] {
        std::array<QIcon, kCount> all;
        for (int i = 0; i < kCount; ++i)
            all[i] = Draw(i);
        return all;
    }();
    return icons[index >= 0 && index < kCount ? index : 0];
}
