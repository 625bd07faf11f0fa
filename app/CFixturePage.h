#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class CDeviceEx;
struct SJobDone;

// A page of a fixture's node. The window shows, evaluates and asks its pages through this
// alone; what a page does with a core notification is its own business.
class CFixturePage : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;

    // The page became the visible one for the device; otherDevice: it showed another device
    // (or none) before. Fills the page when it shows another device.
    virtual void Show(CDeviceEx& device, bool otherDevice);
    // Fills the controls from the device.
    virtual void Fill(CDeviceEx& device) = 0;
    // Enables the controls for the device the page shows; ready: idle and in its main program.
    virtual void EvaluateState(CDeviceEx& device, bool ready) = 0;

    // What happens next to a page with unapplied changes: the questions differ in what the
    // answers lead to.
    enum class ELeave { kOtherPage, kClose, kReadAnew };

    // Changes on the page not yet written to the device; leaving the page asks then.
    virtual bool HasUnappliedChanges(const CDeviceEx&) const { return false; }
    // The question asked when the page is left with unapplied changes; its buttons are
    // ApplyButtonTexts().
    virtual QString LeaveQuestion(const CDeviceEx&, ELeave) const { return {}; }
    // Writes the unapplied changes to the device and reports the result.
    virtual void Apply(CDeviceEx&) {}
    // Takes the unapplied changes back: the page shows what the fixture holds again.
    virtual void DiscardChanges(CDeviceEx&) {}
    // The unapplied changes named with their values, for a line of the log.
    virtual QString UnappliedChangesText(const CDeviceEx&) const { return {}; }

    static std::vector<std::string> ApplyButtonTexts();

    // A fixture got its node.
    virtual void FixtureAdded(CDeviceEx&) {}
    // The core's notifications, on the main thread, for any device; the window has checked
    // its closing flag.
    virtual void VersionsChecked(CDeviceEx&, int /*result*/) {}
    virtual void UpdateProgress(CDeviceEx&) {}
    virtual void UpdateFinished(CDeviceEx&, int /*result*/) {}
    virtual void JobDone(const SJobDone&) {}

    // For the screenshots: starts the work whose result the picture should show; false when
    // there is none to wait for.
    virtual bool StartScreenshotWork() { return false; }

  protected:
    // The question of LeaveQuestion: changed names the changes ("the changed DMX Settings"),
    // page the page ("DMX Settings").
    static QString ApplyQuestion(const QString& changed, const CDeviceEx& device,
                                 const QString& page, ELeave leave);
};
