// The program's one top-level window: menus, toolbar and the workspace page.
#pragma once

#include <QDir>
#include <QMainWindow>

class ElidedLabel;
class FileEditPage;
class QLabel;
class QToolBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // folderPath is the absolute path of an existing folder, fileName a bare file name in
    // it or empty; a named file is selected and its slideshow started at once.
    MainWindow(const QString &folderPath, const QString &fileName);
    ~MainWindow() override;

    FileEditPage *page() const { return m_page; }

public slots:
    void changeDir();
    void refresh();
    void changePattern();
    void mainGuiSettings();
    void datePatternSettings();
    void slideshowUserDefinedCommandSettings();
    void slideshowUserDefinedViewerSettings();
    void helpGeneralInfo();
    void helpWorkingWithTheFiles();
    void helpSlideshow();
    void about();
    void ShowContextToolBar(const QPoint &pos);

protected:
    // Keeps the size the user leaves the window at, for the next start.
    void closeEvent(QCloseEvent *event) override;

private:
    // Two thirds of the screen the first time, then the size the user left it at, never
    // more than the screen offers; centred on the screen.
    void applyStartSize();
    // The status bar: the open folder and what the page's two lists hold.
    void showListCounts();

    QDir m_appDir;
    QToolBar *m_toolBar = nullptr;
    FileEditPage *m_page = nullptr;
    ElidedLabel *m_folderLabel = nullptr;
    QLabel *m_unrenamedCountLabel = nullptr;
    QLabel *m_workCountLabel = nullptr;
};
