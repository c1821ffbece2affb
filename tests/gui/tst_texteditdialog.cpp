// The one-line text entry dialog: what it shows, and how a run ends.
#include "common/texteditdialog.h"

#include "tests/support/modaldriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

class tst_TextEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void shows();
    void runEnds_data();
    void runEnds();
};

void tst_TextEditDialog::shows()
{
    TextEditDialog dialog(QStringLiteral("Append text"), QStringLiteral("-"), QStringLiteral("Append..."));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("textEdit"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QVERIFY(edit && ok && cancel);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Append text"));
    QCOMPARE(edit->text(), QStringLiteral("-"));
    QCOMPARE(ok->text(), QStringLiteral("Append..."));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(ok->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.width(), 400);
    // Text field above the buttons, accept button left of "Cancel".
    QVERIFY(edit->geometry().bottom() < ok->geometry().top());
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
}

// How the user ends the run, from a field that starts with "old".
using Ending = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Ending)

void tst_TextEditDialog::runEnds_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    const auto edit = [](QWidget *d) { return d->findChild<QLineEdit *>(QStringLiteral("textEdit")); };
    QTest::newRow("Enter in the field")
        << Ending([edit](QWidget *d) {
               QTest::keyClicks(edit(d), QStringLiteral("_x"));
               QTest::keyClick(edit(d), Qt::Key_Return);
           })
        << int(QDialog::Accepted) << QStringLiteral("old_x");
    QTest::newRow("accept button")
        << Ending([](QWidget *d) {
               QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
           })
        << int(QDialog::Accepted) << QStringLiteral("old");
    QTest::newRow("empty text accepted")
        << Ending([edit](QWidget *d) {
               edit(d)->selectAll();
               QTest::keyClick(edit(d), Qt::Key_Backspace);
               QTest::keyClick(edit(d), Qt::Key_Enter);
           })
        << int(QDialog::Accepted) << QString();
    QTest::newRow("Cancel")
        << Ending([](QWidget *d) {
               QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
           })
        << int(QDialog::Rejected) << QStringLiteral("old");
    QTest::newRow("Escape")
        << Ending([edit](QWidget *d) { QTest::keyClick(edit(d), Qt::Key_Escape); })
        << int(QDialog::Rejected) << QStringLiteral("old");
    QTest::newRow("window closed")
        << Ending([](QWidget *d) { d->close(); }) << int(QDialog::Rejected) << QStringLiteral("old");
}

void tst_TextEditDialog::runEnds()
{
    QFETCH(Ending, ending);
    QFETCH(int, result);
    QFETCH(QString, text);

    TextEditDialog dialog(QStringLiteral("Rename File"), QStringLiteral("old"), QStringLiteral("Ok"));
    ModalDriver driver({ending});
    QCOMPARE(dialog.exec(), result);
    QVERIFY(driver.finished());
    if (result == QDialog::Accepted)
        QCOMPARE(dialog.text(), text);
}

QTEST_MAIN(tst_TextEditDialog)
#include "tst_texteditdialog.moc"
