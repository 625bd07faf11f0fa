#pragma once

#include <QWidget>

// A page of a fixture whose task comes later: it says what will be there.
class CPlaceholderPage : public QWidget {
    Q_OBJECT

  public:
    CPlaceholderPage(const char* objectName, const QString& task, QWidget* parent = nullptr);
};
