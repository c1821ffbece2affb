// The dialogs that keep user-defined commands and viewers: enabling rules, placeholder
// buttons, the stored order after moves and removals, the test run, and help menus.
#include "app/mainwindow.h"
#include "commands/displaytextdialog.h"
#include "commands/editslideshowcommandargumentdialog.h"
#include "commands/editslideshowexecutedialog.h"
#include "commands/selectonefromlistdialog.h"
#include "commands/shortcut.h"
#include "commands/slideshowexecute.h"
#include "commands/slideshowexecutesettingsdialog.h"
#include "core/settings.h"

#include "tests/support/helprecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

enum class Kind { Command, Viewer };

std::unique_ptr<SlideshowExecuteSettingsDialog> openSettings(Kind kind, QDir &folder)
{
    if (kind == Kind::Command)
        return std::make_unique<SlideshowUserDefinedCommandSettingsDialog>(folder, nullptr);
    return std::make_unique<SlideshowUserDefinedViewerSettingsDialog>(folder, nullptr);
}

QString storeRecord(Kind kind, const QString &label, const QStringList &arguments = {})
{
    if (kind == Kind::Command)
        return addUserDefinedCommand(label, {}, "/usr/bin/run", arguments);
    return addUserDefinedViewer(label, "/usr/bin/view", arguments);
}

// The names or filters in the stored key order.
QStringList storedLabels(Kind kind)
{
    QStringList labels;
    const QStringList keys = kind == Kind::Command ? readUserDefinedCommandKeys() : readUserDefinedViewerKeys();
    for (const QString &key : keys) {
        QString label, shortcut, program;
        QStringList arguments;
        if (kind == Kind::Command)
            readUserDefinedCommand(key, label, shortcut, program, arguments);
        else
            readUserDefinedViewer(key, label, program, arguments);
        labels << label;
    }
    return labels;
}

