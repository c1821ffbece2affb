// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_DatePattern : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_DatePattern)
#include "tst_datepattern.moc"
