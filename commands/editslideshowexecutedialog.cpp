#include "commands/editslideshowexecutedialog.h"

#include "commands/dialogbuttons.h"
#include "commands/editslideshowcommandargumentdialog.h"
#include "commands/shortcut.h"
#include "common/helppage.h"
#include "core/constants.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

EditSlideshowExecuteDialog::EditSlideshowExecuteDialog(const QString &program,
                                                       const QStringList &arguments, QWidget *parent)
    : QDialog(parent)
    , m_programBox(new QGroupBox(tr("Program"), this))
    , m_programEdit(new QLineEdit(program, m_programBox))
    , m_browseButton(new QPushButton(tr("Browse..."), m_programBox))
    , m_argumentsBox(new QGroupBox(tr("Arguments"), this))
    , m_argumentList(new QListWidget(m_argumentsBox))
    , m_addButton(new QPushButton(tr("Add..."), m_argumentsBox))
    , m_editButton(new QPushButton(tr("Edit..."), m_argumentsBox))
    , m_removeButton(new QPushButton(tr("Remove"), m_argumentsBox))
    , m_moveUppButton(new QPushButton(tr("Move upp"), m_argumentsBox))
    , m_moveDownButton(new QPushButton(tr("Move down"), m_argumentsBox))
    , m_okButton(new QPushButton(tr("Ok"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &EditSlideshowExecuteDialog::ShowContextMenu);

    m_programEdit->setObjectName("programEdit");
    m_browseButton->setObjectName("browseButton");
    connect(m_browseButton, &QPushButton::clicked, this,
            &EditSlideshowExecuteDialog::browseProgramCommand);
    connect(m_programEdit, &QLineEdit::textChanged, this, &EditSlideshowExecuteDialog::textChanged);
    auto *programLayout = new QVBoxLayout(m_programBox);
    programLayout->addWidget(m_programEdit);
    programLayout->addWidget(m_browseButton, 0, Qt::AlignLeft);

    m_argumentList->setObjectName("argumentList");
    m_argumentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_argumentList->addItems(arguments);
    connect(m_argumentList, &QListWidget::itemSelectionChanged, this,
            &EditSlideshowExecuteDialog::argumentSelectionChanged);
    m_addButton->setObjectName("addArgumentButton");
    m_editButton->setObjectName("editArgumentButton");
    m_removeButton->setObjectName("removeArgumentButton");
    m_moveUppButton->setObjectName("moveArgumentUppButton");
    m_moveDownButton->setObjectName("moveArgumentDownButton");
    connect(m_addButton, &QPushButton::clicked, this, &EditSlideshowExecuteDialog::addArgumentCommand);
    connect(m_editButton, &QPushButton::clicked, this, &EditSlideshowExecuteDialog::editArgumentCommand);
    connect(m_removeButton, &QPushButton::clicked, this,
            &EditSlideshowExecuteDialog::removeArgumentCommand);
    connect(m_moveUppButton, &QPushButton::clicked, this,
            &EditSlideshowExecuteDialog::moveArgumentUppCommand);
    connect(m_moveDownButton, &QPushButton::clicked, this,
            &EditSlideshowExecuteDialog::moveArgumentDownCommand);
    auto *argumentButtons = new QHBoxLayout;
    for (QPushButton *button : {m_addButton, m_editButton, m_removeButton, m_moveUppButton, m_moveDownButton}) {
        button->setAutoDefault(false);
        argumentButtons->addWidget(button);
    }
    auto *argumentsLayout = new QVBoxLayout(m_argumentsBox);
    argumentsLayout->addWidget(m_argumentList);
    argumentsLayout->addLayout(argumentButtons);

    m_browseButton->setAutoDefault(false);

    setWindowTitle(QString());
    argumentSelectionChanged();
}

QString EditSlideshowExecuteDialog::program() const
{
    return m_programEdit->text();
}

QStringList EditSlideshowExecuteDialog::arguments() const
{
    QStringList list;
    for (int row = 0; row < m_argumentList->count(); ++row)
        list << m_argumentList->item(row)->text();
    return list;
}

void EditSlideshowExecuteDialog::stackLayout(const QList<std::pair<QString, QLineEdit *>> &ownFields)
{
    auto *layout = new QVBoxLayout(this);
    QWidget *previous = nullptr;
    for (const auto &[title, lineEdit] : ownFields) {
        auto *box = new QGroupBox(title, this);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(lineEdit);
        layout->addWidget(box);
        connect(lineEdit, &QLineEdit::textChanged, this, &EditSlideshowExecuteDialog::textChanged);
        if (previous)
            setTabOrder(previous, lineEdit);
        else
            lineEdit->setFocus();
        previous = lineEdit;
    }
    if (previous)
        setTabOrder(previous, m_programEdit);
    layout->addWidget(m_programBox);
    layout->addWidget(m_argumentsBox);
    layout->addLayout(okCancelRow(this, m_okButton, m_cancelButton));
}

int EditSlideshowExecuteDialog::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_argumentList->selectedItems();
    return selected.size() == 1 ? m_argumentList->row(selected.first()) : -1;
}