QStringList listTexts(const QWidget *dialog, const char *listName)
{
    QStringList texts;
    const auto *list = dialog->findChild<QListWidget *>(listName);
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

int selectedRow(const QWidget *dialog, const char *listName)
{
    const QList<QListWidgetItem *> items = dialog->findChild<QListWidget *>(listName)->selectedItems();
    return items.size() == 1 ? dialog->findChild<QListWidget *>(listName)->row(items.first()) : -1;
}

QPushButton *button(const QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(name);
}

// The enabled buttons of a settings dialog, by object name, in their row's order.
QStringList enabledButtons(const QWidget *dialog)
{
    QStringList names;
    for (const char *name : {"addButton", "editButton", "removeButton", "moveUppButton",
                             "moveDownButton", "testButton", "okButton"}) {
        if (button(dialog, name)->isEnabled())
            names << name;
    }
    return names;
}

// Fills an edit dialog of either kind and accepts it.
void fillAndAccept(QWidget *dialog, const QString &label, const QString &shortcut, const QString &program)
{
    if (auto *name = dialog->findChild<QLineEdit *>("nameEdit")) {
        name->setText(label);
        dialog->findChild<QLineEdit *>("shortcutEdit")->setText(shortcut);
    } else {
        dialog->findChild<QLineEdit *>("filterEdit")->setText(label);
    }
    dialog->findChild<QLineEdit *>("programEdit")->setText(program);
    button(dialog, "okButton")->click();
}

QStringList recordedArguments;
int recordRun(const QString &, const QStringList &arguments)
{
    recordedArguments = arguments;
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_CommandDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { isolateSettings(); }
    void init();
    void cleanup();

    void shortcutForms_data();
    void shortcutForms();
    void shortcutMatchesPressedKey();
    void editDialogOk_data();
    void editDialogOk();
    void placeholderButtons_data();
    void placeholderButtons();
    void argumentList();
    void cancelLeavesRecordUnchanged();
    void addMoveRemoveKeepStoredOrder_data();
    void addMoveRemoveKeepStoredOrder();
    void testOffersFiles_data();
    void testOffersFiles();
    void testRunsOnChosenFile();
    void helpMenus_data();
    void helpMenus();
    void displayText();
    void selectOneFromList();
    void mainWindowOpensSettings_data();
    void mainWindowOpensSettings();

private:
    std::unique_ptr<TempFolder> m_folder;
};

void tst_CommandDialogs::init()
{
    clearSettings();
    m_folder = std::make_unique<TempFolder>();
    recordedArguments.clear();
}

void tst_CommandDialogs::cleanup()
{
    setProgramRunnerForTesting(nullptr);
    m_folder.reset();
}

void tst_CommandDialogs::shortcutForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalForm");
    QTest::addColumn<bool>("valid");
    QTest::newRow("portable") << "Ctrl+X" << "Ctrl+X" << true;
    QTest::newRow("other letter case") << "ctrl+shift+x" << "Ctrl+Shift+X" << true;
    QTest::newRow("function key") << "F5" << "F5" << true;
    QTest::newRow("modifiers in other order") << "Shift+Ctrl+X" << "Ctrl+Shift+X" << false;
    QTest::newRow("blanks around the plus") << "Ctrl + X" << "" << false;
    QTest::newRow("two combinations") << "Ctrl+X, Ctrl+Y" << "" << false;
    QTest::newRow("no key") << "Foo" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void tst_CommandDialogs::shortcutForms()
{
    QFETCH(QString, typed);
    QFETCH(QString, normalForm);
    QFETCH(bool, valid);
    QCOMPARE(shortcutNormalForm(typed), normalForm);
    QCOMPARE(isValidShortcut(typed), valid);
}

void tst_CommandDialogs::shortcutMatchesPressedKey()
{
    const QKeyCombination ctrlShiftX(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X);
    QVERIFY(shortcutMatches("Ctrl+Shift+X", ctrlShiftX));
    QVERIFY(!shortcutMatches("Ctrl+X", ctrlShiftX));
    QVERIFY(shortcutMatches("F5", QKeyCombination(Qt::Key_F5)));
    QVERIFY(!shortcutMatches("", QKeyCombination(Qt::Key_unknown)));
    QVERIFY(!shortcutMatches("Foo", QKeyCombination(Qt::Key_unknown)));
}

void tst_CommandDialogs::editDialogOk_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("label"); // name or filter
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("ok");
    QTest::newRow("command, all empty") << Kind::Command << "" << "" << "" << false;
    QTest::newRow("command, name and program") << Kind::Command << "Map" << "" << "/bin/map" << true;
    QTest::newRow("command, blank name") << Kind::Command << " " << "" << "/bin/map" << true;
    QTest::newRow("command, no program") << Kind::Command << "Map" << "" << "" << false;
    QTest::newRow("command, shortcut any case") << Kind::Command << "Map" << "ctrl+m" << "/bin/map" << true;
    QTest::newRow("command, two combinations") << Kind::Command << "Map" << "Ctrl+M, M" << "/bin/map" << false;
    QTest::newRow("command, blanks in shortcut") << Kind::Command << "Map" << "Ctrl + M" << "/bin/map" << false;
    QTest::newRow("command, no key") << Kind::Command << "Map" << "Foo" << "/bin/map" << false;
    QTest::newRow("viewer, all empty") << Kind::Viewer << "" << "" << "" << false;
    QTest::newRow("viewer, filter and program") << Kind::Viewer << "*.cr2" << "" << "/bin/raw" << true;
    QTest::newRow("viewer, no program") << Kind::Viewer << "*.cr2" << "" << "" << false;
}

