// The dialogs of the name edits: search and replace, shift time, and pattern conversion.
// What each shows, when its accept button may be pressed, and what an accepted run hands
// back.
#include "workspace/changepatterndialog.h"
#include "workspace/renamefilesdialog.h"
#include "workspace/replacetextdialog.h"
#include "workspace/shifttimenamedialog.h"

#include "common/helppage.h"
#include "core/settings.h"
#include "tests/support/modaldriver.h"
#include "tests/support/helprecorder.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// The visible controls of a dialog from top to bottom, left to right within a row, each
// named by its text (labels, buttons, check and group boxes) or its objectName.
QStringList layoutOf(QWidget *dialog)
{
    struct Placed
    {
        QPoint at;
        QString name;
    };
    QList<Placed> placed;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString name;
        if (auto *label = qobject_cast<QLabel *>(w))
            name = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            name = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            name = group->title();
        else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                 || qobject_cast<QListWidget *>(w))
            name = w->objectName();
        else
            continue;
        placed.append({w->mapTo(dialog, QPoint(0, 0)), name});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList names;
    for (const Placed &p : placed)
        names << p.name;
    return names;
}

template<typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QLatin1StringView(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return child<QPushButton>(dialog, name);
}

// Chooses an entry of a pattern box as the user does: in its pop-up, which sends the box's
// "activated" even when the entry was the current one already. Callers check the index.
void choose(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    view->setCurrentIndex(box->model()->index(index, box->modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
}

void clickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
}

QStringList rowsOf(const QListWidget *list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows;
}

} // namespace

class tst_RenameDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void replaceShows();
    void replaceEnabling_data();
    void replaceEnabling();
    void replaceRunEnds_data();
    void replaceRunEnds();

    void shiftShows();
    void shiftEnabling_data();
    void shiftEnabling();
    void shiftRunEnds();

    void changePatternShows();
    void changePatternListing_data();
    void changePatternListing();
    void changePatternEnabling_data();
    void changePatternEnabling();
    void changePatternFromChangeRefills();
    void changePatternSelectionIsContiguous();
    void changePatternRunEnds();
    void changePatternHelpMenu();

    void previewTicks_data();
    void previewTicks();
    void previewLongLine_data();
    void previewLongLine();
};

void tst_RenameDialogs::initTestCase()
{
    isolateSettings();
}

void tst_RenameDialogs::init()
{
    clearSettings();
    HelpRecorder::start();
}

void tst_RenameDialogs::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// ---- Search and replace

