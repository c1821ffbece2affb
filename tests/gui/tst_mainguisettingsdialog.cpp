// The main GUI settings dialog: every keystroke stored at once within the fields' bounds,
// and the two "Reset" buttons.
#include "app/mainguisettingsdialog.h"

#include "core/settings.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsettings.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString imageIconSizeKey = QStringLiteral("mainGui/imageIconSize");
const QString firstAndLastImageSizeKey = QStringLiteral("mainGui/firstAndLastImageSize");

// The two fields share every rule; a row names the one it types into.
struct Field
{
    const char *edit;
    const char *reset;
    QString key;
    int (*read)();
};

Field field(bool thumbnails)
{
    if (thumbnails)
        return {"imageIconSizeEdit", "imageIconSizeResetButton", imageIconSizeKey, &readImageIconSize};
    return {"firstAndLastImageSizeEdit", "firstAndLastImageSizeResetButton", firstAndLastImageSizeKey,
            &readFirstAndLastImageSize};
}

QLineEdit *edit(QWidget *dialog, const Field &f)
{
    return dialog->findChild<QLineEdit *>(QLatin1StringView(f.edit));
}

QPushButton *resetButton(QWidget *dialog, const Field &f)
{
    return dialog->findChild<QPushButton *>(QLatin1StringView(f.reset));
}

} // namespace

class tst_MainGuiSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void opening_data();
    void opening();
    void typing_data();
    void typing();
    void clearingStoresZero_data();
    void clearingStoresZero();
    void reset_data();
    void reset();
    void changedSinceOpening();
    void okCloses();
};

void tst_MainGuiSettingsDialog::initTestCase()
{
    isolateSettings();
}

void tst_MainGuiSettingsDialog::init()
{
    clearSettings();
}

void tst_MainGuiSettingsDialog::opening_data()
{
    QTest::addColumn<int>("storedIconSize");       // 0: key absent
    QTest::addColumn<int>("storedFirstAndLast");
    QTest::addColumn<QString>("iconText");
    QTest::addColumn<QString>("firstAndLastText");

    QTest::newRow("empty store") << 0 << 0 << "75" << "200";
    QTest::newRow("thumbnails stored") << 120 << 0 << "120" << "200";
    QTest::newRow("first and last stored") << 0 << 300 << "75" << "300";
    QTest::newRow("defaults stored explicitly") << 75 << 200 << "75" << "200";
}

void tst_MainGuiSettingsDialog::opening()
{
    QFETCH(int, storedIconSize);
    QFETCH(int, storedFirstAndLast);
    QFETCH(QString, iconText);
    QFETCH(QString, firstAndLastText);
    if (storedIconSize)
        writeImageIconSize(storedIconSize);
    if (storedFirstAndLast)
        writeFirstAndLastImageSize(storedFirstAndLast);
    const QStringList keysBefore = settingsStore().allKeys();

    MainGuiSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Main GUI Settings"));
    QStringList boxes;
    for (const QGroupBox *box : dialog.findChildren<QGroupBox *>())
        boxes << box->title();
    QCOMPARE(boxes, (QStringList{"ImageIconSize", "First and Last image size"}));
    QCOMPARE(edit(&dialog, field(true))->text(), iconText);
    QCOMPARE(edit(&dialog, field(false))->text(), firstAndLastText);
    QCOMPARE(resetButton(&dialog, field(true))->isEnabled(), storedIconSize != 0);
    QCOMPARE(resetButton(&dialog, field(false))->isEnabled(), storedFirstAndLast != 0);
    QCOMPARE(resetButton(&dialog, field(true))->text(), QStringLiteral("Reset"));
    QCOMPARE(settingsStore().allKeys(), keysBefore); // opening stores nothing
    QVERIFY(!dialog.isImageIconSizeChanged());
    QVERIFY(!dialog.isFirstAndLastImageSizeChanged());
}

void tst_MainGuiSettingsDialog::typing_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<QString>("keys");      // typed over the selected text
    QTest::addColumn<QList<int>>("stored"); // the stored size after each keystroke
    QTest::addColumn<QString>("text");

    using L = QList<int>;
    QTest::newRow("120") << true << "120" << L{1, 12, 120} << "120";
    QTest::newRow("200 is the top") << true << "200" << L{2, 20, 200} << "200";
    QTest::newRow("201 refused") << true << "201" << L{2, 20, 20} << "20";
    QTest::newRow("250 refused") << true << "250" << L{2, 25, 25} << "25";
    QTest::newRow("fourth digit refused") << true << "1000" << L{1, 10, 100, 100} << "100";
    QTest::newRow("partial entry stored") << true << "5" << L{5} << "5";
    QTest::newRow("letter refused") << true << "1x2" << L{1, 1, 12} << "12";
    QTest::newRow("group separator refused") << true << "1,2" << L{1, 1, 12} << "12";
    QTest::newRow("sign refused") << true << "-+5" << L{75, 75, 5} << "5";
    QTest::newRow("first and last 450") << false << "450" << L{4, 45, 450} << "450";
    QTest::newRow("first and last 501 refused") << false << "501" << L{5, 50, 50} << "50";
    QTest::newRow("first and last 600 refused") << false << "600" << L{6, 60, 60} << "60";
}

