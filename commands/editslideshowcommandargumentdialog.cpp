#include "commands/editslideshowcommandargumentdialog.h"

#include "commands/dialogbuttons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ButtonPressed::ButtonPressed(const QString &text, QLineEdit *lineEdit, QObject *parent)
    : QObject(parent)
    , m_text(text)
    , m_lineEdit(lineEdit)
{
}

void ButtonPressed::buttonCommand()
{
    m_lineEdit->insert(m_text);
}

QString placeholderButtonLabel(const QString &placeholder)
{
    if (placeholder.size() >= 2 && placeholder.startsWith(u'<') && placeholder.endsWith(u'>'))
        return placeholder.mid(1, placeholder.size() - 2);
    return placeholder;
}

EditSlideshowCommandArgumentDialog::EditSlideshowCommandArgumentDialog(const QStringList &placeholders,
                                                                       const QString &text,
                                                                       QWidget *parent)
    : QDialog(parent)
    , m_argumentEdit(new QLineEdit(text))
    , m_okButton(new QPushButton(tr("Ok"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    auto *argumentBox = new QGroupBox(tr("Argument"), this);
    m_argumentEdit->setObjectName("argumentEdit");
    connect(m_argumentEdit, &QLineEdit::textChanged, this,
            &EditSlideshowCommandArgumentDialog::textChanged);
    auto *placeholderButtons = new QHBoxLayout;
    for (const QString &placeholder : placeholders) {
        auto *button = new QPushButton(placeholderButtonLabel(placeholder), argumentBox);
        button->setObjectName(QStringLiteral("placeholderButton") + placeholderButtonLabel(placeholder));
        // Clicking must not take the focus, or the line edit's selection would be gone
        // before the placeholder replaces it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        auto *inserter = new ButtonPressed(placeholder, m_argumentEdit, button);
        connect(button, &QPushButton::clicked, inserter, &ButtonPressed::buttonCommand);
        placeholderButtons->addWidget(button);
    }
    auto *boxLayout = new QVBoxLayout(argumentBox);
    boxLayout->addWidget(m_argumentEdit);
    boxLayout->addLayout(placeholderButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(argumentBox);
    layout->addLayout(okCancelRow(this, m_okButton, m_cancelButton));
    setWindowTitle(QString());
    // Typing goes to the argument, not to the first button of the row.
    m_argumentEdit->setFocus();
    textChanged();
}

QString EditSlideshowCommandArgumentDialog::text() const
{
    return m_argumentEdit->text();
}

void EditSlideshowCommandArgumentDialog::textChanged()
{
    m_okButton->setEnabled(!m_argumentEdit->text().isEmpty());
}