void tst_RenameDialogs::replaceShows()
{
    ReplaceTextDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace text"));
    QCOMPARE(layoutOf(&dialog), (QStringList{"Search for:", "searchEdit", "Replace with:", "replaceEdit",
                                             "Case sensitive", "Replace...", "Cancel"}));
    QCOMPARE(child<QLineEdit>(&dialog, "searchEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "replaceEdit")->text(), QString());
    QVERIFY(child<QCheckBox>(&dialog, "caseSensitiveCheck")->isChecked());
    QVERIFY(dialog.isCaseSensitive());
    QVERIFY(button(&dialog, "replaceButton")->isDefault());
    QVERIFY(!button(&dialog, "replaceButton")->isEnabled());
    QCOMPARE(dialog.width(), 400);
    QCOMPARE(dialog.height(), dialog.minimumSizeHint().height());
}

void tst_RenameDialogs::replaceEnabling_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing typed") << QString() << 0 << false;
    QTest::newRow("one character") << QStringLiteral("a") << 0 << true;
    QTest::newRow("one blank") << QStringLiteral(" ") << 0 << true;
    QTest::newRow("typed and erased") << QStringLiteral("ab") << 2 << false;
    QTest::newRow("one left after erasing") << QStringLiteral("ab") << 1 << true;
}

void tst_RenameDialogs::replaceEnabling()
{
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(bool, enabled);
    ReplaceTextDialog dialog;
    auto *search = child<QLineEdit>(&dialog, "searchEdit");
    QTest::keyClicks(search, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(button(&dialog, "replaceButton")->isEnabled(), enabled);
}

using Step = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Step)

void tst_RenameDialogs::replaceRunEnds_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseSensitive");

    QTest::newRow("Replace... with case cleared")
        << Step([](QWidget *d) {
               QTest::keyClicks(child<QLineEdit>(d, "searchEdit"), QStringLiteral("Paris"));
               QTest::keyClicks(child<QLineEdit>(d, "replaceEdit"), QStringLiteral("Rome"));
               child<QCheckBox>(d, "caseSensitiveCheck")->click();
               QTest::mouseClick(button(d, "replaceButton"), Qt::LeftButton);
           })
        << int(QDialog::Accepted) << QStringLiteral("Paris") << QStringLiteral("Rome") << false;
    QTest::newRow("Enter accepts, empty replacement")
        << Step([](QWidget *d) {
               QTest::keyClicks(child<QLineEdit>(d, "searchEdit"), QStringLiteral("x"));
               QTest::keyClick(child<QLineEdit>(d, "searchEdit"), Qt::Key_Return);
           })
        << int(QDialog::Accepted) << QStringLiteral("x") << QString() << true;
    // The disabled default button must not take Enter: the dialog stays until "Cancel".
    QTest::newRow("Enter while empty, then Cancel")
        << Step([](QWidget *d) {
               QTest::keyClick(child<QLineEdit>(d, "searchEdit"), Qt::Key_Return);
               QTest::mouseClick(button(d, "cancelButton"), Qt::LeftButton);
           })
        << int(QDialog::Rejected) << QString() << QString() << true;
    QTest::newRow("Escape")
        << Step([](QWidget *d) {
               QTest::keyClicks(child<QLineEdit>(d, "searchEdit"), QStringLiteral("x"));
               QTest::keyClick(child<QLineEdit>(d, "searchEdit"), Qt::Key_Escape);
           })
        << int(QDialog::Rejected) << QStringLiteral("x") << QString() << true;
}

void tst_RenameDialogs::replaceRunEnds()
{
    QFETCH(Step, step);
    QFETCH(int, result);
    ReplaceTextDialog dialog;
    ModalDriver driver({step});
    QCOMPARE(dialog.exec(), result);
    QVERIFY(driver.finished());
    QTEST(dialog.searchText(), "search");
    QTEST(dialog.replacementText(), "replacement");
    QTEST(dialog.isCaseSensitive(), "caseSensitive");
}

// ---- Shift time name

void tst_RenameDialogs::shiftShows()
{
    QWidget page;
    ShiftTimeNameDialog dialog(&page);
    QCOMPARE(dialog.parentWidget(), &page);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Shift Time Name"));
    QCOMPARE(layoutOf(&dialog), (QStringList{"Days:", "daysEdit", "Hours:", "hoursEdit", "Minutes:",
                                             "minutesEdit", "Seconds:", "secondsEdit", "Shift...", "Cancel"}));
    for (const char *name : {"daysEdit", "hoursEdit", "minutesEdit", "secondsEdit"})
        QCOMPARE(child<QLineEdit>(&dialog, name)->text(), QStringLiteral("0"));
    QVERIFY(button(&dialog, "shiftButton")->isDefault());
    QVERIFY(!button(&dialog, "shiftButton")->isEnabled());
    QCOMPARE(dialog.totalSeconds(), 0);
}

