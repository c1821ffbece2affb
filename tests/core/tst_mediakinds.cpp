// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_MediaKinds : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_MediaKinds)
#include "tst_mediakinds.moc"
