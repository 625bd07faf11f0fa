/*
 * Drives the real modal folder dialog from timer callbacks and checks how it treats a typed folder
 * and the preselected one. ChooseWith arms its timers first, since Choose blocks until the dialog
 * closes; the test's callback then runs inside that loop, while the outcome is checked after
 * Choose has returned. The folders live in a temporary directory of the test, and beeps are
 * counted through a hook that is installed before the test body and cleared after it.
 */
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "app/Beep.h"
#include "app/CBrowseFolderDlg.h"
#include "tests/app/WindowFixture.h"

namespace {
// Opens the real dialog and hands it to act once it shows. The dialog is closed by act, or
// else by a safety timer, so no test can stay in its modal loop.
CBrowseFolderDlg::EResult ChooseWith(CBrowseFolderDlg& chooser,
                                     const std::function<void(QFileDialog&)>& act) {
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the dialog is up there is no modal file dialog to find, so a tick simply returns
        // and the next one, 10 ms later, looks again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || acted)
            return;
        // Set before act runs, because the poll goes on ticking as long as the dialog is open and
        // a later tick must not run act again.
        acted = true;
        act(*dialog);
    });
    poll.start(10);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // Longer than a single 10 s wait inside act, so such a wait can fail with its own message
    // before the dialog is rejected from here.
    safety.start(15000);
    const CBrowseFolderDlg::EResult result = chooser.Choose();
    EXPECT_TRUE(acted) << "the dialog never showed";
    return result;
}

// Matches by object name as well as visibility, because a QFileDialog also holds other item views,
// such as its side bar. Of the two file views one is shown at a time; null means neither is
// visible yet.
QAbstractItemView* VisibleView(QFileDialog& dialog) {
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (view->isVisible() &&
            (view->objectName() == "listView" || view->objectName() == "treeView"))
            return view;
    return nullptr;
}

// value(0) yields an empty string when nothing is selected, where indexing an empty list would
// assert.
QString Selected(QFileDialog& dialog) {
    return dialog.selectedFiles().value(0);
}

class BrowseFolderDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(root.isValid());
        SetBeepHook([this] { ++beeps; });
    }
    void TearDown() override { SetBeepHook({}); }

    QString Make(const QString& name) {
        const QString path = QDir(root.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir root;
    int beeps = 0;
};
}  // namespace

TEST_F(BrowseFolderDialogTest, TypedFolderThatDoesNotExistBeepsAndKeepsTheDialogOpen) {
    const QString existing = Make("logs");
    CBrowseFolderDlg chooser;
    chooser.SetTitle("Folder for Update log files:");
    chooser.SetInitialFolder(existing);
    const auto result = ChooseWith(chooser, [&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        // A failed ASSERT leaves just this lambda. The dialog then stays open until the safety
        // timer rejects it, and the checks after ChooseWith still run.
        ASSERT_NE(name, nullptr);
        name->setText(QDir(root.path()).filePath("no such folder"));
        // keyClick delivers the key before it returns, so the beep count can be checked without
        // waiting.
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(dialog.isVisible());

        name->setText(existing);
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(beeps, 1);
    });
    EXPECT_EQ(result, CBrowseFolderDlg::kChosen);
    // Compared in canonical form, since the temporary directory may be reached through a symbolic
    // link and the two spellings could then differ.
    EXPECT_EQ(QFileInfo(chooser.ChosenFolder()).canonicalFilePath(),
              QFileInfo(existing).canonicalFilePath());
}

// Among many siblings the initial folder ends up selected and scrolled into view once the
// list has loaded; after that the user's own selection stays.
TEST_F(BrowseFolderDialogTest, InitialFolderIsSelectedAgainOnceSoItIsInView) {
    QString initial;
    for (int i = 0; i < 80; ++i) {
        // Padding to two digits turns 3 into folder-03, so name order equals number order and
        // folder-77 lies far down a list of 80.
        const QString path = Make(QString("folder-%1").arg(i, 2, 10, QChar('0')));
        if (i == 77)
            initial = path;
    }
    const QString other = QDir(root.path()).filePath("folder-03");
    CBrowseFolderDlg chooser;
    chooser.SetInitialFolder(initial);
    const auto result = ChooseWith(chooser, [&](QFileDialog& dialog) {
        // The file system model fills in the background, so the selection is polled. Being current
        // is not enough: the item's rectangle must also overlap the viewport.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QAbstractItemView* view = VisibleView(dialog);
                if (!view || !view->currentIndex().isValid())
                    return false;
                const QModelIndex current = view->currentIndex();
                return current.data().toString() == "folder-77" &&
                       view->viewport()->rect().intersects(view->visualRect(current));
            },
            10000));
        EXPECT_EQ(QFileInfo(Selected(dialog)).fileName(), "folder-77");

        // The user picks another folder; a later listing of the folder (a new sibling
        // appears) must not take the choice back.
        QAbstractItemView* view = VisibleView(dialog);
        ASSERT_NE(view, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        ASSERT_NE(model, nullptr);
        // ClearAndSelect drops the initial folder from the selection, and Rows covers all columns
        // in case the tree view is the one showing.
        view->selectionModel()->setCurrentIndex(
            model->index(other), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Make("folder-new");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return model->index(QDir(root.path()).filePath("folder-new")).isValid(); },
            10000));
        // Gives slots queued by the new listing a chance to run; without this the check could pass
        // before anything had tried to move the selection back.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view->currentIndex().data().toString(), "folder-03");
        dialog.reject();
    });
    EXPECT_EQ(result, CBrowseFolderDlg::kCancelled);
    EXPECT_EQ(beeps, 0);
}