void tst_RenameDialogs::shiftEnabling_data()
{
    using Ints = QList<int>;
    QTest::addColumn<QStringList>("texts"); // days, hours, minutes, seconds
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Ints>("values");
    QTest::addColumn<int>("total");

    const auto row = [](const char *name, const QStringList &texts, bool enabled, const Ints &values,
                        int total) { QTest::newRow(name) << texts << enabled << values << total; };
    row("all zero", {"0", "0", "0", "0"}, false, {0, 0, 0, 0}, 0);
    row("minus zero", {"-0", "00", "0", "-000"}, false, {0, 0, 0, 0}, 0);
    row("one hour", {"0", "1", "0", "0"}, true, {0, 1, 0, 0}, 3600);
    row("one day", {"1", "0", "0", "0"}, true, {1, 0, 0, 0}, 86400);
    row("seconds -8", {"0", "0", "0", "-8"}, true, {0, 0, 0, -8}, -8);
    row("hours -1 and minutes 30", {"0", "-1", "30", "0"}, true, {0, -1, 30, 0}, -1800);
    row("leading zeros", {"0", "0", "0", "007"}, true, {0, 0, 0, 7}, 7);
    // Fields that are not all zero can still add up to no shift at all.
    row("fields cancelling out", {"1", "-24", "0", "0"}, false, {1, -24, 0, 0}, 0);
    row("plus sign", {"0", "+1", "0", "0"}, false, {0, 0, 0, 0}, 0);
    row("leading blank", {"0", " 1", "0", "0"}, false, {0, 0, 0, 0}, 0);
    row("trailing blank", {"0", "1 ", "0", "0"}, false, {0, 0, 0, 0}, 0);
    row("empty text beside a number", {"0", "", "0", "5"}, false, {0, 0, 0, 5}, 0);
    row("minus alone", {"1", "-", "0", "0"}, false, {1, 0, 0, 0}, 0);
    row("double minus", {"1", "--1", "0", "0"}, false, {1, 0, 0, 0}, 0);
    row("hexadecimal", {"0", "0", "0", "0x10"}, false, {0, 0, 0, 0}, 0);
    // Digits of other scripts would read as 0 and silently drop out of the shift.
    row("Arabic-Indic digit", {"1", "0", "0", QStringLiteral("\u0661")}, false, {1, 0, 0, 0}, 0);
    row("fullwidth digit", {"1", "0", QStringLiteral("\uff11"), "0"}, false, {1, 0, 0, 0}, 0);
    row("days 30000, total beyond 32 bits", {"30000", "0", "0", "0"}, false, {30000, 0, 0, 0}, 0);
    row("largest total", {"24855", "0", "0", "11647"}, true, {24855, 0, 0, 11647}, 2147483647);
    row("one past the largest", {"24855", "0", "0", "11648"}, false, {24855, 0, 0, 11648}, 0);
    row("smallest total", {"-24855", "0", "0", "-11648"}, true, {-24855, 0, 0, -11648}, -2147483647 - 1);
    row("one below the smallest", {"-24855", "0", "0", "-11649"}, false, {-24855, 0, 0, -11649}, 0);
    // The total would fit, but the seconds field cannot be read back as a 32-bit number.
    row("field beyond 32 bits", {"-34722", "0", "0", "3000000000"}, false, {-34722, 0, 0, 0}, 0);
    row("seconds beyond 32 bits beside a day", {"1", "0", "0", "3000000000"}, false, {1, 0, 0, 0}, 0);
}

void tst_RenameDialogs::shiftEnabling()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, enabled);
    QFETCH(QList<int>, values);
    QFETCH(int, total);
    ShiftTimeNameDialog dialog;
    const char *names[] = {"daysEdit", "hoursEdit", "minutesEdit", "secondsEdit"};
    // Each field changes at least once, so every row goes through the check.
    for (int i = 0; i < 4; ++i)
        child<QLineEdit>(&dialog, names[i])->setText(QStringLiteral("7"));
    for (int i = 0; i < 4; ++i)
        child<QLineEdit>(&dialog, names[i])->setText(texts.at(i));
    QCOMPARE(button(&dialog, "shiftButton")->isEnabled(), enabled);
    QCOMPARE((QList<int>{dialog.days(), dialog.hours(), dialog.minutes(), dialog.seconds()}), values);
    QCOMPARE(dialog.totalSeconds(), total);
}

