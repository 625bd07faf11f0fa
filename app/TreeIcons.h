#pragma once

#include <QIcon>

// The tree's images by index: 0 an idle fixture, 1 the program, 2 settings, 3 a log,
// 4 DMX, 5 fan, 6 firmware update, 7 to 14 a busy fixture (one turn of the animation).
namespace treeicon {
constexpr int kIdle = 0;
constexpr int kProgram = 1;
constexpr int kSettings = 2;
constexpr int kLog = 3;
constexpr int kDMX = 4;
constexpr int kFan = 5;
constexpr int kUpdate = 6;
constexpr int kBusyFirst = 7;
constexpr int kBusyLast = 14;
constexpr int kCount = 15;

// Drawn once, on first use, at the sizes of the usual scale factors.
const QIcon& Icon(int index);
}  // namespace treeicon

// The program's own icon, for its windows and the desktop entry.
QIcon ProgramIcon();
