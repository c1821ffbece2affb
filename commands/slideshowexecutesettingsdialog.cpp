#include "commands/slideshowexecutesettingsdialog.h"

#include "commands/editslideshowexecutedialog.h"
#include "commands/selectonefromlistdialog.h"
#include "commands/slideshowexecute.h"
#include "common/helppage.h"
#include "common/screens.h"
#include "core/folderlisting.h"
#include "core/mediakinds.h"
#include "core/settings.h"
#include "core/viewerselection.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SlideshowExecuteSettingsDialog::SlideshowExecuteSettingsDialog(QDir &folder, QWidget *parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_list(new QListWidget(this))
    , m_addButton(new QPushButton(tr("Add..."), this))
    , m_editButton(new QPushButton(tr("Edit..."), this))
    , m_removeButton(new QPushButton(tr("Remove"), this))
    , m_moveUppButton(new QPushButton(tr("Move upp"), this))
    , m_moveDownButton(new QPushButton(tr("Move down"), this))
    , m_testButton(new QPushButton(tr("Test..."), this))
    , m_okButton(new QPushButton(tr("Ok"), this))
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &SlideshowExecuteSettingsDialog::ShowContextMenu);

    m_list->setObjectName("executeList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &SlideshowExecuteSettingsDialog::executeListChanged);

    m_addButton->setObjectName("addButton");
    m_editButton->setObjectName("editButton");
    m_removeButton->setObjectName("removeButton");
    m_moveUppButton->setObjectName("moveUppButton");
    m_moveDownButton->setObjectName("moveDownButton");
    m_testButton->setObjectName("testButton");
    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &SlideshowExecuteSettingsDialog::addCommand);
    connect(m_editButton, &QPushButton::clicked, this, &SlideshowExecuteSettingsDialog::editCommand);
    connect(m_removeButton, &QPushButton::clicked, this, &SlideshowExecuteSettingsDialog::removeCommand);
    connect(m_moveUppButton, &QPushButton::clicked, this, &SlideshowExecuteSettingsDialog::moveUppCommand);
    connect(m_moveDownButton, &QPushButton::clicked, this,
            &SlideshowExecuteSettingsDialog::moveDownCommand);
    connect(m_testButton, &QPushButton::clicked, this, &SlideshowExecuteSettingsDialog::testCommand);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_addButton, m_editButton, m_removeButton, m_moveUppButton,
                                m_moveDownButton, m_testButton, m_okButton})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

int SlideshowExecuteSettingsDialog::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->row(selected.first()) : -1;
}

QString SlideshowExecuteSettingsDialog::selectedKey(const QStringList &keys) const
{
    return keys.value(selectedRow());
}

void SlideshowExecuteSettingsDialog::removeSelected(const QStringList &keys,
                                                    void (*remove)(const QString &))
{
    const QString key = selectedKey(keys);
    if (key.isEmpty())
        return;
    remove(key);
    updateList(-1);
}

void SlideshowExecuteSettingsDialog::moveSelected(const QStringList &keys,
                                                  void (*move)(const QString &, int), int delta)
{
    const QString key = selectedKey(keys);
    if (key.isEmpty())
        return;
    move(key, delta);
    updateList(selectedRow() + delta);
}

int SlideshowExecuteSettingsDialog::lineCount() const
{
    return m_list->count();
}

void SlideshowExecuteSettingsDialog::showLines(const QStringList &texts, int selectRow)
{
    m_list->clear();
    m_list->addItems(texts);
    if (selectRow >= 0 && selectRow < m_list->count())
        m_list->setCurrentRow(selectRow);
    // Clearing may or may not signal a selection change; the buttons follow here.
    executeListChanged();
}

void SlideshowExecuteSettingsDialog::executeListChanged()
{
    const int row = selectedRow();
    m_editButton->setEnabled(row >= 0);
    m_removeButton->setEnabled(row >= 0);
    m_testButton->setEnabled(row >= 0);
    m_moveUppButton->setEnabled(row > 0);
    m_moveDownButton->setEnabled(row >= 0 && row < m_list->count() - 1);
}

void SlideshowExecuteSettingsDialog::moveUppCommand()
{
    moveCommand(-1);
}

void SlideshowExecuteSettingsDialog::moveDownCommand()
{
    moveCommand(+1);
}

bool SlideshowExecuteSettingsDialog::chooseTestFile(bool (*accept)(const QString &, const QString &),
                                                    const QString &filter, QString &path,
                                                    QSize &imageSize)
{
    // Read by the folder's bytes, so that a name that is not UTF-8 is offered and opened
    // as it is on disk.
    QStringList names = listFolderFiles(m_folder.absolutePath());
    names.removeIf([&](const QString &name) { return !accept(name, filter); });
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    SelectOneFromListDialog dialog(tr("Select image to use in the test"), names, this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedText().isEmpty())
        return false;
    path = m_folder.absolutePath() + u'/' + dialog.selectedText();
    imageSize = uprightImageSize(path);
    return true;
}

int SlideshowExecuteSettingsDialog::testScreenIndex() const
{
    return screenIndexOf(this);
}

