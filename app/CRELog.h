#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <string>

#include "device/CoreEvents.h"

class QPlainTextEdit;

// Writes the message log: one line per call, with a time stamp, in a colour and a style,
// into a read-only text edit. The text is always plain text, never markup.
class CRELog {
  public:
    enum ETimeStamp { kDate = 1, kTime = 2 };

    explicit CRELog(QPlainTextEdit* edit = nullptr);

    // Sets the edit written to; its default colour and style are read at the next line.
    void Attach(QPlainTextEdit* edit);
    QPlainTextEdit* Edit() const { return edit_; }
    void SetTimeStampMode(int bits) { timeStampMode_ = bits; }
    // When set, every line is handed to the hook, which runs the output where it may.
    void SetOutputHook(std::function<void(const std::function<void()>&)> hook) {
        hook_ = std::move(hook);
    }

    void Add(const std::string& text) { Add(text, logstyle::kNone, logcolour::kDefault); }
    void Add(const std::string& text, uint32_t colour) { Add(text, logstyle::kNone, colour); }
    void Add(const std::string& text, int style, uint32_t colour);
    void Add(const SLogLine& line) { Add(line.text, line.style, line.colour); }
    void Add(const QString& text, int style = logstyle::kNone,
             uint32_t colour = logcolour::kDefault) {
        Add(text.toStdString(), style, colour);
    }

    // Writes the log to the file, as plain text or as rich text with its colours and styles.
    // False when the file cannot be written.
    bool SaveToFile(const QString& fileName, bool plainText) const;

    // 0x00BBGGRR as a colour.
    static QColor ToColor(uint32_t colour);

  private:
    void Output(const QString& text, int style, uint32_t colour);
    QString TimeStamp() const;

    QPlainTextEdit* edit_ = nullptr;
    bool defaultsRead_ = false;
    QColor defaultColour_;
    int defaultStyle_ = logstyle::kNone;
    int timeStampMode_ = kTime;
    std::function<void(const std::function<void()>&)> hook_;
};
