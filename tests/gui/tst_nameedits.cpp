// The name edits end to end: from the main window's buttons and menu entries through their
// dialogs and the "Rename files" preview to the names on disk and in the page's lists.
#include "app/mainwindow.h"

#include "core/filepath.h"
#include "core/fileorder.h"
#include "core/settings.h"
#include "slideshow/imageselectionview.h"
#include "tests/support/localzone.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"
#include "tests/support/widgetlookups.h"
#include "workspace/fileeditpage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <ctime>
#include <functional>

namespace {

// QStringLiteral builds its text at compile time, so the macro has to expand to a string literal.
// The tests read "Nikon D40.jpg" and "Pentax.jpg" from this folder.
const QString samples = QStringLiteral(KESTRUNE_SAMPLES_DIR);

using Step = DialogStep;

// Enters text key by key, so the edit reacts as it does to a user. A name that finds no line edit
// does nothing here; the mistake shows only later, in the test's comparisons.
void type(QWidget *dialog, const char *name, const QString &text)
{
    if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1StringView(name))) {
        // The dialogs may open with a text of their own. "Append text" starts with "-", so typing
        // "-Paris" without clearing first would give "--Paris".
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

// Picks an entry of a combo box with the arrow keys, which sends "activated" as a user's
// choice does.
void choose(QWidget *dialog, const char *name, int index)
{
    // A missing box is passed over without a word, like a missing edit in type(). If the box
    // already stands at index, no key is sent, and so no "activated" either.
    auto *box = dialog->findChild<QComboBox *>(QLatin1StringView(name));
    if (!box)
        return;
    // index has to be 0 or more: Up stops at the first entry, so a negative index would keep this
    // loop going without end.
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
    // The second condition ends the loop at the last entry when index lies beyond it. An empty box
    // has current index -1 and count - 1 is -1 too, so no key is sent.
    while (box->currentIndex() < index && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
}

// Steps for the dialogs.
Step enterText(const QString &text, QString *initial = nullptr, QString *okText = nullptr)
{
    // The step runs later, when its dialog is open, so it holds copies of the text and of the two
    // pointers. The strings they point to must outlive the whole dialog run. Both stay unchanged
    // if their widget is not found.
    return [=](QWidget *dialog) {
        // Read before type() clears the edit, or the text the dialog proposed would be lost.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("textEdit")); edit && initial)
            *initial = edit->text();
        if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton")); ok && okText)
            *okText = ok->text();
        type(dialog, "textEdit", text);
        clickButton(dialog, "okButton");
    };
}

// The search text and the replacement are typed, then the choice of case is set. Either text may
// be empty, which leaves its edit empty.
Step enterReplace(const QString &search, const QString &replacement, bool caseSensitive)
{
    return [=](QWidget *dialog) {
        type(dialog, "searchEdit", search);
        type(dialog, "replaceEdit", replacement);
        // Set to a definite state rather than clicked, so the result does not depend on how the
        // dialog opens.
        if (auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("caseSensitiveCheck")))
            check->setChecked(caseSensitive);
        clickButton(dialog, "replaceButton");
    };
}

Step enterShift(const QStringList &fields) // days, hours, minutes, seconds
{
    return [=](QWidget *dialog) {
        const char *names[] = {"daysEdit", "hoursEdit", "minutesEdit", "secondsEdit"};
        // A field left out counts as "0", so {"0", "1"} types 0 days, 1 hour, 0 minutes and 0
        // seconds. The order of the names above must match the order of the fields.
        for (int i = 0; i < 4; ++i)
            type(dialog, names[i], fields.value(i, QStringLiteral("0")));
        clickButton(dialog, "shiftButton");
    };
}

// Converts every listed file; listed receives the dialog's file list.
Step enterConvert(int from, int to, QStringList *listed = nullptr)
{
    // The source pattern is chosen first, since the list follows it: from 0 the list shows names
    // such as "2014.11.29-13.05.07.jpg", from 1 names such as "20141129_130507.jpg". Selecting
    // before that would select the wrong files.
    return [=](QWidget *dialog) {
        choose(dialog, "fromBox", from);
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("fileList"));
        if (list) {
            // Assigned, not appended, so one variable can serve several runs. It is read before
            // "Ok", while the dialog still shows the files under their old names.
            if (listed)
                *listed = texts(list);
            selectAll(list);
        }
        choose(dialog, "toBox", to);
        clickButton(dialog, "okButton");
    };
}

// Answers a message box by its OK button and any other dialog by rejecting it. The second way is
// how convertPatternAndBack closes the pattern settings.
Step pressOk()
{
    return [](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // A message box without an OK button falls through to the other branch, since QMessageBox
        // is a QDialog too. It is rejected there, so it does not stay open and block the run.
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    };
}

// Works on any dialog whose cancel button has this object name: the edits' own dialogs in
// cancel(), whichever edit is run.
Step pressCancel()
{
    return [](QWidget *dialog) { clickButton(dialog, "cancelButton"); };
}

// A step that clicks a button after the step has returned: the button opens a dialog of
// its own, and the driver answers that one only once this step is over.
Step clickLater(const char *name)
{
    // The zero timer puts the click in the event loop, to run after this step. The button is the
    // timer's context, so no click comes if it is destroyed before. If there is no such button the
    // dialog is rejected, so that the run can end. Only the pointer to the name is kept, so pass a
    // literal.
    return [name](QWidget *dialog) {
        if (auto *button = dialog->findChild<QPushButton *>(QLatin1StringView(name)))
            QTimer::singleShot(0, button, &QPushButton::click);
        else if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    };
}

