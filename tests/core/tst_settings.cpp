// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_Settings : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
