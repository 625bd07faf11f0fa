#include "app/CSupportBundleSave.h"

#include <QDateTime>
#include <QObject>

#include "doctor/DoctorChecks.h"

CSupportBundleSave::~CSupportBundleSave() {
    Wait();
}

bool CSupportBundleSave::Start(SSupportBundleInput input, const SDoctorRoots& roots,
                               const QString& path, QObject* context, Done done) {
    if (running_)
        return false;
    Wait();  // the last save's thread, which has ended
    running_ = true;
    thread_ = std::thread([this, input = std::move(input), roots, path = path.toStdString(),
                           context, done = std::move(done)]() mutable {
        input.checks = RunSystemChecks(roots);
        std::string error;
        const bool ok = WriteSupportBundle(SupportBundleEntries(input), path, error);
        QMetaObject::invokeMethod(
            context,
            [this, ok, error, done] {
                running_ = false;
                done(ok, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CSupportBundleSave::Wait() {
    if (thread_.joinable())
        thread_.join();
}

QString SupportBundleDefaultName() {
    return "quantar-support-" + QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss") +
           ".tar.gz";
}

QString WithSupportBundleEnding(const QString& name) {
    return name.endsWith(".tar.gz", Qt::CaseInsensitive) ? name : name + ".tar.gz";
}