void tst_CommandDialogs::editDialogOk()
{
    QFETCH(Kind, kind);
    QFETCH(QString, label);
    QFETCH(QString, shortcut);
    QFETCH(QString, program);
    QFETCH(bool, ok);

    // Typed into an empty dialog, as "Add..." opens it: "Ok" follows every change.
    std::unique_ptr<EditSlideshowExecuteDialog> dialog;
    if (kind == Kind::Command)
        dialog = std::make_unique<EditSlideshowUserDefinedCommandDialog>("", "", "", QStringList(), nullptr);
    else
        dialog = std::make_unique<EditSlideshowUserDefinedViewerDialog>("", "", QStringList(), nullptr);
    QVERIFY(!button(dialog.get(), "okButton")->isEnabled());
    const char *labelEdit = kind == Kind::Command ? "nameEdit" : "filterEdit";
    // Typing starts in the first field, and Tab leads on to the program.
    auto *first = dialog->findChild<QLineEdit *>(labelEdit);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (kind == Kind::Command) {
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit *>("shortcutEdit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit *>("programEdit"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(labelEdit), label);
    QTest::keyClicks(dialog->findChild<QLineEdit *>("programEdit"), program);
    if (kind == Kind::Command)
        QTest::keyClicks(dialog->findChild<QLineEdit *>("shortcutEdit"), shortcut);
    QCOMPARE(button(dialog.get(), "okButton")->isEnabled(), ok);

    // Built already filled, the dialog starts in the same state.
    if (kind == Kind::Command) {
        EditSlideshowUserDefinedCommandDialog filled(label, shortcut, program, {}, nullptr);
        QCOMPARE(button(&filled, "okButton")->isEnabled(), ok);
        QCOMPARE(filled.shortcut(), shortcutNormalForm(shortcut));
    }
}

void tst_CommandDialogs::placeholderButtons_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("argument");
    QTest::newRow("command") << Kind::Command
                             << QStringList{"FilePath", "ImgWidth", "ImgHeight", "Latitude", "Longitude",
                                            "ScreenInd", "ScreenX", "ScreenY", "ScreenWidth", "ScreenHeight"}
                             << "ImgWidth" << "--size=<ImgWidth>xH";
    QTest::newRow("viewer") << Kind::Viewer
                            << QStringList{"FilePath", "ScreenInd", "ScreenX", "ScreenY", "ScreenWidth",
                                           "ScreenHeight"}
                            << "ScreenX" << "--size=<ScreenX>xH";
}

void tst_CommandDialogs::placeholderButtons()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, labels);
    QFETCH(QString, clicked);
    QFETCH(QString, argument);

    std::unique_ptr<EditSlideshowExecuteDialog> dialog;
    if (kind == Kind::Command)
        dialog = std::make_unique<EditSlideshowUserDefinedCommandDialog>("n", "", "/p", QStringList{"a"}, nullptr);
    else
        dialog = std::make_unique<EditSlideshowUserDefinedViewerDialog>("*.x", "/p", QStringList{"a"}, nullptr);

    QStringList shownLabels;
    bool okAtStart = true;
    ModalDriver driver({[&](QWidget *argumentDialog) {
        okAtStart = button(argumentDialog, "okButton")->isEnabled();
        for (QPushButton *placeholder : argumentDialog->findChildren<QPushButton *>()) {
            if (placeholder->objectName().startsWith("placeholderButton"))
                shownLabels << placeholder->text();
        }
        // Typed text reaches the argument; the selected "W" gives way to the placeholder.
        if (QWidget *focus = argumentDialog->focusWidget())
            QTest::keyClicks(focus, "--size=WxH");
        auto *edit = argumentDialog->findChild<QLineEdit *>("argumentEdit");
        edit->setSelection(7, 1);
        button(argumentDialog, qPrintable("placeholderButton" + clicked))->click();
        button(argumentDialog, "okButton")->click();
    }});
    button(dialog.get(), "addArgumentButton")->click();
    QVERIFY(driver.finished());
    QVERIFY(!okAtStart);
    QCOMPARE(shownLabels, labels);
    QCOMPARE(dialog->arguments(), QStringList({"a", argument}));
    QCOMPARE(selectedRow(dialog.get(), "argumentList"), -1);
}

