// The dialog that asks by how much the time in the work files' names moves.
#pragma once

#include <QDialog>
#include <QRegularExpression>

class QLineEdit;
class QPushButton;

// Four signed whole numbers: days, hours, minutes and seconds. "Shift..." is enabled only
// for a shift that can be carried out: every field a plain base-10 number, and the total
// a signed 32-bit number of seconds other than 0.
class ShiftTimeNameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShiftTimeNameDialog(QWidget *page = nullptr);

    // A field's value; 0 when its text is not a number the check accepts or lies outside
    // the 32-bit range.
    int days() const;
    int hours() const;
    int minutes() const;
    int seconds() const;
    // days * 86400 + hours * 3600 + minutes * 60 + seconds; 0 while "Shift..." is
    // disabled, so an accepted run always gives the shift that was checked.
    qint32 totalSeconds() const;

private slots:
    void textChanged();

private:
    bool readNumber(const QLineEdit *edit, int &value) const;
    bool isShiftValid(qint32 *total) const;

    QRegularExpression m_numberCheck;
    QLineEdit *m_daysEdit;
    QLineEdit *m_hoursEdit;
    QLineEdit *m_minutesEdit;
    QLineEdit *m_secondsEdit;
    QPushButton *m_shiftButton;
};
