#include "TreeIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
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

QIcon Draw(int index) {
    QSvgRenderer renderer(Svg(index));
    QIcon icon;
    for (int size : kSizes) {
        const QPixmap pixmap = Render(renderer, size);
        // The selected image is the same as the normal one: every icon has dark outlines and
        // light parts, so it shows on the selection colour as on the base.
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