void tst_CommandDialogs::argumentList()
{
    EditSlideshowUserDefinedViewerDialog dialog("*.x", "/p", {"a", "b", "c"}, nullptr);
    auto *list = dialog.findChild<QListWidget *>("argumentList");
    const auto enabled = [&] {
        QStringList names;
        for (const char *name : {"addArgumentButton", "editArgumentButton", "removeArgumentButton",
                                 "moveArgumentUppButton", "moveArgumentDownButton"}) {
            if (button(&dialog, name)->isEnabled())
                names << name;
        }
        return names;
    };
    QCOMPARE(enabled(), QStringList{"addArgumentButton"});

    list->setCurrentRow(0);
    QCOMPARE(enabled(), QStringList({"addArgumentButton", "editArgumentButton", "removeArgumentButton",
                                     "moveArgumentDownButton"}));
    button(&dialog, "moveArgumentDownButton")->click();
    QCOMPARE(dialog.arguments(), QStringList({"b", "a", "c"}));
    QCOMPARE(selectedRow(&dialog, "argumentList"), 1);
    button(&dialog, "moveArgumentDownButton")->click();
    QCOMPARE(dialog.arguments(), QStringList({"b", "c", "a"}));
    QCOMPARE(selectedRow(&dialog, "argumentList"), 2);
    QVERIFY(!button(&dialog, "moveArgumentDownButton")->isEnabled());
    button(&dialog, "moveArgumentUppButton")->click();
    QCOMPARE(selectedRow(&dialog, "argumentList"), 1);

    ModalDriver driver({[](QWidget *argumentDialog) {
        argumentDialog->findChild<QLineEdit *>("argumentEdit")->setText("<FilePath>");
        button(argumentDialog, "okButton")->click();
    }});
    button(&dialog, "editArgumentButton")->click();
    QVERIFY(driver.finished());
    QCOMPARE(dialog.arguments(), QStringList({"b", "<FilePath>", "c"}));

    button(&dialog, "removeArgumentButton")->click();
    QCOMPARE(dialog.arguments(), QStringList({"b", "c"}));
    // The line that moved into the removed one's place is selected, and the buttons say so.
    QCOMPARE(selectedRow(&dialog, "argumentList"), 1);
    QCOMPARE(enabled(), QStringList({"addArgumentButton", "editArgumentButton", "removeArgumentButton",
                                     "moveArgumentUppButton"}));
}

void tst_CommandDialogs::cancelLeavesRecordUnchanged()
{
    const QString key = storeRecord(Kind::Command, "Map", {"<Latitude>", "<Longitude>"});
    QDir folder(m_folder->path());
    const auto dialog = openSettings(Kind::Command, folder);
    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);

    // Arguments added, changed and removed, a new name: all gone with "Cancel".
    ModalDriver driver({[](QWidget *edit) {
        edit->findChild<QLineEdit *>("nameEdit")->setText("Other");
        auto *list = edit->findChild<QListWidget *>("argumentList");
        list->setCurrentRow(0);
        button(edit, "removeArgumentButton")->click();
        button(edit, "cancelButton")->click();
    }});
    button(dialog.get(), "editButton")->click();
    QVERIFY(driver.finished());

    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(key, name, shortcut, program, arguments);
    QCOMPARE(name, QStringLiteral("Map"));
    QCOMPARE(arguments, QStringList({"<Latitude>", "<Longitude>"}));
    QCOMPARE(listTexts(dialog.get(), "executeList"), QStringList{"Map"});
    QCOMPARE(selectedRow(dialog.get(), "executeList"), 0);
}

void tst_CommandDialogs::addMoveRemoveKeepStoredOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("commands") << Kind::Command;
    QTest::newRow("viewers") << Kind::Viewer;
}

