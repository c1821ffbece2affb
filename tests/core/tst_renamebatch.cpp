// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_RenameBatch : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_RenameBatch)
#include "tst_renamebatch.moc"
