#include "CliEvents.h"

#include <QDateTime>
#include <QJsonDocument>

#include "cli/TerminalText.h"

void CEventStream::Emit(const char* event, QJsonObject fields, const std::string& serial) {
    fields["event"] = event;
    fields["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (!serial.empty())
        fields["serial"] = QString::fromStdString(serial);
    // Compact JSON holds no line end, so a line is always one whole object.
    const std::string line =
        TerminalSafeJson(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
    std::lock_guard lock(mutex_);
    out_ << line << '\n' << std::flush;
}

QString EventColour(uint32_t colour) {
    if (colour == logcolour::kDefault)
        return "default";
    // 0x00BBGGRR, as the message log keeps it.
    return QString::asprintf("#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                             (colour >> 16) & 0xFF);
}

QString EventAnswer(EAnswer answer) {
    switch (answer) {
        case EAnswer::kOk:
            return "ok";
        case EAnswer::kYes:
            return "yes";
        case EAnswer::kNo:
            return "no";
        case EAnswer::kCancel:
            return "cancel";
    }
    return "no";
}
