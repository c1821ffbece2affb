// The about box and the start message: their two forms, the help buttons and the
// "Don't show this message again" setting.
#include "app/aboutdialog.h"

#include "common/helppage.h"
#include "core/settings.h"
#include "tests/support/helprecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testsettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The site button names the help site, or, in a build without one, the local pages.
QString siteCaption()
{
    return helpSiteHost().isEmpty() ? QStringLiteral("Help pages on this computer") : helpSiteHost();
}

// What each row of the dialog's layout shows, top to bottom: a label's text (or "<logo>"
// for a picture), a button's or check box's caption.
QStringList rows(const QDialog &dialog)
{
    QStringList texts;
    const QLayout *layout = dialog.layout();
    for (int i = 0; i < layout->count(); ++i) {
        const QWidget *widget = layout->itemAt(i)->widget();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << (label->text().isEmpty() ? QStringLiteral("<logo>") : label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        else
            texts << QStringLiteral("?");
    }
    return texts;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1StringView(name));
}

} // namespace

class tst_AboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void forms_data();
    void forms();
    void logo();
    void helpButtonsKeepTheDialogOpen_data();
    void helpButtonsKeepTheDialogOpen();
    void enterClosesThroughOk();
    void checkBoxWritesEveryChange();

private:
    TempFolder m_pictures;
};

void tst_AboutDialog::initTestCase()
{
    isolateSettings();
    QVERIFY(QFile::copy(QStringLiteral(KESTRUNE_RESOURCES_DIR "/logo.jpg"), m_pictures.filePath("logo.jpg")));
}

void tst_AboutDialog::init()
{
    clearSettings();
    HelpRecorder::start();
}

void tst_AboutDialog::forms_data()
{
    QTest::addColumn<bool>("startMessage");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("linkButtons");

    const QString title = QStringLiteral("<h1>Kestrune 1.0.0</h1>");
    QTest::newRow("start message")
        << true
        << QStringList{"<logo>", title, "Genelal information", "Working with the files", "Slideshow",
                       "Don't show this message again", "Ok"}
        << QStringList{"generalInfoButton", "workingWithTheFilesButton", "slideshowButton"};
    QTest::newRow("about") << false << QStringList{"<logo>", title, siteCaption(), "Ok"}
                           << QStringList{"siteButton"};
}

void tst_AboutDialog::forms()
{
    QFETCH(bool, startMessage);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, linkButtons);

    AboutDialog dialog(nullptr, QDir(m_pictures.path()), startMessage);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(::rows(dialog), rows);
    QCOMPARE(dialog.findChild<QCheckBox *>() != nullptr, startMessage);
    QVERIFY(button(&dialog, "okButton")->isDefault());
    for (const QString &name : linkButtons) {
        const auto *link = dialog.findChild<QPushButton *>(name);
        QVERIFY2(link, qPrintable(name));
        QVERIFY(link->isFlat());
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(link->palette().color(group, QPalette::ButtonText), QColor(Qt::blue));
    }
    QCOMPARE(dialog.findChildren<QPushButton *>().size(), linkButtons.size() + 1);
}

void tst_AboutDialog::logo()
{
    AboutDialog withLogo(nullptr, QDir(m_pictures.path()), false);
    const QPixmap shown = withLogo.findChild<QLabel *>(QStringLiteral("logoLabel"))->pixmap();
    // Drawn at twice its size, shown at half of it on any screen.
    QCOMPARE(shown.deviceIndependentSize().toSize(), QImage(m_pictures.filePath("logo.jpg")).size() / 2);

    TempFolder empty;
    AboutDialog withoutLogo(nullptr, QDir(empty.path()), true);
    QVERIFY(withoutLogo.findChild<QLabel *>(QStringLiteral("logoLabel"))->pixmap().isNull());
}

void tst_AboutDialog::helpButtonsKeepTheDialogOpen_data()
{
    QTest::addColumn<bool>("startMessage");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("Genelal information") << true << QStringLiteral("generalInfoButton")
                                         << helpPageUrl("general-info");
    QTest::newRow("Working with the files") << true << QStringLiteral("workingWithTheFilesButton")
                                            << helpPageUrl("working-with-the-files");
    QTest::newRow("Slideshow") << true << QStringLiteral("slideshowButton") << helpPageUrl("slideshow");
    QTest::newRow("site") << false << QStringLiteral("siteButton") << helpSiteUrl();
}

