// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_RenamePlan : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_RenamePlan)
#include "tst_renameplan.moc"
