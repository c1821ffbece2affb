// The date pattern settings dialog: every action stored at once, the active row in bold,
// and which buttons a selection allows.
#include "workspace/datepatternssettingsdialog.h"

#include "common/helppage.h"
#include "core/settings.h"
#include "tests/support/modaldriver.h"
#include "tests/support/helprecorder.h"
#include "tests/support/testsettings.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

const QString builtIn = QStringLiteral("YYYY.MM.DD-hh.mm.ss");

// One dialog, shown, with the controls a test reaches.
struct Fixture
{
    DatePatternsSettingsDialog dialog;
    QListWidget *list;
    QPushButton *add;
    QPushButton *edit;
    QPushButton *remove;
    QPushButton *setActive;
    QPushButton *ok;

    Fixture()
        : list(dialog.findChild<QListWidget *>(QStringLiteral("patternList")))
        , add(dialog.findChild<QPushButton *>(QStringLiteral("addButton")))
        , edit(dialog.findChild<QPushButton *>(QStringLiteral("editButton")))
        , remove(dialog.findChild<QPushButton *>(QStringLiteral("removeButton")))
        , setActive(dialog.findChild<QPushButton *>(QStringLiteral("setActiveButton")))
        , ok(dialog.findChild<QPushButton *>(QStringLiteral("okButton")))
    {
        dialog.show();
    }

    bool ready()
    {
        return list && add && edit && remove && setActive && ok && QTest::qWaitForWindowExposed(&dialog);
    }

    void select(int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    // Rows in bold; every other row must be of normal weight, or the row shows as -1.
    QList<int> boldRows() const
    {
        QList<int> bold;
        for (int row = 0; row < list->count(); ++row) {
            const int weight = list->item(row)->font().weight();
            if (weight == QFont::Bold)
                bold << row;
            else if (weight != QFont::Normal)
                bold << -1;
        }
        return bold;
    }

    // Which of "Edit...", "Remove" and "Set Active" are enabled, as "ERS" with "-" for off.
    QString selectionButtons() const
    {
        return QString(edit->isEnabled() ? 'E' : '-') + (remove->isEnabled() ? 'R' : '-')
            + (setActive->isEnabled() ? 'S' : '-');
    }
};

// A text entry answered by a step; its title, text and button caption are kept.
struct TextEntry
{
    QString title;
    QString initialText;
    QString okText;
};

std::function<void(QWidget *)> answer(TextEntry &seen, const QString &typed, bool accept)
{
    return [&seen, typed, accept](QWidget *d) {
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("textEdit"));
        auto *okButton = d->findChild<QPushButton *>(QStringLiteral("okButton"));
        seen = {d->windowTitle(), field ? field->text() : QStringLiteral("<no field>"),
                okButton ? okButton->text() : QStringLiteral("<no button>")};
        if (field) {
            field->selectAll();
            QTest::keyClicks(field, typed);
            if (typed.isEmpty())
                QTest::keyClick(field, Qt::Key_Delete);
        }
        if (accept)
            QTest::keyClick(d, Qt::Key_Return);
        else
            QTest::keyClick(d, Qt::Key_Escape);
    };
}

} // namespace

class tst_DatePatternsSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shows();
    void selectionButtons_data();
    void selectionButtons();
    void addThenSetActive();
    void addStoresAsEntered_data();
    void addStoresAsEntered();
    void edit();
    void cancelledEntryChangesNothing_data();
    void cancelledEntryChangesNothing();
    void remove_data();
    void remove();
    void okAccepts();
    void helpMenu();
};

void tst_DatePatternsSettingsDialog::initTestCase()
{
    isolateSettings();
}

void tst_DatePatternsSettingsDialog::init()
{
    clearSettings();
    HelpRecorder::start();
}

void tst_DatePatternsSettingsDialog::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_DatePatternsSettingsDialog::shows()
{
    Fixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Date Pattern Settings"));
    QCOMPARE(f.list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.rows(), QStringList{builtIn});
    QCOMPARE(f.boldRows(), QList<int>{0});

    // One row of buttons below the list, in this order; "Ok" is the default.
    const QList<QPushButton *> row{f.add, f.edit, f.remove, f.setActive, f.ok};
    const QStringList captions{"Add...", "Edit...", "Remove", "Set Active", "Ok"};
    for (int i = 0; i < row.size(); ++i) {
        QCOMPARE(row.at(i)->text(), captions.at(i));
        QVERIFY(row.at(i)->geometry().top() > f.list->geometry().bottom());
        QCOMPARE(row.at(i)->geometry().top(), f.add->geometry().top());
        if (i > 0)
            QVERIFY(row.at(i)->geometry().left() > row.at(i - 1)->geometry().right());
    }
    QVERIFY(f.ok->isDefault());
    QVERIFY(f.add->isEnabled());
    QCOMPARE(f.selectionButtons(), QStringLiteral("---"));

    // The built-in pattern is already active and can be neither edited nor removed.
    f.select(0);
    QCOMPARE(f.list->selectedItems().size(), 1);
    QCOMPARE(f.selectionButtons(), QStringLiteral("---"));
}