// The buttons act when the mouse button goes down, open their page and leave the dialog
// running until "Ok".
void tst_AboutDialog::helpButtonsKeepTheDialogOpen()
{
    QFETCH(bool, startMessage);
    QFETCH(QString, button);
    QFETCH(QUrl, url);

    QList<QUrl> openedOnPress;
    bool openAfterwards = false;
    ModalDriver driver({[&](QWidget *d) {
        auto *help = d->findChild<QPushButton *>(button);
        QTest::mousePress(help, Qt::LeftButton);
        openedOnPress = HelpRecorder::openedPages;
        QTest::mouseRelease(help, Qt::LeftButton);
        // Looked at once the event loop has run again, then closed by "Ok".
        QTimer::singleShot(0, d, [&, d] {
            openAfterwards = d->isVisible();
            ::button(d, "okButton")->click();
        });
    }});
    AboutDialog dialog(nullptr, QDir(m_pictures.path()), startMessage);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.finished());
    QCOMPARE(openedOnPress, QList<QUrl>{url});
    QCOMPARE(HelpRecorder::openedPages, QList<QUrl>{url});
    QVERIFY(openAfterwards);
}

// With the focus on a link-like button, Enter still means "Ok", not that button's page.
void tst_AboutDialog::enterClosesThroughOk()
{
    bool closedByEnter = false;
    ModalDriver driver({[&](QWidget *d) {
        QPushButton *help = button(d, "workingWithTheFilesButton");
        help->setFocus();
        QTest::keyClick(help, Qt::Key_Return);
        closedByEnter = !d->isVisible();
        if (!closedByEnter)
            d->close();
    }});
    AboutDialog dialog(nullptr, QDir(m_pictures.path()), true);
    const int result = dialog.exec();
    QVERIFY(driver.finished());
    QVERIFY(closedByEnter);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(HelpRecorder::openedPages.isEmpty());
}

void tst_AboutDialog::checkBoxWritesEveryChange()
{
    QList<bool> stored;
    bool storedBeforeAnyChange = true;
    ModalDriver driver({[&](QWidget *d) {
        storedBeforeAnyChange = settingsStore().contains(QStringLiteral("hideStartMessage"));
        auto *checkBox = d->findChild<QCheckBox *>(QStringLiteral("hideStartMessageCheckBox"));
        QTest::mouseClick(checkBox, Qt::LeftButton);
        stored << readHideStartMessage();
        QTest::mouseClick(checkBox, Qt::LeftButton);
        stored << readHideStartMessage();
        QTest::mouseClick(checkBox, Qt::LeftButton);
        stored << readHideStartMessage();
        button(d, "okButton")->click();
    }});
    {
        AboutDialog dialog(nullptr, QDir(m_pictures.path()), true);
        dialog.exec();
    }
    QVERIFY(driver.finished());
    QVERIFY(!storedBeforeAnyChange);
    QCOMPARE(stored, (QList<bool>{true, false, true}));
    QVERIFY(readHideStartMessage());

    // Unticked at the end: false is stored, not the key removed.
    ModalDriver untick({[](QWidget *d) {
        auto *checkBox = d->findChild<QCheckBox *>(QStringLiteral("hideStartMessageCheckBox"));
        QTest::mouseClick(checkBox, Qt::LeftButton);
        QTest::mouseClick(checkBox, Qt::LeftButton);
        d->close();
    }});
    clearSettings();
    {
        AboutDialog dialog(nullptr, QDir(m_pictures.path()), true);
        dialog.exec();
    }
    QVERIFY(untick.finished());
    QVERIFY(settingsStore().contains(QStringLiteral("hideStartMessage")));
    QVERIFY(!readHideStartMessage());
}

QTEST_MAIN(tst_AboutDialog)
#include "tst_aboutdialog.moc"
