// Which viewer takes a file: wildcards, filters, the stored order, and the patterns that
// collect the slideshow's files.
#include "core/viewerselection.h"

#include "core/mediakinds.h"
#include "tests/support/testsettings.h"

#include <QTest>

class tst_ViewerSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { isolateSettings(); }
    void init() { clearSettings(); }
    void wildcard_data();
    void wildcard();
    void filter_data();
    void filter();
    void firstMatchingViewerInStoredOrder();
    void nameFiltersAddViewerPieces();
};

void tst_ViewerSelection::wildcard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star") << "IMG_0001.CR2" << "*.cr2" << true;
    QTest::newRow("star takes nothing") << ".cr2" << "*.cr2" << true;
    QTest::newRow("whole name, not a part") << "a.cr2.jpg" << "*.cr2" << false;
    QTest::newRow("star in the middle") << "holiday-2021-beach.jpg" << "holiday*beach*" << true;
    QTest::newRow("star must backtrack") << "abcbcd" << "a*bcd" << true;
    QTest::newRow("question mark one character") << "a1.jpg" << "a?.jpg" << true;
    QTest::newRow("question mark not none") << "a.jpg" << "a?.jpg" << false;
    QTest::newRow("question mark a whole code point") << "a\U0001F600.jpg" << "a?.jpg" << true;
    QTest::newRow("exact name, other case") << "Notes.TXT" << "notes.txt" << true;
    QTest::newRow("exact name, other name") << "notes2.txt" << "notes.txt" << false;
    QTest::newRow("set") << "b.jpg" << "[abc].jpg" << true;
    QTest::newRow("set misses") << "d.jpg" << "[abc].jpg" << false;
    QTest::newRow("set, other case") << "B.jpg" << "[abc].jpg" << true;
    QTest::newRow("range") << "img7.png" << "img[0-9].png" << true;
    QTest::newRow("range, other case") << "Q.png" << "[a-z].png" << true;
    QTest::newRow("negated set") << "x.jpg" << "[^abc].jpg" << true;
    QTest::newRow("negated set misses") << "a.jpg" << "[^abc].jpg" << false;
    QTest::newRow("bracket first in set") << "].jpg" << "[]a].jpg" << true;
    QTest::newRow("dash last in set") << "-.jpg" << "[a-].jpg" << true;
    QTest::newRow("unclosed bracket is itself") << "photo[1.jpg" << "photo[1.jpg" << true;
    QTest::newRow("backslash does not escape a star") << "a\\x.jpg" << "a\\*.jpg" << true;
    QTest::newRow("leading space counts") << "a.nef" << " *.nef" << false;
    QTest::newRow("empty pattern") << "a.jpg" << "" << false;
    QTest::newRow("many stars, no match") << QString(60, u'a') << "*a*a*a*a*a*a*a*a*b" << false;
    // A range folds letter case as a single character does: the dotless i is no I, the
    // Kelvin sign is k and the long s is s, in a range as in a set of one.
    QTest::newRow("dotless i, not I") << "\u0131" << "[I]" << false;
    QTest::newRow("dotless i, not in A-Z") << "\u0131" << "[A-Z]" << false;
    QTest::newRow("Kelvin sign is k") << "\u212A" << "[k]" << true;
    QTest::newRow("Kelvin sign in A-Z") << "\u212A" << "[A-Z]" << true;
    QTest::newRow("k in a range holding K only") << "k" << "[J-L]" << true;
    QTest::newRow("long s in a-z") << "\u017F" << "[a-z]" << true;
    QTest::newRow("long s in A-Z") << "\u017F" << "[A-Z]" << true;
    QTest::newRow("negated range, other case") << "q" << "[^A-Z]" << false;
    QTest::newRow("byte that is not UTF-8") << QStringLiteral("b\xdcfc.orf") << "b?.orf" << true;
}

void tst_ViewerSelection::wildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(matchesWildcard(name, pattern), matches);
}

void tst_ViewerSelection::filter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("matches");

    QTest::newRow("first of two RAW patterns") << "DSC_1.NEF" << "*.cr2;*.nef" << true;
    QTest::newRow("second of two RAW patterns") << "img.CR2" << "*.cr2;*.nef" << true;
    QTest::newRow("neither") << "img.jpg" << "*.cr2;*.nef" << false;
    QTest::newRow("trailing semicolon") << "img.cr2" << "*.cr2;" << true;
    QTest::newRow("empty piece takes no name") << "img.jpg" << "*.cr2;" << false;
    QTest::newRow("space after the semicolon") << "img.nef" << "*.cr2; *.nef" << false;
    QTest::newRow("space after the semicolon, spaced name") << " img.nef" << "*.cr2; *.nef" << true;
    QTest::newRow("empty filter") << "img.nef" << "" << false;
}

void tst_ViewerSelection::filter()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(bool, matches);
    QCOMPARE(matchesViewerFilter(name, filter), matches);
}

void tst_ViewerSelection::firstMatchingViewerInStoredOrder()
{
    QCOMPARE(viewerForFile("a.jpg"), QString());
    const QString raw = addUserDefinedViewer("*.cr2;*.nef", "/usr/bin/raw", {});
    const QString jpeg = addUserDefinedViewer("*.JPG", "/usr/bin/jpeg", {});
    const QString all = addUserDefinedViewer("*", "/usr/bin/all", {});

    // A viewer for an image extension takes those files from the built-in display.
    QVERIFY(isImageFile(QStringLiteral("a.jpg")));
    QCOMPARE(viewerForFile("a.jpg"), jpeg);
    QCOMPARE(viewerForFile("b.NEF"), raw);
    QCOMPARE(viewerForFile("notes.txt"), all);

    // Moving a viewer down hands its files to the one now above it; every call reads the
    // store again.
    moveUserDefinedViewer(all, -1);
    QCOMPARE(viewerForFile("a.jpg"), all);
    removeUserDefinedViewer(all);
    QCOMPARE(viewerForFile("a.jpg"), jpeg);
    QCOMPARE(viewerForFile("notes.txt"), QString());
}

void tst_ViewerSelection::nameFiltersAddViewerPieces()
{
    QStringList builtIn;
    for (const QStringList *extensions : {&imageExtensions(), &videoExtensions(), &audioExtensions()}) {
        for (const QString &extension : *extensions)
            builtIn << "*" + extension;
    }
    QCOMPARE(slideshowNameFilters(), builtIn);
    QCOMPARE(slideshowNameFilters().first(), QStringLiteral("*.3fr"));

    addUserDefinedViewer("*.cr2;*.xyz;", "/usr/bin/raw", {});
    addUserDefinedViewer("*.svg", "/usr/bin/svg", {});
    const QStringList pieces{"*.cr2", "*.xyz", "", "*.svg"};
    QCOMPARE(slideshowNameFilters(), builtIn + pieces);
}

QTEST_GUILESS_MAIN(tst_ViewerSelection)
#include "tst_viewerselection.moc"