void tst_DatePatternsSettingsDialog::selectionButtons_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("buttons");
    QTest::newRow("nothing selected") << 2 << -1 << "---";
    QTest::newRow("built-in active and selected") << 0 << 0 << "---";
    QTest::newRow("built-in active, row 1 selected") << 0 << 1 << "ERS";
    QTest::newRow("row 2 active and selected") << 2 << 2 << "ER-";
    QTest::newRow("row 2 active, built-in selected") << 2 << 0 << "--S";
    QTest::newRow("row 2 active, row 1 selected") << 2 << 1 << "ERS";
}

void tst_DatePatternsSettingsDialog::selectionButtons()
{
    QFETCH(int, active);
    QFETCH(int, selected);
    addDatePattern(QStringLiteral("YYYYMMDD_hhmmss"));
    addDatePattern(QStringLiteral("YYMMDD"));
    writeSelectedDatePatternIndex(active);
    Fixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.boldRows(), QList<int>{active});
    if (selected >= 0)
        f.select(selected);
    QTEST(f.selectionButtons(), "buttons");
}

void tst_DatePatternsSettingsDialog::addThenSetActive()
{
    Fixture f;
    QVERIFY(f.ready());
    TextEntry seen;
    ModalDriver driver({answer(seen, QStringLiteral("YYYYMMDD_hhmmss"), true)});
    QTest::mouseClick(f.add, Qt::LeftButton);
    QVERIFY(driver.finished());
    QCOMPARE(seen.title, QStringLiteral("Add date pattern"));
    QCOMPARE(seen.initialText, QString());
    QCOMPARE(seen.okText, QStringLiteral("Ok"));
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYYYMMDD_hhmmss"}));
    QCOMPARE(f.rows(), readDatePatterns());
    QCOMPARE(f.boldRows(), QList<int>{0});
    QCOMPARE(f.selectionButtons(), QStringLiteral("---"));

    f.select(1);
    QCOMPARE(f.selectionButtons(), QStringLiteral("ERS"));
    QTest::mouseClick(f.setActive, Qt::LeftButton);
    QCOMPARE(readSelectedDatePatternIndex(), 1);
    QCOMPARE(readSelectedDatePattern(), QStringLiteral("YYYYMMDD_hhmmss"));
    QCOMPARE(f.boldRows(), QList<int>{1});
    QCOMPARE(f.selectionButtons(), QStringLiteral("---"));

    // The built-in pattern can be made active again.
    f.select(0);
    QCOMPARE(f.selectionButtons(), QStringLiteral("--S"));
    QTest::mouseClick(f.setActive, Qt::LeftButton);
    QCOMPARE(readSelectedDatePatternIndex(), 0);
    QCOMPARE(f.boldRows(), QList<int>{0});
}

void tst_DatePatternsSettingsDialog::addStoresAsEntered_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("empty") << QString();
    QTest::newRow("no pattern letters") << QStringLiteral("photo");
    QTest::newRow("duplicate of the built-in") << builtIn;
    QTest::newRow("blanks around") << QStringLiteral(" YYMMDD ");
}

void tst_DatePatternsSettingsDialog::addStoresAsEntered()
{
    QFETCH(QString, pattern);
    addDatePattern(QStringLiteral("YYMMDD"));
    Fixture f;
    QVERIFY(f.ready());
    TextEntry seen;
    ModalDriver driver({answer(seen, pattern, true)});
    QTest::mouseClick(f.add, Qt::LeftButton);
    QVERIFY(driver.finished());
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYMMDD", pattern}));
    QCOMPARE(f.rows(), readDatePatterns());
    QCOMPARE(f.boldRows(), QList<int>{0});
}

void tst_DatePatternsSettingsDialog::edit()
{
    addDatePattern(QStringLiteral("YYMMDD"));
    addDatePattern(QStringLiteral("YYYYMMDD"));
    writeSelectedDatePatternIndex(1);
    Fixture f;
    QVERIFY(f.ready());
    f.select(1);
    TextEntry seen;
    ModalDriver driver({answer(seen, QStringLiteral("YYMMDD_hhmm"), true)});
    QTest::mouseClick(f.edit, Qt::LeftButton);
    QVERIFY(driver.finished());
    QCOMPARE(seen.title, QStringLiteral("Edit date pattern"));
    QCOMPARE(seen.initialText, QStringLiteral("YYMMDD"));
    QCOMPARE(seen.okText, QStringLiteral("Ok"));
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYMMDD_hhmm", "YYYYMMDD"}));
    QCOMPARE(f.rows(), readDatePatterns());
    // The edited row stays the active one, now with its new text.
    QCOMPARE(readSelectedDatePattern(), QStringLiteral("YYMMDD_hhmm"));
    QCOMPARE(f.boldRows(), QList<int>{1});

    // Row 2 may be emptied: any text is stored as entered.
    f.select(2);
    ModalDriver emptying({answer(seen, QString(), true)});
    QTest::mouseClick(f.edit, Qt::LeftButton);
    QVERIFY(emptying.finished());
    QCOMPARE(seen.initialText, QStringLiteral("YYYYMMDD"));
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYMMDD_hhmm", QString()}));
    QCOMPARE(f.rows(), readDatePatterns());
}

