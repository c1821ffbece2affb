// Moving through a slideshow's files with three live elements: skipping what cannot be
// shown, the ends of the list, and companions.
#include "core/slideshownavigation.h"

#include <QSet>
#include <QStringList>
#include <QTest>

namespace {

// Files are letters: "f" cannot be shown, "a" is an audio file whose companion is the
// next file, "n" gets no element at all; anything else shows ("l" until it is found to
// fail after its activation, which a test tells the navigation with "x").
struct Log
{
    QStringList events;
    int alive = 0;
};

class FakeElement
{
public:
    FakeElement(Log &log, const QString &files, int index, bool withCompanion,
                SlideshowNavigation<FakeElement> *navigation)
        : m_log(log), m_index(index), m_kind(files.at(index)), m_navigation(navigation)
    {
        ++m_log.alive;
        if (m_kind == u'a' && withCompanion && index + 1 < files.size())
            m_companion = new FakeElement(log, files, index + 1, false, navigation);
    }
    ~FakeElement()
    {
        delete m_companion;
        --m_log.alive;
    }

    bool activate()
    {
        m_log.events << QStringLiteral("show %1").arg(m_index);
        if (m_kind == u'a' && m_pending) {
            m_pending = false;
            m_navigation->next(); // the sound plays on while its picture comes
        }
        return m_kind != u'f';
    }
    void deactivate() {}
    FakeElement *takeCompanionElement()
    {
        FakeElement *companion = m_companion;
        m_companion = nullptr;
        m_pending = companion != nullptr;
        return companion;
    }

private:
    Log &m_log;
    int m_index;
    QChar m_kind;
    SlideshowNavigation<FakeElement> *m_navigation;
    FakeElement *m_companion = nullptr;
    bool m_pending = false;
};

} // namespace

class tst_SlideshowNavigation : public QObject
{
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
};