void tst_CommandDialogs::addMoveRemoveKeepStoredOrder()
{
    QFETCH(Kind, kind);
    QDir folder(m_folder->path());
    auto dialog = openSettings(kind, folder);
    QCOMPARE(enabledButtons(dialog.get()), QStringList({"addButton", "okButton"}));

    for (const char *label : {"A", "B", "C"}) {
        ModalDriver driver({[&](QWidget *edit) { fillAndAccept(edit, label, "ctrl+e", "/bin/run"); }});
        button(dialog.get(), "addButton")->click();
        QVERIFY(driver.finished());
    }
    QCOMPARE(storedLabels(kind), QStringList({"A", "B", "C"}));
    // The new entry is the last line and selected.
    QCOMPARE(listTexts(dialog.get(), "executeList"), QStringList({"A", "B", "C"}));
    QCOMPARE(selectedRow(dialog.get(), "executeList"), 2);
    QCOMPARE(enabledButtons(dialog.get()),
             QStringList({"addButton", "editButton", "removeButton", "moveUppButton", "testButton", "okButton"}));
    if (kind == Kind::Command) {
        QString name, shortcut, program;
        QStringList arguments;
        readUserDefinedCommand(readUserDefinedCommandKeys().last(), name, shortcut, program, arguments);
        QCOMPARE(shortcut, QStringLiteral("Ctrl+E"));
    }

    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    QVERIFY(!button(dialog.get(), "moveUppButton")->isEnabled());
    button(dialog.get(), "moveDownButton")->click();
    QCOMPARE(storedLabels(kind), QStringList({"B", "A", "C"}));
    QCOMPARE(selectedRow(dialog.get(), "executeList"), 1);

    // Edited in place: the row stays selected and shows the new text.
    ModalDriver driver({[](QWidget *edit) { fillAndAccept(edit, "A2", "", "/bin/other"); }});
    button(dialog.get(), "editButton")->click();
    QVERIFY(driver.finished());
    QCOMPARE(selectedRow(dialog.get(), "executeList"), 1);
    QCOMPARE(storedLabels(kind), QStringList({"B", "A2", "C"}));

    // Reopened, the dialog shows the stored order.
    dialog = openSettings(kind, folder);
    QCOMPARE(listTexts(dialog.get(), "executeList"), QStringList({"B", "A2", "C"}));
    QCOMPARE(selectedRow(dialog.get(), "executeList"), -1);

    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    button(dialog.get(), "removeButton")->click();
    QCOMPARE(storedLabels(kind), QStringList({"A2", "C"}));
    QCOMPARE(listTexts(dialog.get(), "executeList"), QStringList({"A2", "C"}));
    QCOMPARE(enabledButtons(dialog.get()), QStringList({"addButton", "okButton"}));

    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    button(dialog.get(), "removeButton")->click();
    QCOMPARE(enabledButtons(dialog.get()), QStringList({"addButton", "okButton"}));
    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    QCOMPARE(enabledButtons(dialog.get()), QStringList({"addButton", "editButton", "removeButton", "testButton",
                                                         "okButton"}));
}

void tst_CommandDialogs::testOffersFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("command: images")
        << Kind::Command << QStringList{"a.jpg", "B.JPG", "c.cr2", "d.nef"};
    QTest::newRow("viewer: its filter")
        << Kind::Viewer << QStringList{"d.nef", "notes.txt"};
}

void tst_CommandDialogs::testOffersFiles()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, offered);
    setProgramRunnerForTesting(recordRun);
    for (const char *name : {"notes.txt", "d.nef", "B.JPG", "c.cr2", "a.jpg", ".hidden.jpg"})
        QVERIFY(m_folder->add(name));
    QVERIFY(QDir(m_folder->path()).mkdir("folder.jpg"));
    storeRecord(kind, kind == Kind::Command ? "Map" : "*.nef;*.TXT");

    QDir folder(m_folder->path());
    const auto dialog = openSettings(kind, folder);
    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    QStringList shown;
    QString title;
    ModalDriver driver({[&](QWidget *select) {
        title = select->windowTitle();
        shown = listTexts(select, "list");
        button(select, "cancelButton")->click();
    }});
    button(dialog.get(), "testButton")->click();
    QVERIFY(driver.finished());
    QCOMPARE(title, QStringLiteral("Select image to use in the test"));
    QCOMPARE(shown, offered);
    QCOMPARE(recordedArguments, QStringList()); // cancelled: nothing ran
}

void tst_CommandDialogs::testRunsOnChosenFile()
{
    setProgramRunnerForTesting(recordRun);
    QVERIFY(m_folder->copyIn(QStringLiteral(KESTRUNE_SAMPLES_DIR "/Nikon D40.jpg"), "upright.jpg"));
    storeRecord(Kind::Command, "Size", {"<FilePath>", "<ImgWidth>x<ImgHeight>", "<ScreenInd>"});

    QDir folder(m_folder->path());
    const auto dialog = openSettings(Kind::Command, folder);
    dialog->findChild<QListWidget *>("executeList")->setCurrentRow(0);
    QString report;
    ModalDriver driver({
        [](QWidget *select) {
            select->findChild<QListWidget *>("list")->setCurrentRow(0);
            button(select, "okButton")->click();
        },
        [&](QWidget *reportDialog) {
            report = reportDialog->findChild<QTextEdit *>("textEdit")->toPlainText();
            button(reportDialog, "okButton")->click();
        },
    });
    button(dialog.get(), "testButton")->click();
    QVERIFY(driver.finished());
    // The picture stands upright in the slideshow, so its size is given that way round.
    QCOMPARE(recordedArguments, QStringList({m_folder->filePath("upright.jpg"), "2000x3008", "0"}));
    QVERIFY2(report.contains("2000x3008 0 \n3. Exit Code\n0"), qPrintable(report));
}

