#pragma once

#include <QWidget>

class CLinkLabel;

// tshApp: what the program is, from its version block, with the service mail and web links.
class CAboutPage : public QWidget {
    Q_OBJECT

  public:
    explicit CAboutPage(QWidget* parent = nullptr);
};