// In the date pattern settings: selects a row and clicks a button, then "Ok".
Step onPatternRow(int row, const char *name, QStringList *boldRows = nullptr)
{
    // The click acts on the current row, so the row is set first. The bold rows are gathered after
    // the click and before "Ok": they show which pattern the dialog now marks as active.
    return [=](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("patternList"));
        // A row beyond the list clicks nothing and leaves boldRows as it was, but the dialog is
        // still closed by "Ok" below.
        if (list && row < list->count()) {
            list->setCurrentRow(row);
            clickButton(dialog, name);
            // Bold rows are appended, so a caller that uses the same list for a second run has to
            // clear it in between. Without a list the loop does not start.
            for (int r = 0; boldRows && r < list->count(); ++r) {
                if (list->item(r)->font().bold())
                    *boldRows << list->item(r)->text();
            }
        }
        clickButton(dialog, "okButton");
    };
}

// The main window on a folder, shown, as a user has it.
class Window
{
public:
    explicit Window(const QString &path) : m_window(path, QString())
    {
        // If the window does not appear in time there is only a warning, and the test goes on; a
        // failure after that warning may come from the mouse presses not arriving.
        m_window.show();
        // The page's buttons are pressed with the mouse, which needs the window on screen.
        if (!QTest::qWaitForWindowExposed(&m_window))
            qWarning("the main window was not exposed");
    }

    MainWindow &main() { return m_window; }
    FileEditPage *page() const { return m_window.page(); }
    // The lists are looked up at each call and a lookup that fails gives null, which the callers
    // here do not check: a renamed object in the page ends in a crash, not in a failed comparison.
    QListWidget *work() const { return page()->findChild<QListWidget *>(QStringLiteral("workList")); }
    QListWidget *unrenamed() const
    {
        return page()->findChild<QListWidget *>(QStringLiteral("unrenamedList"));
    }
    QAction *action(const char *name) const
    {
        // Actions are searched from the main window, while buttons are searched from its page, so
        // the two names passed to start() are looked up in different places.
        return m_window.findChild<QAction *>(QLatin1StringView(name));
    }
    QPushButton *button(const char *name) const
    {
        return page()->findChild<QPushButton *>(QLatin1StringView(name));
    }

    // Selects names in the work list, or in the unrenamed list for names not in it.
    void select(const QStringList &names) const
    {
        // Both lists are cleared first, so that nothing selected earlier, by the page or by the
        // test, is edited along with the names asked for.
        work()->clearSelection();
        unrenamed()->clearSelection();
        for (QListWidget *list : {work(), unrenamed()}) {
            for (int row = 0; row < list->count(); ++row) {
                // Whole texts are compared, so names that only look alike on screen are still told
                // apart. A name found in neither list is passed over.
                if (names.contains(list->item(row)->text()))
                    list->item(row)->setSelected(true);
            }
        }
    }

    // Starts an edit the way a user does: the page's button acts when pressed, the menu
    // entry when triggered. Returns once every dialog of the edit has closed.
    void start(const QString &via, const char *buttonName, const char *actionName) const
    {
        // Anything but "button" means the menu. Only the name for the chosen way is used, so the
        // other may be null, as it is for the pattern conversion, which has no button here.
        if (via == QLatin1String("button")) {
            QPushButton *b = button(buttonName);
            // The press runs the whole edit, its dialogs included, before it returns. The release
            // comes only then, to end the press for the button.
            QTest::mousePress(b, Qt::LeftButton);
            QTest::mouseRelease(b, Qt::LeftButton);
        } else {
            action(actionName)->trigger();
        }
    }

    // Both lists together, sorted by code units, to compare with the folder.
    QStringList listed() const
    {
        // A row of the unrenamed list keeps its file names as a string list in its user data, so a
        // row that stands for several files adds them all. Its visible text would not be enough
        // for that.
        QStringList names = texts(work());
        for (int row = 0; row < unrenamed()->count(); ++row)
            names << unrenamed()->item(row)->data(Qt::UserRole).toStringList();
        names.sort();
        return names;
    }

private:
    MainWindow m_window;
};

// A folder of files whose contents are their first names, so a renamed file can be told
// by what it holds.
bool fill(const TempFolder &folder, const QStringList &names)
{
    // Stops at the first file that cannot be written and leaves those before it in place. The
    // empty second argument stands where namesNotUtf8 passes a modification time.
    for (const QString &name : names) {
        if (!folder.add(name, {}, name.toUtf8()))
            return false;
    }
    return true;
}

// The new name of each preview line holds the contents of its old name.
bool previewCarriedOut(const TempFolder &folder, const QStringList &preview)
{
    // Relies on fill(): a file holds the name it was created with. For "07.jpg -> 08.jpg" the file
    // 08.jpg must now contain "07.jpg", which also proves that a chain of renames mixed up no
    // files. It holds for a first rename only, as after a second one the contents no longer match
    // the old names. An empty preview passes.
    for (const QString &line : preview) {
        // A file name that itself contains " -> " would split into more than two parts and be
        // reported as not carried out.
        const QStringList pair = line.split(QStringLiteral(" -> "));
        if (pair.size() != 2 || folder.contents(pair.at(1)) != pair.at(0).toUtf8()) {
            qWarning("not carried out: %s", qPrintable(line));
            return false;
        }
    }
    return true;
}

} // namespace

// The tests share one course: fill a folder, open a Window on it, select, then start the edit
// under runWithDialogs with one step for each dialog expected, in order. Afterwards they compare
// the dialogs that came, the preview, the files on disk and the page's lists. A dialog added to an
// edit therefore needs a step and a title in each test that runs the edit.
class tst_NameEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void append_data();
    void append();
    void replace_data();
    void replace();
    void shift_data();
    void shift();
    void renameFile_data();
    void renameFile();
    void renameFileMovesThumbnail();
    void convertPatternAndBack();
    void patternSettingsActive();
    void patternSettingsRemove();
    void patternSettingsRefreshAfterClose();
    void cancel_data();
    void cancel();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void messagesNameFilesNotUtf8_data();
    void messagesNameFilesNotUtf8();
};

void tst_NameEdits::initTestCase()
{
    // Done once, before any test makes a window, since the windows and the tests' own calls read
    // and write the settings.
    isolateSettings();
}

void tst_NameEdits::init()
{
    // Runs before each test and each data row. The tests count on starting with the built-in date
    // pattern alone: a pattern they add is then at index 1, the next at index 2.
    clearSettings();
}