void tst_SlideshowNavigation::moves_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");       // n next, p previous, h first, e last, x the current one failed
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("shown");  // every activation, in order
    QTest::addColumn<int>("index");          // where the slideshow ends up
    using L = QStringList;
    QTest::newRow("start in the middle") << "xxxxx" << 2 << "" << true << L{"show 2"} << 2;
    QTest::newRow("start outside the list") << "xxx" << -1 << "" << false << L{} << -1;
    QTest::newRow("empty list") << "" << 0 << "" << false << L{} << 0;
    QTest::newRow("start on a file that cannot be shown") << "xfx" << 1 << "" << false << L{"show 1"} << 1;
    QTest::newRow("next at the end shows the last again") << "xx" << 1 << "n" << true << L{"show 1", "show 1"} << 1;
    QTest::newRow("previous at the start shows the first again") << "xx" << 0 << "p" << true
                                                                 << L{"show 0", "show 0"} << 0;
    QTest::newRow("skip forward") << "xffx" << 0 << "n" << true << L{"show 0", "show 1", "show 2", "show 3"} << 3;
    QTest::newRow("skip backward") << "xffx" << 3 << "p" << true << L{"show 3", "show 2", "show 1", "show 0"} << 0;
    QTest::newRow("skip a file without an element") << "xnx" << 0 << "n" << true << L{"show 0", "show 2"} << 2;
    QTest::newRow("only failures after: back to the last shown") << "xff" << 0 << "n" << true
                                                                << L{"show 0", "show 1", "show 2", "show 0"} << 0;
    QTest::newRow("only failures before: back to the last shown") << "ffx" << 2 << "p" << true
                                                                   << L{"show 2", "show 1", "show 0", "show 2"} << 2;
    QTest::newRow("audio moves on to its picture") << "xax" << 0 << "n" << true
                                                   << L{"show 0", "show 1", "show 2"} << 2;
    QTest::newRow("audio at the start") << "ax" << 0 << "" << true << L{"show 0", "show 1"} << 1;
    QTest::newRow("failed after showing: on in the direction of travel") << "xlx" << 0 << "nx" << true
                                                                        << L{"show 0", "show 1", "show 2"} << 2;
    QTest::newRow("failed after showing, travelling back") << "xlx" << 2 << "px" << true
                                                           << L{"show 2", "show 1", "show 0"} << 0;
    QTest::newRow("failed after the start: onwards") << "lfx" << 0 << "x" << true
                                                     << L{"show 0", "show 1", "show 2"} << 2;
    QTest::newRow("failed at the end: the nearest the other way") << "xfl" << 0 << "nx" << true
                                                                   << L{"show 0", "show 1", "show 2", "show 1", "show 0"}
                                                                   << 0;
    QTest::newRow("a failed file is not tried again") << "xlx" << 0 << "nxp" << true
                                                      << L{"show 0", "show 1", "show 2", "show 0"} << 0;
    QTest::newRow("nothing else to show") << "lf" << 0 << "x" << true << L{"show 0", "show 1", "nothing"} << 0;
    QTest::newRow("audio reached backwards stays") << "axx" << 2 << "pp" << true
                                                   << L{"show 2", "show 1", "show 0"} << 0;
    QTest::newRow("first") << "xxxx" << 2 << "h" << true << L{"show 2", "show 0"} << 0;
    QTest::newRow("last") << "xxxx" << 1 << "e" << true << L{"show 1", "show 3"} << 3;
    QTest::newRow("first on the first shows it again") << "xx" << 0 << "h" << true << L{"show 0", "show 0"} << 0;
    QTest::newRow("first skips towards where it was") << "ffxx" << 3 << "h" << true
                                                      << L{"show 3", "show 0", "show 1", "show 2"} << 2;
    QTest::newRow("last skips towards where it was") << "xxfn" << 0 << "e" << true
                                                     << L{"show 0", "show 2", "show 1"} << 1;
    QTest::newRow("first with nothing before to show") << "fx" << 1 << "h" << true
                                                       << L{"show 1", "show 0", "show 1"} << 1;
    QTest::newRow("first is a sound: on to its picture") << "axx" << 2 << "h" << true
                                                         << L{"show 2", "show 0", "show 1"} << 1;
    QTest::newRow("then back and forth") << "xxxxx" << 2 << "ehpn" << true
                                         << L{"show 2", "show 4", "show 0", "show 0", "show 1"} << 1;
}

void tst_SlideshowNavigation::moves()
{
    QFETCH(QString, files);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(bool, started);
    QFETCH(QStringList, shown);
    QFETCH(int, index);

    Log log;
    {
        SlideshowNavigation<FakeElement> navigation;
        const auto factory = [&](int i, bool withCompanion) -> FakeElement * {
            return files.at(i) == u'n' ? nullptr : new FakeElement(log, files, i, withCompanion, &navigation);
        };
        QCOMPARE(navigation.start(int(files.size()), start, factory), started);
        for (const QChar key : keys) {
            if (key == u'n')
                navigation.next();
            else if (key == u'p')
                navigation.previous();
            else if (key == u'h')
                navigation.first();
            else if (key == u'e')
                navigation.last();
            else if (!navigation.skipFailedCurrent())
                log.events << QStringLiteral("nothing");
        }
        QCOMPARE(log.events, shown);
        QCOMPARE(navigation.currentIndex(), index);
        QVERIFY(log.alive <= 3); // a companion counts as the next file's element
        if (started) {
            QVERIFY(navigation.current());
            QCOMPARE(bool(navigation.previousElement()), index > 0 && files.at(index - 1) != u'n');
            QCOMPARE(bool(navigation.nextElement()), index < files.size() - 1 && files.at(index + 1) != u'n');
        }
    }
    QCOMPARE(log.alive, 0);
}

QTEST_GUILESS_MAIN(tst_SlideshowNavigation)
#include "tst_slideshownavigation.moc"
