// Placeholder until the tests of this unit are written.
#include <QTest>

class tst_CaptureDate : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_CaptureDate)
#include "tst_capturedate.moc"
