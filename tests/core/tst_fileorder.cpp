// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_FileOrder : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_FileOrder)
#include "tst_fileorder.moc"