SlideshowUserDefinedCommandSettingsDialog::SlideshowUserDefinedCommandSettingsDialog(QDir &folder,
                                                                                     QWidget *parent)
    : SlideshowExecuteSettingsDialog(folder, parent)
{
    updateList(-1);
    executeListChanged();
    setWindowTitle(tr("User Defined Command Settings"));
}

void SlideshowUserDefinedCommandSettingsDialog::updateList(int selectRow)
{
    QStringList names;
    const QStringList keys = readUserDefinedCommandKeys();
    for (const QString &key : keys) {
        QString name, shortcut, program;
        QStringList arguments;
        readUserDefinedCommand(key, name, shortcut, program, arguments);
        names << name;
    }
    showLines(names, selectRow);
}

void SlideshowUserDefinedCommandSettingsDialog::addCommand()
{
    const int lines = lineCount();
    EditSlideshowUserDefinedCommandDialog dialog({}, {}, {}, {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    addUserDefinedCommand(dialog.name(), dialog.shortcut(), dialog.program(), dialog.arguments());
    updateList(lines);
}

void SlideshowUserDefinedCommandSettingsDialog::editCommand()
{
    const int row = selectedRow();
    const QString key = selectedKey(readUserDefinedCommandKeys());
    if (key.isEmpty())
        return;
    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(key, name, shortcut, program, arguments);
    EditSlideshowUserDefinedCommandDialog dialog(name, shortcut, program, arguments, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    writeUserDefinedCommand(key, dialog.name(), dialog.shortcut(), dialog.program(), dialog.arguments());
    updateList(row);
}

void SlideshowUserDefinedCommandSettingsDialog::removeCommand()
{
    removeSelected(readUserDefinedCommandKeys(), removeUserDefinedCommand);
}

void SlideshowUserDefinedCommandSettingsDialog::moveCommand(int delta)
{
    moveSelected(readUserDefinedCommandKeys(), moveUserDefinedCommand, delta);
}

void SlideshowUserDefinedCommandSettingsDialog::testCommand()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QString path;
    QSize imageSize;
    if (!chooseTestFile([](const QString &name, const QString &) { return isImageFile(name); }, {},
                        path, imageSize))
        return;
    // Read only now: the record as stored when the run starts.
    QString name, shortcut, program;
    QStringList arguments;
    readUserDefinedCommand(readUserDefinedCommandKeys().value(row), name, shortcut, program, arguments);
    slideshowExecute(program, arguments, testScreenIndex(), this, true, path, imageSize);
}

void SlideshowUserDefinedCommandSettingsDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("slideshow"),
                                     QStringLiteral("user-defined-commands")}});
}

SlideshowUserDefinedViewerSettingsDialog::SlideshowUserDefinedViewerSettingsDialog(QDir &folder,
                                                                                   QWidget *parent)
    : SlideshowExecuteSettingsDialog(folder, parent)
{
    updateList(-1);
    executeListChanged();
    setWindowTitle(tr("User Defined Viewer Settings"));
}

void SlideshowUserDefinedViewerSettingsDialog::updateList(int selectRow)
{
    QStringList filters;
    const QStringList keys = readUserDefinedViewerKeys();
    for (const QString &key : keys) {
        QString filter, program;
        QStringList arguments;
        readUserDefinedViewer(key, filter, program, arguments);
        filters << filter;
    }
    showLines(filters, selectRow);
}

void SlideshowUserDefinedViewerSettingsDialog::addCommand()
{
    const int lines = lineCount();
    EditSlideshowUserDefinedViewerDialog dialog({}, {}, {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    addUserDefinedViewer(dialog.filter(), dialog.program(), dialog.arguments());
    updateList(lines);
}

void SlideshowUserDefinedViewerSettingsDialog::editCommand()
{
    const int row = selectedRow();
    const QString key = selectedKey(readUserDefinedViewerKeys());
    if (key.isEmpty())
        return;
    QString filter, program;
    QStringList arguments;
    readUserDefinedViewer(key, filter, program, arguments);
    EditSlideshowUserDefinedViewerDialog dialog(filter, program, arguments, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    writeUserDefinedViewer(key, dialog.filter(), dialog.program(), dialog.arguments());
    updateList(row);
}

void SlideshowUserDefinedViewerSettingsDialog::removeCommand()
{
    removeSelected(readUserDefinedViewerKeys(), removeUserDefinedViewer);
}

void SlideshowUserDefinedViewerSettingsDialog::moveCommand(int delta)
{
    moveSelected(readUserDefinedViewerKeys(), moveUserDefinedViewer, delta);
}

void SlideshowUserDefinedViewerSettingsDialog::testCommand()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QString filter, program;
    QStringList arguments;
    readUserDefinedViewer(readUserDefinedViewerKeys().value(row), filter, program, arguments);
    QString path;
    QSize imageSize;
    if (!chooseTestFile(matchesViewerFilter, filter, path, imageSize))
        return;
    slideshowExecute(program, arguments, testScreenIndex(), this, true, path, imageSize);
}

void SlideshowUserDefinedViewerSettingsDialog::ShowContextMenu(const QPoint &pos)
{
    showContextHelpMenu(this, pos, {{tr("Help"), QStringLiteral("slideshow"),
                                     QStringLiteral("user-defined-viewer")}});
}
