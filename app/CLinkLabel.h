#pragma once

#include <QLabel>
#include <QUrl>

// A label that stands for a link: underlined while the mouse is over it, a click opens the
// link with the desktop's handler (mail program, browser).
class CLinkLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CLinkLabel(QWidget* parent = nullptr);
    void SetLink(const QString& text, const QUrl& url);
    const QUrl& Url() const { return url_; }

  signals:
    void Clicked();

  protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void SetUnderline(bool on);

    QUrl url_;
};
