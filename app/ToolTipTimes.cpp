/*
 * Answers Qt's request for the wake-up delay in a style, and shows the tips themselves in an event
 * filter on the application, which sees a tool tip event before the widget does.
 */
#include "ToolTipTimes.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {
class CToolTipStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kToolTipWakeUpMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class CToolTipFilter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty())
            return false;  // the parent may have one
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
                           {}, kToolTipDisplayMs);
        // Stops the event here; otherwise the widget would show the tip again with Qt's own
        // display time.
        return true;
    }
};
}  // namespace

void InstallToolTipTimes(QApplication& app) {
    // Makes a second call do nothing, so filter and style are installed once.
    static CToolTipFilter* filter = nullptr;
    if (filter)
        return;
    filter = new CToolTipFilter(&app);
    app.installEventFilter(filter);
    QApplication::setStyle(new CToolTipStyle);
}