void tst_NameEdits::cleanup()
{
    // A test's Window is a local object, gone by now even when a check failed and left the test
    // early. Any top-level widget still here, hidden ones included, is a dialog or window that an
    // edit did not delete.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Named before the check below, so a failure tells which widgets were left.
    for (const QWidget *window : windows)
        qWarning("left over: %s %s", window->metaObject()->className(), qPrintable(window->windowTitle()));
    QVERIFY(windows.isEmpty());
}

void tst_NameEdits::append_data()
{
    using L = QStringList;
    QTest::addColumn<QString>("via");
    QTest::addColumn<L>("files");
    QTest::addColumn<L>("selected");
    QTest::addColumn<L>("preview");

    // The third file is not selected, and the expected preview does not have it. The second has a
    // letter after its time and an extension in capitals; the text goes between the two.
    QTest::newRow("button, the extension keeps its case")
        << "button"
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a.JPG", "2014.11.30-08.00.00.jpg"}
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a.JPG"}
        << L{"2014.11.29-13.05.07.jpg -> 2014.11.29-13.05.07-Paris.jpg",
             "2014.11.29-13.05.07a.JPG -> 2014.11.29-13.05.07a-Paris.JPG"};
    // The dots of the date part start no extension.
    QTest::newRow("menu, a name without extension")
        << "menu" << L{"2014.11.29-13.05.07"} << L{"2014.11.29-13.05.07"}
        << L{"2014.11.29-13.05.07 -> 2014.11.29-13.05.07-Paris"};
}

void tst_NameEdits::append()
{
    // Checks the append from its dialog to the disk: what the dialog proposes, what the preview
    // announces, and that the files then hold what the preview promised.
    QFETCH(QString, via);
    QFETCH(QStringList, files);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, preview);
    TempFolder folder;
    QVERIFY(fill(folder, files));
    Window w(folder.path());
    w.select(selected);

    QString initial, okText;
    QStringList shown;
    // The first step reads and answers the text dialog. The second copies the preview's lines into
    // shown and confirms; no file may be renamed before that.
    const DialogRun run = runWithDialogs(
        [&] { w.start(via, "appendButton", "appendTextAction"); },
        {enterText(QStringLiteral("-Paris"), &initial, &okText), answerPreview(shown, "okButton")});
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, (QStringList{"Append text", "Rename files"}));
    // The dialog starts with the dash that parts the text from the date.
    QCOMPARE(initial, QStringLiteral("-"));
    QCOMPARE(okText, QStringLiteral("Append..."));
    QCOMPARE(shown, preview);
    QVERIFY(previewCarriedOut(folder, shown));
    // Nothing in the test refreshes the page, so equal names mean the edit brought the lists up to
    // date by itself.
    QCOMPARE(w.listed(), folder.names());
    // previewCarriedOut looks only at the renamed files. The count also notices when a file that
    // was not selected has been overwritten.
    QCOMPARE(folder.names().size(), files.size());
}

void tst_NameEdits::replace_data()
{
    using L = QStringList;
    QTest::addColumn<QString>("via");
    QTest::addColumn<L>("files");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<L>("preview");

    // The word stands here in both spellings, so the same search gives two results: with case
    // "Paris" alone changes, without it "paris" changes too and becomes "Rome", exactly as typed.
    const QString paris = QStringLiteral("2014.11.29-13.05.07-Paris-paris.jpg");
    QTest::newRow("case-sensitive, button")
        << "button" << L{paris} << "Paris" << "Rome" << true
        << L{paris + " -> 2014.11.29-13.05.07-Rome-paris.jpg"};
    QTest::newRow("case-insensitive, menu")
        << "menu" << L{paris} << "Paris" << "Rome" << false
        << L{paris + " -> 2014.11.29-13.05.07-Rome-Rome.jpg"};
    // Date part and extension stay as they are; a name with nothing between them is left out.
    QTest::newRow("only the middle changes")
        << "button" << L{"2014.11.29-13.05.07-x07.jpg", "2014.11.29-13.05.07.jpg"} << "07" << "08"
        << true << L{"2014.11.29-13.05.07-x07.jpg -> 2014.11.29-13.05.07-x08.jpg"};
    // The 07 of the seconds belongs to the date part and does not count. The preview still opens,
    // without a line, and is confirmed; shifting, in contrast, opens no preview when nothing is
    // left.
    QTest::newRow("no name qualifies: empty preview")
        << "menu" << L{"2014.11.29-13.05.07.jpg"} << "07" << "08" << true << L{};
}

void tst_NameEdits::replace()
{
    QFETCH(QString, via);
    QFETCH(QStringList, files);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, preview);
    TempFolder folder;
    QVERIFY(fill(folder, files));
    Window w(folder.path());
    // All files are selected, so one that is absent from the preview was left out by the edit and
    // not by the selection.
    w.select(files);

    QStringList shown;
    const DialogRun run = runWithDialogs(
        [&] { w.start(via, "searchReplaceButton", "searchReplaceAction"); },
        {enterReplace(search, replacement, caseSensitive), answerPreview(shown, "okButton")});
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, (QStringList{"Replace text", "Rename files"}));
    QCOMPARE(shown, preview);
    QVERIFY(previewCarriedOut(folder, shown));
    QCOMPARE(w.listed(), folder.names());
    QCOMPARE(folder.names().size(), files.size());
}