void tst_DatePatternsSettingsDialog::cancelledEntryChangesNothing_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("byButton"); // "Cancel", else Escape
    QTest::newRow("Add, Cancel") << false << true;
    QTest::newRow("Add, Escape") << false << false;
    QTest::newRow("Edit, Cancel") << true << true;
    QTest::newRow("Edit, Escape") << true << false;
}

void tst_DatePatternsSettingsDialog::cancelledEntryChangesNothing()
{
    QFETCH(bool, editing);
    QFETCH(bool, byButton);
    addDatePattern(QStringLiteral("YYMMDD"));
    Fixture f;
    QVERIFY(f.ready());
    if (editing)
        f.select(1);
    ModalDriver driver({[byButton](QWidget *d) {
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("textEdit"));
        if (field)
            QTest::keyClicks(field, QStringLiteral("_typed"));
        if (byButton)
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Escape);
    }});
    QTest::mouseClick(editing ? f.edit : f.add, Qt::LeftButton);
    QVERIFY(driver.finished());
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYMMDD"}));
    QCOMPARE(f.rows(), readDatePatterns());
}

void tst_DatePatternsSettingsDialog::remove_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("activeAfter");
    QTest::newRow("the active row 1") << QStringList{"YYYYMMDD_hhmmss"} << 1 << 1
                                      << QStringList{builtIn} << 0;
    QTest::newRow("row 1 before the active row 2")
        << QStringList{"YYMMDD", "YYYYMMDD_hhmmss"} << 2 << 1
        << QStringList{builtIn, "YYYYMMDD_hhmmss"} << 1;
    QTest::newRow("row 2 after the active row 1")
        << QStringList{"YYMMDD", "YYYYMMDD_hhmmss"} << 1 << 2 << QStringList{builtIn, "YYMMDD"} << 1;
    QTest::newRow("a row while the built-in is active")
        << QStringList{"YYMMDD", "YYYYMMDD_hhmmss"} << 0 << 1
        << QStringList{builtIn, "YYYYMMDD_hhmmss"} << 0;
}

void tst_DatePatternsSettingsDialog::remove()
{
    QFETCH(QStringList, stored);
    QFETCH(int, active);
    QFETCH(int, removed);
    QFETCH(QStringList, left);
    QFETCH(int, activeAfter);
    for (const QString &pattern : std::as_const(stored))
        addDatePattern(pattern);
    writeSelectedDatePatternIndex(active);
    const QString activePattern = readSelectedDatePattern();
    Fixture f;
    QVERIFY(f.ready());
    f.select(removed);
    QTest::mouseClick(f.remove, Qt::LeftButton);
    QCOMPARE(readDatePatterns(), left);
    QCOMPARE(f.rows(), left);
    QCOMPARE(readSelectedDatePatternIndex(), activeAfter);
    QCOMPARE(f.boldRows(), QList<int>{activeAfter});
    if (active != removed)
        QCOMPARE(readSelectedDatePattern(), activePattern);
    QCOMPARE(f.selectionButtons(), QStringLiteral("---"));
}

void tst_DatePatternsSettingsDialog::okAccepts()
{
    addDatePattern(QStringLiteral("YYMMDD"));
    DatePatternsSettingsDialog dialog;
    ModalDriver driver({[](QWidget *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    }});
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.finished());
    QCOMPARE(readDatePatterns(), (QStringList{builtIn, "YYMMDD"}));
}

void tst_DatePatternsSettingsDialog::helpMenu()
{
    Fixture f;
    QVERIFY(f.ready());
    // A right click on the list, which has no menu of its own, reaches the dialog.
    QWidget *viewport = f.list->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    QCOMPARE(HelpRecorder::menuTexts, QStringList{"Help"});
    QCOMPARE(HelpRecorder::openedPages, QList<QUrl>{helpPageUrl(QStringLiteral("working-with-the-files"),
                                                  QStringLiteral("pattern"))});
}

QTEST_MAIN(tst_DatePatternsSettingsDialog)
#include "tst_datepatternssettingsdialog.moc"
