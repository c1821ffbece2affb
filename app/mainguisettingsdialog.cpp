#include "app/mainguisettingsdialog.h"

#include "core/settings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Every text the field accepts is stored at once as read by QString::toInt(), so only
// plain ASCII digits may pass: a sign, a group separator ("1,20" would read as 0) or
// another script's digits never reach the field. Qt's own validator lets a number above
// the top through as "intermediate" when it has as many digits as the top; here it is
// refused as soon as it is typed.
class SizeValidator : public QIntValidator
{
public:
    SizeValidator(int bottom, int top, QObject *parent)
        : QIntValidator(bottom, top, parent)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        for (const QChar c : std::as_const(input)) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        bool ok = false;
        const qlonglong value = input.toLongLong(&ok);
        if (ok && value > top())
            return Invalid;
        return QIntValidator::validate(input, pos);
    }
};

} // namespace

MainGuiSettingsDialog::MainGuiSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_initialImageIconSize(readImageIconSize())
    , m_imageIconSizeEdit(new QLineEdit(QString::number(m_initialImageIconSize), this))
    , m_imageIconSizeResetButton(new QPushButton(tr("Reset"), this))
    , m_initialFirstAndLastImageSize(readFirstAndLastImageSize())
    , m_firstAndLastImageSizeEdit(new QLineEdit(QString::number(m_initialFirstAndLastImageSize), this))
    , m_firstAndLastImageSizeResetButton(new QPushButton(tr("Reset"), this))
    , m_okButton(new QPushButton(tr("Ok"), this))
{
    m_imageIconSizeEdit->setObjectName("imageIconSizeEdit");
    m_imageIconSizeEdit->setValidator(
        new SizeValidator(minImageIconSize, maxImageIconSize, m_imageIconSizeEdit));
    m_imageIconSizeResetButton->setObjectName("imageIconSizeResetButton");
    // Set once: a reset during this run does not disable the button again.
    m_imageIconSizeResetButton->setEnabled(hasImageIconSize());
    auto *imageIconSizeBox = new QGroupBox(tr("ImageIconSize"), this);
    auto *imageIconSizeRow = new QHBoxLayout(imageIconSizeBox);
    imageIconSizeRow->addWidget(m_imageIconSizeEdit);
    imageIconSizeRow->addWidget(m_imageIconSizeResetButton);

    m_firstAndLastImageSizeEdit->setObjectName("firstAndLastImageSizeEdit");
    m_firstAndLastImageSizeEdit->setValidator(new SizeValidator(
        minFirstAndLastImageSize, maxFirstAndLastImageSize, m_firstAndLastImageSizeEdit));
    m_firstAndLastImageSizeResetButton->setObjectName("firstAndLastImageSizeResetButton");
    m_firstAndLastImageSizeResetButton->setEnabled(hasFirstAndLastImageSize());
    auto *firstAndLastImageSizeBox = new QGroupBox(tr("First and Last image size"), this);
    auto *firstAndLastImageSizeRow = new QHBoxLayout(firstAndLastImageSizeBox);
    firstAndLastImageSizeRow->addWidget(m_firstAndLastImageSizeEdit);
    firstAndLastImageSizeRow->addWidget(m_firstAndLastImageSizeResetButton);

    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *okRow = new QHBoxLayout;
    okRow->addWidget(m_okButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imageIconSizeBox);
    layout->addWidget(firstAndLastImageSizeBox);
    layout->addLayout(okRow);
    setWindowTitle(tr("Main GUI Settings"));

    // Connected only now that the fields hold their opening values, so that building the
    // dialog stores nothing.
    connect(m_imageIconSizeEdit, &QLineEdit::textChanged, this,
            &MainGuiSettingsDialog::imageIconSizeChanged);
    connect(m_imageIconSizeResetButton, &QPushButton::pressed, this,
            &MainGuiSettingsDialog::imageIconSizeReset);
    connect(m_firstAndLastImageSizeEdit, &QLineEdit::textChanged, this,
            &MainGuiSettingsDialog::firstAndLastImageSizeChanged);
    connect(m_firstAndLastImageSizeResetButton, &QPushButton::pressed, this,
            &MainGuiSettingsDialog::firstAndLastImageSizeReset);
}

MainGuiSettingsDialog::~MainGuiSettingsDialog() = default;

bool MainGuiSettingsDialog::isImageIconSizeChanged() const
{
    return readImageIconSize() != m_initialImageIconSize;
}

bool MainGuiSettingsDialog::isFirstAndLastImageSizeChanged() const
{
    return readFirstAndLastImageSize() != m_initialFirstAndLastImageSize;
}

// A text that is empty or a number still on its way into the range is stored as it reads:
// the empty text as 0.
void MainGuiSettingsDialog::imageIconSizeChanged()
{
    writeImageIconSize(m_imageIconSizeEdit->text().toInt());
}

// When the field already shows the default, setting the text changes nothing and the key
// stays removed; otherwise the text change stores the default again as an explicit value.
void MainGuiSettingsDialog::imageIconSizeReset()
{
    resetImageIconSize();
    m_imageIconSizeEdit->setText(QString::number(readImageIconSize()));
}

void MainGuiSettingsDialog::firstAndLastImageSizeChanged()
{
    writeFirstAndLastImageSize(m_firstAndLastImageSizeEdit->text().toInt());
}

void MainGuiSettingsDialog::firstAndLastImageSizeReset()
{
    resetFirstAndLastImageSize();
    m_firstAndLastImageSizeEdit->setText(QString::number(readFirstAndLastImageSize()));
}