void tst_RenameDialogs::shiftRunEnds()
{
    ShiftTimeNameDialog dialog;
    ModalDriver driver({[](QWidget *d) {
        auto *hours = child<QLineEdit>(d, "hoursEdit");
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("-1"));
        auto *minutes = child<QLineEdit>(d, "minutesEdit");
        minutes->selectAll();
        QTest::keyClicks(minutes, QStringLiteral("30"));
        QTest::keyClick(minutes, Qt::Key_Return);
    }});
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.finished());
    QCOMPARE(dialog.hours(), -1);
    QCOMPARE(dialog.minutes(), 30);
    QCOMPARE(dialog.totalSeconds(), -1800);

    ShiftTimeNameDialog cancelled;
    ModalDriver cancelDriver({[](QWidget *d) {
        child<QLineEdit>(d, "daysEdit")->setText(QStringLiteral("1"));
        QTest::mouseClick(button(d, "cancelButton"), Qt::LeftButton);
    }});
    QCOMPARE(cancelled.exec(), int(QDialog::Rejected));
    QVERIFY(cancelDriver.finished());
}

// ---- Convert files date pattern

void tst_RenameDialogs::changePatternShows()
{
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    addDatePattern(QStringLiteral("YYMMDD"));
    writeSelectedDatePatternIndex(2); // the boxes start at the built-in pattern all the same
    TempFolder folder;
    QWidget mainWindow;
    ChangePatternDialog dialog(folder.path(), &mainWindow);
    QCOMPARE(dialog.parentWidget(), &mainWindow);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Convert Files Date Pattern"));
    QCOMPARE(layoutOf(&dialog),
             (QStringList{"Pattern you want to convert from", "fromBox", "File Selection", "fileList",
                          "Pattern you want to convert to", "toBox", "Ok...", "Cancel"}));
    const QStringList patterns{"YYYY.MM.DD-hh.mm.ss", "YYYYMMDD_hhmmss", "YYMMDD"};
    for (const char *name : {"fromBox", "toBox"}) {
        auto *box = child<QComboBox>(&dialog, name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, patterns);
        QCOMPARE(box->currentIndex(), 0);
    }
    QCOMPARE(dialog.fromIndex(), 0);
    QCOMPARE(dialog.toIndex(), 0);
    QVERIFY(button(&dialog, "okButton")->isDefault());
    QVERIFY(!button(&dialog, "okButton")->isEnabled());
}

void tst_RenameDialogs::changePatternListing_data()
{
    QTest::addColumn<QStringList>("stored");  // patterns after the built-in one
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("listed");

    // Code-unit order: "." before "B" before "a".
    QTest::newRow("built-in: fitting files in name order")
        << QStringList{} << 0
        << QStringList{"2014.11.29-13.05.07a-Paris.JPG", "IMG_0001.jpg", "2014.11.29-13.05.07B.jpg",
                       "2014.11.29.jpg", "2014.13.01-00.00.00.jpg", "2014.11.29-13.05.07.jpg"}
        << QStringList{"2014.11.29-13.05.08.d"}
        << QStringList{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.07B.jpg",
                       "2014.11.29-13.05.07a-Paris.JPG"};
    QTest::newRow("stored pattern chosen")
        << QStringList{"YYYYMMDD_hhmmss"} << 1
        << QStringList{"20141129_130507.jpg", "2014.11.29-13.05.07.jpg"} << QStringList{}
        << QStringList{"20141129_130507.jpg"};
    QTest::newRow("hidden files fitting the pattern")
        << QStringList{".YYMMDD"} << 1
        << QStringList{".141129.jpg", ".141130"} << QStringList{".141201.d"} << QStringList{};
    QTest::newRow("pattern without M") << QStringList{"YYYY.DD"} << 1
                                       << QStringList{"2014.29.jpg", "2014.01.jpg"} << QStringList{}
                                       << QStringList{};
    QTest::newRow("pattern without D") << QStringList{"YYYY.MM"} << 1
                                       << QStringList{"2014.11.jpg", "2014.01.jpg"} << QStringList{}
                                       << QStringList{};
    QTest::newRow("empty folder") << QStringList{} << 0 << QStringList{} << QStringList{} << QStringList{};
}