void tst_MainGuiSettingsDialog::typing()
{
    QFETCH(bool, thumbnails);
    QFETCH(QString, keys);
    QFETCH(QList<int>, stored);
    QFETCH(QString, text);
    const Field typed = field(thumbnails);
    const Field other = field(!thumbnails);

    MainGuiSettingsDialog dialog;
    dialog.show();
    QLineEdit *lineEdit = edit(&dialog, typed);
    lineEdit->setFocus();
    lineEdit->selectAll();
    QList<int> got;
    for (const QChar key : keys) {
        QTest::keyClick(lineEdit, key.toLatin1());
        got << typed.read();
    }
    QCOMPARE(got, stored);
    QCOMPARE(lineEdit->text(), text);
    QVERIFY(!settingsStore().contains(other.key));
    // Enabled once at opening, from the store as it was then.
    QVERIFY(!resetButton(&dialog, typed)->isEnabled());
}

void tst_MainGuiSettingsDialog::clearingStoresZero_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::newRow("thumbnails") << true;
    QTest::newRow("first and last") << false;
}

void tst_MainGuiSettingsDialog::clearingStoresZero()
{
    QFETCH(bool, thumbnails);
    const Field f = field(thumbnails);

    MainGuiSettingsDialog dialog;
    dialog.show();
    edit(&dialog, f)->selectAll();
    QTest::keyClick(edit(&dialog, f), Qt::Key_Backspace);
    QCOMPARE(edit(&dialog, f)->text(), QString());
    QVERIFY(settingsStore().contains(f.key));
    QCOMPARE(f.read(), 0);
}

void tst_MainGuiSettingsDialog::reset_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<bool>("keyAfterReset");
    QTest::addColumn<QString>("textAfterReset");

    // Reset removes the key; when that changes the field's text, the text change stores the
    // default again.
    QTest::newRow("thumbnails 120") << true << 120 << true << "75";
    QTest::newRow("thumbnails 75") << true << 75 << false << "75";
    QTest::newRow("first and last 300") << false << 300 << true << "200";
    QTest::newRow("first and last 200") << false << 200 << false << "200";
}

void tst_MainGuiSettingsDialog::reset()
{
    QFETCH(bool, thumbnails);
    QFETCH(int, storedSize);
    QFETCH(bool, keyAfterReset);
    QFETCH(QString, textAfterReset);
    const Field f = field(thumbnails);
    if (thumbnails)
        writeImageIconSize(storedSize);
    else
        writeFirstAndLastImageSize(storedSize);

    MainGuiSettingsDialog dialog;
    dialog.show();
    QPushButton *reset = resetButton(&dialog, f);
    QVERIFY(reset->isEnabled());
    // Acts as the mouse button goes down.
    QTest::mousePress(reset, Qt::LeftButton);
    QCOMPARE(settingsStore().contains(f.key), keyAfterReset);
    QCOMPARE(f.read(), textAfterReset.toInt());
    QTest::mouseRelease(reset, Qt::LeftButton);
    QCOMPARE(edit(&dialog, f)->text(), textAfterReset);
    QVERIFY(reset->isEnabled());
}

void tst_MainGuiSettingsDialog::changedSinceOpening()
{
    writeFirstAndLastImageSize(300);
    MainGuiSettingsDialog dialog;
    dialog.show();
    QLineEdit *icons = edit(&dialog, field(true));
    QLineEdit *firstAndLast = edit(&dialog, field(false));

    icons->selectAll();
    QTest::keyClicks(icons, QStringLiteral("120"));
    QVERIFY(dialog.isImageIconSizeChanged());
    QVERIFY(!dialog.isFirstAndLastImageSizeChanged());

    // Back to the opening value: no change, although the key is now stored.
    icons->selectAll();
    QTest::keyClicks(icons, QStringLiteral("75"));
    QVERIFY(!dialog.isImageIconSizeChanged());

    QTest::mouseClick(resetButton(&dialog, field(false)), Qt::LeftButton);
    QVERIFY(dialog.isFirstAndLastImageSizeChanged());
    firstAndLast->selectAll();
    QTest::keyClicks(firstAndLast, QStringLiteral("300"));
    QVERIFY(!dialog.isFirstAndLastImageSizeChanged());
}

// "Ok" is the default button: Enter in a field ends the run, and what was typed stays.
void tst_MainGuiSettingsDialog::okCloses()
{
    ModalDriver driver({[](QWidget *d) {
        QLineEdit *icons = d->findChild<QLineEdit *>(QStringLiteral("imageIconSizeEdit"));
        icons->selectAll();
        QTest::keyClicks(icons, QStringLiteral("90"));
        QTest::keyClick(icons, Qt::Key_Return);
    }});
    MainGuiSettingsDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.finished());
    QCOMPARE(readImageIconSize(), 90);
    QVERIFY(dialog.isImageIconSizeChanged());
}

QTEST_MAIN(tst_MainGuiSettingsDialog)
#include "tst_mainguisettingsdialog.moc"