void tst_NameEdits::shift_data()
{
    using L = QStringList;
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("via");
    QTest::addColumn<L>("files"); // all selected
    QTest::addColumn<L>("fields"); // days, hours, minutes, seconds
    QTest::addColumn<L>("leftOut"); // named in a message before the preview
    QTest::addColumn<L>("preview");

    // 13.05.07 becomes 14.05.07 in both names, while the letter after the time and "-Paris" stay
    // where they are.
    QTest::newRow("one hour, suffix and text kept")
        << QByteArray("UTC") << "button"
        << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a-Paris.jpg"} << L{"0", "1", "0", "0"} << L{}
        << L{"2014.11.29-13.05.07.jpg -> 2014.11.29-14.05.07.jpg",
             "2014.11.29-13.05.07a-Paris.jpg -> 2014.11.29-14.05.07a-Paris.jpg"};
    // Five seconds past midnight less eight is 23:59:57 of the day before, so day, month and year
    // all change with it.
    QTest::newRow("-8 seconds across the year")
        << QByteArray("UTC") << "menu" << L{"2014.01.01-00.00.05.jpg"} << L{"0", "0", "0", "-8"} << L{}
        << L{"2014.01.01-00.00.05.jpg -> 2013.12.31-23.59.57.jpg"};
    // In Berlin the clocks went from 02:00 to 03:00 on 30 March 2014. 24 hours that really pass
    // after 13:00 therefore end at 14:00; adding to the clock time alone would give 13:00.
    QTest::newRow("24 hours across the spring change")
        << QByteArray("Europe/Berlin") << "menu" << L{"2014.03.29-13.00.00.jpg"} << L{"0", "24", "0", "0"}
        << L{} << L{"2014.03.29-13.00.00.jpg -> 2014.03.30-14.00.00.jpg"};
    // The first takes the second's old name, which the batch itself frees.
    QTest::newRow("one second along a chain")
        << QByteArray("UTC") << "button" << L{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.08.jpg"}
        << L{"0", "0", "0", "1"} << L{}
        << L{"2014.11.29-13.05.07.jpg -> 2014.11.29-13.05.08.jpg",
             "2014.11.29-13.05.08.jpg -> 2014.11.29-13.05.09.jpg"};
    // 31 February has the form of the pattern, so the file is in the work list, yet it is no date
    // that could be shifted. The message names it and the other file goes on to the preview.
    QTest::newRow("no real date: left out and named")
        << QByteArray("UTC") << "button" << L{"2014.02.31-10.00.00.jpg", "2014.11.29-13.05.07.jpg"}
        << L{"0", "1", "0", "0"} << L{"2014.02.31-10.00.00.jpg"}
        << L{"2014.11.29-13.05.07.jpg -> 2014.11.29-14.05.07.jpg"};
    // With its only file left out the edit ends after the message.
    QTest::newRow("no real date alone: no preview")
        << QByteArray("UTC") << "menu" << L{"2014.02.31-10.00.00.jpg"} << L{"1", "0", "0", "0"}
        << L{"2014.02.31-10.00.00.jpg"} << L{};
}

void tst_NameEdits::shift()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, via);
    QFETCH(QStringList, files);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, preview);
    // Set before the window is made and, being declared first, destroyed after it, so the whole
    // edit runs in this zone.
    const LocalZone localZone(zone);
    TempFolder folder;
    QVERIFY(fill(folder, files));
    Window w(folder.path());
    // Shows that every file of the row, the one with the impossible date too, counts as renamed.
    // Otherwise select() would find it in the other list and test something else.
    QCOMPARE(texts(w.work()), files);
    w.select(files);

    // Steps and expected titles are built side by side: the shift dialog comes in every row, the
    // message only with files left out, the preview only with files to rename.
    QList<Step> steps{enterShift(fields)};
    QStringList dialogs{"Shift Time Name"};
    QStringList shown;
    if (!leftOut.isEmpty()) {
        steps << pressOk();
        dialogs << QStringLiteral("message");
    }
    if (!preview.isEmpty()) {
        steps << answerPreview(shown, "okButton");
        dialogs << QStringLiteral("Rename files");
    }
    const DialogRun run =
        runWithDialogs([&] { w.start(via, "shiftButton", "shiftTimeNameAction"); }, steps);
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, dialogs);
    // value(0) gives an empty text when no message came, so a missing message fails the check and
    // does not stop the program.
    for (const QString &name : leftOut)
        QVERIFY2(run.messages.value(0).contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(run.messages.value(0)));
    QCOMPARE(shown, preview);
    QVERIFY(previewCarriedOut(folder, shown));
    // The files left out still have their names and hold their own contents, so no shifted file
    // was put in their place.
    for (const QString &name : leftOut)
        QCOMPARE(folder.contents(name), name.toUtf8());
    QCOMPARE(w.listed(), folder.names());
}

void tst_NameEdits::renameFile_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // a text of the message; empty: renamed, no message

    const QString dated = QStringLiteral("2014.11.29-13.05.07.jpg");
    QTest::newRow("work file") << "button" << dated << "Paris.jpg" << "";
    // The typed name fits the pattern, so the file belongs in the work list afterwards. The final
    // comparison takes both lists together and does not tell in which one it is.
    QTest::newRow("unrenamed file") << "menu" << "IMG_1.jpg" << "2014.11.30-10.00.00.jpg" << "";
    // Where the file system ignores letter case, the new name already leads to the file itself.
    // That must not be taken for another file in the way.
    QTest::newRow("only the letter case") << "menu" << "IMG_1.jpg" << "img_1.jpg" << "";
    // A folder "sub" exists, so a move would work if it were let through.
    QTest::newRow("folder separator") << "button" << dated << "sub/x.jpg" << "can't contain \"/\"";
    QTest::newRow("empty") << "menu" << dated << "" << "the new name is empty";
    QTest::newRow("dot") << "button" << dated << "." << "\".\" names a folder";
    QTest::newRow("dot dot") << "menu" << "IMG_1.jpg" << ".." << "\"..\" names a folder";
    // A backslash is an ordinary character where it is not the separator.
    QTest::newRow("backslash") << "button" << dated << "a\\b.jpg"
                               << (QDir::separator() == u'\\' ? "can't contain \"\\\"" : "");
    // The system's own text for the error is expected, as its wording depends on platform and
    // language.
    QTest::newRow("onto an existing name") << "button" << dated << "IMG_1.jpg"
                                           << qt_error_string(EEXIST);
}