void tst_CommandDialogs::helpMenus_data()
{
    QTest::addColumn<int>("dialogIndex");
    QTest::addColumn<QString>("page");
    QTest::newRow("command settings") << 0 << "slideshow.user-defined-commands";
    QTest::newRow("viewer settings") << 1 << "slideshow.user-defined-viewer";
    QTest::newRow("command edit") << 2 << "slideshow.user-defined-commands";
    QTest::newRow("viewer edit") << 3 << "slideshow.user-defined-viewer";
}

void tst_CommandDialogs::helpMenus()
{
    QFETCH(int, dialogIndex);
    QFETCH(QString, page);
    QDir folder(m_folder->path());
    std::unique_ptr<QDialog> dialog;
    switch (dialogIndex) {
    case 0: dialog = openSettings(Kind::Command, folder); break;
    case 1: dialog = openSettings(Kind::Viewer, folder); break;
    case 2: dialog = std::make_unique<EditSlideshowUserDefinedCommandDialog>("", "", "", QStringList(), nullptr); break;
    default: dialog = std::make_unique<EditSlideshowUserDefinedViewerDialog>("", "", QStringList(), nullptr); break;
    }
    HelpRecorder::start();
    emit dialog->customContextMenuRequested(QPoint(3, 3));
    QCOMPARE(HelpRecorder::menuTexts, QStringList{"Help"});
    QCOMPARE(HelpRecorder::openedPages.size(), 1);
    QVERIFY2(HelpRecorder::openedPages.first().path().endsWith("/1.0.0." + page + ".html"),
             qPrintable(HelpRecorder::openedPages.first().toString()));
}

void tst_CommandDialogs::displayText()
{
    DisplayTextDialog dialog("<b>1. Parse arguments</b><br>Ok<br>a&lt;b&gt; ", nullptr);
    const auto *edit = dialog.findChild<QTextEdit *>("textEdit");
    QCOMPARE(edit->toPlainText(), QStringLiteral("1. Parse arguments\nOk\na<b> "));
    QTextCursor cursor(edit->document());
    cursor.setPosition(1);
    QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    cursor.setPosition(21);
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
    QVERIFY(edit->isReadOnly());
}

void tst_CommandDialogs::selectOneFromList()
{
    const QStringList none;
    SelectOneFromListDialog empty("Pick", none, nullptr);
    QVERIFY(!button(&empty, "okButton")->isEnabled());
    QCOMPARE(empty.selectedText(), QString());

    const QStringList texts{"a.jpg", "b.jpg"};
    SelectOneFromListDialog dialog("Pick", texts, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick"));
    auto *list = dialog.findChild<QListWidget *>("list");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QVERIFY(button(&dialog, "okButton")->isEnabled());
    QCOMPARE(dialog.selectedText(), QStringLiteral("b.jpg"));

    ModalDriver driver({[](QWidget *d) { button(d, "cancelButton")->click(); }});
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(driver.finished());
}

void tst_CommandDialogs::mainWindowOpensSettings_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("commands") << "userDefinedCommandSettingsAction" << "User Defined Command Settings";
    QTest::newRow("viewers") << "userDefinedViewerSettingsAction" << "User Defined Viewer Settings";
}

void tst_CommandDialogs::mainWindowOpensSettings()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    storeRecord(Kind::Viewer, "*.cr2");
    storeRecord(Kind::Command, "Map");
    MainWindow window(m_folder->path(), QString());
    QString shownTitle;
    QStringList lines;
    ModalDriver driver({[&](QWidget *dialog) {
        shownTitle = dialog->windowTitle();
        lines = listTexts(dialog, "executeList");
        button(dialog, "okButton")->click();
    }});
    window.findChild<QAction *>(action)->trigger();
    QVERIFY(driver.finished());
    QCOMPARE(shownTitle, title);
    QCOMPARE(lines, QStringList{action.contains("Command") ? "Map" : "*.cr2"});
}

QTEST_MAIN(tst_CommandDialogs)
#include "tst_commanddialogs.moc"