void EditSlideshowExecuteDialog::browseProgramCommand()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select program"));
    if (!path.isEmpty())
        m_programEdit->setText(path);
}

void EditSlideshowExecuteDialog::argumentSelectionChanged()
{
    const int row = selectedRow();
    m_editButton->setEnabled(row >= 0);
    m_removeButton->setEnabled(row >= 0);
    m_moveUppButton->setEnabled(row > 0);
    m_moveDownButton->setEnabled(row >= 0 && row < m_argumentList->count() - 1);
}

void EditSlideshowExecuteDialog::addArgumentCommand()
{
    QStringList placeholders;
    availablePlaceholders(placeholders);
    EditSlideshowCommandArgumentDialog dialog(placeholders, QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_argumentList->addItem(dialog.text());
    // The new last line may give the selected one a line below it.
    argumentSelectionChanged();
}

void EditSlideshowExecuteDialog::editArgumentCommand()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QStringList placeholders;
    availablePlaceholders(placeholders);
    EditSlideshowCommandArgumentDialog dialog(placeholders, m_argumentList->item(row)->text(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_argumentList->item(row)->setText(dialog.text());
}

void EditSlideshowExecuteDialog::removeArgumentCommand()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    delete m_argumentList->takeItem(row);
    argumentSelectionChanged();
}

void EditSlideshowExecuteDialog::moveArgumentUppCommand()
{
    moveArgument(-1);
}

void EditSlideshowExecuteDialog::moveArgumentDownCommand()
{
    moveArgument(+1);
}

void EditSlideshowExecuteDialog::moveArgument(int delta)
{
    const int row = selectedRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_argumentList->count())
        return;
    QListWidgetItem *item = m_argumentList->takeItem(row);
    m_argumentList->insertItem(target, item);
    m_argumentList->setCurrentRow(target);
    argumentSelectionChanged();
}

EditSlideshowUserDefinedCommandDialog::EditSlideshowUserDefinedCommandDialog(
    const QString &name, const QString &shortcut, const QString &program,
    const QStringList &arguments, QWidget *parent)
    : EditSlideshowExecuteDialog(program, arguments, parent)
    , m_nameEdit(new QLineEdit(name))
    , m_shortcutEdit(new QLineEdit(shortcut))
{
    m_nameEdit->setObjectName("nameEdit");
    m_shortcutEdit->setObjectName("shortcutEdit");
    stackLayout({{tr("Name"), m_nameEdit}, {tr("Shortcut"), m_shortcutEdit}});
    textChanged();
}

QString EditSlideshowUserDefinedCommandDialog::name() const
{
    return m_nameEdit->text();
}

QString EditSlideshowUserDefinedCommandDialog::shortcut() const
{
    return shortcutNormalForm(m_shortcutEdit->text());
}

void EditSlideshowUserDefinedCommandDialog::textChanged()
{
    const QString shortcut = m_shortcutEdit->text();
    okButton()->setEnabled(!m_nameEdit->text().isEmpty() && !program().isEmpty()
                           && (shortcut.isEmpty() || isValidShortcut(shortcut)));
}

void EditSlideshowUserDefinedCommandDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("slideshow"),
                                     QStringLiteral("user-defined-commands")}});
}

void EditSlideshowUserDefinedCommandDialog::availablePlaceholders(QStringList &list)
{
    using namespace Kestrune;
    for (const QLatin1StringView placeholder :
         {placeholderFilePath, placeholderImgWidth, placeholderImgHeight, placeholderLatitude,
          placeholderLongitude, placeholderScreenInd, placeholderScreenX, placeholderScreenY,
          placeholderScreenWidth, placeholderScreenHeight})
        list << placeholder;
}

EditSlideshowUserDefinedViewerDialog::EditSlideshowUserDefinedViewerDialog(
    const QString &filter, const QString &program, const QStringList &arguments, QWidget *parent)
    : EditSlideshowExecuteDialog(program, arguments, parent)
    , m_filterEdit(new QLineEdit(filter))
{
    m_filterEdit->setObjectName("filterEdit");
    stackLayout({{tr("Filter"), m_filterEdit}});
    textChanged();
}

QString EditSlideshowUserDefinedViewerDialog::filter() const
{
    return m_filterEdit->text();
}

void EditSlideshowUserDefinedViewerDialog::textChanged()
{
    okButton()->setEnabled(!m_filterEdit->text().isEmpty() && !program().isEmpty());
}

void EditSlideshowUserDefinedViewerDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("slideshow"),
                                     QStringLiteral("user-defined-viewer")}});
}

void EditSlideshowUserDefinedViewerDialog::availablePlaceholders(QStringList &list)
{
    using namespace Kestrune;
    for (const QLatin1StringView placeholder :
         {placeholderFilePath, placeholderScreenInd, placeholderScreenX, placeholderScreenY,
          placeholderScreenWidth, placeholderScreenHeight})
        list << placeholder;
}
