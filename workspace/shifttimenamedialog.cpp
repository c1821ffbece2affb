#include "workspace/shifttimenamedialog.h"

#include "core/kregex.h"
#include "core/renameplan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ShiftTimeNameDialog::ShiftTimeNameDialog(QWidget *page)
    : QDialog(page)
    // ASCII digits only: the program's "\d" takes any script's digits, which the
    // base-10 reading of the fields does not understand, so such a field would count
    // as 0 behind the user's back.
    , m_numberCheck(kregex(QStringLiteral(R"(^-?[0-9]+\z)")))
    , m_daysEdit(new QLineEdit(QStringLiteral("0"), this))
    , m_hoursEdit(new QLineEdit(QStringLiteral("0"), this))
    , m_minutesEdit(new QLineEdit(QStringLiteral("0"), this))
    , m_secondsEdit(new QLineEdit(QStringLiteral("0"), this))
    , m_shiftButton(new QPushButton(tr("Shift..."), this))
{
    m_daysEdit->setObjectName("daysEdit");
    m_hoursEdit->setObjectName("hoursEdit");
    m_minutesEdit->setObjectName("minutesEdit");
    m_secondsEdit->setObjectName("secondsEdit");
    for (QLineEdit *edit : {m_daysEdit, m_hoursEdit, m_minutesEdit, m_secondsEdit})
        connect(edit, &QLineEdit::textChanged, this, &ShiftTimeNameDialog::textChanged);

    m_shiftButton->setObjectName("shiftButton");
    m_shiftButton->setDefault(true);
    m_shiftButton->setEnabled(false);
    connect(m_shiftButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_shiftButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Days:"), this));
    layout->addWidget(m_daysEdit);
    layout->addWidget(new QLabel(tr("Hours:"), this));
    layout->addWidget(m_hoursEdit);
    layout->addWidget(new QLabel(tr("Minutes:"), this));
    layout->addWidget(m_minutesEdit);
    layout->addWidget(new QLabel(tr("Seconds:"), this));
    layout->addWidget(m_secondsEdit);
    layout->addLayout(buttons);

    setWindowTitle(tr("Shift Time Name"));
}

bool ShiftTimeNameDialog::readNumber(const QLineEdit *edit, int &value) const
{
    value = 0;
    const QString text = edit->text();
    if (!m_numberCheck.match(text).hasMatch())
        return false;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

int ShiftTimeNameDialog::days() const
{
    int value;
    readNumber(m_daysEdit, value);
    return value;
}

int ShiftTimeNameDialog::hours() const
{
    int value;
    readNumber(m_hoursEdit, value);
    return value;
}

int ShiftTimeNameDialog::minutes() const
{
    int value;
    readNumber(m_minutesEdit, value);
    return value;
}

int ShiftTimeNameDialog::seconds() const
{
    int value;
    readNumber(m_secondsEdit, value);
    return value;
}

// A field beyond the 32-bit range fails here even when the total would fit again
// ("3000000000" seconds less 34722 days): its accessor could not give the value back.
bool ShiftTimeNameDialog::isShiftValid(qint32 *total) const
{
    int d, h, m, s;
    if (!readNumber(m_daysEdit, d) || !readNumber(m_hoursEdit, h) || !readNumber(m_minutesEdit, m)
        || !readNumber(m_secondsEdit, s)) {
        return false;
    }
    // Fields that cancel out (1 day and -24 hours) are no shift either: the batch would
    // rename every file to its own name.
    const std::optional<qint32> shift = shiftSeconds(d, h, m, s);
    if (!shift || *shift == 0)
        return false;
    if (total)
        *total = *shift;
    return true;
}

qint32 ShiftTimeNameDialog::totalSeconds() const
{
    qint32 total = 0;
    return isShiftValid(&total) ? total : 0;
}

void ShiftTimeNameDialog::textChanged()
{
    m_shiftButton->setEnabled(isShiftValid(nullptr));
}