void tst_NameEdits::renameFile()
{
    // One body for both outcomes: an empty refusal expects the rename and no message, any other
    // text expects a message that contains it and a folder left as it was.
    QFETCH(QString, via);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    TempFolder folder;
    const QStringList files{"2014.11.29-13.05.07.jpg", "IMG_1.jpg"};
    QVERIFY(fill(folder, files));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    Window w(folder.path());
    w.select({selected});

    QString initial, okText;
    QList<Step> steps{enterText(typed, &initial, &okText)};
    if (!refusal.isEmpty())
        steps << pressOk();
    const DialogRun run =
        runWithDialogs([&] { w.start(via, "renameFileButton", "renameFileAction"); }, steps);
    QVERIFY(run.finished);
    QCOMPARE(initial, selected);
    // The text dialog is the one for appending, by its widget names, but its button says "Ok": no
    // preview follows here.
    QCOMPARE(okText, QStringLiteral("Ok"));
    if (refusal.isEmpty()) {
        QCOMPARE(run.dialogs, QStringList{"Rename File"});
        // The expected names are the old ones with the selected one exchanged, sorted again
        // because the new name may belong elsewhere: "img_1.jpg" and "Paris.jpg" both sort after
        // the digits.
        QStringList after = files;
        after.replace(files.indexOf(selected), typed);
        after.sort();
        QCOMPARE(folder.names(), after);
        QCOMPARE(folder.contents(typed), selected.toUtf8());
    } else {
        QCOMPARE(run.dialogs, (QStringList{"Rename File", "message"}));
        const QString message = run.messages.value(0);
        // The message has to give the reason and also the old name in quotes.
        QVERIFY2(message.contains(refusal) && message.contains(QLatin1Char('"') + selected + QLatin1Char('"')),
                 qPrintable(message));
        QCOMPARE(folder.names(), files);
        for (const QString &name : files)
            QCOMPARE(folder.contents(name), name.toUtf8());
        // For "sub/x.jpg" the folder must stay empty, which shows the file was not moved before
        // the refusal.
        QVERIFY(QDir(folder.filePath(QStringLiteral("sub"))).isEmpty());
    }
    QCOMPARE(w.listed(), folder.names());
}

void tst_NameEdits::renameFileMovesThumbnail()
{
    TempFolder folder;
    // A real photo, since the text files made by fill() have no picture to make a thumbnail from.
    QVERIFY(folder.copyIn(samples + "/Nikon D40.jpg"));
    Window w(folder.path());
    w.select({QStringLiteral("Nikon D40.jpg")});
    auto *view = w.page()->findChild<ImageSelectionView *>(QStringLiteral("imageSelectionView"));
    // Waits until the thumbnail is there. Renaming sooner would leave nothing in the cache to
    // move, and the checks below would prove nothing.
    QTRY_VERIFY(!view->cachedThumbnail(QStringLiteral("Nikon D40.jpg")).isNull());

    const DialogRun run =
        runWithDialogs([&] { w.start("menu", "renameFileButton", "renameFileAction"); },
                       {enterText(QStringLiteral("beach.jpg"))});
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, QStringList{"Rename File"});
    QCOMPARE(folder.names(), QStringList{"beach.jpg"});
    // Checked at once, with no waiting, so the thumbnail has to be moved over with the rename and
    // not loaded anew under the new name.
    QVERIFY(!view->cachedThumbnail(QStringLiteral("beach.jpg")).isNull());
    QVERIFY(view->cachedThumbnail(QStringLiteral("Nikon D40.jpg")).isNull());
}

