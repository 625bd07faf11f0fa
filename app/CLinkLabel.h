#pragma once

#include <QLabel>
#include <QUrl>

// A label that stands for a link: underlined while the mouse is over it, a click opens the
// link with the desktop's handler (mail program, browser). It takes a Tab stop, shows its
// focus, and Enter, Space or its mnemonic (an "&" in the text) open it as a click does.
class CLinkLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CLinkLabel(QWidget* parent = nullptr);
    void SetLink(const QString& text, const QUrl& url);
    const QUrl& Url() const { return url_; }

  signals:
    void Clicked();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void SetUnderline(bool on);
    void Activate();

    QUrl url_;
};
