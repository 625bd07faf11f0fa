#include "TreeIcons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <array>

namespace {
// The sizes drawn, in device pixels: the tree's 16 at scale factors 1, 1.5, 2, 3 and 4.
constexpr int kSizes[] = {16, 24, 32, 48, 64};

QByteArray Resource(const QString& name) {
    QFile file(":/icons/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Svg(int index) {
    switch (index) {
        case treeicon::kIdle:
            return Resource("fixture.svg");
        case treeicon::kProgram:
            return Resource("program.svg");
        case treeicon::kSettings:
            return Resource("settings.svg");
        case treeicon::kLog:
            return Resource("log.svg");
        case treeicon::kDMX:
            return Resource("dmx.svg");
        case treeicon::kFan:
            return Resource("fan.svg");
        case treeicon::kUpdate:
            return Resource("update.svg");
        default: {
            // One picture, turned one eighth per frame.
            QByteArray busy = Resource("fixture-busy.svg");
            const int frame = index - treeicon::kBusyFirst;
            return busy.replace("ANGLE", QByteArray::number(frame * 45));
        }
    }
}

QPixmap Render(QSvgRenderer& renderer, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    p.end();
    return pixmap;
}

// The picture on a light rim one sixteenth of its size wide: the dark outlines show it on a
// light base, the rim on a dark one.
QPixmap WithRim(const QPixmap& picture) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int size = image.width();
    const int reach = std::max(1, size / 16);
    QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
    rim.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int alpha = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < size && ny < size)
                        alpha = std::max(alpha, qAlpha(image.pixel(nx, ny)));
                }
            const int level = alpha * 235 / 255;  // premultiplied light grey
            rim.setPixel(x, y, qRgba(level, level, level, alpha));
        }
    }
    QPainter p(&rim);
    p.drawImage(0, 0, image);
    p.end();
    return QPixmap::fromImage(rim);
}

QIcon Draw(int index) {
    QSvgRenderer renderer(Svg(index));
    QIcon icon;
    for (int size : kSizes) {
        const QPixmap pixmap = WithRim(Render(renderer, size));
        // The selected image is the same as the normal one: dark outlines on a light rim show
        // on the selection colour as on the base.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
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

QIcon ProgramIcon() {
    // Drawn once. The picture keeps to flat colours: Qt rasterises a gradient on its thread
    // pool, and the window's start would then run threads of its own.
    static const QIcon icon = [] {
        QSvgRenderer renderer(Resource("quantar-manager.svg"));
        QIcon drawn;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            drawn.addPixmap(Render(renderer, size));
        return drawn;
    }();
    return icon;
}