// The pattern comes in through the settings dialog, the files go there and back again.
void tst_NameEdits::convertPatternAndBack()
{
    // "notes.txt" has no date: it must not be offered for conversion and must come through both
    // ways unchanged.
    const QStringList files{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a-Paris.JPG", "notes.txt"};
    TempFolder folder;
    QVERIFY(fill(folder, files));
    Window w(folder.path());

    // Two dialogs need three steps. The settings are answered once to open the second dialog and
    // again when it has closed, so their title appears twice. pressOk rejects them at the end, and
    // the new pattern is stored all the same.
    const DialogRun added = runWithDialogs(
        [&] { w.action("datePatternSettingsAction")->trigger(); },
        {clickLater("addButton"), enterText(QStringLiteral("YYYYMMDD_hhmmss")), pressOk()});
    QVERIFY(added.finished);
    QCOMPARE(added.dialogs,
             (QStringList{"Date Pattern Settings", "Add date pattern", "Date Pattern Settings"}));
    QCOMPARE(readDatePatterns(), (QStringList{"YYYY.MM.DD-hh.mm.ss", "YYYYMMDD_hhmmss"}));

    QStringList listed, shown;
    const DialogRun there =
        runWithDialogs([&] { w.action("changePatternAction")->trigger(); },
                       {enterConvert(0, 1, &listed), answerPreview(shown, "okButton")});
    QVERIFY(there.finished);
    QCOMPARE(there.dialogs, (QStringList{"Convert Files Date Pattern", "Rename files"}));
    QCOMPARE(listed, (QStringList{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a-Paris.JPG"}));
    QCOMPARE(shown, (QStringList{"2014.11.29-13.05.07.jpg -> 20141129_130507.jpg",
                                 "2014.11.29-13.05.07a-Paris.JPG -> 20141129_130507a-Paris.JPG"}));
    QVERIFY(previewCarriedOut(folder, shown));
    // The active pattern did not change, so the converted files are unrenamed now.
    QCOMPARE(texts(w.work()), QStringList());
    QCOMPARE(w.listed(), folder.names());

    // The same steps with the two patterns exchanged. previewCarriedOut is no use here, as the
    // files still hold their first names; they are compared with those below.
    const DialogRun back =
        runWithDialogs([&] { w.action("changePatternAction")->trigger(); },
                       {enterConvert(1, 0, &listed), answerPreview(shown, "okButton")});
    QVERIFY(back.finished);
    QCOMPARE(back.dialogs, (QStringList{"Convert Files Date Pattern", "Rename files"}));
    QCOMPARE(listed, (QStringList{"20141129_130507.jpg", "20141129_130507a-Paris.JPG"}));
    QCOMPARE(shown, (QStringList{"20141129_130507.jpg -> 2014.11.29-13.05.07.jpg",
                                 "20141129_130507a-Paris.JPG -> 2014.11.29-13.05.07a-Paris.JPG"}));
    QCOMPARE(folder.names(), files);
    for (const QString &name : files)
        QCOMPARE(folder.contents(name), name.toUtf8());
    QCOMPARE(texts(w.work()), (QStringList{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07a-Paris.JPG"}));
}

void tst_NameEdits::patternSettingsActive()
{
    TempFolder folder;
    QVERIFY(fill(folder, {"2014.11.29-13.05.07.jpg", "20141129_130507.jpg"}));
    Window w(folder.path());
    QCOMPARE(texts(w.work()), QStringList{"2014.11.29-13.05.07.jpg"});

    QStringList bold;
    // After the pattern is added the settings come up for the driver again, now with the new
    // pattern in row 1, and the third step makes that row active.
    const DialogRun run =
        runWithDialogs([&] { w.action("datePatternSettingsAction")->trigger(); },
                       {clickLater("addButton"), enterText(QStringLiteral("YYYYMMDD_hhmmss")),
                        onPatternRow(1, "setActiveButton", &bold)});
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs,
             (QStringList{"Date Pattern Settings", "Add date pattern", "Date Pattern Settings"}));
    QCOMPARE(bold, QStringList{"YYYYMMDD_hhmmss"});
    QCOMPARE(readSelectedDatePattern(), QStringLiteral("YYYYMMDD_hhmmss"));
    // The two files change places: the active pattern alone decides which names count as renamed.
    QCOMPARE(texts(w.work()), QStringList{"20141129_130507.jpg"});
    QCOMPARE(texts(w.unrenamed()), QStringList{"2014.11.29-13.05.07.jpg"});
}

// Removing a row before the active one keeps that pattern active; removing the active row
// makes the built-in pattern active. The lists follow after each run of the dialog.
void tst_NameEdits::patternSettingsRemove()
{
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    addDatePattern(QStringLiteral("YYYY-MM-DD hh.mm.ss"));
    // Index 0 is the built-in pattern and the two added are 1 and 2, so the one with dashes is
    // active. It is written before the window is made, whose first lists already follow it.
    writeSelectedDatePatternIndex(2);
    TempFolder folder;
    QVERIFY(fill(folder, {"2014.11.29-13.05.07.jpg", "20141129_130507.jpg", "2014-11-29 13.05.07.jpg"}));
    Window w(folder.path());
    QCOMPARE(texts(w.work()), QStringList{"2014-11-29 13.05.07.jpg"});

    QStringList bold;
    // Removing row 1 moves the active pattern from index 2 to 1. An index kept at 2 would point
    // past the two patterns left.
    DialogRun run = runWithDialogs([&] { w.action("datePatternSettingsAction")->trigger(); },
                                   {onPatternRow(1, "removeButton", &bold)});
    QVERIFY(run.finished);
    QCOMPARE(bold, QStringList{"YYYY-MM-DD hh.mm.ss"});
    QCOMPARE(readDatePatterns(), (QStringList{"YYYY.MM.DD-hh.mm.ss", "YYYY-MM-DD hh.mm.ss"}));
    QCOMPARE(texts(w.work()), QStringList{"2014-11-29 13.05.07.jpg"});

    // onPatternRow appends, so the row found in the first run has to go.
    bold.clear();
    // The same row number now means the active pattern, which moved up in the first run.
    run = runWithDialogs([&] { w.action("datePatternSettingsAction")->trigger(); },
                         {onPatternRow(1, "removeButton", &bold)});
    QVERIFY(run.finished);
    QCOMPARE(bold, QStringList{"YYYY.MM.DD-hh.mm.ss"});
    QCOMPARE(readDatePatterns(), QStringList{"YYYY.MM.DD-hh.mm.ss"});
    QCOMPARE(texts(w.work()), QStringList{"2014.11.29-13.05.07.jpg"});
    QCOMPARE(w.listed(), folder.names());
}

// Closing the dialog without a change still rebuilds the lists.
void tst_NameEdits::patternSettingsRefreshAfterClose()
{
    TempFolder folder;
    QVERIFY(fill(folder, {"2014.11.29-13.05.07.jpg"}));
    Window w(folder.path());
    // Added while the window is open, so its lists do not know the file yet.
    QVERIFY(folder.add(QStringLiteral("2014.11.30-10.00.00.jpg")));
    // Makes sure the new file has not turned up by itself; otherwise the last comparison would
    // pass without the dialog doing anything.
    QCOMPARE(texts(w.work()), QStringList{"2014.11.29-13.05.07.jpg"});

    const DialogRun run =
        runWithDialogs([&] { w.action("datePatternSettingsAction")->trigger(); },
                       {[](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }});
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, QStringList{"Date Pattern Settings"});
    QCOMPARE(texts(w.work()), (QStringList{"2014.11.29-13.05.07.jpg", "2014.11.30-10.00.00.jpg"}));
}

void tst_NameEdits::cancel_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("via");
    QTest::addColumn<bool>("atPreview"); // false: the edit's own dialog is cancelled

    // Makes 14 rows: for each of the two ways, four edits cancelled in their own dialog and three
    // in the preview. Renaming a single file has no preview to cancel.
    for (const char *via : {"button", "menu"}) {
        for (const char *edit : {"append", "replace", "shift", "rename"}) {
            QTest::addRow("%s %s, dialog", edit, via) << edit << via << false;
            if (qstrcmp(edit, "rename") != 0)
                QTest::addRow("%s %s, preview", edit, via) << edit << via << true;
        }
    }
    QTest::newRow("convert, dialog") << "convert" << "menu" << false;
    QTest::newRow("convert, preview") << "convert" << "menu" << true;
}

void tst_NameEdits::cancel()
{
    QFETCH(QString, edit);
    QFETCH(QString, via);
    QFETCH(bool, atPreview);
    // The conversion needs a second pattern as its target, index 1; the other edits are not
    // affected by it.
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    const QStringList files{"2014.11.29-13.05.07-Paris.jpg", "IMG_1.jpg"};
    TempFolder folder;
    QVERIFY(fill(folder, files));
    Window w(folder.path());
    w.select({files.first()});

    // What a row needs to run its edit: the names for start(), the title of the edit's dialog, and
    // the step that accepts this dialog on the way to the preview.
    struct Edit
    {
        const char *button;
        const char *action;
        QString title;
        Step accept;
    };
    const QMap<QString, Edit> edits{
        {"append", {"appendButton", "appendTextAction", "Append text", enterText("-x")}},
        {"replace", {"searchReplaceButton", "searchReplaceAction", "Replace text",
                     enterReplace("Paris", "Rome", true)}},
        {"shift", {"shiftButton", "shiftTimeNameAction", "Shift Time Name", enterShift({"0", "1"})}},
        {"rename", {"renameFileButton", "renameFileAction", "Rename File", enterText("x.jpg")}},
        {"convert", {nullptr, "changePatternAction", "Convert Files Date Pattern", enterConvert(0, 1)}},
    };
    // value() returns a copy, which the reference keeps alive to the end of the test. An edit
    // missing from the map would give an entry with null names.
    const Edit &e = edits.value(edit);
    QStringList shown;
    // To cancel at the preview the first dialog is accepted with valid input; to cancel earlier
    // one step is enough, and a second dialog would be a failure.
    const QList<Step> steps = atPreview ? QList<Step>{e.accept, answerPreview(shown, "cancelButton")}
                                        : QList<Step>{pressCancel()};
    const DialogRun run = runWithDialogs([&] { w.start(via, e.button, e.action); }, steps);
    QVERIFY(run.finished);
    QCOMPARE(run.dialogs, atPreview ? (QStringList{e.title, "Rename files"}) : QStringList{e.title});
    // Only the dated file is selected, and for the conversion it is the only one that fits the
    // source pattern, so the preview has a single line.
    QCOMPARE(shown.size(), atPreview ? 1 : 0);
    QCOMPARE(folder.names(), files);
    for (const QString &name : files)
        QCOMPARE(folder.contents(name), name.toUtf8());
    QCOMPARE(w.listed(), files);
}

void tst_NameEdits::namesNotUtf8_data()
{
    using L = QStringList;
    QTest::addColumn<QString>("edit");
    QTest::addColumn<L>("files");      // file i was modified at dates[i] and holds samples[i]
    QTest::addColumn<QString>("typed"); // for a replace "search|replacement"
    QTest::addColumn<QString>("newName");

    // A Latin-1 name, and a name that is not UTF-8 beside the file that shows alike.
    const QString latin1 = decodeFileName("Urlaub_M\xfcnchen.jpg");
    // The bytes FF and FE do not occur in UTF-8, so they can only be shown by replacement
    // characters. The next name contains two such characters for real: two different files that
    // look the same.
    const QString bad = decodeFileName("bad\xff\xfe.jpg");
    const QString twin = QStringLiteral("bad\uFFFD\uFFFD.jpg");
    const QString dated = QStringLiteral("2014.11.29-13.05.07-");
    const L twins{bad, twin};

    QTest::newRow("Latin-1, date modified") << "dateModified" << L{latin1} << "" << "2014.11.29-13.05.07.jpg";
    QTest::newRow("look-alikes, date modified") << "dateModified" << twins << "" << "2014.11.29-13.05.07.jpg";
    // The order is turned round, so the UTF-8 file is the one edited. Mixing the two up is noticed
    // in both directions.
    QTest::newRow("look-alikes, date modified of the UTF-8 one")
        << "dateModified" << L{twin, bad} << "" << "2014.11.29-13.05.07.jpg";
    // The first file holds the Nikon D40 sample, and the expected name is the date stored in that
    // picture, not the file's date of 2014.
    QTest::newRow("Latin-1, date picture taken") << "datePictureTaken" << L{latin1} << "" << "2006.12.16-12.42.05.jpg";
    QTest::newRow("look-alikes, date picture taken") << "datePictureTaken" << twins << "" << "2006.12.16-12.42.05.jpg";
    QTest::newRow("Latin-1, append") << "append" << L{dated + latin1} << "-Paris"
                                     << dated + decodeFileName("Urlaub_M\xfcnchen-Paris.jpg");
    QTest::newRow("look-alikes, append") << "append" << L{dated + bad, dated + twin} << "-Paris"
                                         << dated + decodeFileName("bad\xff\xfe-Paris.jpg");
    // The replaced letters stand right behind the byte that is not UTF-8. That byte has to pass
    // through the search and the rename as it is.
    QTest::newRow("Latin-1, search and replace") << "replace" << L{dated + latin1} << "nchen|nich"
                                                 << dated + decodeFileName("Urlaub_M\xfcnich.jpg");
    QTest::newRow("Latin-1, shift") << "shift" << L{dated + latin1} << "" << "2014.11.29-14.05.07-" + latin1;
    QTest::newRow("look-alikes, convert pattern") << "convert" << L{dated + bad, dated + twin} << ""
                                                  << "20141129_130507-" + bad;
    QTest::newRow("Latin-1, rename file") << "renameFile" << L{latin1} << "Urlaub_Munich.jpg" << "Urlaub_Munich.jpg";
    QTest::newRow("look-alikes, rename file") << "renameFile" << twins << "bad.jpg" << "bad.jpg";
}

// The first file of the folder is edited by its exact bytes; any other keeps its name and
// contents, however alike the names look.
void tst_NameEdits::namesNotUtf8()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, newName);
    const LocalZone zone("UTC");
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    const QDateTime dates[] = {QDateTime(QDate(2014, 11, 29), QTime(13, 5, 7)),
                               QDateTime(QDate(2015, 1, 1), QTime(10, 0, 0))};
    const QString samplesOf[] = {QStringLiteral("/Nikon D40.jpg"), QStringLiteral("/Pentax.jpg")};
    TempFolder folder;
    QList<QByteArray> contents;
    // The index also goes into dates and samplesOf, which have two entries each, so a row may have
    // at most two files. Different pictures and dates make it visible which of them was edited.
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile sample(samples + samplesOf[i]);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        contents << sample.readAll();
        QVERIFY(folder.add(files.at(i), dates[i], contents.last()));
    }
    // Two look-alikes that ended up as one file would show here, before any edit is blamed for it.
    QCOMPARE(folder.names().size(), files.size());
    Window w(folder.path());
    QCOMPARE(w.listed(), folder.names());
    w.select({files.first()});

    QStringList shown;
    const Step preview = answerPreview(shown, "okButton");
    DialogRun run;
    // For these two edits the column holds the start of the button's object name. They ask for no
    // input, so the preview is the first dialog and the only one.
    if (edit == QLatin1String("dateModified") || edit == QLatin1String("datePictureTaken")) {
        const QByteArray button = edit.toLatin1() + "Button";
        run = runWithDialogs([&] { w.start("button", button.constData(), nullptr); }, {preview});
    } else if (edit == QLatin1String("append")) {
        run = runWithDialogs([&] { w.start("menu", nullptr, "appendTextAction"); }, {enterText(typed), preview});
    } else if (edit == QLatin1String("replace")) {
        // The column holds both texts, parted at "|": "nchen|nich" searches for "nchen" and puts
        // "nich".
        run = runWithDialogs([&] { w.start("menu", nullptr, "searchReplaceAction"); },
                      {enterReplace(typed.section(u'|', 0, 0), typed.section(u'|', 1), true), preview});
    } else if (edit == QLatin1String("shift")) {
        run = runWithDialogs([&] { w.start("menu", nullptr, "shiftTimeNameAction"); }, {enterShift({"0", "1"}), preview});
    } else if (edit == QLatin1String("convert")) {
        // The dialog lists both look-alikes; only the first is chosen.
        const Step convertFirst = [](QWidget *dialog) {
            choose(dialog, "fromBox", 0);
            if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("fileList")); list && list->count() > 0)
                list->setCurrentRow(0);
            choose(dialog, "toBox", 1);
            clickButton(dialog, "okButton");
        };
        run = runWithDialogs([&] { w.action("changePatternAction")->trigger(); }, {convertFirst, preview});
    } else {
        // Renaming one file shows no preview, so shown stays empty and is not compared below.
        run = runWithDialogs([&] { w.start("menu", nullptr, "renameFileAction"); }, {enterText(typed)});
    }
    QVERIFY(run.finished);
    QCOMPARE(run.messages, QStringList());
    if (edit != QLatin1String("renameFile"))
        QCOMPARE(shown, QStringList{files.first() + " -> " + newName});

    // The first file is the one edited, so the rest keep their names and the new one joins them.
    // Sorted, to compare with the folder and with the lists.
    QStringList after = files.mid(1);
    after << newName;
    after.sort();
    QCOMPARE(folder.names(), after);
    // Look-alike names cannot show which file was renamed, but the contents can: the new name must
    // hold the first sample.
    QVERIFY(folder.contents(newName) == contents.first());
    for (qsizetype i = 1; i < files.size(); ++i)
        QVERIFY(folder.contents(files.at(i)) == contents.at(i));
    QCOMPARE(w.listed(), after);
}