void tst_RenameDialogs::changePatternListing()
{
    QFETCH(QStringList, stored);
    QFETCH(int, from);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    for (const QString &pattern : std::as_const(stored))
        addDatePattern(pattern);
    TempFolder folder;
    for (const QString &name : std::as_const(files))
        QVERIFY(folder.add(name));
    for (const QString &name : std::as_const(folders))
        QVERIFY(QDir(folder.path()).mkdir(name));
#ifdef Q_OS_UNIX
    // A link to nothing is a "system" entry, not a file, whatever its name.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")),
                        folder.filePath(QStringLiteral("2014.11.29-13.05.09.jpg"))));
#endif
    ChangePatternDialog dialog(folder.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(child<QComboBox>(&dialog, "fromBox"), from);
    QCOMPARE(dialog.fromIndex(), from);
    QTEST(rowsOf(child<QListWidget>(&dialog, "fileList")), "listed");
}

void tst_RenameDialogs::changePatternEnabling_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("selectFirst"); // select before choosing the to pattern
    QTest::addColumn<int>("selected");     // rows selected
    QTest::addColumn<bool>("enabled");
    QTest::newRow("same pattern, file selected") << 0 << true << 1 << false;
    QTest::newRow("same pattern chosen after selecting") << 0 << false << 2 << false;
    QTest::newRow("other pattern, nothing selected") << 1 << false << 0 << false;
    QTest::newRow("other pattern, then a file selected") << 1 << false << 1 << true;
    QTest::newRow("file selected, then other pattern") << 1 << true << 1 << true;
    QTest::newRow("other pattern, two files") << 2 << true << 2 << true;
}