// A message names the file by the very text the list shows, and nothing is renamed.
void tst_NameEdits::messagesNameFilesNotUtf8_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("files"); // the first is selected
    QTest::addColumn<QString>("message");

    const QString dated = QStringLiteral("2014.11.29-13.05.07-") + decodeFileName("M\xfcnchen.jpg");
    // fill() writes the name as text into the file, so there is no picture data and no date to
    // find.
    QTest::newRow("no EXIF date") << "datePictureTaken" << QStringList{decodeFileName("Urlaub_M\xfcnchen.jpg")}
                                  << "Date not found for " + decodeFileName("Urlaub_M\xfcnchen.jpg");
    // The temporary name is the old name with a suffix. chopped(4) takes off ".jpg", so the
    // expected target is the old name with "-Paris" before its extension.
    QTest::newRow("temporary file left over")
        << "append" << QStringList{dated, dated + ".KestruneTmp"}
        << "Can't rename \"" + dated + "\" to \"" + dated.chopped(4) + "-Paris.jpg\": \"" + dated
               + ".KestruneTmp\" is left over from an interrupted rename and must be dealt with first";
}

void tst_NameEdits::messagesNameFilesNotUtf8()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    TempFolder folder;
    // A leftover there when the folder opens is offered for recovery first; this one
    // turns up while the folder is open.
    QVERIFY(fill(folder, {files.first()}));
    Window w(folder.path());
    // Adds what comes after the first file: the leftover in the second row, nothing in the first.
    QVERIFY(fill(folder, files.mid(1)));
    w.select({files.first()});
    // Appending asks for its text before the message comes; the date button asks for nothing, so
    // the message is its only dialog.
    const DialogRun run = edit == QLatin1String("append")
                        ? runWithDialogs([&] { w.start("menu", nullptr, "appendTextAction"); },
                                  {enterText(QStringLiteral("-Paris")), pressOk()})
                        : runWithDialogs([&] { w.start("button", "datePictureTakenButton", nullptr); }, {pressOk()});
    QVERIFY(run.finished);
    QCOMPARE(run.messages, QStringList{message});
    QStringList sorted = files;
    sorted.sort();
    // Every file is still there under its old name, the leftover included: the refused rename did
    // not touch it.
    QCOMPARE(folder.names(), sorted);
}

// Makes the QApplication that widgets need before the tests run. The include after it brings in
// the generated meta-object code, needed because the class with Q_OBJECT is defined in a source
// file.
QTEST_MAIN(tst_NameEdits)
#include "tst_nameedits.moc"