void tst_RenameDialogs::changePatternEnabling()
{
    QFETCH(int, to);
    QFETCH(bool, selectFirst);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    addDatePattern(QStringLiteral("YYMMDD_hhmmss"));
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.07.jpg")));
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.08.jpg")));
    ChangePatternDialog dialog(folder.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = child<QListWidget>(&dialog, "fileList");
    QCOMPARE(list->count(), 2);
    const auto select = [&] {
        for (int row = 0; row < selected; ++row)
            clickRow(list, row, row == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    };
    if (selectFirst)
        select();
    choose(child<QComboBox>(&dialog, "toBox"), to);
    if (!selectFirst)
        select();
    QCOMPARE(dialog.selectedFiles().size(), selected);
    QCOMPARE(dialog.toIndex(), to);
    QCOMPARE(button(&dialog, "okButton")->isEnabled(), enabled);
}

void tst_RenameDialogs::changePatternFromChangeRefills()
{
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.07.jpg")));
    QVERIFY(folder.add(QStringLiteral("20141129_130507.jpg")));
    ChangePatternDialog dialog(folder.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = child<QListWidget>(&dialog, "fileList");
    auto *fromBox = child<QComboBox>(&dialog, "fromBox");
    auto *ok = button(&dialog, "okButton");
    choose(child<QComboBox>(&dialog, "toBox"), 1);
    QCOMPARE(dialog.toIndex(), 1);
    clickRow(list, 0);
    QVERIFY(ok->isEnabled());

    // A file added meanwhile shows once a from pattern is chosen again, even the same one;
    // the choice drops the selection.
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.06.jpg")));
    QCOMPARE(rowsOf(list), QStringList{"2014.11.29-13.05.07.jpg"});
    choose(fromBox, 0);
    QCOMPARE(dialog.fromIndex(), 0);
    QCOMPARE(rowsOf(list), (QStringList{"2014.11.29-13.05.06.jpg", "2014.11.29-13.05.07.jpg"}));
    QVERIFY(dialog.selectedFiles().isEmpty());
    QVERIFY(!ok->isEnabled());

    clickRow(list, 1);
    QVERIFY(ok->isEnabled());
    choose(fromBox, 1);
    QCOMPARE(dialog.fromIndex(), 1);
    QCOMPARE(rowsOf(list), QStringList{"20141129_130507.jpg"});
    QVERIFY(dialog.selectedFiles().isEmpty());
    QVERIFY(!ok->isEnabled());
    // Now from and to are the same pattern: selecting does not enable "Ok...".
    clickRow(list, 0);
    QCOMPARE(dialog.selectedFiles(), QStringList{"20141129_130507.jpg"});
    QVERIFY(!ok->isEnabled());
}

void tst_RenameDialogs::changePatternSelectionIsContiguous()
{
    TempFolder folder;
    const QStringList names{"2014.11.29-13.05.01.jpg", "2014.11.29-13.05.02.jpg",
                            "2014.11.29-13.05.03.jpg", "2014.11.29-13.05.04.jpg"};
    for (const QString &name : names)
        QVERIFY(folder.add(name));
    ChangePatternDialog dialog(folder.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = child<QListWidget>(&dialog, "fileList");
    clickRow(list, 3);
    clickRow(list, 1, Qt::ShiftModifier);
    QCOMPARE(dialog.selectedFiles(), names.mid(1, 3));
    // Control does not add a row apart from the others: whatever it does, the selection
    // stays one run of neighbouring rows.
    clickRow(list, 0);
    clickRow(list, 2, Qt::ControlModifier);
    const QStringList selected = dialog.selectedFiles();
    QVERIFY(selected.contains(names.at(2)));
    const qsizetype first = names.indexOf(selected.first());
    QCOMPARE(selected, names.mid(first, selected.size()));
}

void tst_RenameDialogs::changePatternRunEnds()
{
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    TempFolder folder;
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.07.jpg")));
    QVERIFY(folder.add(QStringLiteral("2014.11.29-13.05.08a-Paris.JPG")));
    QVERIFY(folder.add(QStringLiteral("IMG_0001.jpg")));

    ChangePatternDialog dialog(folder.path());
    ModalDriver driver({[](QWidget *d) {
        choose(child<QComboBox>(d, "toBox"), 1);
        auto *list = child<QListWidget>(d, "fileList");
        clickRow(list, 0);
        clickRow(list, 1, Qt::ShiftModifier);
        QTest::mouseClick(button(d, "okButton"), Qt::LeftButton);
    }});
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.finished());
    QCOMPARE(dialog.selectedFiles(),
             (QStringList{"2014.11.29-13.05.07.jpg", "2014.11.29-13.05.08a-Paris.JPG"}));
    QCOMPARE(dialog.fromIndex(), 0);
    QCOMPARE(dialog.toIndex(), 1);

    ChangePatternDialog cancelled(folder.path());
    ModalDriver cancelDriver({[](QWidget *d) {
        choose(child<QComboBox>(d, "toBox"), 1);
        clickRow(child<QListWidget>(d, "fileList"), 0);
        QTest::mouseClick(button(d, "cancelButton"), Qt::LeftButton);
    }});
    QCOMPARE(cancelled.exec(), int(QDialog::Rejected));
    QVERIFY(cancelDriver.finished());
}

void tst_RenameDialogs::changePatternHelpMenu()
{
    TempFolder folder;
    ChangePatternDialog dialog(folder.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A right click on the file list, which has no menu of its own, reaches the dialog.
    QWidget *viewport = child<QListWidget>(&dialog, "fileList")->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    QCOMPARE(HelpRecorder::menuTexts, QStringList{"Help"});
    QCOMPARE(HelpRecorder::openedPages, QList<QUrl>{helpPageUrl(QStringLiteral("working-with-the-files"),
                                                  QStringLiteral("pattern"))});
}

// ---- The "Rename files" preview

void tst_RenameDialogs::previewLongLine_data()
{
    QTest::addColumn<int>("longRow");
    QTest::addColumn<int>("rows");
    QTest::newRow("in the middle") << 20 << 40;
    QTest::newRow("first") << 0 << 40;
    QTest::newRow("last") << 39 << 40;
}

// However long a line and wherever it stands, the list can be scrolled to its end.
void tst_RenameDialogs::previewLongLine()
{
    QFETCH(int, longRow);
    QFETCH(int, rows);
    QStringList oldNames;
    QStringList newNames;
    for (int row = 0; row < rows; ++row) {
        const QString base = row == longRow
            ? QStringLiteral("IMG_%1_").arg(row) + QString(120, u'x')
            : QStringLiteral("IMG_%1").arg(row);
        oldNames << base + QStringLiteral(".jpg");
        newNames << QStringLiteral("2021.05.01-10.00.%1.jpg").arg(row, 2, 10, QLatin1Char('0'));
    }
    RenameFilesDialog dialog(oldNames, newNames);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename files"));
    QCOMPARE(dialog.size(), QSize(700, 500));

    auto *list = child<QListWidget>(&dialog, "previewList");
    QCOMPARE(list->count(), rows);
    const QString longLine = oldNames.at(longRow) + QStringLiteral(" -> ") + newNames.at(longRow);
    QCOMPARE(list->item(longRow)->text(), longLine);
    const int needed = list->fontMetrics().horizontalAdvance(longLine);
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() + list->viewport()->width() > needed);
    QVERIFY(list->visualItemRect(list->item(longRow)).width() > needed);
}

void tst_RenameDialogs::previewTicks_data()
{
    using L = QStringList;
    QTest::addColumn<QList<int>>("untick"); // rows, in turn
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<L>("ticked"); // the batch that would run, "old>new"

    QTest::newRow("all ticked") << QList<int>{} << "3 of 3 files will be renamed." << true
                                << L{"a.jpg>b.jpg", "b.jpg>a.jpg", "c.jpg>d.jpg"};
    // b.jpg keeps its name, which a.jpg was to take.
    QTest::newRow("half a swap unticked")
        << QList<int>{1} << "Rename conflict: can't rename \"a.jpg\" to \"b.jpg\"" << false
        << L{"a.jpg>b.jpg", "c.jpg>d.jpg"};
    QTest::newRow("the whole swap unticked") << QList<int>{1, 0} << "1 of 3 files will be renamed." << true
                                             << L{"c.jpg>d.jpg"};
    QTest::newRow("ticked again") << QList<int>{1, 1} << "3 of 3 files will be renamed." << true
                                  << L{"a.jpg>b.jpg", "b.jpg>a.jpg", "c.jpg>d.jpg"};
    QTest::newRow("none ticked") << QList<int>{0, 1, 2} << "0 of 3 files will be renamed." << false << L{};
}

// What stays ticked is checked again against the files that keep their names.
void tst_RenameDialogs::previewTicks()
{
    QFETCH(QList<int>, untick);
    QFETCH(QString, state);
    QFETCH(bool, okEnabled);
    QFETCH(QStringList, ticked);
    RenamePlan plan;
    plan.oldNames = QStringList{"a.jpg", "b.jpg", "c.jpg"};
    plan.newNames = QStringList{"b.jpg", "a.jpg", "d.jpg"};
    RenameFilesDialog dialog(plan, QStringList{"a.jpg", "b.jpg", "c.jpg"});
    auto *list = child<QListWidget>(&dialog, "previewList");
    for (const int row : untick) {
        QListWidgetItem *item = list->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QCOMPARE(child<QLabel>(&dialog, "stateLabel")->text(), state);
    QCOMPARE(child<QPushButton>(&dialog, "okButton")->isEnabled(), okEnabled);
    QStringList got;
    for (qsizetype i = 0; i < dialog.tickedPlan().oldNames.size(); ++i)
        got << dialog.tickedPlan().oldNames.at(i) + u'>' + dialog.tickedPlan().newNames.at(i);
    QCOMPARE(got, ticked);
}

QTEST_MAIN(tst_RenameDialogs)
#include "tst_renamedialogs.moc"
